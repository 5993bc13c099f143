/*
 * Walks the text once from front to back. The first nextToken() call finds the links, if asked
 * for, and the keyword's places; each call then cuts one token and leaves m_nPos just past it.
 * isInKey() and isInLink() work out the token's start from that position, so they must be asked
 * before the next token is taken.
 */
#include "CHVTextUtils.h"

#include <QRegExp>

namespace {

// Classic syntax on purpose: its \w takes every Unicode letter, so a link
// with Chinese letters in its host stays whole.
QRegExp linkPattern()
{
    return QRegExp(QStringLiteral("((http|https|ftp)://|(www)\\.)(\\w+)(\\.?[\\.a-z0-9/:?%&=\\-_+#;]*)"),
        Qt::CaseInsensitive, QRegExp::RegExp);
}

} // namespace

CHVTextUtils::CHVTextUtils(const QString& text, const QString& keyword, bool searchLinks)
    : m_strText(text)
    , m_strKeyword(keyword)
    , m_bSearchLinks(searchLinks)
{
}

CHVTextUtils::CHVTextUtils(const CHVTextUtils& other) = default;
CHVTextUtils& CHVTextUtils::operator=(const CHVTextUtils& other) = default;
CHVTextUtils::~CHVTextUtils() = default;

QString CHVTextUtils::nextToken()
{
    if (m_bSearchLinks && !m_bLinksSearched)
        searchLinks();
    if (!m_bKeywordSearched)
        searchKeyword();

    QString token;
    // The text "ab,c" gives "ab", "," and "c": the comma ends the first run without being
    // consumed, and the next call, its token still empty, takes it alone.
    while (m_nPos < m_strText.length()) {
        const QChar ch = m_strText.at(m_nPos);
        if (isEnChar(ch)) {
            token += ch;
            ++m_nPos;
            continue;
        }
        if (token.isEmpty()) {
            token = ch;
            ++m_nPos;
        }
        break;
    }
    return token;
}

bool CHVTextUtils::hasMore() const
{
    return m_nPos < m_strText.length();
}

bool CHVTextUtils::isEnChar(const QChar& ch)
{
    return ch.isLetterOrNumber() && ch.unicode() < 255;
}

bool CHVTextUtils::isReturnChar(const QString& token)
{
    return !token.isEmpty() && (token.at(0) == QLatin1Char('\r') || token.at(0) == QLatin1Char('\n'));
}

bool CHVTextUtils::isInKey(const QString& token) const
{
    const int start = m_nPos - token.length();
    const int keyLength = m_strKeyword.length();
    for (const int pos : m_keyPositions) {
        if (start >= pos && start < pos + keyLength)
            return true;
    }
    return false;
}

CHVLink* CHVTextUtils::isInLink(const QString& token)
{
    const int start = m_nPos - token.length();
    for (CHVLink& link : m_links) {
        if (start >= link.getPos() && start < link.getPos() + link.getText().length())
            return &link;
    }
    return nullptr;
}

// Empty until the first nextToken(), since the search runs there.
QList<CHVLink>& CHVTextUtils::getLinks()
{
    return m_links;
}

void CHVTextUtils::searchLinks()
{
    m_bLinksSearched = true;
    QRegExp pattern = linkPattern(); // a QRegExp keeps its last match: one per search
    int from = 0;
    while ((from = pattern.indexIn(m_strText, from)) >= 0) {
        m_links.append(CHVLink(from, pattern.cap(0)));
        from += qMax(1, pattern.matchedLength());
    }
}

void CHVTextUtils::searchKeyword()
{
    m_bKeywordSearched = true;
    if (m_strKeyword.isEmpty())
        return;
    int from = 0;
    while (true) {
        const int pos = m_strText.indexOf(m_strKeyword, from, Qt::CaseSensitive);
        if (pos < 0)
            break;
        m_keyPositions.append(pos);
        // Matches do not overlap: "aa" in "aaaa" is found at 0 and 2. An empty keyword has
        // returned above, so each pass moves on.
        from = pos + m_strKeyword.length();
    }
}
