/*
 * Swaps the field's text between the full string and an elided copy on focus events, before the
 * base class handles them.
 */
#include "CLineEditNoFrame.h"

#include "HVUiHelper.h"

#include <QEvent>
#include <QFontMetrics>

CLineEditNoFrame::CLineEditNoFrame(QWidget* parent)
    : CLineEdit(parent)
{
}

void CLineEditNoFrame::setElidedText(const QString& text)
{
    m_fullText = text;
    setToolTip(PlainToolTip(text));
    showElided();
}

void CLineEditNoFrame::showElided()
{
    // Elides m_fullText and not text(), which may already be a shortened copy.
    setText(QFontMetrics(font()).elidedText(m_fullText, Qt::ElideRight, width()));
}

bool CLineEditNoFrame::event(QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        setText(m_fullText);
    else if (event->type() == QEvent::FocusOut)
        showElided();
    return QLineEdit::event(event);
}
