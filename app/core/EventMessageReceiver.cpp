/*
 * Builds the event bus through HVSingletonHolder and moves it to the application's thread;
 * sendEvent then only re-emits its arguments.
 */
#include "EventMessageReceiver.h"

#include "HVSingletonHolder.h"

#include <QCoreApplication>

EventMessageReceiver* EventMessageReceiver::createInstance()
{
    // A queued connection stores a copy of the message by its registered type, so registration
    // precedes any emit.
    qRegisterMetaType<HVEventMessage>("HVEventMessage");
    auto* receiver = new EventMessageReceiver;
    // Owned by the GUI thread whichever thread asks first.
    if (QCoreApplication* app = QCoreApplication::instance())
        receiver->moveToThread(app->thread());
    return receiver;
}

EventMessageReceiver* EventMessageReceiver::instance()
{
    return HVSingletonHolder<EventMessageReceiver>::instance(&EventMessageReceiver::createInstance);
}

void EventMessageReceiver::sendEvent(uint type, HVEventMessage msg)
{
    emit eventReceived(type, msg);
}
