#include "CHVTextUtils.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& linkPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("((http|https|ftp)://|(www)\\.)(\\w+)(\\.?[\\.a-z0-9/:?%&=\\-_+#;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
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

QList<CHVLink>& CHVTextUtils::getLinks()
{
    return m_links;
}

void CHVTextUtils::searchLinks()
{
    m_bLinksSearched = true;
    auto matches = linkPattern().globalMatch(m_strText);
    while (matches.hasNext()) {
        const auto match = matches.next();
        m_links.append(CHVLink(match.capturedStart(), match.captured()));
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
        from = pos + m_strKeyword.length();
    }
}
