/*
 * Sizes a tag button to its text and keeps the check mark in step with the checked state.
 */
#include "CPushButtonSelect.h"

#include "ButtonStyles.h"

#include <QFontMetrics>
#include <QLabel>

CPushButtonSelect::CPushButtonSelect(const QString& text, QWidget* parent)
    : QPushButton(parent)
    , m_text(text)
{
    QFont font;
    font.setPixelSize(14);
    // The size is fixed here, so the mark's corner position stays valid: a text 28 pixels wide
    // gives a 60 by 30 button with the mark at (38, 8).
    setFixedSize(QFontMetrics(font).horizontalAdvance(text) + 32, 30);

    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setStyleSheet(QString::fromUtf8(qss_btn_select));
    connect(this, &QPushButton::toggled, this, &CPushButtonSelect::setItemChecked);

    m_checkMark = new QLabel(this);
    m_checkMark->hide();
    m_checkMark->setFixedSize(22, 22);
    m_checkMark->setStyleSheet(QString::fromUtf8(qss_select_checkmark));
    m_checkMark->move(width() - 22, height() - 22);
}

void CPushButtonSelect::setItemChecked(bool check)
{
    m_checkMark->setVisible(check);
    // When called from code this emits toggled, which enters this slot again; the second
    // setChecked finds the state unchanged and emits nothing, so the recursion ends.
    setChecked(check);
}
