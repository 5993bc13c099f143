#pragma once

#include "HVEventMessage.h"

#include <QLoggingCategory>
#include <QObject>

Q_DECLARE_LOGGING_CATEGORY(lcHvEvent)

// The one door through which platform events and platform log lines leave
// the library. Signals are emitted on the raising thread; receivers are
// connected automatically, so those on other threads get them queued.
class HVContextEvent : public QObject
{
    Q_OBJECT
public:
    explicit HVContextEvent(QObject* parent = nullptr);
    ~HVContextEvent() override;

    // slot is a slot signature as SLOT() writes it.
    void Regist(QObject* receiver, const char* slot);
    void RegistPlatFormLog(QObject* receiver, const char* slot);

    // Raising: the "hv event" debug line, then the signal with a copy.
    void Notify(uint type, const HVEventMessage& msg) const;
    void NotifyLog(const QString& text) const;

signals:
    void HVEvent(uint type, HVEventMessage msg) const;
    void HVPrintLog(const QString& text) const;
};
