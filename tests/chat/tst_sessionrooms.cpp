// Opening, joining and leaving rooms against a real prosody, with a second
// client in the room, and the customer-service room of a logged-in user.
#include "ApiServiceBase.h"
#include "ChatMessage.h"
#include "ChatSession.h"
#include "DefaultPersistenceService.h"
#include "EventMessageReceiver.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVContextEvent.h"
#include "HVContextServiceImpl.h"
#include "HVLoginInfo.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "IHVCodec.h"
#include "IImAccountService.h"
#include "ImTestConfig.h"
#include "ProsodyRooms.h"
#include "ProsodyServer.h"
#include "SessionData.h"
#include "TestHome.h"
#include "XmppProbe.h"

#include <QtTest>

namespace {

// Carried as the first argument of eventReceived; the second argument is then an HVEventMessage
// whose id is the session to open.
constexpr uint kOpenEvent = 1001;

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// Bodies "<id>|<businessType>|<text>|<linkNo>", enough to see notices.
class NoticeCodec final : public IHVCodec
{
public:
    // Fields are joined without escaping, so a '|' inside the text would give more than four parts
    // and Decode would skip the body. A join notice comes out as "<id>|muc_addmember|Li-ABC
    // 加入聊天|", with the last field empty.
    QString Encode(HVMessage message) override
    {
        const ChatMessage chat(message);
        return QStringList { message.getID(), chat.getBusinessType(), chat.getText(), chat.getLinkNo() }.join('|');
    }
    // A body that does not split into exactly four parts leaves the message as it was. The fourth
    // part, the link number, is checked for but not written back.
    void Decode(HVMessage& message, QString body) override
    {
        const QStringList parts = body.split(QLatin1Char('|'));
        if (parts.size() == 4) {
            message.setID(parts.at(0));
            ChatMessage chat(message);
            chat.setBusinessType(parts.at(1));
            chat.setText(parts.at(2));
        }
    }
    void DecodePubSub(HVMessage&, QHash<QString, QVariant>) override { }
};

// The numbers matter beyond the user itself: ext and organ are the parts from which private
// session ids are built, so changing them in login() changes the ids expected in the data table.
void addUser(const QString& buid, int ext, int organ, const QString& nick, const QString& abbr)
{
    HVUser user;
    user.setID(buid);
    user.setExtID(ext);
    user.setNick(nick);
    user.setOrgId(QString::number(organ));
    user.setOrgsName(abbr);
    user.setAvatar(QStringLiteral("/avatars/%1.png").arg(buid));
    ctx()->OnAddUser(user);
}

// Wraps a result in the success envelope. The code is the string "200"; the lookup of an unknown
// user is answered with "500" instead.
FakeRestServer::Reply ok(const QVariant& result)
{
    return FakeRestServer::json(QVariantMap { { "retCode", "200" }, { "result", result } });
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one platform, one prosody,
// one REST server and one connected bob. The order is therefore part of the test: the first slot
// needs the state before the login, and those after login() rely on the names and organisations it
// sets.
class TestSessionRooms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // First: before the login there is no IM service.
    void joinAndExitNeedTheImService();
    void login();
    void openPrivateSessionCreatesOnce_data();
    void openPrivateSessionCreatesOnce();
    void joinSendsANoticeTheRoomSees();
    void joinAsMemberOpensAtOnce();
    void exitSendsNoticeLeavesAndTellsTheServer();
    void createSessionOpensInTheBackground();
    void serviceSessionOfAnExistingRoom();

private:
    QString roomJid(const QString& room) const { return room + QLatin1Char('@') + m_prosody.mucDomain(); }
    // A room of mine with bob as member, once the context store holds it.
    QString createRoom();
    // Each match adds 1 through the bool result. The event number is tested first, so the second
    // argument is not unpacked for other events.
    int openRequests(const QString& id) const
    {
        int n = 0;
        for (const QList<QVariant>& args : *m_opens)
            n += args.at(0).toUInt() == kOpenEvent && args.at(1).value<HVEventMessage>().getID() == id;
        return n;
    }

    // Members are destroyed in reverse order, so the home directory and both servers outlive the
    // spy and bob's connection.
    TestHome m_home;
    ProsodyServer m_prosody { ProsodyRooms::options() };
    FakeRestServer m_server;
    std::unique_ptr<XmppProbe> m_bob;
    std::unique_ptr<QSignalSpy> m_opens;
};

void TestSessionRooms::initTestCase()
{
    // A failure in this function makes Qt Test skip the test functions, so none of them runs
    // without its peers.
    QVERIFY2(ProsodyRooms::startPeers(m_prosody, m_home, m_server), qPrintable(m_prosody.lastError()));
    // Answers requests that no test has prepared with a success and a null result; tests that
    // depend on a result set a reply for its path.
    m_server.setDefaultReply(ok(QVariant()));
    HVPlatform::instance()->setLoginTimings(0, 20);
    HVPlatform::instance()->init(new LoginOnly, new DefaultPersistenceService, new NoticeCodec);
    m_opens = std::make_unique<QSignalSpy>(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived);
    // Only the program's own events are counted here: the hub's handling of
    // platform events (the service room at IM start-up) stays out of the way.
    QObject::disconnect(HVPlatform::instance()->getContextServiceImpl()->eventHub(), nullptr,
        EventMessageReceiver::instance(), nullptr);

    // The two nulls in the disconnect above stand for any signal and any slot of that pair. The
    // spy listens to the receiver's own signal, so it goes on recording.
    ProsodyRooms::setMe();
    m_bob = ProsodyRooms::connectBob(m_prosody);
    QVERIFY(m_bob);
}

void TestSessionRooms::cleanupTestCase()
{
    // The platform goes down while prosody and the REST server are still running, since those are
    // members destroyed only after this function.
    HVPlatform::instance()->uninit();
    m_bob.reset();
}

// Runs before each test function and also before each data row, so request counts and open counts
// start from zero for every row.
void TestSessionRooms::init()
{
    m_server.clearRequests();
    m_opens->clear();
}

QString TestSessionRooms::createRoom()
{
    ChatSession local;
    local->setID(ChatSession::newSessionId(ChatSessionGroup, QString()));
    local->setType(HV_SESSION_ROOM);
    local->addUser(QStringLiteral("1001"));
    local->addUser(QStringLiteral("2002"));
    // With these flags the session can be found as soon as the call returns and no open event is
    // sent; callers rely on both. Bob is only listed as a member here, so tests that need him to
    // see messages must still let him enter the room.
    ChatSession::createSession(local.session(), true, false);
    return local->getID();
}

void TestSessionRooms::joinAndExitNeedTheImService()
{
    QVERIFY(!HVPlatform::instance()->getImAccountService());
    HVSession session;
    session.setID(QStringLiteral("jzt_1_noim"));
    // The session is put into the store first, so that the failures below come from the missing IM
    // service and not from an unknown id.
    ctx()->OnAddSession(session);
    QVERIFY(!ChatSession::joinChatRoom(QStringLiteral("jzt_1_noim")));
    QVERIFY(!ChatSession::exitChatRoom(QStringLiteral("jzt_1_noim")));
    // A refused join must leave no trace: no member added, no request to the server and no open
    // event.
    QVERIFY(!ChatSession::findSession(QStringLiteral("jzt_1_noim"))->members().contains(QStringLiteral("1001")));
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/rms006")), 0);
    QCOMPARE(m_opens->size(), 0);
    QVERIFY(!ChatSession::joinChatRoom(QStringLiteral("jzt_1_unknown")));

    // Without the platform adding it, the background wait for a session to
    // open ends after its time limit.
    ChatSession late;
    late->setID(QStringLiteral("jzt_1_late"));
    ChatSession::createSession(late.session(), false, true);
    QVERIFY(!ChatSession::findSession(QStringLiteral("jzt_1_late")));
    // waitForDone returns false if a pool thread is still busy after 20 seconds, so this also
    // proves that the background wait ends.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
    // Added only after the wait is over; added earlier, the session would be found and opened. The
    // zero count shows that nothing is still watching for it.
    ctx()->OnAddSession(*late.session());
    QCOMPARE(openRequests(QStringLiteral("jzt_1_late")), 0);
}

void TestSessionRooms::login()
{
    QVERIFY(ProsodyRooms::logIn());
    HVUser* me = ctx()->GetMySelf();
    QCOMPARE(me->getID(), QStringLiteral("1001"));
    // Nick and organisation name give the "Li-ABC" expected in the join and exit notices.
    me->setNick(QStringLiteral("Li"));
    me->setOrgsName(QStringLiteral("ABC"));
    me->setOrgId(QStringLiteral("7"));
    addUser(QStringLiteral("1001"), 11, 7, QStringLiteral("Li"), QStringLiteral("ABC"));
    addUser(QStringLiteral("2002"), 3, 12, QStringLiteral("Bob"), QStringLiteral("BB"));
}

void TestSessionRooms::openPrivateSessionCreatesOnce_data()
{
    QTest::addColumn<QString>("unionId");
    QTest::addColumn<QString>("id");
    // Organisations and ext numbers are ordered separately, not paired by user: 12 (bob) comes
    // before 7 (me), but 11 (me) before 3 (bob). The id is thus the same whichever user is named
    // first.
    QTest::newRow("organisation chat") << "0"
                                       << "organ_0_12_7_11_3";
    // Text that is not a number counts as 0, so this row meets the session created by the row
    // before it.
    QTest::newRow("not a number") << "x"
                                  << "organ_0_12_7_11_3";
    QTest::newRow("alliance chat") << "17"
                                   << "union_17_12_7_11_3";
}

void TestSessionRooms::openPrivateSessionCreatesOnce()
{
    QFETCH(QString, unionId);
    QFETCH(QString, id);
    // Has to be read before the call that may create the session. When an earlier row already made
    // it, the member checks below are skipped.
    const bool existed = ChatSession::findSession(id) != nullptr;
    HVSession* session
        = ChatSession::openPrivateSession(QStringLiteral("2002"), QStringLiteral("1001"), unionId, false);
    QVERIFY(session);
    QCOMPARE(session->getID(), id);
    QCOMPARE(session, ChatSession::findSession(id));
    QCOMPARE(openRequests(id), 0);
    if (!existed) {
        QVERIFY(session->members().contains(QStringLiteral("1001")));
        QVERIFY(session->members().contains(QStringLiteral("2002")));
    }

    // Found again, not created again; opened on request.
    QCOMPARE(ChatSession::openPrivateSession(QStringLiteral("1001"), QStringLiteral("2002"), unionId, true), session);
    QCOMPARE(openRequests(id), 1);

    // A user nobody knows: no id, nothing created.
    m_server.setReply(QStringLiteral("/ctx/tks2/oum114"), FakeRestServer::json(QVariantMap { { "retCode", "500" } }));
    QVERIFY(!ChatSession::openPrivateSession(QStringLiteral("1001"), QStringLiteral("9999"), unionId, true));
    // The one event is from the successful open above; the failed call adds none, although it also
    // asked for opening.
    QCOMPARE(m_opens->size(), 1);
}

void TestSessionRooms::joinSendsANoticeTheRoomSees()
{
    const QString id = createRoom();
    QVERIFY(ChatSession::findSession(id));
    ProsodyRooms::enterRoom(*m_bob, roomJid(id));
    HVSession* session = ChatSession::findSession(id);
    // createRoom lists me as a member, and a member's join opens the session at once without a
    // notice. Removing myself leads to the path that announces the join.
    session->removeUser(QStringLiteral("1001"));

    QVERIFY(ChatSession::joinChatRoom(id));
    QVERIFY(session->members().contains(QStringLiteral("1001")));
    // The notice follows a second later, then the session opens.
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody(QStringLiteral("|muc_addmember|Li-ABC 加入聊天|")), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(openRequests(id), 1, 5000);
}

void TestSessionRooms::joinAsMemberOpensAtOnce()
{
    const QString id = createRoom();
    QVERIFY(ChatSession::findSession(id));
    ProsodyRooms::enterRoom(*m_bob, roomJid(id));
    // Taken before the join, so that only messages bob receives from then on are searched for a
    // notice.
    const int before = m_bob->messages().size();
    QVERIFY(ChatSession::joinChatRoom(id));
    QCOMPARE(openRequests(id), 1);
    // No notice: wait for a marker bob receives after anything sent before it.
    HVMessage marker;
    marker.setID(QStringLiteral("marker-join"));
    marker.setSenderId(QStringLiteral("1001"));
    marker.setSessionId(id);
    HVPlatform::instance()->getImAccountService()->SendIMMessage(id, marker);
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody(QStringLiteral("marker-join|")), 10000);
    for (const ProbeMessage& message : m_bob->messages().mid(before))
        QVERIFY2(!message.body.contains(QStringLiteral("加入聊天")), qPrintable(message.body));
}

