#include "CTextEdit.h"

#include <QTextCursor>

CTextEdit::CTextEdit(QWidget* parent)
    : QTextEdit(parent)
{
    connect(this, &QTextEdit::textChanged, this, &CTextEdit::on_textPasswordChanged);
}

void CTextEdit::setPlaceholderText(const QString& text)
{
    m_placeholder = text;
    QTextEdit::setPlaceholderText(text);
}

void CTextEdit::setEditEnabled(bool enabled)
{
    if (m_placeholderManaged && toPlainText().isEmpty())
        QTextEdit::setPlaceholderText(enabled ? m_placeholder : QString());
    setEnabled(enabled);
}

void CTextEdit::on_textPasswordChanged()
{
    const QString text = toPlainText();
    const int excess = text.length() - m_maxLength;
    if (excess <= 0)
        return;
    // Cut what was just typed or pasted, just before the cursor. Text set
    // from code leaves the cursor at the start: the rest is cut at the end.
    const int position = textCursor().position();
    const int from = qMax(0, position - excess);
    QString shortened = text;
    shortened.remove(from, position - from);
    if (shortened.length() > m_maxLength)
        shortened.truncate(qMax(0, m_maxLength));
    setPlainText(shortened);
    QTextCursor cursor = textCursor();
    cursor.setPosition(qMin(from, shortened.length()));
    setTextCursor(cursor);
}

void CTextEdit::focusInEvent(QFocusEvent* event)
{
    QTextEdit::setPlaceholderText(QString());
    QTextEdit::focusInEvent(event);
}

void CTextEdit::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::setPlaceholderText(m_placeholder);
    QTextEdit::focusOutEvent(event);
}
