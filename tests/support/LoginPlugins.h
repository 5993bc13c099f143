#pragma once

// Plug-ins for tests of the login windows: saved logins as the platform reads
// them, and a login step with a scripted answer that records what it was
// asked. Header only: the programs that include it link the platform.
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "IBusiProcess.h"
#include "IContextService.h"
#include "IDataPersitenceService.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QStringList>

#include <functional>

// Saved logins as the platform reads them at init; nothing is stored.
class SavedLogins : public IDataPersitenceService
{
public:
    QMap<QString, HVLoginInfo> logins;
    void SaveLoginInfo(HVLoginInfo*) override { }
    QMap<QString, HVLoginInfo> LoadLoginInfos(QStringList) override { return logins; }
    void SaveSession(HVSession*) override { }
    QMap<QString, HVSession> LoadSessions() override { return {}; }
    bool IsDatabaseExisting() override { return false; }
    void DeleteSession(HVSession*) override { }
    void SaveMessage(HVMessage*) override { }
    QMap<QString, HVMessage> LoadMessages(QString, int) override { return {}; }
};

// The platform's login step: answers as scripted and records whom it was
// asked to log in (read the lists once the login has ended).
class RecordingLogin : public IBusiProcess
{
public:
    QMutex lock;
    bool succeed = false;
    QString error;
    QStringList loginIds;
    QList<unsigned> loginModels;
    QStringList passwords;
    // Runs when the platform loads the configuration after a login.
    std::function<void()> onLoadConfig;

    bool Login(QString& out) override
    {
        QMutexLocker locker(&lock);
        HVLoginInfo* info = HVPlatform::instance()->getContextService()->GetLoginInfo();
        loginIds << info->getID();
        loginModels << info->getLoginModel();
        passwords << info->getPassword();
        out = error;
        return succeed;
    }
    bool LoadAppConfig(QString&) override
    {
        if (onLoadConfig)
            onLoadConfig();
        return true;
    }
    bool InitBusiness(QString&) override { return true; }
    void DefineLists() override { }
    void ReservedHook1() override { }
    void ReservedHook2() override { }
    void OnSessionAdded(HVSession*) override { }
    void OnSessionsLoaded(QMap<QString, HVSession>) override { }
    bool FilterMessage(HVMessage*) override { return false; }
    void OnMessageAdded(HVMessage*) override { }
    bool FilterNotifyMessage(HVMessage*) override { return false; }
    void ReservedHook3() override { }

    int logins()
    {
        QMutexLocker locker(&lock);
        return loginIds.size();
    }
};
