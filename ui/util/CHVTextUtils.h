#pragma once

#include <QList>
#include <QString>

#include "CHVLink.h"

// Splits a message text into drawing tokens (runs of Latin-1 letters and
// digits, or single other characters) and tells whether a token lies in a web
// link or in an occurrence of the search keyword.
class CHVTextUtils
{
public:
    CHVTextUtils(const QString& text, const QString& keyword, bool searchLinks);
    CHVTextUtils(const CHVTextUtils& other);
    CHVTextUtils& operator=(const CHVTextUtils& other);
    ~CHVTextUtils();

    QString nextToken();
    bool hasMore() const;

    static bool isEnChar(const QChar& ch);
    static bool isReturnChar(const QString& token);

    // Both ask about the token that nextToken() has just returned.
    bool isInKey(const QString& token) const;
    CHVLink* isInLink(const QString& token);

    QList<CHVLink>& getLinks();

private:
    void searchLinks();
    void searchKeyword();

    QString m_strText;
    QString m_strKeyword;
    bool m_bKeywordSearched = false;
    int m_nPos = 0;
    bool m_bSearchLinks = false;
    bool m_bLinksSearched = false;
    QList<int> m_keyPositions;
    QList<CHVLink> m_links;
};
