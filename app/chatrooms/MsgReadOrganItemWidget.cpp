/*
 * Builds a fixed-height grey row holding an organisation's name and, when strict is set, a badge
 * beside it, all inside the constructor.
 */
#include "MsgReadOrganItemWidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "HVUiHelper.h"
#include "StrictButton.h"

MsgReadOrganItemWidget::MsgReadOrganItemWidget(const QString& organName, bool strict, QWidget* parent)
    : QWidget(parent)
    , m_organName(organName)
    , m_strict(strict)
{
    setFixedHeight(26);
    // The leading dot matches plain QWidget objects but no subclasses, so the grey goes to inner
    // and not to the label or the badge.
    setStyleSheet(QStringLiteral(".QWidget{border:0px;background-color:#E6E6E6;}"));
    auto* inner = new QWidget(this);
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(5, 0, 0, 0);
    row->setSpacing(5);
    m_nameLabel = new QLabel(inner);
    // Without a fixed format QLabel guesses, and could render a name containing markup as rich
    // text.
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setText(organName);
    m_nameLabel->setToolTip(PlainToolTip(organName));
    row->addWidget(m_nameLabel);
    m_badge = new StrictButton(QStringLiteral("严选"), inner);
    m_badge->setVisible(strict);
    row->addWidget(m_badge);
    row->addStretch();
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(inner);
}
