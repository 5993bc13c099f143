#pragma once

#include "PushMessage.h"

#include <functional>

template <typename T> class HVSingletonHolder;

// Hands every received business notice to the notification centre, which
// installs its dispatcher when it starts; until then notices pass by.
class PushMessageHandler
{
public:
    using Dispatcher = std::function<void(const PushMessage&)>;

    static PushMessageHandler* instance();

    void handlePushMessage(PushMessage message);
    void setDispatcher(Dispatcher dispatcher);

private:
    friend class HVSingletonHolder<PushMessageHandler>;
    PushMessageHandler() = default;
    static PushMessageHandler* createInstance();

    Dispatcher m_dispatcher;
};
