#pragma once

#include "HVMessage.h"
#include "HVSession.h"
#include "IBusiProcess.h"

// The business plug-in of a client that only logs in: every step succeeds,
// every message passes.
class LoginOnly : public IBusiProcess
{
public:
    bool Login(QString&) override { return true; }
    bool LoadAppConfig(QString&) override { return true; }
    bool InitBusiness(QString&) override { return true; }
    void DefineLists() override { }
    void ReservedHook1() override { }
    void ReservedHook2() override { }
    void OnSessionAdded(HVSession*) override { }
    void OnSessionsLoaded(QMap<QString, HVSession>) override { }
    bool FilterMessage(HVMessage*) override { return true; }
    void OnMessageAdded(HVMessage*) override { }
    bool FilterNotifyMessage(HVMessage*) override { return true; }
    void ReservedHook3() override { }
};
