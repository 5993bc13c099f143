// The event hub and the push hub, fed with platform events raised the way the
// platform raises them: from a thread of its own, so they arrive queued.
#include "ApiServiceBase.h"
#include "ChatMessage.h"
#include "ChatSession.h"
#include "DefaultPersistenceService.h"
#include "EventMessageReceiver.h"
#include "FakeLogin.h"
#include "FakePlugins.h"
#include "FakeRestServer.h"
#include "HVCodecImpl.h"
#include "HVConfiger.h"
#include "HVContextEvent.h"
#include "HVContextServiceImpl.h"
#include "HVEventMessage.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "NotifySound.h"
#include "PushMessageReceiver.h"
#include "SessionData.h"
#include "TestHome.h"

#include <QJsonDocument>
#include <QtTest>

#include <functional>
#include <memory>
#include <thread>

namespace {

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// Runs as the platform's receive thread would; the hub sees the events once
// the test returns to the event loop.
void onPlatformThread(const std::function<void()>& work)
{
    // Joining before returning keeps locals that the work captures by reference alive for the
    // whole run, and means everything has been raised by the time the caller goes on to wait for
    // it.
    std::thread thread(work);
    thread.join();
}

// Stands in for the IM service and only records what the hub asks of it. Neither override calls
// the base class, so a request for members or a new session has no further effect in these tests.
class RecordingIm : public FakeImService
{
public:
    // Read and cleared by the tests without a lock, unlike m_created, so GetRoomMembers has to be
    // called on the test's own thread.
    QStringList memberReloads;
    void GetRoomMembers(const HVSession& session) override { memberReloads << session.getID(); }
    // The service room is created from a pool thread.
    void CreateSession(const HVSession& session) override
    {
        QMutexLocker locker(&m_createdLock);
        m_created << session.getID();
    }
    void clearCreated()
    {
        QMutexLocker locker(&m_createdLock);
        m_created.clear();
    }
    QStringList created()
    {
        // Hands out a copy taken under the lock, so a test can look through it while a pool thread
        // is still adding to the original.
        QMutexLocker locker(&m_createdLock);
        return m_created;
    }

private:
    QMutex m_createdLock;
    QStringList m_created;
};

// The playing flag is set by the tests alone: playMessage does not raise it. Several sounds in a
// row are therefore never held back by a running one unless a test says so, which leaves the clock
// gap as the thing being measured.
class FakePlayer : public NotifyPlayer
{
public:
    bool playing = false;
    QStringList played;
    bool isPlaying() const override { return playing; }
    // Only the file name is kept, so the expected values do not depend on where the sound files
    // lie.
    void playMessage(const QString& path) override { played << QFileInfo(path).fileName(); }
};

// One event as it looked at the moment of delivery. The values are copied out of the session and
// message, so later changes to either do not alter what was recorded. The last three fields stay
// empty when the event's id names no session, and the two texts also when the session lacks the
// message.
struct Seen
{
    uint type;
    QString id;
    QString info;
    QStringList members; // of the session, as listeners found them
    QString text;        // of the message
    QString linkText;
};

QByteArray pushJson(const QVariantMap& map)
{
    return QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact);
}

} // namespace

// All slots share one platform, one login and one store, and rooms and rows stay behind after each
// slot. Tests therefore use room and message ids of their own, and compare session counts with a
// value read beforehand. Qt Test runs the slots in the order declared here, which matters where
// one builds on another's room.
class TestEventHub : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void ownMessagesPassWithoutSoundOrHandling();
    void messageSoundUnlessMuted();
    void chatSoundOncePerBurst();
    void removeMemberNotice_data();
    void removeMemberNotice();
    void addMemberNoticeMarksDetailsStale();
    void stickRoomNoticeRewrittenAndStored_data();
    void stickRoomNoticeRewrittenAndStored();
    void coRoomNoticeReloadsMembers();
    void updatedMessageComparesMembers_data();
    void updatedMessageComparesMembers();
    void unknownSessionOrMessageDropped();
    void imConnectedCreatesServiceRoomForUsersOnly();
    void ownEventsReachEveryListener();
    void queuedBurstKeepsOrderAndRaisedEventsStayImmediate();

    void noticeNeverReemitted();
    void sameDistinctLeavesNewestRow();
    void acknowledgementForCapitalCOnly_data();
    void acknowledgementForCapitalCOnly();
    void soundByCode_data();
    void soundByCode();
    void silentBeforeMainWindow();
    void noticeSessionOutlastsARestart();

private:
    HVSession* addRoom(const QString& id, const QStringList& members, const QString& owner = QString(),
        const QStringList& admins = {});
    HVMessage* deliverMessage(const QString& sessionId, const QString& id, const QString& sender, unsigned type,
        const QVariantMap& content = {});
    bool deliverPush(const QVariantMap& map);
    QList<HVMessage> storedRows(const QString& sessionId);
    int seenCount(uint type) const;

    TestHome m_home;
    FakeRestServer m_server;
    // Set by the service factory and not deleted by the test. It is null until the platform has
    // called the factory.
    RecordingIm* m_im = nullptr;
    DefaultPersistenceService* m_store = nullptr;
    FakePlayer m_player;
    // The sounds' clock, moved on between tests.
    qint64 m_now = 0;
    // Reset to null by a test to stand for the time before the main window exists, then made anew
    // for the tests that follow.
    std::unique_ptr<NotifySound> m_sound;
    QList<Seen> m_seen;
    // The two lists are filled by separate routes: m_pushes by the hub's signal, m_handled by the
    // handler installed with setHandler. A test can so tell whether a notice took both.
    QList<PushMessage> m_pushes;
    QList<PushMessage> m_handled;
};

