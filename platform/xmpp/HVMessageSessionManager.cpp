/*
 * Sorts each message session by its type bits: group chat goes to the room manager, chat, normal
 * and headline to the message manager, anything else to neither. Both managers are owned here
 * until destruction; the account is only borrowed, and unregister() drops it.
 */
#include "HVMessageSessionManager.h"

#include "HVClient.h"
#include "HVImAccount.h"
#include "HVMessageManager.h"
#include "HVRoomManager.h"

#include <gloox/message.h>
#include <gloox/messagesession.h>

HVMessageSessionManager::HVMessageSessionManager(HVImAccount* account)
    : m_account(account)
{
    m_roomManager = new HVRoomManager(account);
    m_messageManager = new HVMessageManager(account);
    if (HVClient* client = account->getClient())
        client->registerMessageSessionHandler(this, 0);
}

HVMessageSessionManager::~HVMessageSessionManager()
{
    delete m_roomManager;
    delete m_messageManager;
}

void HVMessageSessionManager::handleMessageSession(gloox::MessageSession* session)
{
    if (!session)
        return;
    const int types = session->types();
    if (types & gloox::Message::Groupchat)
        m_roomManager->handleMessageSession(session);
    else if (types & (gloox::Message::Chat | gloox::Message::Normal | gloox::Message::Headline))
        // Publish-subscribe pushes arrive as headlines.
        m_messageManager->handleMessageSession(session);
}

void HVMessageSessionManager::unregister()
{
    if (m_account) {
        // Type mask 0 covers every message type, so a null handler undoes the constructor's
        // registration; this must run before m_account is cleared.
        if (HVClient* client = m_account->getClient())
            client->registerMessageSessionHandler(nullptr, 0);
    }
    m_account = nullptr;
    m_roomManager->leaveRooms();
    m_messageManager->unregisterHandler();
}
