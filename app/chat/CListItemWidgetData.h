#pragma once

#include "IListItemWidgetData.h"

#include <QString>

class HVMessage;

// Texts and avatar of every row of the conversation list, computed from the
// row's session in the context store; it keeps nothing of its own.
class CListItemWidgetData : public IListItemWidgetData
{
public:
    // Type of the row that stands for the service organisation.
    static constexpr int ServiceOrganItem = 5;

    QString getAvatar(CHVListItem* item) override;
    QString getTitle(CHVListItem* item) override;
    QString getExtraText(CHVListItem* item) override;
    QString getLastMessage(CHVListItem* item) override;
    QString getUnionName(CHVListItem* item) override;
    QString getTimeText(CHVListItem* item) override;
    int getUnreadCount(CHVListItem* item) override;

    // Preview of one message as the list and the chat title show it.
    static QString lastMessageText(HVMessage* message, const QString& myId);
    // The name the message's sender wrote it under.
    static QString senderNick(HVMessage* message);
    // Time text of a session's last time, in seconds or milliseconds.
    static QString timeText(unsigned long long lastTime);
};
