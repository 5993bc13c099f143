// The user's connection drops and the server keeps her session for a while:
// back in time, the stream resumes it, the server replays what it had sent
// and not seen acknowledged, and nothing is asked again; a session the server
// no longer holds is replaced by a fresh one, which joins the rooms again and
// catches up as a return. Her own lines are judged by what the server
// acknowledged: taken, they are sent; not taken, they go again once under
// their own id. Against a real prosody with the stand-in's room module.
#include "DroppedStream.h"
#include "HVClient.h"
#include "HVContextEvent.h"
#include "HVContextServiceImpl.h"
#include "HVEventMessage.h"
#include "HVImAccount.h"
#include "HVImAccountServiceImpl.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "IRoomHistorySource.h"
#include "ImTestConfig.h"
#include "LoginPlugins.h"
#include "PlainCodec.h"
#include "ProsodyServer.h"
#include "StandinRooms.h"
#include "TestHome.h"
#include "XmppProbe.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <gloox/presence.h>
#include <gloox/presencehandler.h>

#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Reconnections against a real server; a limit that only ends a hang.
constexpr int kWait = 30000;
// How long the server holds a dropped session for her: long beside a
// reconnection on a loaded machine, short for a test that waits it out.
constexpr int kHibernationSeconds = 8;

QMutex g_logMutex;
QStringList g_written;
// Every line of the connection, shown when a row fails.
QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;

// Keeps the stanzas the client writes (gloox logs each one).
void watchStanzas(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    {
        QMutexLocker lock(&g_logMutex);
        if (text.startsWith(QLatin1String("<message")) || text.startsWith(QLatin1String("<presence")))
            g_written << text;
        g_log << QStringLiteral("[%1] %2").arg(QString::fromUtf8(context.category ? context.category : ""), text.left(400));
    }
    if (g_previousHandler && type != QtDebugMsg)
        g_previousHandler(type, context, text);
}

int written(const QString& start, const QString& part)
{
    QMutexLocker lock(&g_logMutex);
    int n = 0;
    for (const QString& text : qAsConst(g_written))
        n += text.startsWith(start) && text.contains(part);
    return n;
}

// Joins alice sent to a room.
int joinsOf(const QString& roomJid)
{
    return written(QStringLiteral("<presence"), QStringLiteral("to='%1/").arg(roomJid));
}

} // namespace

class TestStreamResume : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void aDroppedStreamIsResumedWithWhatCameMeanwhile();
    void aLineTheServerTookIsSentOnce();
    void aSessionTheServerLostIsReplacedAndCaughtUp();
    void aRefusedResumptionCatchesUpAsAReturn_data();
    void aRefusedResumptionCatchesUpAsAReturn();
    void aLineTheServerLostIsSentAgainOnce_data();
    void aLineTheServerLostIsSentAgainOnce();

private:
    QString roomJid() const { return m_room + QLatin1Char('@') + m_prosody.mucDomain(); }
    // bob connects and enters the room (again after a restart of the server).
    void bobJoins();
    void bobPosts(const QString& key, const QString& text);
    int bobSaw(const QString& key) const;
    // To the room, or to the one-to-one conversation named.
    void aliceWrites(const QString& id, const QString& text, const QString& session = QString());
    // How often alice's client wrote her line to the room (or to that JID).
    int sent(const QString& id, const QString& to = QString()) const
    {
        return written(QStringLiteral("<message to='%1'").arg(to.isEmpty() ? roomJid() : to), id);
    }
    unsigned status(const QString& id, const QString& session = QString()) const
    {
        const HVMessage* line = ctx()->GetHVMessage(session.isEmpty() ? m_room : session, id);
        return line ? line->getSendStatus() : 99u;
    }
    int held(const QString& id, const QString& session = QString()) const;
    // alice has a line of hers in the room, so she is in it; her room's
    // catch-up has run once, as the list starts it at a login.
    void aliceIsIn();
    // Closes alice's socket under the stream, as a network that goes away does.
    void cutAlice();
    // What a resumed or refused stream is judged against, read before the cut.
    struct Before {
        int left; // times the room saw her leave
        int joins;
        int asks; // of the room's history
        int lost; // connections lost
        int back; // connections back
    };
    Before before() const;

    const QString m_room = QStringLiteral("resumed");
    TestHome m_home;
    QTemporaryDir m_seedDir;
    ProsodyServer m_prosody { standinRoomOptions(m_seedDir.filePath("rooms.json"), QStringList { "hvroom", "hvamp" },
        QStringLiteral("smacks_hibernation_time = %1").arg(kHibernationSeconds)) };
    std::unique_ptr<HVImAccountServiceImpl> m_service;
    std::unique_ptr<XmppProbe> m_bob;
    RoomPresences m_presences;
    EventCounter m_events;
    PostedHistory m_history;
    int m_lines = 0;
    bool m_caughtUp = false;
};