void TestSessionRooms::exitSendsNoticeLeavesAndTellsTheServer()
{
    const QString id = createRoom();
    QVERIFY(ChatSession::findSession(id));
    ProsodyRooms::enterRoom(*m_bob, roomJid(id));
    // Bob is in when he sees the room's messages.
    HVMessage hello;
    hello.setID(QStringLiteral("hello-exit"));
    hello.setSenderId(QStringLiteral("1001"));
    hello.setSessionId(id);
    HVPlatform::instance()->getImAccountService()->SendIMMessage(id, hello);
    // Leaving happens right after this, and a bob who is not yet in the room could miss the
    // notice.
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody(QStringLiteral("hello-exit|")), 10000);

    QVERIFY(ChatSession::exitChatRoom(id));
    // Unlike the join notice, this one carries the id of the leaving user, 1001, in the last
    // field.
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody(QStringLiteral("|muc_removemember|Li-ABC 退出聊天|1001")), 10000);
    // The request may arrive after exitChatRoom has returned, so it is waited for before its
    // parameters are read.
    QVERIFY(m_server.waitForRequests(QStringLiteral("/ctx/tks2/rms006"), 1));
    const QVariantMap param = m_server.lastRequest(QStringLiteral("/ctx/tks2/rms006")).map().value("param").toMap();
    QCOMPARE(param.value("roomId").toString(), id);
    QCOMPARE(param.value("type").toInt(), 2);
    QCOMPARE(param.value("buIds").toList(), QVariantList());
}

