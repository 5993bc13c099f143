/*
 * Lays out a fixed 80 by 80 tile with an icon, a name under it and a close button, all at fixed
 * coordinates. setEnclosure fills in the icon and the name, and a click on the button is passed on
 * as sgCloseEnclosure. The tile stays in place until the receiver acts.
 */
#include "EnclosureWidget.h"

#include "HVUiHelper.h"

#include <QLabel>
#include <QPushButton>

EnclosureWidget::EnclosureWidget(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(80, 80);
    m_icon = new QLabel(this);
    m_icon->setGeometry(20, 10, 40, 40);
    m_icon->setStyleSheet(QStringLiteral("QLabel{border-image:url(:/Resources/friendpage/excel.png)}"));
    m_name = new QLabel(this);
    // Keeps a file name that contains markup characters from being rendered as rich text.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setGeometry(0, 50, 80, 24);
    m_name->setStyleSheet(QStringLiteral("QLabel{font:12px; color:#000000};"));
    // Created last so that it lies above the icon, whose upper right corner it overlaps.
    m_close = new QPushButton(this);
    m_close->setGeometry(50, 0, 20, 20);
    m_close->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/Resources/friendpage/del.png)}"));
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QPushButton::clicked, this, &EnclosureWidget::sgCloseEnclosure);
}

void EnclosureWidget::setEnclosure(const QString& iconPath, const QString& fileName)
{
    if (!iconPath.isEmpty())
        m_icon->setStyleSheet(QStringLiteral("QLabel{border-image:url(%1)}").arg(iconPath));
    if (!fileName.isEmpty()) {
        // 80 is the label's width; the tool tip is built from the full name.
        m_name->setText(GetElidedText(fileName, m_name->font(), 80));
        m_name->setToolTip(PlainToolTip(fileName));
    }
}
