// Room operations of the IM account service against a real prosody: member
// lists read back from the room, member changes as the server records them,
// the room's own member-list notice, forbidden rooms, the service's room list,
// a member change the server never answers, room messages forged by another
// account, room messages that come before the room is joined, history
// lines the client has stored already and a later login that finds her room
// as she set it.
#include "HVConfiger.h"
#include "HVContextEvent.h"
#include "HVContextServiceImpl.h"
#include "HVEventMessage.h"
#include "HVImAccount.h"
#include "HVImAccountServiceImpl.h"
#include "ImTestConfig.h"
#include "LoginPlugins.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVRoomManager.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "IDataPersitenceService.h"
#include "IHVCodec.h"
#include "PlainCodec.h"
#include "ProsodyServer.h"
#include "TestHome.h"
#include "XmppProbe.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QDateTime>
#include <QtTest>

#include <gloox/tag.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

QMutex g_logMutex;
QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;

void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    {
        QMutexLocker lock(&g_logMutex);
        g_log << QStringLiteral("[%1] %2").arg(QString::fromUtf8(context.category ? context.category : ""), text);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// Lines that hold every one of the needles.
int logCount(const QStringList& needles)
{
    QMutexLocker lock(&g_logMutex);
    return static_cast<int>(std::count_if(g_log.cbegin(), g_log.cend(), [&](const QString& line) {
        return std::all_of(needles.cbegin(), needles.cend(), [&](const QString& n) { return line.contains(n); });
    }));
}

int logCount(const QString& needle)
{
    QMutexLocker lock(&g_logMutex);
    int n = 0;
    for (const QString& line : qAsConst(g_log))
        n += line.contains(needle);
    return n;
}

constexpr auto kMucNs = "http://jabber.org/protocol/muc";

// Reaches the account's protected sending through a member pointer: the
// account is no AccountAccess, so a cast to one would be undefined.
class AccountAccess : public HVImAccount
{
public:
    static void send(HVImAccount* account, const HVMessage& msg)
    {
        (account->*&AccountAccess::sendMessage)(msg, false);
    }
};

gloox::Tag* child(gloox::Tag* parent, const char* name, const char* xmlns)
{
    auto* tag = new gloox::Tag(parent, name);
    tag->setXmlns(xmlns);
    return tag;
}

} // namespace

class EventLog : public QObject
{
    Q_OBJECT
public:
    int count(uint type, const QString& id) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.first == type && e.second.getID() == id;
        return n;
    }
    QList<QPair<uint, HVEventMessage>> events;
public slots:
    void onEvent(uint type, HVEventMessage msg) { events.append({type, msg}); }
};

class TestChatRooms : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void memberListsComeFromTheRoom();
    void memberChangesReachTheServer();
    void sendingToAnUnseenRoomCreatesIt();
    void transferHandsOverAndLeaves();
    void unansweredChangeWaitsTheFullTime();
    void forbiddenRoomRaisesEvent26();
    void serviceListsTheRooms();
    void forgedRoomMessagesAreDropped();
    void roomMessagesAreTheirPostersOwn_data();
    void roomMessagesAreTheirPostersOwn();
    void onlyTheRoomSpeaksAsTheSystem();
    void messagesBeforeJoiningAreTheirPostersOwn_data();
    void messagesBeforeJoiningAreTheirPostersOwn();
    void standinRoomsTakeOnlyOwnNicknames_data();
    void standinRoomsTakeOnlyOwnNicknames();
    void joinAsksOnlyForMissedHistory();
    void historyOfStoredLinesIsNotNewAgain();
    void onlyTheServerDatesAndListsMembers_data();
    void onlyTheServerDatesAndListsMembers();
    // Last: it logs alice in again.
    void aLaterLoginLeavesHerRoomAsItIs();

private:
    IContextService* ctx() { return HVPlatform::instance()->getContextService(); }
    QString roomJid(const QString& room) const { return room + QLatin1Char('@') + m_prosody.mucDomain(); }
    // A room of alice's with these members, once the context holds it.
    QString createRoom(const QStringList& members);
    void bobSend(std::function<gloox::Tag*()> make);
    // A message from bob with one child element (body, subject) holding text.
    void bobMessage(const QString& to, const char* type, const char* element, const QString& text);
    void bobEnters(const QString& room, const QString& nick = QStringLiteral("bob"));
    // bob makes a room of his own under a nickname (its default settings:
    // occupants' addresses shown to moderators only), with alice a member.
    void bobCreatesRoom(const QString& room, const QString& nick, const char* alicesAffiliation = "member");
    // bob posts "<prefix><n>|text" into the room until alice's context holds
    // one of them (an occupant's first posts may come before it is in); the
    // one she holds.
    HVMessage* bobPostsUntilSeen(const QString& room, const QString& prefix);
    // The room's affiliations as the server holds them: "user=affiliation,..".
    QString affiliations(const QString& room);
    // Blocks until alice's earlier operations have gone out.
    void flushAccount();
    QStringList members(const QString& room) { return QStringList(ctx()->GetSession(room)->members()); }

    TestHome m_home;
    ProsodyServer m_prosody{[] {
        ProsodyServer::Options o;
        o.fixtureDir = QStringLiteral(XMPP_FIXTURE_DIR);
        // The server's stamp and member list appended after the sender's own.
        o.fixtureModules = QStringList{"hvroom", "hvstamp"};
        o.extraGlobal = QStringLiteral("hvstamp_keep_sent = true\n");
        o.mucModules = QStringList{"hvroomitems", "hvroomrelay"};
        return o;
    }()};
    std::unique_ptr<HVImAccountServiceImpl> m_service;
    std::unique_ptr<XmppProbe> m_bob;
    EventLog m_events;
    StoredLines* m_stored = nullptr; // the platform's
    int m_markers = 0;
};