void TestSessionRooms::createSessionOpensInTheBackground()
{
    ChatSession local;
    local->setID(ChatSession::newSessionId(ChatSessionGroup, QString()));
    local->addUser(QStringLiteral("1001"));
    const QString id = local->getID();
    // Same flags as for the late session in the first test, but now the login is done and the
    // session turns up in the store, so the background wait ends with an open event.
    ChatSession::createSession(local.session(), false, true);
    QTRY_VERIFY_WITH_TIMEOUT(ChatSession::findSession(id), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(openRequests(id), 1, 5000);
}

void TestSessionRooms::serviceSessionOfAnExistingRoom()
{
    // A newly generated id is not in the store yet, so the session has to be built from the
    // server's answers.
    const QString roomId = QStringLiteral("jzt_0_") + ChatSession::newSessionId(ChatSessionOther, QString());
    m_server.setReply(QStringLiteral("/ctx/tks2/cs001"), ok(QVariantMap { { "roomId", roomId } }));
    // The list leaves out 1001, yet the session must contain it: the logged-in user is added on
    // top of the members the server names.
    m_server.setReply(QStringLiteral("/ctx/tks2/rms002"),
        ok(QVariantMap {
            { "list", QVariantList { QVariantMap { { "buId", "2002" } }, QVariantMap { { "buId", "9009" } } } } }));
    HVSession* session = ChatSession::getServiceSession();
    QVERIFY(session);
    QCOMPARE(session->getID(), roomId);
    // A room id from cs001 is enough; cs002 is not asked when the room already exists.
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/cs002")), 0);
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/rms002")), 1);
    for (const char* member : { "1001", "2002", "9009" })
        QVERIFY2(session->members().contains(QLatin1String(member)), member);
    QCOMPARE(ChatSession::getServiceSession(), session);
    // Still one request after two calls: the second call returns the known session without asking
    // the server again.
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/cs001")), 1);
}

// Runs the tests under a QCoreApplication, which gives them an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestSessionRooms)
#include "tst_sessionrooms.moc"
