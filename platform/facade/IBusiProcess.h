#pragma once

#include <QMap>
#include <QString>

class HVMessage;
class HVSession;

// The main program's business steps and hooks, called by the platform from
// its own threads (login thread, IM start-up task, XMPP connection thread).
// Implementations must be callable from several threads and must not call
// back into a locking context-service operation of the same kind.
class IBusiProcess
{
public:
    IBusiProcess() = default;
    IBusiProcess(const IBusiProcess&) = default;
    IBusiProcess& operator=(const IBusiProcess&) = default;
    virtual ~IBusiProcess() = default;

    virtual bool Login(QString& error) = 0;
    virtual bool LoadAppConfig(QString& text) = 0;
    virtual bool InitBusiness(QString& text) = 0;
    virtual void DefineLists() = 0;
    virtual void ReservedHook1() = 0;
    virtual void ReservedHook2() = 0;
    virtual void OnSessionAdded(HVSession* session) = 0;
    virtual void OnSessionsLoaded(QMap<QString, HVSession> sessions) = 0;
    virtual bool FilterMessage(HVMessage* message) = 0;
    virtual void OnMessageAdded(HVMessage* message) = 0;
    virtual bool FilterNotifyMessage(HVMessage* notice) = 0;
    virtual void ReservedHook3() = 0;
};