void TestChatRooms::initTestCase()
{
    QVERIFY(m_prosody.registerUser("alice", "pw-a") && m_prosody.registerUser("bob", "pw-b"));
    QVERIFY2(m_prosody.start(), qPrintable(m_prosody.lastError()));
    QVERIFY(configureImServer(m_prosody, m_home));
    m_stored = new StoredLines;
    HVPlatform::instance()->init(nullptr, m_stored, new PlainCodec);
    ctx()->GetMySelf()->setID(QStringLiteral("alice"));
    QObject::connect(HVPlatform::instance()->getContextServiceImpl()->eventHub(), &HVContextEvent::HVEvent, &m_events,
                     &EventLog::onEvent);

    m_service = std::make_unique<HVImAccountServiceImpl>();
    m_service->Initalize(QStringLiteral("alice"), QStringLiteral("pw-a"));
    m_bob = std::make_unique<XmppProbe>(m_prosody, "bob", "pw-b");
    m_bob->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_service->IsActive(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->m_connected.load(), 15000);
}

void TestChatRooms::cleanupTestCase()
{
    m_service.reset();
    m_bob.reset();
}

QString TestChatRooms::createRoom(const QStringList& members)
{
    const QString id = m_service->RequestUniqueRoomName();
    if (id.isEmpty())
        return id;
    HVSession room;
    room.setID(id);
    room.setName(QStringLiteral("room ") + id);
    room.setType(HV_SESSION_ROOM);
    for (const QString& member : members)
        room.addUser(member);
    m_service->CreateSession(room);
    QElapsedTimer clock;
    clock.start();
    while (!ctx()->GetSession(id) && clock.elapsed() < 10000)
        QTest::qWait(20);
    return ctx()->GetSession(id) ? id : QString();
}

void TestChatRooms::bobSend(std::function<gloox::Tag*()> make)
{
    m_bob->post([this, make] { m_bob->client().send(make()); });
}

void TestChatRooms::bobMessage(const QString& to, const char* type, const char* element, const QString& text)
{
    bobSend([to, type, element, text] {
        gloox::Tag* msg = stanza("message", to, type);
        new gloox::Tag(msg, element, text.toStdString());
        return msg;
    });
}

void TestChatRooms::bobEnters(const QString& room, const QString& nick)
{
    const QString to = roomJid(room) + QLatin1Char('/') + nick;
    bobSend([to] {
        gloox::Tag* presence = stanza("presence", to);
        child(presence, "x", kMucNs);
        return presence;
    });
}

void TestChatRooms::bobCreatesRoom(const QString& room, const QString& nick, const char* alicesAffiliation)
{
    const QString to = roomJid(room);
    const QString alice = m_prosody.jid("alice");
    bobEnters(room, nick);
    bobSend([to] {
        gloox::Tag* iq = stanza("iq", to, "set");
        gloox::Tag* form = child(child(iq, "query", "http://jabber.org/protocol/muc#owner"), "x", "jabber:x:data");
        form->addAttribute("type", "submit");
        return iq;
    });
    bobSend([to, alice, alicesAffiliation] {
        gloox::Tag* iq = stanza("iq", to, "set");
        auto* item = new gloox::Tag(child(iq, "query", "http://jabber.org/protocol/muc#admin"), "item");
        item->addAttribute("jid", alice.toStdString());
        item->addAttribute("affiliation", alicesAffiliation);
        return iq;
    });
    QTRY_VERIFY_WITH_TIMEOUT(
        affiliations(room).contains(QStringLiteral("alice=") + QLatin1String(alicesAffiliation)), 10000);
}

HVMessage* TestChatRooms::bobPostsUntilSeen(const QString& room, const QString& prefix)
{
    QElapsedTimer clock;
    clock.start();
    for (int n = 0; clock.elapsed() < 15000; ++n) {
        bobMessage(roomJid(room), "groupchat", "body", QStringLiteral("%1%2|posted").arg(prefix).arg(n));
        QElapsedTimer step;
        step.start();
        while (step.elapsed() < 300) {
            for (int i = 0; i <= n; ++i) {
                if (HVMessage* seen = ctx()->GetHVMessage(room, prefix + QString::number(i)))
                    return seen;
            }
            QTest::qWait(20);
        }
    }
    return nullptr;
}

QString TestChatRooms::affiliations(const QString& room)
{
    const QString prefix = QStringLiteral("#affiliations#%1#").arg(room);
    const int from = m_bob->messages().size();
    const QString alice = m_prosody.jid("alice");
    bobMessage(alice, "chat", "body", "#affiliations#" + room);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        const QVector<ProbeMessage> got = m_bob->messages();
        for (int i = from; i < got.size(); ++i) {
            if (got.at(i).body.startsWith(prefix))
                return got.at(i).body.mid(prefix.size());
        }
        QTest::qWait(20);
    }
    return QStringLiteral("no answer");
}

