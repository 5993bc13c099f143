#include "PushMessageHandler.h"

#include "HVSingletonHolder.h"

PushMessageHandler* PushMessageHandler::createInstance()
{
    return new PushMessageHandler;
}

PushMessageHandler* PushMessageHandler::instance()
{
    return HVSingletonHolder<PushMessageHandler>::instance(&PushMessageHandler::createInstance);
}

void PushMessageHandler::setDispatcher(Dispatcher dispatcher)
{
    m_dispatcher = std::move(dispatcher);
}

void PushMessageHandler::handlePushMessage(PushMessage message)
{
    if (m_dispatcher)
        m_dispatcher(message);
}
