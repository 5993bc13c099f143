#include "ApiServiceBase.h"
#include "ChatSession.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVContextEvent.h"
#include "HVContextServiceImpl.h"
#include "HVEventMessage.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "RosterProvider.h"
#include "TestHome.h"

#include <QJsonDocument>
#include <QMutex>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtTest>

#include <atomic>

namespace {

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

QVariantMap userReply(const QString& buId, int userId, const QString& organAbbr = QStringLiteral("Abbr"))
{
    return QVariantMap { { "retCode", "200" },
        { "result",
            QVariantMap { { "userId", userId }, { "buId", buId }, { "organId", 70 }, { "organName", "Organ Ltd" },
                { "organAbbr", organAbbr }, { "staffName", "Staff" },
                { "nickName", QStringLiteral("nick%1").arg(userId) }, { "isMain", 1 }, { "mode", 2 } } } };
}

QVariantMap paramOf(const FakeRestServer::Recorded& recorded)
{
    return QJsonDocument::fromJson(recorded.request.body).object().value("param").toObject().toVariantMap();
}

// Counts avatar downloads while still queueing them.
class CountingRoster : public RosterProvider
{
public:
    int avatarCalls = 0;
    void downloadAvatar(const QString& sessionId, HVUser* user) override
    {
        ++avatarCalls;
        RosterProvider::downloadAvatar(sessionId, user);
    }
};

// Its look-up windows run on a clock the test moves.
class ClockedRoster : public RosterProvider
{
public:
    std::atomic<qint64> now { 1000000 };
    int limit = RosterProvider::kHeldLookups;

protected:
    qint64 nowMs() const override { return now; }
    int heldLimit() const override { return limit; }
};

// How many look-ups asked the service about a user id in [from, to).
int askedBetween(const FakeRestServer& server, int from, int to)
{
    int n = 0;
    for (const FakeRestServer::Recorded& r : server.requests("/ctx/tks2/oum114")) {
        const QVariant id = paramOf(r).value("queryUserId");
        n += id.isValid() && id.toInt() >= from && id.toInt() < to;
    }
    return n;
}

// How many look-ups asked the service about this buId or user id.
int askedAbout(const FakeRestServer& server, const QString& key, const QVariant& value)
{
    int n = 0;
    for (const FakeRestServer::Recorded& r : server.requests("/ctx/tks2/oum114"))
        n += paramOf(r).value(key).toString() == value.toString();
    return n;
}

class EventSink : public QObject
{
public:
    void onEvent(uint type, const HVEventMessage& msg)
    {
        QMutexLocker locker(&mutex);
        events << qMakePair(type, msg.getID());
    }
    int count(uint type, const QString& id)
    {
        QMutexLocker locker(&mutex);
        return events.count(qMakePair(type, id));
    }
    QMutex mutex;
    QList<QPair<uint, QString>> events;
};

} // namespace

class TestRosterProvider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void byBuIdFetchesBaseIdAndFindsFullId();
    void byIdRefetchesIncompleteUser();
    void avatarQueuedPerLookupKind();
    void invalidIdsAskNothing_data();
    void invalidIdsAskNothing();
    void failedFetchStoresNothing();
    void requestFetchesInTheBackground();
    void updateUserChangesInPlaceOrAdds();
    void fetchForASessionRefreshesIt();
    void aSendersNamesAskOncePerWindow();
    void unknownIdsAreNotAskedLineAfterLine_data();
    void unknownIdsAreNotAskedLineAfterLine();
    void aSendersMadeUpIdsCostAFewLookUps();
    void aFullTableMakesRoomForTheNextLookUp();

private:
    TestHome m_home;
    FakeRestServer m_server;
    EventSink m_events;
    int m_nextId = 100;
};