void TestChatRooms::flushAccount()
{
    // The account sends in order: once bob has the marker, everything before
    // it has reached the server.
    const QString id = QStringLiteral("marker%1").arg(++m_markers);
    HVMessage msg;
    msg.setID(id);
    msg.setSessionId(QStringLiteral("bob"));
    msg.setSenderId(QStringLiteral("alice"));
    AccountAccess::send(m_service->account(), msg);
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody(id + QLatin1Char('|')), 10000);
}

void TestChatRooms::memberListsComeFromTheRoom()
{
    const QString room = createRoom({"alice", "bob"});
    QVERIFY(!room.isEmpty());
    QCOMPARE(affiliations(room), QStringLiteral("alice=owner,bob=member"));

    // The context's list is replaced by what the room reports.
    ctx()->GetSession(room)->clearUsers();
    ctx()->GetSession(room)->addUser(QStringLiteral("zed"));
    const int before = m_events.count(20, room);
    m_service->GetRoomMembers(*ctx()->GetSession(room));
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(20, room), before + 1, 10000);
    QCOMPARE(members(room), (QStringList{"alice", "bob"}));

    // The room announces a change of its members: the list is read again and
    // no message is stored (nor are the room's status notices messages).
    ctx()->GetSession(room)->clearUsers();
    const QString alice = m_prosody.jid("alice");
    bobMessage(alice, "chat", "body", "#members#" + room);
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(20, room), before + 2, 10000);
    QCOMPARE(members(room), (QStringList{"alice", "bob"}));
    QVERIFY(ctx()->GetSession(room)->getMsgList().isEmpty());

    // An occupant who calls himself "systemmucuser" is not the room.
    bobEnters(room, QStringLiteral("systemmucuser"));
    const QString to = roomJid(room);
    bobMessage(to, "groupchat", "subject", QStringLiteral("room_member_list"));
    bobMessage(alice, "chat", "body", QStringLiteral("seen|after the subject"));
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage(QStringLiteral("bob"), QStringLiteral("seen")), 10000);
    // Had the forged notice been taken, its member request would be answered
    // before this one.
    m_service->GetRoomMembers(*ctx()->GetSession(room));
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(20, room), before + 3, 10000);
    QTest::qWait(200);
    QCOMPARE(m_events.count(20, room), before + 3);
}

void TestChatRooms::memberChangesReachTheServer()
{
    const QString room = createRoom({"alice", "bob"});
    QVERIFY(!room.isEmpty());

    // The whole member list of the session goes to the room.
    ctx()->GetSession(room)->addUser(QStringLiteral("carol"));
    ctx()->GetSession(room)->addUser(QStringLiteral("dave"));
    QElapsedTimer clock;
    clock.start();
    m_service->ModifyMembers(room);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(ctx()->GetSession(room)->getState(), 0u);
    QCOMPARE(affiliations(room), QStringLiteral("alice=owner,bob=member,carol=member,dave=member"));

    // Adding makes an admin; removing takes the affiliation away.
    m_service->AddMembers(room, QStringLiteral("carol"));
    QCOMPARE(ctx()->GetSession(room)->getState(), 0u);
    m_service->RemoveMembers(room, QStringLiteral("dave"));
    QCOMPARE(ctx()->GetSession(room)->getState(), 0u);
    QCOMPARE(affiliations(room), QStringLiteral("alice=owner,bob=member,carol=admin"));

    // Rooms the context does not hold are left alone.
    m_service->AddMembers(QStringLiteral("nosuchroom"), QStringLiteral("carol"));
    m_service->ModifyMembers(QStringLiteral("nosuchroom"));
    flushAccount();
    QCOMPARE(affiliations(QStringLiteral("nosuchroom")), QStringLiteral("none"));
}

void TestChatRooms::sendingToAnUnseenRoomCreatesIt()
{
    // The context knows the room (say, from local history); the room manager
    // has not seen it yet.
    const QString room = m_service->RequestUniqueRoomName();
    QVERIFY(!room.isEmpty());
    HVSession session;
    session.setID(room);
    session.setName(QStringLiteral("from history"));
    session.setType(HV_SESSION_ROOM);
    session.addUser(QStringLiteral("alice"));
    session.addUser(QStringLiteral("bob"));
    ctx()->OnAddSession(session);

    HVMessage msg;
    msg.setID(QStringLiteral("h1"));
    msg.setSenderId(QStringLiteral("alice"));
    msg.setBody(QStringLiteral("first words"));
    m_service->SendIMMessage(room, msg);
    QTRY_COMPARE_WITH_TIMEOUT(affiliations(room), QStringLiteral("alice=owner,bob=member"), 10000);

    // bob enters later and finds the message in the room's history.
    bobEnters(room);
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody(QStringLiteral("h1|first words")), 10000);
}

