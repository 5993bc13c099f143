/*
 * Turns calls to Notify and NotifyLog into Qt signals for the receivers attached through the two
 * Regist methods.
 */
#include "HVContextEvent.h"

Q_LOGGING_CATEGORY(lcHvEvent, "hv event")

HVContextEvent::HVContextEvent(QObject* parent)
    : QObject(parent)
{
    // Events cross threads in queued connections.
    qRegisterMetaType<HVEventMessage>("HVEventMessage");
}

HVContextEvent::~HVContextEvent() = default;

void HVContextEvent::Regist(QObject* receiver, const char* slot)
{
    // The slot is matched by its text at run time, so a wrong signature makes the connection fail
    // then, not at build time.
    connect(this, SIGNAL(HVEvent(uint, HVEventMessage)), receiver, slot, Qt::AutoConnection);
}

void HVContextEvent::RegistPlatFormLog(QObject* receiver, const char* slot)
{
    connect(this, SIGNAL(HVPrintLog(QString)), receiver, slot, Qt::AutoConnection);
}

void HVContextEvent::Notify(uint type, const HVEventMessage& msg) const
{
    // The id and info go in with one arg call, so a "%3" inside the id is not replaced by the
    // info.
    qCDebug(lcHvEvent).noquote()
        << QStringLiteral("type:%1 id:%2 info:%3").arg(type).arg(msg.getID(), msg.getInfoString());
    emit HVEvent(type, HVEventMessage(msg));
}

void HVContextEvent::NotifyLog(const QString& text) const
{
    emit HVPrintLog(text);
}