void TestRosterProvider::initTestCase()
{
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    QVERIFY(m_home.writeFile("config/jztwfn.sys", "[General]\n"));
    HVConfiger::instance()->init(m_home.filePath("config/jztwfn.sys"));
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    ctx()->GetMySelf()->setID(QStringLiteral("me1"));
    ctx()->GetMySelf()->setPhone(QStringLiteral("13800000001"));
    connect(HVPlatform::instance()->getContextServiceImpl()->eventHub(), &HVContextEvent::HVEvent, &m_events,
        &EventSink::onEvent, Qt::DirectConnection);
    // Answers by the asked id: user id n gets buId "u<n>", buId "u<n>" gets user id n.
    m_server.setHandler([](const FakeRestServer::Recorded& recorded) {
        const QVariantMap param = paramOf(recorded);
        if (param.contains("buId")) {
            const QString buId = param.value("buId").toString();
            if (buId.startsWith("missing"))
                return FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "no such user" } });
            return FakeRestServer::json(userReply(buId, buId.mid(1).toInt()));
        }
        const int userId = param.value("queryUserId").toInt();
        if (userId >= 900)
            return FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "no such user" } });
        return FakeRestServer::json(userReply(QStringLiteral("u%1").arg(userId), userId));
    });
}

void TestRosterProvider::init()
{
    m_server.clearRequests();
}

void TestRosterProvider::byBuIdFetchesBaseIdAndFindsFullId()
{
    HVUser* user = RosterProvider::instance()->getUserByBuId(QStringLiteral("u31a7"), QString(), false);
    QVERIFY(user);
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum114"), 1);
    QCOMPARE(paramOf(m_server.lastRequest("/ctx/tks2/oum114")).value("buId").toString(), QStringLiteral("u31"));
    QCOMPARE(user->getID(), QStringLiteral("u31a7"));
    QCOMPARE(user->getExtID(), 31);
    QCOMPARE(user->getNick(), QStringLiteral("nick31"));
    QCOMPARE(user->getName(), QStringLiteral("nick31"));
    QCOMPARE(user->getOrgId(), QStringLiteral("70"));
    QCOMPARE(user->getOrgName(), QStringLiteral("Organ Ltd"));
    QCOMPARE(user->getOrgsName(), QStringLiteral("Abbr"));
    QCOMPARE(user->getStaffName(), QStringLiteral("Staff"));
    QVERIFY(user->getIsBoss());
    QVERIFY(!user->BelongingtoEnterprise());

    // Complete now: a second look-up asks nothing.
    QCOMPARE(RosterProvider::instance()->getUserByBuId(QStringLiteral("u31a7"), QString(), false), user);
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum114"), 1);
    // forceRefresh asks again.
    QVERIFY(RosterProvider::instance()->getUserByBuId(QStringLiteral("u31a7"), QString(), true));
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum114"), 2);
}

void TestRosterProvider::byIdRefetchesIncompleteUser()
{
    HVUser partial;
    partial.setID(QStringLiteral("u41"));
    partial.setExtID(41);
    partial.setNick(QStringLiteral("old"));
    partial.setOrgId(QStringLiteral("70"));
    ctx()->OnAddUser(partial); // no short organisation name: incomplete

    HVUser* user = RosterProvider::instance()->getUserById(41, QString(), false);
    QVERIFY(user);
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum114"), 1);
    QCOMPARE(paramOf(m_server.lastRequest("/ctx/tks2/oum114")).value("queryUserId").toInt(), 41);
    QCOMPARE(user->getNick(), QStringLiteral("nick41"));
    QVERIFY(RosterProvider::isUserComplete(user));

    QCOMPARE(RosterProvider::instance()->getUserById(41, QString(), false), user);
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum114"), 1);
}

void TestRosterProvider::avatarQueuedPerLookupKind()
{
    CountingRoster roster;
    HVUser* user = roster.getUserById(51, QString(), false);
    QVERIFY(user);
    QCOMPARE(roster.avatarCalls, 1);
    const QString key = QStringLiteral("logo/user/51_logo@100h_100w.png");
    QCOMPARE(user->getAvatarUrl(), key);
    QCOMPARE(user->getAvatar(),
        m_home.path() + QStringLiteral("/rec/files/13800000001/avatar/avatar_user_51@100h_100w.png"));
    auto task = HVOssInterface::GetInstance()->getTaskItem(key);
    QVERIFY(task);
    QCOMPARE(task->info.local_path, user->getAvatar());
    QCOMPARE(task->info.url, key);

    // By user id every look-up queues it; by buId only while no local path is known.
    roster.getUserById(51, QString(), false);
    QCOMPARE(roster.avatarCalls, 2);
    roster.getUserByBuId(QStringLiteral("u51"), QString(), false);
    QCOMPARE(roster.avatarCalls, 2);
    user->setAvatar(QString());
    roster.getUserByBuId(QStringLiteral("u51"), QString(), false);
    QCOMPARE(roster.avatarCalls, 3);

    // Two users shown in one session both get their avatar queued.
    HVUser* first = roster.getUserById(52, QStringLiteral("jzt_1_room"), false);
    HVUser* second = roster.getUserById(53, QStringLiteral("jzt_1_room"), false);
    QVERIFY(first && second);
    QVERIFY(HVOssInterface::GetInstance()->getTaskItem(QStringLiteral("logo/user/52_logo@100h_100w.png")));
    QVERIFY(HVOssInterface::GetInstance()->getTaskItem(QStringLiteral("logo/user/53_logo@100h_100w.png")));
}