void TestEventHub::initTestCase()
{
    // The server has to be listening before the peers are pointed at it. The default reply reports
    // success with an empty result, so requests no test cares about do not fail.
    QVERIFY(m_server.start());
    m_server.setDefaultReply(FakeRestServer::raw(R"({"retCode":"200","result":{}})", "application/json"));
    useFakePeers(m_home, m_server);
    HVPlatform::instance()->setLoginTimings(0, 20);
    // Installed before init and login, so that the service the platform gets is the recording one
    // and its pointer is kept for the tests.
    HVPlatform::instance()->setImServiceFactory([this] {
        m_im = new RecordingIm;
        return m_im;
    });
    m_store = new DefaultPersistenceService;
    HVPlatform::instance()->init(new FakeBusiness, m_store, new HVCodecImpl);

    EventMessageReceiver* hub = EventMessageReceiver::instance();
    // Connected before the login so that event 5, awaited below, is recorded too. The session is
    // looked up inside the slot because the tests check what a listener finds at that moment, such
    // as a member already removed or a text already rewritten.
    connect(hub, &EventMessageReceiver::eventReceived, this, [this](uint type, HVEventMessage msg) {
        Seen seen { type, msg.getID(), msg.getInfoString(), {}, {}, {} };
        if (HVSession* session = ctx()->GetSession(msg.getID())) {
            seen.members = session->members();
            if (HVMessage* message = session->getMessage(msg.getInfoString())) {
                ChatMessage view(*message);
                seen.text = view.getText();
                seen.linkText = view.getLocalParam(QStringLiteral("linkText")).toString();
            }
        }
        m_seen << seen;
    });
    connect(PushMessageReceiver::instance(), &PushMessageReceiver::messageReceived, this,
        [this](PushMessage push) { m_pushes << push; });
    PushMessageReceiver::instance()->setHandler([this](const PushMessage& push) { m_handled << push; });

    HVLoginInfo info;
    info.setID(QStringLiteral("1001"));
    info.setLoginModel(2);
    info.setPassword(QStringLiteral("pw"));
    HVPlatform::instance()->DoLogin(info);
    // The factory may not have run yet, so the pointer is tested first. The three waits together
    // let the login finish completely; anything it raised later would otherwise land in the first
    // test's records.
    QTRY_VERIFY(m_im && m_im->IsActive());
    QTRY_VERIFY(!HVPlatform::instance()->isLogining());
    QTRY_VERIFY(seenCount(5) == 1);
    ctx()->GetMySelf()->setOrgId(QStringLiteral("o1"));
    UserInfo me;
    // The same id as the login. The acknowledgement test expects it as buID in the requests sent
    // to the server.
    me.buID = QStringLiteral("1001");
    SessionData::setUserInfo(me);

    HVUser peer;
    // The known peer, whose name is expected in rewritten notices. The id 9999 used later is left
    // out on purpose, to cover a sender without a name.
    peer.setID(QStringLiteral("2002"));
    peer.setNick(QStringLiteral("Li"));
    ctx()->OnAddUser(peer);
    HVUser misleading;
    misleading.setID(QStringLiteral("2009"));
    // The name holds a right-to-left override, an invisible joiner and a line break. The notice
    // test expects them gone, with just the two visible characters left.
    misleading.setNick(QStringLiteral("李\u202e\u034f娜\n"));
    ctx()->OnAddUser(misleading);

    // The clock is a lambda reading m_now, so time stands still for the sounds until a test moves
    // it and the gap can be checked to the millisecond.
    m_sound = std::make_unique<NotifySound>([this] { return m_now; });
    NotifySound::setPlayer(&m_player);
}

void TestEventHub::init()
{
    m_seen.clear();
    m_pushes.clear();
    m_handled.clear();
    m_player.played.clear();
    m_player.playing = false;
    // Moves the clock a minute on, so a chat sound from the previous test does not silence the
    // first one here. This holds as long as kChatSoundGapMs is not above 60000.
    m_now += 60000;
    m_im->memberReloads.clear();
    // Pool jobs left from the previous test may still create a session or send a request. They
    // must end before the records are cleared, or their traces would show up in the next test.
    QThreadPool::globalInstance()->waitForDone();
    m_im->clearCreated();
    m_server.clearRequests();
    SessionData::setCustomerService(false);
}

void TestEventHub::cleanupTestCase()
{
    // The player is a member of this object and is held elsewhere by plain pointer, so it is
    // withdrawn before it goes away. The sound holder, whose clock reads a member too, is dropped
    // before the platform shuts down.
    NotifySound::setPlayer(nullptr);
    m_sound.reset();
    HVPlatform::instance()->uninit();
}

HVSession* TestEventHub::addRoom(const QString& id, const QStringList& members, const QString& owner,
    const QStringList& admins)
{
    HVSession room;
    room.setID(id);
    room.setType(HV_SESSION_ROOM);
    room.setOwner(owner);
    for (const QString& member : members)
        room.addUser(member);
    for (const QString& admin : admins)
        room.addAdmin(admin);
    return ctx()->OnAddSession(room);
}