void TestStreamResume::initTestCase()
{
    QVERIFY(writeStandinRooms(m_seedDir.filePath("rooms.json"), { standinRoom(m_room) }));
    QVERIFY(m_prosody.registerUser("alice", "pw-a") && m_prosody.registerUser("bob", "pw-b"));
    QVERIFY2(m_prosody.start(), qPrintable(m_prosody.lastError()));
    QVERIFY(configureImServer(m_prosody, m_home));
    bobJoins();

    QLoggingCategory::setFilterRules(QStringLiteral("gloox.debug=true"));
    g_previousHandler = qInstallMessageHandler(watchStanzas);
    HVPlatform::instance()->init(nullptr, new StoredLines, new PlainCodec);
    ctx()->GetMySelf()->setID(QStringLiteral("alice"));
    QObject::connect(HVPlatform::instance()->getContextServiceImpl()->eventHub(), &HVContextEvent::HVEvent, &m_events,
        &EventCounter::onEvent, Qt::DirectConnection);
    HVSession session;
    session.setID(m_room);
    session.setType(HV_SESSION_ROOM);
    ctx()->OnAddSession(session);
    ctx()->SetRoomHistorySource(&m_history);
    m_service = std::make_unique<HVImAccountServiceImpl>();
    m_service->Initalize(QStringLiteral("alice"), QStringLiteral("pw-a"));
    m_service->account()->setReconnectDelay(1500);
    QTRY_VERIFY_WITH_TIMEOUT(m_service->account()->isConnected(), kWait);
}

void TestStreamResume::cleanup()
{
    QMutexLocker lock(&g_logMutex);
    if (QTest::currentTestFailed()) {
        for (const QString& line : qAsConst(g_log))
            fprintf(stderr, "%s\n", qPrintable(line));
    }
    g_log.clear();
}

void TestStreamResume::cleanupTestCase()
{
    ctx()->SetRoomHistorySource(nullptr);
    m_service.reset();
    XmppProbe::release(m_bob);
    qInstallMessageHandler(g_previousHandler);
    QLoggingCategory::setFilterRules(QString());
}

void TestStreamResume::bobJoins()
{
    if (m_bob)
        XmppProbe::release(m_bob);
    m_bob = std::make_unique<XmppProbe>(m_prosody, "bob", "pw-b");
    m_bob->client().registerPresenceHandler(&m_presences);
    m_bob->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->m_connected.load(), kWait);
    const QString bob = QLatin1Char('+') + m_room + QStringLiteral("/bob");
    const int entered = m_presences.count(bob);
    m_bob->enterRoom(roomJid() + QStringLiteral("/bob"));
    QTRY_VERIFY_WITH_TIMEOUT(m_presences.count(bob) > entered, kWait);
}

void TestStreamResume::bobPosts(const QString& key, const QString& text)
{
    m_history.add(m_room, key, text);
    m_bob->postToRoom(roomJid(), key + QLatin1Char('|') + text);
}

int TestStreamResume::bobSaw(const QString& key) const
{
    int n = 0;
    for (const ProbeMessage& message : m_bob->messages())
        n += message.body.startsWith(key + QLatin1Char('|'));
    return n;
}

void TestStreamResume::aliceWrites(const QString& id, const QString& text, const QString& session)
{
    HVMessage line;
    line.setID(id);
    line.setSessionId(session.isEmpty() ? m_room : session);
    line.setSenderId(QStringLiteral("alice"));
    line.setBody(text);
    AccountAccess::send(m_service->account(), line, session.isEmpty());
}

int TestStreamResume::held(const QString& id, const QString& session) const
{
    int n = 0;
    for (const HVMessage* line : ctx()->GetHVMessageList(session.isEmpty() ? m_room : session))
        n += line->getID() == id;
    return n;
}

