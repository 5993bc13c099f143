#pragma once

// Two members of a real prosody with this system's room modules: "1001" (me,
// the client under test, logged in through the platform) and "2002" (bob, a
// bare XMPP client the test drives). Header only, for the programs that run
// prosody: they see tests/xmpp and define XMPP_FIXTURE_DIR.
#include "ApiServiceBase.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVLoginInfo.h"
#include "HVPlatform.h"
#include "IImAccountService.h"
#include "ImTestConfig.h"
#include "LoginOnly.h"
#include "ProsodyServer.h"
#include "SessionData.h"
#include "TestHome.h"
#include "UserInfo.h"
#include "XmppProbe.h"

#include <QTest>

#include <memory>

namespace ProsodyRooms {

// Prosody with the room fixture modules.
inline ProsodyServer::Options options()
{
    ProsodyServer::Options o;
    o.fixtureDir = QStringLiteral(XMPP_FIXTURE_DIR);
    o.fixtureModules = QStringList { "hvroom" };
    o.mucModules = QStringList { "hvroomitems" };
    return o;
}

// Registers both members, starts prosody and the REST peer and points the
// configuration at them (services answered at once, never retried). False
// when any of it fails; prosody.lastError() says why when prosody did.
inline bool startPeers(ProsodyServer& prosody, const TestHome& home, FakeRestServer& server)
{
    if (!prosody.registerUser("1001", "1|pw-me") || !prosody.registerUser("2002", "pw-bob") || !prosody.start())
        return false;
    if (!configureImServer(prosody, home) || !server.start())
        return false;
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    return true;
}

// Me as the REST login reports me.
inline void setMe(const QString& nickName = QString())
{
    UserInfo me;
    me.buID = QStringLiteral("1001");
    me.id = 11;
    me.organID = 7;
    me.nickName = nickName;
    SessionData::setUserInfo(me);
}

// Logs me in; true once the IM service is up and active.
inline bool logIn()
{
    HVLoginInfo info;
    info.setID(QStringLiteral("1001"));
    info.setLoginModel(2);
    info.setPassword(QStringLiteral("pw-me"));
    HVPlatform::instance()->DoLogin(info);
    return QTest::qWaitFor([] { return HVPlatform::instance()->getImAccountService() != nullptr; }, 15000)
        && QTest::qWaitFor([] { return HVPlatform::instance()->getImAccountService()->IsActive(); }, 15000);
}

// Bob online; null when he could not connect.
inline std::unique_ptr<XmppProbe> connectBob(const ProsodyServer& prosody)
{
    auto bob = std::make_unique<XmppProbe>(prosody, "2002", "pw-bob");
    bob->start();
    if (!QTest::qWaitFor([&] { return bob->m_connected.load(); }, 15000))
        return nullptr;
    return bob;
}

// Bob enters the room at roomJid under his own id as nickname.
inline void enterRoom(XmppProbe& bob, const QString& roomJid)
{
    bob.enterRoom(roomJid + QStringLiteral("/2002"));
}

} // namespace ProsodyRooms