HVMessage* TestEventHub::deliverMessage(const QString& sessionId, const QString& id, const QString& sender,
    unsigned type, const QVariantMap& content)
{
    // Returns as soon as the platform has taken the message, while its event still waits in the
    // queue. Callers must therefore wait for event 16 before checking anything the hub does. The
    // result is null when the session is unknown.
    HVMessage message;
    message.setID(id);
    message.setSessionId(sessionId);
    message.setSenderId(sender);
    message.setType(type);
    // The same for each message, so tests tell messages apart by id and not by time.
    message.setTime(1700000000000ULL);
    for (auto it = content.cbegin(); it != content.cend(); ++it)
        message.setExtendParam(it.key(), it.value(), QStringLiteral("business_content"));
    onPlatformThread([&] { ctx()->OnAddMessage(message, true); });
    HVSession* session = ctx()->GetSession(sessionId);
    return session ? session->getMessage(id) : nullptr;
}

bool TestEventHub::deliverPush(const QVariantMap& map)
{
    // The count is taken before the push is raised, so one arriving at once is not missed. Waiting
    // runs the event loop, which is what lets the queued push through; after five seconds without
    // one the result is false. Callers check sounds and the handler straight afterwards, without a
    // wait of their own.
    const int before = m_pushes.size();
    QHash<QString, QVariant> item { { QStringLiteral("content"), QString::fromUtf8(pushJson(map)) } };
    onPlatformThread([&] { ctx()->OnPubSub(item); });
    return QTest::qWaitFor([&] { return m_pushes.size() > before; }, 5000);
}

QList<HVMessage> TestEventHub::storedRows(const QString& sessionId)
{
    // Reads from the store and not from the session in memory, so it shows what was really saved.
    return m_store->LoadMessages(sessionId, 0).values();
}

int TestEventHub::seenCount(uint type) const
{
    int n = 0;
    for (const Seen& seen : m_seen)
        n += seen.type == type;
    return n;
}

// ---- Event hub ------------------------------------------------------------------

void TestEventHub::ownMessagesPassWithoutSoundOrHandling()
{
    addRoom(QStringLiteral("room_own"), { "1001", "2002" });
    // From another sender a stickRoom notice gets a new text and a link, as
    // stickRoomNoticeRewrittenAndStored shows. Sent by 1001, the user logged in here, it must keep
    // its text and have no link, though listeners are still told.
    deliverMessage(QStringLiteral("room_own"), QStringLiteral("m1"), QStringLiteral("1001"), 12,
        { { "businessType", "stickRoom" }, { "text", "original" } });
    QTRY_COMPARE(seenCount(16), 1);
    QCOMPARE(m_seen.last().info, QStringLiteral("m1"));
    QCOMPARE(m_seen.last().text, QStringLiteral("original"));
    QVERIFY(m_seen.last().linkText.isEmpty());
    QVERIFY(m_player.played.isEmpty());
}

void TestEventHub::messageSoundUnlessMuted()
{
    HVSession* room = addRoom(QStringLiteral("room_sound"), { "1001", "2002" });
    deliverMessage(QStringLiteral("room_sound"), QStringLiteral("s1"), QStringLiteral("2002"), 0);
    QTRY_COMPARE(seenCount(16), 1);
    QCOMPARE(m_player.played, QStringList { "jzt_msg.wav" });

    // A chat sound never cuts into a running one.
    m_player.playing = true;
    deliverMessage(QStringLiteral("room_sound"), QStringLiteral("s2"), QStringLiteral("2002"), 0);
    QTRY_COMPARE(seenCount(16), 2);
    // Event 16 has come a second time while the count of sounds is unchanged: leaving out the
    // sound does not hold back the event.
    QCOMPARE(m_player.played.size(), 1);

    m_player.playing = false;
    room->setExtendParam(QStringLiteral("isPmsoundMute"), true, QStringLiteral("business"));
    deliverMessage(QStringLiteral("room_sound"), QStringLiteral("s3"), QStringLiteral("2002"), 0);
    QTRY_COMPARE(seenCount(16), 3);
    QCOMPARE(m_player.played.size(), 1);
}

void TestEventHub::chatSoundOncePerBurst()
{
    addRoom(QStringLiteral("room_burst"), { "1001", "2002" });
    // An offline backlog: its lines come faster than the page starts a sound.
    for (int i = 0; i < 5; ++i)
        deliverMessage(QStringLiteral("room_burst"), QStringLiteral("b%1").arg(i), QStringLiteral("2002"), 0);
    QTRY_COMPARE(seenCount(16), 5);
    // All five lines arrive at the same clock time and the player never reports a running sound,
    // so it is the gap alone that silences the last four.
    QCOMPARE(m_player.played, QStringList { "jzt_msg.wav" });

    // The gap counts from the last sound played and its end is included. With the first sound at
    // time T, b5 at T + gap - 1 stays silent and does not start the gap anew, so b6 at T + gap
    // sounds again.
    m_now += NotifySound::kChatSoundGapMs - 1;
    deliverMessage(QStringLiteral("room_burst"), QStringLiteral("b5"), QStringLiteral("2002"), 0);
    QTRY_COMPARE(seenCount(16), 6);
    QCOMPARE(m_player.played.size(), 1);

    // A line after the gap sounds again; business sounds never wait for it.
    m_now += 1;
    deliverMessage(QStringLiteral("room_burst"), QStringLiteral("b6"), QStringLiteral("2002"), 0);
    QTRY_COMPARE(seenCount(16), 7);
    QCOMPARE(m_player.played.size(), 2);
    // The clock has not moved since b6 sounded, so the order sound plays well inside the chat gap.
    QVERIFY(deliverPush({ { "seq", "burst-order" }, { "noticeType", 300 }, { "busiType", "ORD_S_002" } }));
    QCOMPARE(m_player.played, (QStringList { "jzt_msg.wav", "jzt_msg.wav", "jzt_order.wav" }));
}

