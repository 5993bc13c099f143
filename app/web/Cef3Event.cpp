#include "Cef3Event.h"

Cef3Event::Cef3Event(QObject* parent)
    : QObject(parent)
{
    // Queued deliveries carry the type by value.
    qRegisterMetaType<Cef3EventType>("Cef3EventType");
}