void TestChatRooms::transferHandsOverAndLeaves()
{
    // Not held by the context: neither added nor quit.
    m_service->TransferRoom(QStringLiteral("elsewhere"), QStringLiteral("bob"));
    flushAccount();
    QCOMPARE(affiliations(QStringLiteral("elsewhere")), QStringLiteral("none"));

    const QString room = createRoom({"alice", "bob"});
    QVERIFY(!room.isEmpty());
    bobEnters(room);
    m_service->TransferRoom(room, QStringLiteral("bob"));
    QCOMPARE(ctx()->GetSession(room)->getState(), 0u);
    QVERIFY(affiliations(room).contains(QStringLiteral("bob=admin")));

    // alice is out of the room: bob's messages no longer reach her.
    flushAccount();
    const QString to = roomJid(room);
    const QString alice = m_prosody.jid("alice");
    bobMessage(to, "groupchat", "body", QStringLiteral("late|nobody listens"));
    bobMessage(alice, "chat", "body", QStringLiteral("after|the room"));
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage(QStringLiteral("bob"), QStringLiteral("after")), 10000);
    QVERIFY(!ctx()->GetHVMessage(room, QStringLiteral("late")));
}

void TestChatRooms::unansweredChangeWaitsTheFullTime()
{
    const QString room = createRoom({"alice"});
    QVERIFY(!room.isEmpty());

    // The server swallows this change; the wait keeps the event loop going.
    bool timerFired = false;
    QTimer::singleShot(300, [&] { timerFired = true; });
    QElapsedTimer clock;
    clock.start();
    m_service->AddMembers(room, QStringLiteral("silent"));
    const qint64 waited = clock.elapsed();
    QVERIFY2(waited >= 5900 && waited < 9000, qPrintable(QString::number(waited)));
    QVERIFY(timerFired);
    QCOMPARE(ctx()->GetSession(room)->getState(), 1u);
}

void TestChatRooms::forbiddenRoomRaisesEvent26()
{
    // bob's room, with alice banned from it.
    bobCreatesRoom(QStringLiteral("closed"), QStringLiteral("bob"), "outcast");

    m_service->JoinRoom(QStringLiteral("closed"));
    QTRY_VERIFY_WITH_TIMEOUT(m_events.count(26, QStringLiteral("closed")) > 0, 10000);
    for (const auto& e : m_events.events) {
        if (e.first == 26) {
            QCOMPARE(e.second.getOptionEnum(), 3u);
            QCOMPARE(e.second.getInfoString(), QStringLiteral("聊天出错了"));
        }
    }
}

void TestChatRooms::serviceListsTheRooms()
{
    const QString room = createRoom({"alice"});
    QVERIFY(!room.isEmpty());
    // A room manager lists the service's rooms once it is made.
    auto* manager = new HVRoomManager(m_service->account());
    QTRY_VERIFY_WITH_TIMEOUT(manager->roomList().contains(room), 10000);
    // Its room objects belong to the connection thread.
    std::atomic_bool gone{false};
    m_service->account()->post([manager, &gone] {
        delete manager;
        gone = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(gone.load(), 10000);
}

void TestChatRooms::forgedRoomMessagesAreDropped()
{
    // Another account sends groupchat stanzas straight to alice, from
    // resources that pass for the room itself and for alice.
    g_previousHandler = qInstallMessageHandler(captureLog);
    const int droppedBefore = logCount(QStringLiteral("groupchat stanza dropped"));
    // The server refuses groupchat stanzas to a bare address; the account's
    // own address reaches it.
    const QString alice = m_prosody.jid("alice") + QStringLiteral("/tkpc");
    const QStringList resources{QStringLiteral("systemmucuser"), QStringLiteral("alice"), QStringLiteral("bob")};
    std::vector<std::unique_ptr<XmppProbe>> forgers;
    for (const QString& resource : resources) {
        forgers.push_back(std::make_unique<XmppProbe>(m_prosody, "bob", "pw-b", resource));
        forgers.back()->start();
    }
    for (const auto& forger : forgers)
        QTRY_VERIFY_WITH_TIMEOUT(forger->m_connected.load(), 15000);
    for (int i = 0; i < int(forgers.size()); ++i) {
        XmppProbe* forger = forgers.at(i).get();
        const std::string body = QStringLiteral("forged%1|as %2").arg(i).arg(resources.at(i)).toStdString();
        const std::string mark = QStringLiteral("forgedmark%1|after it").arg(i).toStdString();
        forger->post([forger, alice, body, mark] {
            gloox::Tag* msg = stanza("message", alice, "groupchat");
            new gloox::Tag(msg, "body", body);
            forger->client().send(msg);
            // Its own stream keeps the order: once this is in, so is the forgery.
            gloox::Tag* chat = stanza("message", alice, "chat");
            new gloox::Tag(chat, "body", mark);
            forger->client().send(chat);
        });
    }
    for (int i = 0; i < int(forgers.size()); ++i)
        QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage(QStringLiteral("bob"), QStringLiteral("forgedmark%1").arg(i)), 10000);
    for (int i = 0; i < int(forgers.size()); ++i)
        QVERIFY(!ctx()->GetHVMessage(QStringLiteral("bob"), QStringLiteral("forged%1").arg(i)));
    for (HVMessage* m : ctx()->GetHVMessageList(QStringLiteral("bob")))
        QVERIFY2(!m->getBody().contains(QStringLiteral("as ")), qPrintable(m->getBody()));
    QVERIFY(logCount(QStringLiteral("groupchat stanza dropped")) >= droppedBefore + 3);
    // No room named after the sender was joined (joining would create it).
    flushAccount();
    QCOMPARE(affiliations(QStringLiteral("bob")), QStringLiteral("none"));
    qInstallMessageHandler(g_previousHandler);
}

void TestChatRooms::roomMessagesAreTheirPostersOwn_data()
{
    QTest::addColumn<bool>("alicesRoom");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("sender"); // "@room/" stands for the room's address and a "/"

    // alice's rooms show every occupant's address; bob's own keeps the
    // service's default and hides them from members.
    QTest::newRow("own nickname") << true << "bob" << "bob";
    QTest::newRow("another member's name") << true << "carol" << "bob";
    QTest::newRow("hidden address") << false << "carol" << "@room/carol";
}

void TestChatRooms::roomMessagesAreTheirPostersOwn()
{
    QFETCH(bool, alicesRoom);
    QFETCH(QString, nick);
    QFETCH(QString, sender);
    static int rooms = 0;
    QString room;
    if (alicesRoom) {
        room = createRoom({"alice", "bob", "carol"});
        QVERIFY(!room.isEmpty());
        bobEnters(room, nick);
    } else {
        room = QStringLiteral("hidden%1").arg(++rooms);
        bobCreatesRoom(room, nick);
        HVSession session;
        session.setID(room);
        session.setType(HV_SESSION_ROOM);
        ctx()->OnAddSession(session);
        m_service->JoinRoom(room);
    }
    sender.replace(QStringLiteral("@room/"), roomJid(room) + QLatin1Char('/'));

    HVMessage* seen = bobPostsUntilSeen(room, QStringLiteral("post") + room);
    QVERIFY(seen);
    QCOMPARE(seen->getSenderId(), sender);
    QCOMPARE(seen->getSessionId(), room);
    bobSend([to = roomJid(room) + QLatin1Char('/') + nick] { return stanza("presence", to, "unavailable"); });
}

void TestChatRooms::onlyTheRoomSpeaksAsTheSystem()
{
    // bob's room, which relays its messages to members who are not in it;
    // alice is not in it. bob speaks there as the room.
    const QString room = QStringLiteral("relaysystem");
    bobCreatesRoom(room, QStringLiteral("systemmucuser"));
    HVSession session;
    session.setID(room);
    session.setType(HV_SESSION_ROOM);
    ctx()->OnAddSession(session);
    bobMessage(roomJid(room), "groupchat", "body", QStringLiteral("一个系统通知"));
    // The service relays it before it takes bob's next stanza: once alice
    // has this chat from him, she has had the relayed one.
    bobMessage(m_prosody.jid("alice"), "chat", "body", QStringLiteral("relaymark|after it"));
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage(QStringLiteral("bob"), QStringLiteral("relaymark")), 10000);
    for (HVMessage* m : ctx()->GetHVMessageList(room)) {
        QVERIFY2(m->getType() != 1, qPrintable(m->getBody()));
        QVERIFY2(!m->getBody().contains(QStringLiteral("系统通知")), qPrintable(m->getBody()));
    }
}