void TestStreamResume::aliceIsIn()
{
    const QString id = QStringLiteral("alice_in%1").arg(++m_lines);
    aliceWrites(id, QStringLiteral("here"));
    QTRY_COMPARE_WITH_TIMEOUT(status(id), unsigned(HVMessage::Sent), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(bobSaw(id) == 1, kWait);
    if (std::exchange(m_caughtUp, true))
        return;
    const int caughtUp = m_events.count(27);
    ctx()->CatchUpRoom(m_room);
    QTRY_VERIFY_WITH_TIMEOUT(m_events.count(27) > caughtUp, kWait);
}

TestStreamResume::Before TestStreamResume::before() const
{
    return { m_presences.count(QLatin1Char('-') + m_room + QStringLiteral("/alice")), joinsOf(roomJid()),
        m_history.asked(), m_events.count(9), m_events.count(8) };
}

void TestStreamResume::cutAlice()
{
    cutStream(m_service->account());
}

void TestStreamResume::aDroppedStreamIsResumedWithWhatCameMeanwhile()
{
    aliceIsIn();
    if (QTest::currentTestFailed())
        return;
    const QString alice = m_room + QStringLiteral("/alice");
    const auto [left, joins, asks, lost, back] = before();

    cutAlice();
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(9), lost + 1, kWait);
    // Sent to her session while it waits for her.
    for (int n = 0; n < 5; ++n)
        bobPosts(QStringLiteral("bob_meanwhile%1").arg(n), QStringLiteral("while her stream was down"));
    QTRY_COMPARE_WITH_TIMEOUT(bobSaw(QStringLiteral("bob_meanwhile4")), 1, kWait);

    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(8), back + 1, kWait);
    for (int n = 0; n < 5; ++n) {
        const QString id = QStringLiteral("bob_meanwhile%1").arg(n);
        QTRY_COMPARE_WITH_TIMEOUT(held(id), 1, kWait);
    }
    // The server never took her out of the room; she neither joined again
    // nor asked the room's history.
    QCOMPARE(m_presences.count(QLatin1Char('-') + alice), left);
    QCOMPARE(joinsOf(roomJid()), joins);
    QCOMPARE(m_history.asked(), asks);
    // The resumed stream carries her lines as before.
    const QString after = QStringLiteral("alice_resumed%1").arg(++m_lines);
    aliceWrites(after, QStringLiteral("after the resumption"));
    QTRY_COMPARE_WITH_TIMEOUT(status(after), unsigned(HVMessage::Sent), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(bobSaw(after), 1, kWait);
}

