#pragma once

#include <gloox/messagesessionhandler.h>

class HVImAccount;
class HVMessageManager;
class HVRoomManager;

// Hands every message session the library opens to the chat side or the room
// side.
class HVMessageSessionManager : public gloox::MessageSessionHandler
{
public:
    explicit HVMessageSessionManager(HVImAccount* account);
    ~HVMessageSessionManager() override;

    void handleMessageSession(gloox::MessageSession* session) override;

    HVMessageManager* messageManager() const { return m_messageManager; }
    HVRoomManager* roomManager() const { return m_roomManager; }

    // Removes the handlers and leaves every room; the account calls it before
    // it goes.
    void unregister();

private:
    HVMessageManager* m_messageManager = nullptr;
    HVRoomManager* m_roomManager = nullptr;
    HVImAccount* m_account = nullptr;
};