void TestChatRooms::messagesBeforeJoiningAreTheirPostersOwn_data()
{
    QTest::addColumn<QString>("affiliation");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("sender"); // "@room/" stands for the room's address and a "/"

    // bob's rooms keep the service's default: occupants' addresses are shown
    // to an admin, hidden from a member.
    QTest::newRow("another member's name, addresses shown") << "admin" << "carol" << "bob";
    QTest::newRow("another member's name, addresses hidden") << "member" << "carol" << "@room/carol";
    QTest::newRow("own nickname") << "admin" << "bob" << "bob";
}

void TestChatRooms::messagesBeforeJoiningAreTheirPostersOwn()
{
    QFETCH(QString, affiliation);
    QFETCH(QString, nick);
    QFETCH(QString, sender);
    // A room alice has never been in, which relays its messages to members
    // who are not in it: bob's first post reaches her before she joins, the
    // second once she is in.
    static int rooms = 0;
    const QString room = QStringLiteral("relayprejoin%1").arg(++rooms);
    const QByteArray alicesAffiliation = affiliation.toLatin1();
    bobCreatesRoom(room, nick, alicesAffiliation.constData());
    sender.replace(QStringLiteral("@room/"), roomJid(room) + QLatin1Char('/'));
    // alice knows an old line of the room: the join the first post brings
    // asks for the history since that post, which waits for the join, not
    // since the old line (others of its second would come again as new).
    g_previousHandler = qInstallMessageHandler(captureLog);
    struct Restore
    {
        ~Restore() { qInstallMessageHandler(g_previousHandler); }
    } restore;
    HVSession session;
    session.setID(room);
    session.setType(HV_SESSION_ROOM);
    ctx()->OnAddSession(session);
    HVMessage old;
    old.setID(QStringLiteral("old") + room);
    old.setSessionId(room);
    old.setSenderId(QStringLiteral("bob"));
    old.setTime(static_cast<unsigned long long>(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC).toMSecsSinceEpoch()));
    ctx()->OnAddMessage(old, false);

    for (const QString& id : {QStringLiteral("before") + room, QStringLiteral("after") + room}) {
        bobMessage(roomJid(room), "groupchat", "body", id + QStringLiteral("|posted"));
        QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage(room, id), 15000);
        QCOMPARE(ctx()->GetHVMessage(room, id)->getSenderId(), sender);
    }
    const QString to = QStringLiteral("to='%1/").arg(roomJid(room));
    QCOMPARE(logCount({to, QStringLiteral("<history since='")}), 1);
    QCOMPARE(logCount({to, QStringLiteral("<history since='2026-03-04T05:06:07Z'")}), 0);
    // The post's history copy is the held one: each line once.
    QCOMPARE(ctx()->GetHVMessageList(room).size(), 3);
    // The entered room's own notice is kept as a system line, as one before
    // the join was.
    const QString notice = QStringLiteral("notice in ") + room;
    bobMessage(m_prosody.jid("alice"), "chat", "body", QStringLiteral("#notice#%1#%2").arg(room, notice));
    const auto noticeKept = [this, room, notice] {
        for (HVMessage* m : ctx()->GetHVMessageList(room)) {
            if (m->getType() == 1 && m->getBody() == notice)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(noticeKept(), 10000);
    // So is its member-list change, a notice without a body: the room's
    // members are asked again.
    const int listed = m_events.count(20, room);
    bobMessage(m_prosody.jid("alice"), "chat", "body", "#members#" + room);
    QTRY_VERIFY_WITH_TIMEOUT(m_events.count(20, room) > listed, 10000);
    bobSend([to = roomJid(room) + QLatin1Char('/') + nick] { return stanza("presence", to, "unavailable"); });
}

void TestChatRooms::standinRoomsTakeOnlyOwnNicknames_data()
{
    QTest::addColumn<QString>("nick");
    QTest::addColumn<bool>("admitted");

    QTest::newRow("own user name") << "bob" << true;
    QTest::newRow("another user's name") << "carol" << false;
    QTest::newRow("the room's own name") << "systemmucuser" << false;
}

void TestChatRooms::standinRoomsTakeOnlyOwnNicknames()
{
    QFETCH(QString, nick);
    QFETCH(bool, admitted);
    // A prosody of its own with the stand-in's nickname rule: alice owns a
    // room in it, bob is a member.
    ProsodyServer prosody([] {
        ProsodyServer::Options o;
        o.fixtureDir = QStringLiteral(XMPP_FIXTURE_DIR);
        o.fixtureModules = QStringList{"hvroom"};
        o.pluginPaths = QStringList{QStringLiteral(STANDIN_MODULE_DIR)};
        o.mucModules = QStringList{"standinnicks"};
        return o;
    }());
    QVERIFY(prosody.registerUser("alice", "pw-a") && prosody.registerUser("bob", "pw-b"));
    QVERIFY2(prosody.start(), qPrintable(prosody.lastError()));
    XmppProbe alice(prosody, "alice", "pw-a");
    XmppProbe bob(prosody, "bob", "pw-b");
    alice.start();
    bob.start();
    QTRY_VERIFY_WITH_TIMEOUT(alice.m_connected.load() && bob.m_connected.load(), 15000);
    const QString room = QStringLiteral("nicks@") + prosody.mucDomain();
    const QString bobJid = prosody.jid("bob");
    const auto send = [](XmppProbe& probe, std::function<gloox::Tag*()> make) {
        probe.post([&probe, make] { probe.client().send(make()); });
    };
    send(alice, [room] {
        gloox::Tag* presence = stanza("presence", room + QStringLiteral("/alice"));
        child(presence, "x", kMucNs);
        return presence;
    });
    send(alice, [room] {
        gloox::Tag* iq = stanza("iq", room, "set");
        gloox::Tag* form = child(child(iq, "query", "http://jabber.org/protocol/muc#owner"), "x", "jabber:x:data");
        form->addAttribute("type", "submit");
        return iq;
    });
    send(alice, [room, bobJid] {
        gloox::Tag* iq = stanza("iq", room, "set");
        auto* item = new gloox::Tag(child(iq, "query", "http://jabber.org/protocol/muc#admin"), "item");
        item->addAttribute("jid", bobJid.toStdString());
        item->addAttribute("affiliation", "member");
        return iq;
    });
    // Once the room is set up (the service answers bob with its affiliations),
    const QString asked = QStringLiteral("#affiliations#nicks");
    QElapsedTimer setUp;
    setUp.start();
    while (!bob.hasBody(asked + QStringLiteral("#alice=owner,bob=member")) && setUp.elapsed() < 15000) {
        bob.sendChat(prosody.jid("alice"), asked);
        QTest::qWait(200);
    }
    QVERIFY(bob.hasBody(asked + QStringLiteral("#alice=owner,bob=member")));
    // bob tries the nickname and posts under it, then enters as himself and
    // posts a marker; alice sees the marker after anything the first got in.
    const auto enterAndPost = [&](const QString& as, const QString& body) {
        send(bob, [room, as] {
            gloox::Tag* presence = stanza("presence", room + QLatin1Char('/') + as);
            child(presence, "x", kMucNs);
            return presence;
        });
        send(bob, [room, body] {
            gloox::Tag* msg = stanza("message", room, "groupchat");
            new gloox::Tag(msg, "body", body.toStdString());
            return msg;
        });
    };
    enterAndPost(nick, QStringLiteral("tried|as ") + nick);
    QElapsedTimer clock;
    clock.start();
    for (int n = 0; !alice.hasBody(QStringLiteral("mark")) && clock.elapsed() < 15000; ++n) {
        enterAndPost(QStringLiteral("bob"), QStringLiteral("mark%1|as bob").arg(n));
        QTest::qWait(300);
    }
    QVERIFY(alice.hasBody(QStringLiteral("mark")));
    QCOMPARE(alice.hasBody(QStringLiteral("tried|")), admitted);
}

void TestChatRooms::joinAsksOnlyForMissedHistory()
{
    // A room with a stored message asks for what came since; a room with
    // none asks for nothing, its old lines would all count as unread.
    g_previousHandler = qInstallMessageHandler(captureLog);
    struct Restore
    {
        ~Restore() { qInstallMessageHandler(g_previousHandler); }
    } restore;
    const QDateTime newest(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    for (const QString& id : { QStringLiteral("missedstored"), QStringLiteral("missedempty") }) {
        HVSession session;
        session.setID(id);
        session.setType(HV_SESSION_ROOM);
        session.addUser(QStringLiteral("alice"));
        ctx()->OnAddSession(session);
    }
    for (const qint64 time : { newest.toMSecsSinceEpoch() - 60000, newest.toMSecsSinceEpoch() }) {
        HVMessage message;
        message.setID(QStringLiteral("missed%1").arg(time));
        message.setSessionId(QStringLiteral("missedstored"));
        message.setSenderId(QStringLiteral("bob"));
        message.setTime(static_cast<unsigned long long>(time));
        ctx()->OnAddMessage(message, false);
    }
    m_service->JoinRoom(QStringLiteral("missedstored"));
    m_service->JoinRoom(QStringLiteral("missedempty"));
    QTRY_VERIFY_WITH_TIMEOUT(
        logCount({ QStringLiteral("to='missedstored@"), QStringLiteral("<history since='2026-03-04T05:06:07Z'") }) > 0,
        10000);
    QTRY_VERIFY_WITH_TIMEOUT(
        logCount({ QStringLiteral("to='missedempty@"), QStringLiteral("<history maxstanzas='0'") }) > 0, 10000);
    QCOMPARE(logCount({ QStringLiteral("to='missedstored@"), QStringLiteral("maxstanzas") }), 0);
}

void TestChatRooms::historyOfStoredLinesIsNotNewAgain()
{
    // After a restart memory holds a room's newest line only; the history
    // since it repeats lines of its second that are only on disk. Those are
    // known: not unread, not stored again. A line never seen is stored, but
    // the server, which dates it with its own stamp, did not keep it for
    // her: it came while another computer of hers was there, and is not
    // unread here.
    const QString room = QStringLiteral("storedsecond");
    bobCreatesRoom(room, QStringLiteral("bob"));
    const QStringList posted{ QStringLiteral("sameA"), QStringLiteral("sameB"), QStringLiteral("newest"),
                              QStringLiteral("unseen") };
    for (const QString& id : posted)
        bobMessage(roomJid(room), "groupchat", "body", id + QStringLiteral("|posted"));
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody(QStringLiteral("unseen|posted")), 10000);

    HVSession session;
    session.setID(room);
    session.setType(HV_SESSION_ROOM);
    session.addUser(QStringLiteral("alice"));
    ctx()->OnAddSession(session);
    // Stored in the same second as the newest; a minute back, so that the
    // history since it holds every posted line whatever the clock did.
    const qint64 second = (QDateTime::currentMSecsSinceEpoch() - 60000) / 1000 * 1000;
    for (const QString& id : { QStringLiteral("sameA"), QStringLiteral("sameB") }) {
        HVMessage line;
        line.setID(id);
        line.setSessionId(room);
        line.setSenderId(QStringLiteral("bob"));
        line.setTime(static_cast<unsigned long long>(second));
        m_stored->SaveMessage(&line);
    }
    HVMessage newest;
    newest.setID(QStringLiteral("newest"));
    newest.setSessionId(room);
    newest.setSenderId(QStringLiteral("bob"));
    newest.setTime(static_cast<unsigned long long>(second + 500));
    ctx()->OnAddMessage(newest, false);
    ctx()->GetSession(room)->setInc(0);

    m_service->JoinRoom(room);
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage(room, QStringLiteral("unseen")), 15000);
    QCOMPARE(ctx()->GetSession(room)->getInc(), 0u);
    QCOMPARE(m_stored->saves(room, QStringLiteral("sameA")), 1);
    QCOMPARE(m_stored->saves(room, QStringLiteral("sameB")), 1);
    QCOMPARE(m_stored->saves(room, QStringLiteral("newest")), 1);
    QCOMPARE(m_stored->saves(room, QStringLiteral("unseen")), 1);
    QCOMPARE(ctx()->GetHVMessageList(room).size(), 2);
}