void TestEventHub::removeMemberNotice_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("removedLocally");
    // In each row 2002 owns the room and 4004 is an admin. The hub takes a member out by itself
    // when the sender is that member, the owner or an admin; from anyone else the notice only
    // makes it ask for the member list.
    QTest::newRow("member leaving") << "3003" << "3003" << true;
    QTest::newRow("owner removing") << "2002" << "3003" << true;
    QTest::newRow("admin removing") << "4004" << "3003" << true;
    QTest::newRow("plain member naming another") << "5005" << "3003" << false;
}

void TestEventHub::removeMemberNotice()
{
    QFETCH(QString, sender);
    QFETCH(QString, removed);
    QFETCH(bool, removedLocally);
    // The row's name makes a room of its own for each row, for example room_rm_member_leaving, so
    // a removal in one does not show in the next.
    const QString id = QStringLiteral("room_rm_%1").arg(QTest::currentDataTag()).replace(' ', '_');
    addRoom(id, { "1001", "2002", "3003", "5005" }, QStringLiteral("2002"), { "4004" });
    // linkNo names the member who goes, which need not be the sender.
    deliverMessage(id, QStringLiteral("rm"), sender, 12, { { "businessType", "muc_removemember" }, { "linkNo", removed } });
    QTRY_COMPARE(seenCount(16), 1);
    // Listeners already see the outcome.
    QCOMPARE(!m_seen.last().members.contains(removed), removedLocally);
    // The two ways exclude each other: a removal done locally asks the service for nothing, and
    // one not accepted leads to exactly one reload of this room.
    QCOMPARE(m_im->memberReloads, removedLocally ? QStringList() : QStringList { id });
}

void TestEventHub::addMemberNoticeMarksDetailsStale()
{
    HVSession* room = addRoom(QStringLiteral("room_add"), { "1001", "2002" });
    ChatSession(room).setDetailLoaded(true);
    deliverMessage(QStringLiteral("room_add"), QStringLiteral("add"), QStringLiteral("2002"), 12,
        { { "businessType", "muc_addmember" } });
    QTRY_COMPARE(seenCount(16), 1);
    // A fresh wrapper around the same room sees the flag cleared, so the flag belongs to the
    // session and not to the ChatSession object that set it.
    QVERIFY(!ChatSession(room).isDetailLoaded());
}

void TestEventHub::stickRoomNoticeRewrittenAndStored_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("text");
    // The name is set between U+2068 and U+2069, the marks that isolate its writing direction, so
    // it cannot turn the words after it around. Without a known name the marks are left out as
    // well.
    QTest::newRow("known sender") << "2002" << QStringLiteral("\u2068Li\u2069请求置顶聊天");
    QTest::newRow("sender with a name written to mislead") << "2009" << QStringLiteral("\u2068李娜\u2069请求置顶聊天");
    QTest::newRow("unknown sender") << "9999" << QStringLiteral("请求置顶聊天");
}

void TestEventHub::stickRoomNoticeRewrittenAndStored()
{
    QFETCH(QString, sender);
    QFETCH(QString, text);
    const QString id = QStringLiteral("room_stick_%1").arg(sender);
    addRoom(id, { "1001", sender });
    deliverMessage(id, QStringLiteral("stick"), sender, 12, { { "businessType", "stickRoom" }, { "text", "x" } });
    QTRY_COMPARE(seenCount(16), 1);
    // Read by the listener during delivery, so the rewriting has to happen before the event is
    // passed on.
    QCOMPARE(m_seen.last().text, text);
    QCOMPARE(m_seen.last().linkText, QStringLiteral("同意"));
    const QList<HVMessage> rows = storedRows(id);
    // A single row means the new text replaced the stored message and was not saved as a second
    // one.
    QCOMPARE(rows.size(), 1);
    ChatMessage stored(rows.first());
    QCOMPARE(stored.getText(), text);
    QCOMPARE(stored.getLocalParam(QStringLiteral("linkText")).toString(), QStringLiteral("同意"));
}

void TestEventHub::coRoomNoticeReloadsMembers()
{
    addRoom(QStringLiteral("hctcoroom_1"), { "1001", "2002" });
    // The kind is one without handling of its own in these tests, so the reload does not hang on a
    // particular businessType. What sets this message apart from the plain one below is its type,
    // 12 against 0.
    deliverMessage(QStringLiteral("hctcoroom_1"), QStringLiteral("n1"), QStringLiteral("2002"), 12,
        { { "businessType", "other" } });
    QTRY_COMPARE(seenCount(16), 1);
    QCOMPARE(m_im->memberReloads, QStringList { "hctcoroom_1" });

    // Plain chat in the same room does not.
    deliverMessage(QStringLiteral("hctcoroom_1"), QStringLiteral("n2"), QStringLiteral("2002"), 0);
    QTRY_COMPARE(seenCount(16), 2);
    QCOMPARE(m_im->memberReloads.size(), 1);
}