void TestRosterProvider::invalidIdsAskNothing_data()
{
    QTest::addColumn<int>("userId");
    QTest::addColumn<QString>("buId");
    QTest::newRow("user id 0") << 0 << "";
    QTest::newRow("negative user id") << -3 << "";
    QTest::newRow("empty buId") << 1 << "";
}

void TestRosterProvider::invalidIdsAskNothing()
{
    QFETCH(int, userId);
    QFETCH(QString, buId);
    RosterProvider* roster = RosterProvider::instance();
    if (userId < 1) {
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("invalid user id：%1").arg(userId)));
        QVERIFY(!roster->getUserById(userId, QString(), false));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("invalid user id：%1").arg(userId)));
        QVERIFY(!roster->requestUserById(userId, QString(), false));
    } else {
        QTest::ignoreMessage(QtWarningMsg, "invalid user buid：");
        QVERIFY(!roster->getUserByBuId(buId, QString(), false));
        QTest::ignoreMessage(QtWarningMsg, "invalid user buid：");
        QVERIFY(!roster->requestUserByBuId(buId, QString(), false));
    }
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum114"), 0);
}

void TestRosterProvider::failedFetchStoresNothing()
{
    const int users = ctx()->getUsers().size();
    QTest::ignoreMessage(QtWarningMsg, "获取用户信息失败：901");
    QVERIFY(!RosterProvider::instance()->getUserById(901, QString(), false));
    QTest::ignoreMessage(QtWarningMsg, "获取用户信息失败：missing1");
    QVERIFY(!RosterProvider::instance()->getUserByBuId(QStringLiteral("missing1"), QString(), false));
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum114"), 2);
    QCOMPARE(ctx()->getUsers().size(), users);
}

void TestRosterProvider::requestFetchesInTheBackground()
{
    RosterProvider* roster = RosterProvider::instance();
    QVERIFY(!roster->requestUserById(61, QString(), false));
    QTRY_VERIFY(roster->findUserById(61));
    QCOMPARE(roster->findUserById(61)->getID(), QStringLiteral("u61"));
    QTRY_COMPARE(m_events.count(12, QStringLiteral("u61")), 1);

    // A known user, even an incomplete one, is returned without a request.
    HVUser partial;
    partial.setID(QStringLiteral("u62"));
    partial.setExtID(62);
    ctx()->OnAddUser(partial);
    m_server.clearRequests();
    QVERIFY(roster->requestUserById(62, QString(), false));
    QVERIFY(roster->requestUserByBuId(QStringLiteral("u62"), QString(), false));
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum114"), 0);

    QVERIFY(!roster->requestUserByBuId(QStringLiteral("u63"), QString(), false));
    QTRY_VERIFY(ctx()->GetUser(QStringLiteral("u63")));
    QCOMPARE(ctx()->GetUser(QStringLiteral("u63"))->getExtID(), 63);
}

