#pragma once

#include <QStringList>

// The data of one chat-view item; the item owns it.
class IChatViewItemData
{
public:
    explicit IChatViewItemData(const QStringList& content = QStringList())
        : m_content(content)
    {
    }
    IChatViewItemData(const IChatViewItemData&) = default;
    IChatViewItemData& operator=(const IChatViewItemData&) = default;
    virtual ~IChatViewItemData() = default;

    virtual QStringList& getContent() { return m_content; }
    virtual int getType() { return -1; }

protected:
    QStringList m_content;
};