void TestChatRooms::onlyTheServerDatesAndListsMembers_data()
{
    QTest::addColumn<bool>("room");
    // His delay names the server's domain, as the server's store of what
    // came while she was away does: his live line was not kept for her.
    QTest::addColumn<bool>("asTheServer");
    QTest::newRow("room line") << true << false;
    QTest::newRow("room line, delay as the server's") << true << true;
    QTest::newRow("one-to-one line") << false << false;
}

void TestChatRooms::onlyTheServerDatesAndListsMembers()
{
    // bob puts a stamp, a member list and a delay of his own before the
    // server's: his live line is not history, and counts unread.
    QFETCH(bool, room);
    QFETCH(bool, asTheServer);
    static int serial = 0;
    const QString tag = QStringLiteral("dated%1").arg(++serial);
    QString session = QStringLiteral("bob");
    QString to = m_prosody.jid("alice");
    const char* type = "chat";
    if (room) {
        session = createRoom({"alice", "bob"});
        QVERIFY(!session.isEmpty());
        bobEnters(session);
        to = roomJid(session);
        type = "groupchat";
    }
    // The server lists the members named after "room:"; the line's id is
    // what comes before the "|".
    const QString id = QStringLiteral("room:alice,") + tag;
    const std::string bobJid = (asTheServer ? m_prosody.domain() : m_prosody.jid("bob")).toStdString();
    const unsigned int unread = ctx()->GetSession(session) ? ctx()->GetSession(session)->getInc() : 0;
    HVMessage* seen = nullptr;
    QElapsedTimer clock;
    clock.start();
    // An occupant's first lines may come before he is in.
    while (!seen && clock.elapsed() < 15000) {
        bobSend([to, type, id, bobJid] {
            gloox::Tag* msg = stanza("message", to, type);
            new gloox::Tag(msg, "hvstamp", "2001-01-01T00:00:00Z");
            gloox::Tag* delay = child(msg, "delay", "urn:xmpp:delay");
            delay->addAttribute("from", bobJid);
            delay->addAttribute("stamp", "2001-01-01T00:00:00Z");
            new gloox::Tag(msg, "roommates", "mallory");
            new gloox::Tag(msg, "body", (id + QStringLiteral("|dated by bob")).toStdString());
            return msg;
        });
        QElapsedTimer step;
        step.start();
        while (!seen && step.elapsed() < 500) {
            seen = ctx()->GetHVMessage(session, id);
            QTest::qWait(20);
        }
    }
    QVERIFY(seen);
    const qint64 age = QDateTime::currentMSecsSinceEpoch() - qint64(seen->getTime());
    QVERIFY2(qAbs(age) < 3600 * 1000, qPrintable(QString::number(seen->getTime())));
    if (room)
        QCOMPARE(seen->roommates(), QStringLiteral("alice,") + tag);
    QCOMPARE(ctx()->GetSession(session)->getInc(), unread + 1);
    QCOMPARE(ctx()->OldestKeptLine(session), 0);
    if (room)
        bobSend([to = roomJid(session) + QStringLiteral("/bob")] { return stanza("presence", to, "unavailable"); });
}

