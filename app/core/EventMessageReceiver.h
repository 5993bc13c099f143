#pragma once

#include "HVEventMessage.h"

#include <QObject>

template <typename T> class HVSingletonHolder;

// The program's event bus: the program's own UI events (1001 and up) reach
// every listener of eventReceived.
class EventMessageReceiver : public QObject
{
    Q_OBJECT

public:
    static EventMessageReceiver* instance();

    // Emits at once on the calling thread; listeners on other threads get it
    // queued.
    void sendEvent(uint type, HVEventMessage msg);

signals:
    void eventReceived(uint type, HVEventMessage msg);

private:
    friend class HVSingletonHolder<EventMessageReceiver>;
    EventMessageReceiver() = default;
    static EventMessageReceiver* createInstance();
};