void TestEventHub::updatedMessageComparesMembers_data()
{
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QString>("roommates");
    QTest::addColumn<bool>("reloaded");
    // The session's members are sorted and compared with the room list in the order it was sent;
    // my id is added at the end if the list lacks it. Here a, b stands against a, b, 1001, so the
    // details are reloaded.
    QTest::newRow("me missing from the members") << QStringList { "b", "a" } << "a,b" << true;
    // My id is appended to the room list, not sorted in: "1001" sorts first.
    QTest::newRow("same members, me appended last") << QStringList { "a", "b", "1001" } << "a,b" << true;
    // Sorted as text the members are 1, 10, 1001, and the room list with my id added reads the
    // same, so nothing is reloaded.
    QTest::newRow("same members, me sorting last") << QStringList { "10", "1", "1001" } << "1,10" << false;
    QTest::newRow("same members, me listed") << QStringList { "b", "a", "1001" } << "1001,a,b" << false;
    // The list already names me, so nothing is added. It is not sorted either: 1001, b, a differs
    // from 1001, a, b although the members are the same.
    QTest::newRow("another order") << QStringList { "a", "b", "1001" } << "1001,b,a" << true;
    // Without the empty parts the list is 1001, a, b, which equals the sorted members.
    QTest::newRow("empty parts dropped") << QStringList { "a", "b", "1001" } << ",1001,,a,b," << false;
    // An empty list counts as no information, not as an empty room, so differing members do not
    // cause a reload.
    QTest::newRow("no room list") << QStringList { "a" } << "" << false;
}

void TestEventHub::updatedMessageComparesMembers()
{
    QFETCH(QStringList, members);
    QFETCH(QString, roommates);
    QFETCH(bool, reloaded);
    const QString id = QStringLiteral("room_upd_%1").arg(QTest::currentDataTag()).replace(' ', '_');
    HVSession* room = addRoom(id, members);
    deliverMessage(id, QStringLiteral("u1"), QStringLiteral("1001"), 0);
    // The message's own event has to be through before the flag is cleared, so that the flag
    // checked later can only come from the update.
    QTRY_COMPARE(seenCount(16), 1);
    ChatSession(room).setDetailLoaded(false);

    // Works on a copy, so the room list reaches the session's message by way of OnUpdateMessage
    // and not by a direct change here.
    HVMessage update(*room->getMessage(QStringLiteral("u1")));
    update.setRoommates(roommates);
    onPlatformThread([&] { ctx()->OnUpdateMessage(update); });
    QTRY_COMPARE(seenCount(17), 1);
    QCOMPARE(ChatSession(room).isDetailLoaded(), reloaded);
    // Expecting none, this passes at the first look. That is enough, because a members event comes
    // before the update's event 17, which has already been seen.
    QTRY_COMPARE(seenCount(20), reloaded ? 1 : 0);
    if (reloaded) {
        // The members event follows the reload, and the update is passed on after it.
        int at20 = -1, at17 = -1;
        for (int i = 0; i < m_seen.size(); ++i) {
            if (m_seen.at(i).type == 20)
                at20 = i;
            if (m_seen.at(i).type == 17)
                at17 = i;
        }
        QVERIFY(at20 >= 0 && at17 >= 0);
        QCOMPARE(m_seen.at(at20).id, id);
        QVERIFY(at20 < at17);
    }
}

void TestEventHub::unknownSessionOrMessageDropped()
{
    // Two cases are to be dropped: a session that does not exist, and a room that exists but does
    // not hold the message named.
    HVEventMessage unknown;
    unknown.setID(QStringLiteral("nowhere"));
    unknown.setInfoString(QStringLiteral("m"));
    addRoom(QStringLiteral("room_known"), { "1001" });
    HVEventMessage noMessage;
    noMessage.setID(QStringLiteral("room_known"));
    noMessage.setInfoString(QStringLiteral("missing"));
    HVEventMessage other;
    other.setID(QStringLiteral("x"));
    HVContextEvent* events = HVPlatform::instance()->getContextServiceImpl()->eventHub();
    onPlatformThread([&] {
        events->Notify(16, unknown);
        events->Notify(17, unknown);
        events->Notify(16, noMessage);
        events->Notify(17, noMessage);
        events->Notify(19, other);
    });
    // Events are handled in order: once 19 is out, the others were dropped.
    QTRY_COMPARE(seenCount(19), 1);
    QCOMPARE(seenCount(16) + seenCount(17), 0);
}

void TestEventHub::imConnectedCreatesServiceRoomForUsersOnly()
{
    m_server.setReply(QStringLiteral("/ctx/tks2/cs001"),
        FakeRestServer::raw(R"({"retCode":"200","result":{"roomId":"jzt_0_service"}})", "application/json"));
    HVContextEvent* events = HVPlatform::instance()->getContextServiceImpl()->eventHub();
    SessionData::setCustomerService(true);
    onPlatformThread([&] { events->Notify(7, HVEventMessage()); });
    QTRY_COMPARE(seenCount(7), 1);
    // The room is created from a pool thread, so an unwanted creation could still be under way
    // when event 7 is seen. The list is checked for emptiness only once the pool is idle.
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(m_im->created().isEmpty());

    SessionData::setCustomerService(false);
    onPlatformThread([&] { events->Notify(7, HVEventMessage()); });
    QTRY_COMPARE(seenCount(7), 2);
    // Creation follows a request to the server, so it may come well after the event and has to be
    // waited for.
    QTRY_VERIFY(m_im->created().contains(QStringLiteral("jzt_0_service")));
}

