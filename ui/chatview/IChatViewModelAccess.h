#pragma once

#include <QString>

class CHVChatViewItem;

// How items ask the program about the sender and state of their message.
class IChatViewModelAccess
{
public:
    IChatViewModelAccess() = default;
    IChatViewModelAccess(const IChatViewModelAccess&) { }
    IChatViewModelAccess& operator=(const IChatViewModelAccess&) { return *this; }
    virtual ~IChatViewModelAccess() = default;

    virtual QString getAvatar(CHVChatViewItem* item) = 0;
    // false draws the avatar in grey
    virtual bool isOnline(CHVChatViewItem* item) = 0;
    virtual QString getNickName(CHVChatViewItem* item) = 0;
    virtual QString getOrganName(CHVChatViewItem* item) = 0;
    virtual QString getTitlePrefix(CHVChatViewItem* item) = 0;
    // -1 when there is no such message
    virtual int getSendStatus(CHVChatViewItem* item) = 0;
};
