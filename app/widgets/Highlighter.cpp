/*
 * Applies one stored format to the keyword's matches in each text block Qt passes in. The setters
 * only store their values, so text already shown changes at the next rehighlight.
 */
#include "Highlighter.h"

Highlighter::Highlighter(QTextDocument* document)
    : QSyntaxHighlighter(document)
{
}

void Highlighter::setHighlightFormat()
{
    m_format.setForeground(Qt::red);
    m_format.setFontWeight(75);
    m_format.setBackground(Qt::yellow);
}

void Highlighter::setPlainFormat()
{
    m_format.setForeground(Qt::black);
    m_format.setFontWeight(50);
    m_format.setBackground(Qt::white);
}

void Highlighter::highlightBlock(const QString& text)
{
    // An empty keyword would match at every position without advancing, and the loop would never
    // end.
    if (m_keyword.isEmpty())
        return;
    int from = text.indexOf(m_keyword, 0, Qt::CaseSensitive);
    while (from >= 0) {
        setFormat(from, m_keyword.length(), m_format);
        // Continues after the match, so matches do not overlap: "aa" in "aaaa" is marked at 0 and
        // 2.
        from = text.indexOf(m_keyword, from + m_keyword.length(), Qt::CaseSensitive);
    }
}