// The server stands still while she writes; her line reaches it, the
// connection is cut before its echo comes back. The server took the line:
// it is sent, once.
void TestStreamResume::aLineTheServerTookIsSentOnce()
{
    aliceIsIn();
    if (QTest::currentTestFailed())
        return;
    const QString id = QStringLiteral("alice_paused%1").arg(++m_lines);
    const int back = m_events.count(8);
    m_prosody.pause();
    aliceWrites(id, QStringLiteral("while the server stood still"));
    QTRY_COMPARE_WITH_TIMEOUT(sent(id), 1, kWait);
    cutAlice();
    m_prosody.resume();
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(8), back + 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(status(id), unsigned(HVMessage::Sent), kWait);
    // A line bob writes after it reaches everyone after it: by then a
    // second copy of hers would have come.
    const QString marker = QStringLiteral("bob_marker%1").arg(m_lines);
    bobPosts(marker, QStringLiteral("after her line"));
    QTRY_COMPARE_WITH_TIMEOUT(bobSaw(marker), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(held(marker), 1, kWait);
    QCOMPARE(bobSaw(id), 1);
    QCOMPARE(held(id), 1);
}

// The server restarts while her stream is down: it holds no session of hers
// to resume. A fresh one takes her into the room again and the room is caught
// up as at a return.
void TestStreamResume::aSessionTheServerLostIsReplacedAndCaughtUp()
{
    aliceIsIn();
    if (QTest::currentTestFailed())
        return;
    const int joins = joinsOf(roomJid());
    const int asks = m_history.asked();
    const int back = m_events.count(8);
    cutAlice();
    QVERIFY2(m_prosody.restart(), qPrintable(m_prosody.lastError()));
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(8), back + 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(joinsOf(roomJid()) > joins, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(m_history.asked() > asks, kWait);
    bobJoins();
    const QString after = QStringLiteral("alice_fresh%1").arg(++m_lines);
    aliceWrites(after, QStringLiteral("in the fresh session"));
    QTRY_COMPARE_WITH_TIMEOUT(status(after), unsigned(HVMessage::Sent), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(bobSaw(after), 1, kWait);
}

// The server no longer holds her session when she is back: she came too
// late, or another client of hers took her address over meanwhile. A fresh
// session takes her into the room again and the room is caught up as at a
// return: what the room had while she was away is held once and counted once.
void TestStreamResume::aRefusedResumptionCatchesUpAsAReturn_data()
{
    QTest::addColumn<bool>("elsewhere");
    // Back only well after the server let the session go (or, signed in
    // elsewhere, after the other client is in).
    QTest::addColumn<int>("backAfterMs");
    QTest::newRow("too late") << false << kHibernationSeconds * 2500;
    QTest::newRow("signed in elsewhere") << true << 15000;
}

void TestStreamResume::aRefusedResumptionCatchesUpAsAReturn()
{
    QFETCH(bool, elsewhere);
    QFETCH(int, backAfterMs);
    aliceIsIn();
    if (QTest::currentTestFailed())
        return;
    const QString alice = m_room + QStringLiteral("/alice");
    const auto [left, joins, asks, lost, back] = before();
    const unsigned counted = ctx()->GetSession(m_room)->getInc();
    m_service->account()->setReconnectDelay(backAfterMs);
    const auto restore = qScopeGuard([this] { m_service->account()->setReconnectDelay(1500); });

    cutAlice();
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(9), lost + 1, kWait);
    // Sent to her session while it waits for her, lost with it.
    const QString away = QStringLiteral("bob_away%1_").arg(++m_lines);
    constexpr int kAway = 3;
    for (int n = 0; n < kAway; ++n)
        bobPosts(away + QString::number(n), QStringLiteral("while her session waited"));
    QTRY_COMPARE_WITH_TIMEOUT(bobSaw(away + QString::number(kAway - 1)), 1, kWait);
    std::unique_ptr<XmppProbe> other;
    const auto release = qScopeGuard([&other] { XmppProbe::release(other); });
    if (elsewhere) {
        other = std::make_unique<XmppProbe>(m_prosody, "alice", "pw-a", QString::fromLatin1(HVImAccount::kResource));
        other->start();
        QTRY_VERIFY_WITH_TIMEOUT(other->m_connected.load(), kWait);
    }
    // Her session is gone before she is back: the room saw her leave.
    QTRY_VERIFY_WITH_TIMEOUT(m_presences.count(QLatin1Char('-') + alice) > left, kWait);
    QCOMPARE(m_events.count(8), back);

    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(8), back + 1, backAfterMs + kWait);
    QVERIFY(!AccountAccess::client(m_service->account())->resumed());
    QTRY_VERIFY_WITH_TIMEOUT(joinsOf(roomJid()) > joins, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(m_history.asked() > asks, kWait);
    if (elsewhere) {
        // Her fresh session took the address back.
        QTRY_VERIFY_WITH_TIMEOUT(other->m_ended.load(), kWait);
    }
    for (int n = 0; n < kAway; ++n)
        QTRY_COMPARE_WITH_TIMEOUT(held(away + QString::number(n)), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(ctx()->GetSession(m_room)->getInc(), counted + kAway, kWait);
    // Her lines go on the fresh session; a line of bob's after hers comes
    // once her line has, and nothing of the absence comes again.
    const QString after = QStringLiteral("alice_fresh%1").arg(++m_lines);
    aliceWrites(after, QStringLiteral("after a refused resumption"));
    QTRY_COMPARE_WITH_TIMEOUT(status(after), unsigned(HVMessage::Sent), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(bobSaw(after), 1, kWait);
    const QString marker = QStringLiteral("bob_marker%1").arg(m_lines);
    bobPosts(marker, QStringLiteral("after her line"));
    QTRY_COMPARE_WITH_TIMEOUT(held(marker), 1, kWait);
    for (int n = 0; n < kAway; ++n)
        QCOMPARE(held(away + QString::number(n)), 1);
    QCOMPARE(ctx()->GetSession(m_room)->getInc(), counted + kAway + 1);
}

// The server dies with her line unread: its new run never saw it. The line
// goes again, under its own id, once she is back, and reaches bob once.
void TestStreamResume::aLineTheServerLostIsSentAgainOnce_data()
{
    QTest::addColumn<QString>("session");
    QTest::newRow("room line") << QString();
    QTest::newRow("one-to-one line") << QStringLiteral("bob");
}

void TestStreamResume::aLineTheServerLostIsSentAgainOnce()
{
    QFETCH(QString, session);
    const QString to = session.isEmpty() ? QString() : m_prosody.jid(session);
    aliceIsIn();
    if (QTest::currentTestFailed())
        return;
    const QString id = QStringLiteral("alice_lost%1").arg(++m_lines);
    const int back = m_events.count(8);
    m_prosody.pause();
    aliceWrites(id, QStringLiteral("to a server about to die"), session);
    QTRY_COMPARE_WITH_TIMEOUT(sent(id, to), 1, kWait);
    // bob is in the room again before she is back: the line reaches him live.
    m_service->account()->setReconnectDelay(6000);
    m_prosody.crash();
    QVERIFY2(m_prosody.start(), qPrintable(m_prosody.lastError()));
    bobJoins();
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(8), back + 1, kWait);
    m_service->account()->setReconnectDelay(1500);
    QTRY_COMPARE_WITH_TIMEOUT(status(id, session), unsigned(HVMessage::Sent), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(bobSaw(id), 1, kWait);
    QCOMPARE(sent(id, to), 2);
    const QString marker = QStringLiteral("bob_marker%1").arg(m_lines);
    bobPosts(marker, QStringLiteral("after her line"));
    QTRY_COMPARE_WITH_TIMEOUT(held(marker), 1, kWait);
    QCOMPARE(bobSaw(id), 1);
    QCOMPARE(held(id, session), 1);
}

QTEST_GUILESS_MAIN(TestStreamResume)
#include "tst_streamresume.moc"
