#pragma once

#include "IChatViewModelAccess.h"

#include <QString>

class HVMessage;
class HVSession;

// What a chat view's bubbles ask about their message: sender avatar, names
// and send status, looked up in the context store by session id or in a
// given session object (one the store may not hold).
class MyChatViewModelAccess : public IChatViewModelAccess
{
public:
    explicit MyChatViewModelAccess(const QString& sessionId);
    // session: not owned; must outlive the access.
    explicit MyChatViewModelAccess(HVSession* session);
    ~MyChatViewModelAccess() override = default;

    QString getAvatar(CHVChatViewItem* item) override;
    bool isOnline(CHVChatViewItem* item) override;
    QString getNickName(CHVChatViewItem* item) override;
    QString getOrganName(CHVChatViewItem* item) override;
    QString getTitlePrefix(CHVChatViewItem* item) override;
    int getSendStatus(CHVChatViewItem* item) override;

private:
    HVMessage* findMessage(CHVChatViewItem* item) const;

    QString sessionId;
    HVSession* session = nullptr;
};