void TestEventHub::ownEventsReachEveryListener()
{
    QList<QPair<uint, QString>> second;
    // Declared after the list its slot writes to, so it is destroyed first. That ends the
    // connection before the list goes, and no later event can reach a dead reference.
    QObject listener;
    connect(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived, &listener,
        [&second](uint type, HVEventMessage msg) { second.append({ type, msg.getID() }); });
    HVEventMessage msg;
    msg.setID(QStringLiteral("session_x"));
    msg.setInfoString(QStringLiteral("info"));
    EventMessageReceiver::instance()->sendEvent(1001, msg);
    // Delivered before sendEvent returns.
    QCOMPARE(seenCount(1001), 1);
    QCOMPARE(m_seen.last().info, QStringLiteral("info"));
    QCOMPARE(second, (QList<QPair<uint, QString>> { { 1001u, QStringLiteral("session_x") } }));
}

void TestEventHub::queuedBurstKeepsOrderAndRaisedEventsStayImmediate()
{
    // A burst from the platform's thread may be handled over several passes
    // of the loop: every event still comes, once, in the order raised. An
    // event a listener raises on this thread meanwhile is handled before its
    // raise returns, not queued behind the burst.
    constexpr uint kBurst = 1901;
    constexpr uint kRaised = 1902;
    constexpr int kEvents = 3000;
    HVContextEvent* events = HVPlatform::instance()->getContextServiceImpl()->eventHub();
    QStringList raisedSeenAtOnce;
    QObject listener;
    connect(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived, &listener,
        [&](uint type, HVEventMessage msg) {
            // The type check is what stops endless recursion: the raised ids, such as
            // raised-burst-10, end in 0 as well, and this listener hears those events too. One
            // burst event in ten passes.
            if (type != kBurst || !msg.getID().endsWith(QLatin1Char('0')))
                return;
            HVEventMessage raised;
            raised.setID(QStringLiteral("raised-") + msg.getID());
            // The recording listener sits on the same signal, so its count must have grown by one
            // when Notify returns. An event that was queued instead would leave the count
            // unchanged, and its id would be missing from the list.
            const int before = seenCount(kRaised);
            events->Notify(kRaised, raised);
            if (seenCount(kRaised) == before + 1)
                raisedSeenAtOnce << raised.getID();
        });
    onPlatformThread([&] {
        for (int i = 0; i < kEvents; ++i) {
            HVEventMessage msg;
            msg.setID(QStringLiteral("burst-%1").arg(i));
            events->Notify(kBurst, msg);
        }
    });
    // The whole burst is already queued here, since the raising thread was joined before the loop
    // ran again. The longer time limit leaves room for 3000 deliveries.
    QTRY_COMPARE_WITH_TIMEOUT(seenCount(kBurst), kEvents, 30000);
    QStringList order;
    for (const Seen& seen : qAsConst(m_seen)) {
        if (seen.type == kBurst)
            order << seen.id;
    }
    QStringList expected;
    for (int i = 0; i < kEvents; ++i)
        expected << QStringLiteral("burst-%1").arg(i);
    QCOMPARE(order, expected);
    // The ids ending in 0 run from burst-0 to burst-2990, which makes 300 raised events.
    QCOMPARE(raisedSeenAtOnce.size(), kEvents / 10);
    QCOMPARE(seenCount(kRaised), kEvents / 10);
}

// ---- Push hub -------------------------------------------------------------------

void TestEventHub::noticeNeverReemitted()
{
    // A notice reaches the push hub's signal and its handler but does not appear as event 23 on
    // the event hub.
    QVERIFY(deliverPush({ { "seq", "n-1" }, { "noticeType", 300 }, { "busiType", "SYS_1" } }));
    QCOMPARE(m_pushes.last().seq, QStringLiteral("n-1"));
    QCOMPARE(m_handled.size(), 1);
    QCOMPARE(seenCount(23), 0);
    // The hub stays quiet on the bus even when the platform raises it again.
    HVEventMessage again;
    again.setID(QStringLiteral("n-1"));
    HVContextEvent* events = HVPlatform::instance()->getContextServiceImpl()->eventHub();
    onPlatformThread([&] {
        // Event 19 is raised after 23 and serves as the marker: once it has arrived, a 23 that was
        // let through would have been counted.
        events->Notify(23, again);
        events->Notify(19, again);
    });
    QTRY_COMPARE(seenCount(19), 1);
    QCOMPARE(seenCount(23), 0);
}