void TestRosterProvider::updateUserChangesInPlaceOrAdds()
{
    ChatMemberInfo member;
    member.buId = QStringLiteral("m71");
    member.userId = 71;
    member.organId = 8;
    member.organName = QStringLiteral("Eight");
    member.organAbbr = QStringLiteral("8");
    member.nickName = QStringLiteral("seventy-one");
    member.bindPhone = QStringLiteral("13900000071");
    member.staffName = QStringLiteral("S71");
    member.isMain = 0;
    member.strictSelection = 2;
    member.mode = 0;
    RosterProvider::instance()->updateUser(member);
    HVUser* user = ctx()->GetUser(QStringLiteral("m71"));
    QVERIFY(user);
    QCOMPARE(m_events.count(12, QStringLiteral("m71")), 1);
    QCOMPARE(user->getUserName(), QStringLiteral("13900000071"));
    QCOMPARE(user->getPhone(), QStringLiteral("13900000071"));
    QCOMPARE(user->getNick(), QStringLiteral("seventy-one"));
    QCOMPARE(user->getOrgId(), QStringLiteral("8"));
    QCOMPARE(user->getStrictSelect(), 2);
    QVERIFY(user->BelongingtoEnterprise());
    QVERIFY(!user->getIsBoss());

    member.nickName = QStringLiteral("renamed");
    member.mode = 1;
    member.isMain = 1;
    RosterProvider::instance()->updateUser(member);
    QCOMPARE(ctx()->GetUser(QStringLiteral("m71")), user);
    QCOMPARE(user->getNick(), QStringLiteral("renamed"));
    QCOMPARE(user->getName(), QStringLiteral("renamed"));
    QVERIFY(!user->BelongingtoEnterprise());
    QVERIFY(user->getIsBoss());
    QCOMPARE(m_events.count(12, QStringLiteral("m71")), 1);
    QCOMPARE(m_events.count(14, QStringLiteral("m71")), 0);
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum114"), 0);
}

void TestRosterProvider::fetchForASessionRefreshesIt()
{
    HVSession chat;
    chat.setID(QStringLiteral("organ_0_70_9_81_5"));
    HVSession* session = ctx()->OnAddSession(chat);
    QVERIFY(session);
    QVERIFY(!RosterProvider::instance()->requestUserById(81, session->getID(), false));
    QTRY_COMPARE(m_events.count(19, session->getID()), 1);
    QCOMPARE(ChatSession(session).getUserId(), QStringLiteral("81"));
    QCOMPARE(ChatSession(session).getBuid(), QStringLiteral("u81"));

    // Without a session id no session is touched.
    QVERIFY(!RosterProvider::instance()->requestUserById(82, QString(), false));
    QTRY_VERIFY(RosterProvider::instance()->findUserById(82));
    QCOMPARE(m_events.count(19, session->getID()), 1);
}

void TestRosterProvider::aSendersNamesAskOncePerWindow()
{
    ClockedRoster roster;
    for (const char* id : { "u91", "u92" }) {
        HVUser known;
        known.setID(QString::fromLatin1(id));
        known.setExtID(QString::fromLatin1(id).mid(1).toInt());
        known.setNick(QStringLiteral("old"));
        ctx()->OnAddUser(known);
    }
    const QString sender = QStringLiteral("u91");

    // A name per line, as fast as they come: one look-up.
    for (int i = 0; i < 2000; ++i)
        roster.nameSeen(sender, QStringLiteral("n%1").arg(i));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCOMPARE(askedAbout(m_server, "buId", sender), 1);
    QCOMPARE(ctx()->GetUser(sender)->getNick(), QStringLiteral("nick91"));
    // Another sender has a window of his own.
    roster.nameSeen(QStringLiteral("u92"), QStringLiteral("n0"));
    QTRY_COMPARE(askedAbout(m_server, "buId", QStringLiteral("u92")), 1);

    // Past the window a new name asks again; the name last asked about
    // does not, nor does the one held.
    roster.now += RosterProvider::kNameCheckMs;
    roster.nameSeen(sender, QStringLiteral("n0"));
    roster.nameSeen(sender, QStringLiteral("nick91"));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCOMPARE(askedAbout(m_server, "buId", sender), 1);
    roster.nameSeen(sender, QStringLiteral("n1999"));
    roster.nameSeen(sender, QStringLiteral("n7"));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCOMPARE(askedAbout(m_server, "buId", sender), 2);
}

void TestRosterProvider::unknownIdsAreNotAskedLineAfterLine_data()
{
    QTest::addColumn<bool>("byBuId");
    QTest::newRow("user id") << false;
    QTest::newRow("buId") << true;
}