void TestChatRooms::aLaterLoginLeavesHerRoomAsItIs()
{
    // Her own room, made and configured at one login; at the next she asks
    // for it again, as she does for her service room at every login. Its
    // form and its lists already hold what she would set: nothing is set,
    // and bob, in the room, hears of no configuration change (status 104).
    g_previousHandler = qInstallMessageHandler(captureLog);
    struct Restore
    {
        ~Restore() { qInstallMessageHandler(g_previousHandler); }
    } restore;
    const QString room = createRoom({ "alice", "bob" });
    QVERIFY(!room.isEmpty());
    const QString to = QStringLiteral("to='%1'").arg(roomJid(room));
    const auto submits = [&] { return logCount({ to, QStringLiteral("muc#owner"), QStringLiteral("type='submit'") }); };
    const auto adminSets = [&] { return logCount({ to, QStringLiteral("muc#admin"), QStringLiteral("type='set'") }); };
    const auto forms = [&] {
        return logCount({ roomJid(room), QStringLiteral("muc#owner"), QStringLiteral("type='form'") });
    };
    const auto changeNotices = [&] {
        const QVector<ProbeMessage> got = m_bob->messages();
        return std::count_if(got.cbegin(), got.cend(), [&](const ProbeMessage& m) {
            return m.xml.contains(roomJid(room)) && m.xml.contains(QLatin1String("code='104'"));
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(submits() == 1 && affiliations(room).contains(QStringLiteral("bob=member")), 15000);
    bobEnters(room);
    QVERIFY(bobPostsUntilSeen(room, QStringLiteral("in")));
    const int formsBefore = forms();
    const int adminSetsBefore = adminSets();
    const auto noticesBefore = changeNotices();
    HVSession session;
    session.copy(*ctx()->GetSession(room));

    m_service.reset();
    m_service = std::make_unique<HVImAccountServiceImpl>();
    m_service->Initalize(QStringLiteral("alice"), QStringLiteral("pw-a"));
    QTRY_VERIFY_WITH_TIMEOUT(m_service->IsActive(), 15000);
    m_service->CreateSession(session);
    // The room's form is what she compares; whatever she would send on it
    // leaves before the marker, and what the server tells bob of it before
    // the marker reaches him.
    QTRY_VERIFY_WITH_TIMEOUT(forms() > formsBefore, 15000);
    flushAccount();
    QCOMPARE(submits(), 1);
    QCOMPARE(adminSets(), adminSetsBefore);
    QCOMPARE(changeNotices(), noticesBefore);
    QVERIFY(affiliations(room).contains(QStringLiteral("bob=member")));
}

QTEST_GUILESS_MAIN(TestChatRooms)
#include "tst_chatrooms.moc"