void TestEventHub::sameDistinctLeavesNewestRow()
{
    HVSession* session = ChatSession::getPushSession(100, true);
    // Push sessions live on across tests and may have been counted up already, so the checks below
    // use the difference.
    const unsigned before = session->getInc();
    const QVariantMap params { { "distinct", "order-7" } };
    QVERIFY(deliverPush({ { "seq", "d-1" }, { "noticeType", 100 }, { "busiType", "ORD_S_001" },
        { "content", "placed" }, { "createTime", "2026-01-02 10:00:00" }, { "params", params } }));
    QVERIFY(deliverPush({ { "seq", "d-2" }, { "noticeType", 100 }, { "busiType", "ORD_S_004" },
        { "content", "paid" }, { "createTime", "2026-01-02 11:00:00" }, { "params", params } }));
    // A notice of another key is left alone.
    QVERIFY(deliverPush({ { "seq", "d-x" }, { "noticeType", 100 }, { "content", "other" },
        { "createTime", "2026-01-02 11:30:00" }, { "params", QVariantMap { { "distinct", "order-8" } } } }));

    // All three notices count, d-1 included: replacing its row does not take back its share of the
    // count.
    QCOMPARE(session->getInc(), before + 3);
    QCOMPARE(session->getLastMessage()->getID(), QStringLiteral("d-x"));
    // The session's time is in seconds. The createTime text has no zone of its own and is read at
    // the server's offset, so the result does not depend on the zone of the machine.
    QCOMPARE(session->getLastTime(),
        static_cast<unsigned long long>(
            QDateTime(QDate(2026, 1, 2), QTime(11, 30), Qt::OffsetFromUTC, PushMessage::kServerUtcOffset)
                .toSecsSinceEpoch()));

    QStringList ids;
    QVariantMap newest;
    // Lines of notices may lie under the push session or among the general notices, so both places
    // are searched. The filter on the key leaves out rows that other tests have stored.
    for (const HVMessage& row : storedRows(session->getID()) + storedRows(QStringLiteral("hv_sys_msg"))) {
        const QVariantMap map = row.getExtendParam(QStringLiteral("msg_map"), QStringLiteral("business")).toMap();
        if (map.value("params").toMap().value("distinct").toString().startsWith("order-"))
            ids << row.getID();
        if (row.getID() == QLatin1String("d-2"))
            newest = map;
    }
    // The rows come from two lists joined together, so the ids are sorted to make the comparison
    // independent of where each was found.
    ids.sort();
    QCOMPARE(ids, (QStringList { "d-2", "d-x" }));
    QCOMPARE(newest.value("content").toString(), QStringLiteral("paid"));
    QCOMPARE(newest.value("busiType").toString(), QStringLiteral("ORD_S_004"));
    QCOMPARE(newest.value("createTime").toString(), QStringLiteral("2026-01-02 11:00:00"));

    // A third notice of the key replaces the second row too.
    QVERIFY(deliverPush({ { "seq", "d-3" }, { "noticeType", 100 }, { "content", "shipped" },
        { "createTime", "2026-01-02 12:00:00" }, { "params", params } }));
    ids.clear();
    for (const HVMessage& row : storedRows(session->getID()) + storedRows(QStringLiteral("hv_sys_msg")))
        if (row.getID().startsWith("d-"))
            ids << row.getID();
    ids.sort();
    QCOMPARE(ids, (QStringList { "d-3", "d-x" }));
}

void TestEventHub::acknowledgementForCapitalCOnly_data()
{
    QTest::addColumn<QString>("seq");
    QTest::addColumn<bool>("acknowledged");
    // It is the first character that decides, and its case matters: a C further inside the number
    // does not ask for an acknowledgement.
    QTest::newRow("capital C") << "C1001" << true;
    QTest::newRow("small c") << "c1002" << false;
    QTest::newRow("other letter") << "A1003" << false;
    QTest::newRow("C inside") << "xC1004" << false;
}

void TestEventHub::acknowledgementForCapitalCOnly()
{
    QFETCH(QString, seq);
    QFETCH(bool, acknowledged);
    const QString path = QStringLiteral("/ctx/tks2/sys007");
    QVERIFY(deliverPush({ { "seq", seq }, { "noticeType", 300 } }));
    // A later acknowledged notice marks the point where any earlier one
    // would have arrived.
    QVERIFY(deliverPush({ { "seq", "Cmark" + seq }, { "noticeType", 300 } }));
    // The marker is acknowledged in every row, so one request is the least and two are expected
    // when the notice itself qualifies. Waiting for the pool afterwards gives a surplus request
    // time to be counted.
    QVERIFY(m_server.waitForRequests(path, acknowledged ? 2 : 1));
    QThreadPool::globalInstance()->waitForDone();
    const QList<FakeRestServer::Recorded> requests = m_server.requests(path);
    QCOMPARE(requests.size(), acknowledged ? 2 : 1);
    QStringList seqs;
    for (const auto& request : requests) {
        const QVariantMap param = request.map().value("param").toMap();
        seqs << param.value("seq").toString();
        QCOMPARE(param.value("buID").toString(), QStringLiteral("1001"));
    }
    // Tested by content, not by position, so the two acknowledgements may reach the server in
    // either order.
    QVERIFY(seqs.contains("Cmark" + seq));
    QCOMPARE(seqs.contains(seq), acknowledged);
}

void TestEventHub::soundByCode_data()
{
    QTest::addColumn<int>("noticeType");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<QString>("sound");
    // The code picks the sound, and an empty expected name means silence. The order sound starts
    // even over a running one, while the plain message sound gives way. Codes are matched with
    // their case, and an unknown or empty one gets the plain sound. Category 400 stays silent even
    // with a code that has a sound.
    QTest::newRow("inquiry 1") << 100 << "INQ_S_001" << false << "jzt_inquiry.wav";
    QTest::newRow("inquiry 3") << 100 << "INQ_S_003" << false << "jzt_inquiry.wav";
    QTest::newRow("quote") << 200 << "QUO_P_002" << false << "jzt_quote.wav";
    QTest::newRow("order over a sound") << 300 << "ORD_S_002" << true << "jzt_order.wav";
    QTest::newRow("order 3") << 500 << "ORD_S_003" << false << "jzt_order.wav";
    QTest::newRow("other code") << 600 << "ORD_S_001" << false << "jzt_msg.wav";
    QTest::newRow("other code over a sound") << 300 << "XYZ" << true << "";
    QTest::newRow("lower case") << 100 << "inq_s_001" << false << "jzt_msg.wav";
    QTest::newRow("empty code") << 100 << "" << false << "jzt_msg.wav";
    QTest::newRow("silent") << 400 << "INQ_S_001" << false << "";
    QTest::newRow("no category") << 0 << "QUO_P_001" << false << "jzt_quote.wav";
}

