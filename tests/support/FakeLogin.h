#pragma once

// A client logged in against test peers without a chat server: the REST peer
// answers the services, a fake IM service (made by the factory the test sets
// with setImServiceFactory) stands in for the chat connection. Header only:
// the programs that include it link the platform and the REST client.
#include "ApiServiceBase.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVLoginInfo.h"
#include "HVPlatform.h"
#include "IImAccountService.h"
#include "TestHome.h"

#include <QTest>

// The configuration in the test's home, its services at the REST peer
// (answered at once, never retried) and an IM server that is never dialled.
inline void useFakePeers(const TestHome& home, const FakeRestServer& server)
{
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->init(home.filePath(QStringLiteral("config/jztwfn.sys")));
    HVConfiger::instance()->setApiUrl(server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    HVConfiger::instance()->setImServer(QStringLiteral("im.quorvel.test"), QStringLiteral("127.0.0.1"), 5222);
}

// Starts the platform with these plug-ins (it owns them) and logs userId in
// by password; true once the IM service is active and the login has ended.
inline bool logInWithPlugins(IBusiProcess* business, IDataPersitenceService* persistence, IHVCodec* codec,
    const QString& userId = QStringLiteral("1001"))
{
    HVPlatform::instance()->setLoginTimings(0, 20);
    HVPlatform::instance()->init(business, persistence, codec);
    HVLoginInfo info;
    info.setID(userId);
    info.setLoginModel(2);
    info.setPassword(QStringLiteral("pw"));
    HVPlatform::instance()->DoLogin(info);
    // A login on the thread pool: a limit that holds on a loaded machine.
    constexpr int kLoginMs = 30000;
    return QTest::qWaitFor(
               [] {
                   IImAccountService* im = HVPlatform::instance()->getImAccountService();
                   return im && im->IsActive();
               },
               kLoginMs)
        && QTest::qWaitFor([] { return !HVPlatform::instance()->isLogining(); }, kLoginMs);
}