void TestRosterProvider::unknownIdsAreNotAskedLineAfterLine()
{
    QFETCH(bool, byBuId);
    ClockedRoster roster;
    const QString key = byBuId ? QStringLiteral("buId") : QStringLiteral("queryUserId");
    const QVariant unknown = byBuId ? QVariant(QStringLiteral("missing9")) : QVariant(950);
    const QVariant known = byBuId ? QVariant(QStringLiteral("u96")) : QVariant(95);
    const auto request = [&](const QVariant& id, bool force = false) {
        return byBuId ? roster.requestUserByBuId(id.toString(), QString(), force)
                      : roster.requestUserById(id.toInt(), QString(), force);
    };

    // 500 lines claim an id the service does not know: it is asked once,
    // the lines that come while it answers included.
    for (int i = 0; i < 500; ++i)
        QVERIFY(!request(unknown));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCOMPARE(askedAbout(m_server, key, unknown), 1);
    for (int i = 0; i < 10; ++i)
        QVERIFY(!request(unknown));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCOMPARE(askedAbout(m_server, key, unknown), 1);
    // Asked outright, it is asked.
    QVERIFY(!request(unknown, true));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCOMPARE(askedAbout(m_server, key, unknown), 2);

    // For a while only: then once more.
    roster.now += RosterProvider::kUnknownIdMs;
    QVERIFY(!request(unknown));
    QVERIFY(!request(unknown));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCOMPARE(askedAbout(m_server, key, unknown), 3);

    // A known id is found and then held by the store, not by the window.
    QVERIFY(!request(known));
    QTRY_VERIFY(request(known));
    QCOMPARE(askedAbout(m_server, key, known), 1);
    // Its look-up still ends on the pool, with this roster.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
}

void TestRosterProvider::aSendersMadeUpIdsCostAFewLookUps()
{
    ClockedRoster roster;
    // Its look-ups end before it does, whatever fails first.
    const auto drain = qScopeGuard([] { QThreadPool::globalInstance()->waitForDone(60000); });
    const QString sender = QStringLiteral("u80a3");
    for (int i = 0; i < 5000; ++i)
        QVERIFY(!roster.requestUserById(10000 + i, QString(), false, sender));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCOMPARE(askedBetween(m_server, 10000, 15000), RosterProvider::kLookupsPerSender);
    // The same sender under another group's suffix has no budget of his own.
    QVERIFY(!roster.requestUserById(15000, QString(), false, QStringLiteral("u80a4")));
    // Another sender, a look-up no line asked for, and a real user are asked.
    QVERIFY(!roster.requestUserById(15001, QString(), false, QStringLiteral("u81")));
    QVERIFY(!roster.requestUserByBuId(QStringLiteral("missing80"), QString(), false));
    QVERIFY(!roster.requestUserById(871, QString(), false, QStringLiteral("u871")));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCOMPARE(askedBetween(m_server, 15000, 15001), 0);
    QCOMPARE(askedBetween(m_server, 15001, 15002), 1);
    QCOMPARE(askedAbout(m_server, "buId", QStringLiteral("missing80")), 1);
    QVERIFY(roster.findUserById(871));

    // His next window has a few again.
    roster.now += RosterProvider::kUnknownIdMs;
    for (int i = 0; i < 100; ++i)
        QVERIFY(!roster.requestUserById(20000 + i, QString(), false, sender));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCOMPARE(askedBetween(m_server, 20000, 20100), RosterProvider::kLookupsPerSender);
}

void TestRosterProvider::aFullTableMakesRoomForTheNextLookUp()
{
    ClockedRoster roster;
    // Its look-ups end before it does, whatever fails first.
    const auto drain = qScopeGuard([] { QThreadPool::globalInstance()->waitForDone(60000); });
    roster.limit = 8;
    // Unknown ids from as many senders fill the table.
    for (int i = 0; i < 8; ++i) {
        QVERIFY(!roster.requestUserById(30000 + i, QString(), false, QStringLiteral("u6%1").arg(i)));
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        roster.now += 1;
    }
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCOMPARE(askedBetween(m_server, 30000, 30008), 8);
    // A real new user is still looked up, and so is a member no line named:
    // the oldest held ids make room.
    QVERIFY(!roster.requestUserById(872, QString(), false, QStringLiteral("u872")));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QVERIFY(roster.findUserById(872));
    QVERIFY(!roster.requestUserByBuId(QStringLiteral("u873"), QString(), false));
    QTRY_VERIFY(roster.requestUserByBuId(QStringLiteral("u873"), QString(), false));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    // Made room by the oldest: it may be asked again, the newest may not.
    QVERIFY(!roster.requestUserById(30000, QString(), false));
    QVERIFY(!roster.requestUserById(30007, QString(), false));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCOMPARE(askedBetween(m_server, 30000, 30001), 2);
    QCOMPARE(askedBetween(m_server, 30007, 30008), 1);
}

QTEST_GUILESS_MAIN(TestRosterProvider)
#include "tst_rosterprovider.moc"