void TestEventHub::soundByCode()
{
    QFETCH(int, noticeType);
    QFETCH(QString, code);
    QFETCH(bool, playing);
    QFETCH(QString, sound);
    m_player.playing = playing;
    const QString seq = QStringLiteral("snd-%1").arg(QTest::currentDataTag()).replace(' ', '_');
    QVERIFY(deliverPush({ { "seq", seq }, { "noticeType", noticeType }, { "busiType", code } }));
    QCOMPARE(m_player.played, sound.isEmpty() ? QStringList() : QStringList { sound });
    // Only the listed categories have a push session.
    const bool category = QList<int> { 100, 200, 300, 500, 600 }.contains(noticeType);
    // The second argument false asks only for a session that is already there and creates none.
    // Categories 0 and 400 must therefore give null, although their notices were delivered.
    QCOMPARE(ChatSession::getPushSession(noticeType, false) != nullptr, category);
    QCOMPARE(m_handled.size(), 1);
}

void TestEventHub::silentBeforeMainWindow()
{
    // Without the holder there is no sound, though a player is still set. Notices and messages
    // must go through to listeners and the handler all the same.
    m_sound.reset();
    QVERIFY(deliverPush({ { "seq", "quiet" }, { "noticeType", 100 }, { "busiType", "INQ_S_001" } }));
    // Uses the room added by messageSoundUnlessMuted, so that slot has to run before this one.
    deliverMessage(QStringLiteral("room_sound"), QStringLiteral("quiet-msg"), QStringLiteral("2002"), 0);
    QTRY_COMPARE(seenCount(16), 1);
    QVERIFY(m_player.played.isEmpty());
    QCOMPARE(m_handled.size(), 1);

    // The holder is there again, but the audio page is not yet.
    m_sound = std::make_unique<NotifySound>([this] { return m_now; });
    NotifySound::setPlayer(nullptr);
    QVERIFY(deliverPush({ { "seq", "quiet-2" }, { "noticeType", 100 }, { "busiType", "INQ_S_001" } }));
    // Puts the player back for the later tests. The list is still empty afterwards, so a sound
    // missed while there was no player is not made up for once one appears.
    NotifySound::setPlayer(&m_player);
    QVERIFY(m_player.played.isEmpty());
}

void TestEventHub::noticeSessionOutlastsARestart()
{
    const QString id = QStringLiteral("pushSession_500");
    HVSession* live = ChatSession::getPushSession(500, true);
    // The count need not start at zero, since soundByCode has already delivered a notice of
    // category 500.
    const unsigned before = live->getInc();
    // The earlier notice carries a key, so its stored line moves into the
    // push session; the later one stays among the notices.
    QVERIFY(deliverPush({ { "seq", "pay-1" }, { "noticeType", 500 }, { "content", "first payment" },
        { "createTime", "2026-03-04 14:42:00" }, { "params", QVariantMap { { "distinct", "pay-1" } } } }));
    QVERIFY(deliverPush({ { "seq", "pay-2" }, { "noticeType", 500 }, { "content", "second payment" },
        { "createTime", "2026-03-04 14:50:00" } }));
    // 14:50 at the server's offset in seconds, the time of the later notice. It is compared three
    // times: live, as stored and after the restore.
    const auto at1450 = static_cast<unsigned long long>(
        QDateTime(QDate(2026, 3, 4), QTime(14, 50), Qt::OffsetFromUTC, PushMessage::kServerUtcOffset)
            .toSecsSinceEpoch());
    QCOMPARE(live->getInc(), before + 2);
    QCOMPARE(live->getLastTime(), at1450);

    // What the store keeps for the next start: the count and the time.
    HVSession stored = m_store->LoadSessions().value(id);
    QCOMPARE(stored.getID(), id);
    QCOMPARE(stored.getInc(), before + 2);
    QCOMPARE(stored.getLastTime(), at1450);

    // The next start loads the session with its own stored lines, the
    // merged notice of 14:42 among them; the newest notice is still its
    // last message, with its time.
    stored.batchMessage(m_store->LoadMessages(id, 0));
    // Only pay-1 is found among the session's own lines, as pay-2 is stored with the notices. The
    // assignment after this overwrites the live session in place, so its pointer stays valid while
    // its content is what a fresh start would have loaded.
    QVERIFY(stored.getMessage(QStringLiteral("pay-1")));
    *live = stored;
    // The platform's login success, raised once the stored sessions and
    // notices are loaded, restores them; no list needs to be shown for it.
    HVPlatform::instance()->getContextServiceImpl()->Notify(1, HVEventMessage());
    QTRY_VERIFY(live->getLastMessage());
    // The later notice has to win over pay-1, which came in with the session's own lines and would
    // otherwise pass for the last message.
    QTRY_COMPARE(live->getLastMessage()->getID(), QStringLiteral("pay-2"));
    // Restoring must not count the notices again: the two are already part of the stored number.
    QCOMPARE(live->getInc(), before + 2);
    QCOMPARE(live->getLastTime(), at1450);
}

// Runs with a core application only. That provides the event loop the queued events need, without
// a display.
QTEST_GUILESS_MAIN(TestEventHub)
#include "tst_eventhub.moc"
