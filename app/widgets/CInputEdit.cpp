/*
 * Keeps a clear button inside the field in step with its text. textChanged shows or hides the
 * button, whether the text was typed or set by code, and a click on it empties the field.
 */
#include "CInputEdit.h"

#include "LineEditStyles.h"

#include <QGridLayout>
#include <QPushButton>

CInputEdit::CInputEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setStyleSheet(QString::fromLatin1(qss_inputedit_field));
    setFixedHeight(30);

    m_clear = new QPushButton(this);
    m_clear->setFixedSize(16, 16);
    m_clear->setFocusProxy(this);
    m_clear->installEventFilter(this);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setStyleSheet(QString::fromLatin1(qss_inputedit_clear));
    m_clear->hide();

    // The layout holds the button at the right edge when the field is resized.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->addWidget(m_clear, 0, 0, Qt::AlignRight | Qt::AlignVCenter);

    connect(m_clear, &QPushButton::clicked, this, &CInputEdit::onClear);
    connect(this, &QLineEdit::textChanged, this, &CInputEdit::onTextChanged);
}

void CInputEdit::setBorderVisible(bool visible)
{
    setStyleSheet(QString::fromLatin1(visible ? qss_inputedit_field : qss_inputedit_field_borderless));
}

void CInputEdit::onTextChanged(const QString& text)
{
    m_clear->setVisible(!text.isEmpty());
}

void CInputEdit::onClear()
{
    if (text().isEmpty())
        return;
    // setText emits textChanged first, so the button is already hidden when sgClear goes out.
    setText(QString());
    emit sgClear();
}
