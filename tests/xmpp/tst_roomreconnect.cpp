// The user's connection drops and comes back by itself: the server took her
// out of every room with the stream, so each room is joined again, what came
// meanwhile arrives once (also what another computer of hers took, which the
// server keeps for nobody), and her lines to the rooms are taken again. Against
// a real prosody with the stand-in's room module, which keeps room lines for
// members who are offline; the rooms are the server's, as most of hers are
// another's, so no join of hers asks for their configuration.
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
#include "HeldOrder.h"
#include "IContextService.h"
#include "IRoomHistorySource.h"
#include "ImTestConfig.h"
#include "LoginPlugins.h"
#include "PlainCodec.h"
#include "ProsodyServer.h"
#include "TestHome.h"
#include "XmppProbe.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <gloox/presence.h>
#include <gloox/presencehandler.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace {

constexpr auto kMucNs = "http://jabber.org/protocol/muc";

QMutex g_logMutex;
int g_configRequests = 0;
QStringList g_joins;
QtMessageHandler g_previousHandler = nullptr;

// Counts the room-configuration requests the client sends and keeps its
// room joins (gloox logs each stanza it writes).
void watchStanzas(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Only the client asks (get) or sets; the server answers (result, error).
    if (text.startsWith(QLatin1String("<iq")) && text.contains(QLatin1String("muc#owner"))
        && (text.contains(QLatin1String("type='get'")) || text.contains(QLatin1String("type='set'")))) {
        QMutexLocker lock(&g_logMutex);
        ++g_configRequests;
    }
    if (text.startsWith(QLatin1String("<presence")) && text.contains(QLatin1String("@muc."))
        && text.contains(QLatin1String("protocol/muc'"))) {
        QMutexLocker lock(&g_logMutex);
        g_joins << text;
    }
    if (g_previousHandler && type != QtDebugMsg)
        g_previousHandler(type, context, text);
}

int configRequests()
{
    QMutexLocker lock(&g_logMutex);
    return g_configRequests;
}

// The joins the client sent to the room, in order.
QStringList joinsOf(const QString& room)
{
    QMutexLocker lock(&g_logMutex);
    return g_joins.filter(QStringLiteral("to='%1@").arg(room));
}

// The plain codec, each line taking as long as the test says: the storing
// of kept lines then falls behind their reading.
class PacedCodec final : public IHVCodec
{
public:
    QString Encode(HVMessage message) override { return m_plain.Encode(message); }
    void Decode(HVMessage& message, QString body) override
    {
        if (const int us = m_lineMicroseconds.load())
            QThread::usleep(static_cast<unsigned long>(us));
        m_plain.Decode(message, body);
    }
    void DecodePubSub(HVMessage& message, QHash<QString, QVariant> items) override
    {
        m_plain.DecodePubSub(message, items);
    }
    std::atomic<int> m_lineMicroseconds { 0 };

private:
    PlainCodec m_plain;
};

// How many of the room's lines bear ids starting so.
int heldLines(const QString& room, const QString& prefix)
{
    int lines = 0;
    for (const HVMessage* line : ctx()->GetHVMessageList(room))
        lines += line->getID().startsWith(prefix);
    return lines;
}

} // namespace

class TestRoomReconnect : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyRoomIsJoinedAgainAfterADrop();
    void whatAnotherComputerTookMeanwhileIsCaughtUp();
    void keptLinesGoAsTheyComeWhereTheCatchUpPages();
    void everyKeptLineIsInBeforeTheRoomIsCaughtUp();
    void aLineKeptInTheSecondOfTheLastLiveOneComesAfterIt();
    void aDropInTheKeptLinesLosesNoLine();

private:
    QString roomJid(const QString& room) const { return room + QLatin1Char('@') + m_prosody.mucDomain(); }
    void bobSend(std::function<gloox::Tag*()> make) { m_bob->post([this, make] { m_bob->client().send(make()); }); }
    void bobEnters(const QString& room);
    void bobPosts(const QString& room, const QString& key, const QString& text);
    // Lines "<prefix><n>" for n below count, each kept by the room's history
    // as it goes.
    void bobPostsAlsoToHistory(const QString& room, const QString& prefix, int count, const QString& text);
    // alice writes a line to the room through the service, as the chat does.
    void aliceWrites(const QString& room, const QString& id, const QString& text);
    unsigned status(const QString& room, const QString& id)
    {
        const HVMessage* line = ctx()->GetHVMessage(room, id);
        return line ? line->getSendStatus() : 99u;
    }
    // Closes alice's socket under the stream, as a network that goes away
    // does; the server sees her gone.
    void cutAlice();
    // alice is in the room (a line of hers went there), whatever ran before.
    void aliceIsIn(const QString& room);
    // What was counted before a drop, to wait on what follows it.
    struct Drop
    {
        int lost = 0; // losses of the connection
        int back = 0; // returns of the connection
        int joined = 0; // alice's entries into the room
    };
    // Cuts alice's stream and waits until the server has taken her out of
    // room; check QTest::currentTestFailed() after.
    void dropAlice(const QString& room, Drop* before);
    // Drops alice's stream, back after awayMs, while bob posts `count` lines
    // "<prefix><n>" to the room and its history; returns once he has.
    void awayWhileBobPosts(const QString& room, const QString& prefix, int count, int awayMs, Drop* before);

    const QStringList m_rooms { QStringLiteral("dropquiet"), QStringLiteral("dropbusy") };
    TestHome m_home;
    QTemporaryDir m_seedDir;
    ProsodyServer m_prosody { [this] {
        ProsodyServer::Options o;
        o.fixtureDir = QStringLiteral(XMPP_FIXTURE_DIR);
        o.fixtureModules = QStringList { "hvroom" };
        o.pluginPaths = QStringList { QStringLiteral(STANDIN_MODULE_DIR) };
        o.mucModules = QStringList { "standinrooms" };
        // The server lets a cut session go at once: every drop here is one
        // it does not resume, and she comes back in a fresh session.
        o.extraGlobal = QStringLiteral("standin_rooms_file = \"%1\"\nsmacks_hibernation_time = 0")
                            .arg(m_seedDir.filePath("rooms.json"));
        return o;
    }() };
    std::unique_ptr<HVImAccountServiceImpl> m_service;
    std::unique_ptr<XmppProbe> m_bob;
    RoomPresences m_presences;
    EventCounter m_events;
    PostedHistory m_history;
    PacedCodec* m_codec = nullptr; // the platform's
};

void TestRoomReconnect::initTestCase()
{
    // Rooms of the server's, alice and bob members: she owns none of them.
    QVariantList rooms;
    for (const QString& room : m_rooms)
        rooms << QVariantMap { { "id", room }, { "title", room }, { "members", QStringList { "alice", "bob" } } };
    const QVariantMap seed { { "rooms", rooms },
        { "users", QVariantMap { { "alice", QVariantMap { { "id", 1 } } }, { "bob", QVariantMap { { "id", 2 } } } } } };
    QFile file(m_seedDir.filePath("rooms.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument::fromVariant(seed).toJson());
    file.close();
    QVERIFY(m_prosody.registerUser("alice", "pw-a") && m_prosody.registerUser("bob", "pw-b"));
    QVERIFY2(m_prosody.start(), qPrintable(m_prosody.lastError()));
    QVERIFY(configureImServer(m_prosody, m_home));

    m_bob = std::make_unique<XmppProbe>(m_prosody, "bob", "pw-b");
    m_bob->client().registerPresenceHandler(&m_presences);
    m_bob->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->m_connected.load(), 15000);
    for (const QString& room : m_rooms)
        bobEnters(room);

    QLoggingCategory::setFilterRules(QStringLiteral("gloox.debug=true"));
    g_previousHandler = qInstallMessageHandler(watchStanzas);
    m_codec = new PacedCodec;
    HVPlatform::instance()->init(nullptr, new StoredLines, m_codec);
    ctx()->GetMySelf()->setID(QStringLiteral("alice"));
    QObject::connect(HVPlatform::instance()->getContextServiceImpl()->eventHub(), &HVContextEvent::HVEvent, &m_events,
        &EventCounter::onEvent, Qt::DirectConnection);
    for (const QString& room : m_rooms) {
        HVSession session;
        session.setID(room);
        session.setType(HV_SESSION_ROOM);
        ctx()->OnAddSession(session);
    }
    m_service = std::make_unique<HVImAccountServiceImpl>();
    m_service->Initalize(QStringLiteral("alice"), QStringLiteral("pw-a"));
    // Long enough to post while she is away, short enough for a test.
    m_service->account()->setReconnectDelay(1500);
    QTRY_VERIFY_WITH_TIMEOUT(m_service->account()->isConnected(), 15000);
}

void TestRoomReconnect::cleanupTestCase()
{
    ctx()->SetRoomHistorySource(nullptr);
    m_service.reset();
    XmppProbe::release(m_bob);
    qInstallMessageHandler(g_previousHandler);
    QLoggingCategory::setFilterRules(QString());
}

void TestRoomReconnect::bobEnters(const QString& room)
{
    const QString to = roomJid(room) + QStringLiteral("/bob");
    bobSend([to] {
        gloox::Tag* presence = stanza("presence", to);
        (new gloox::Tag(presence, "x"))->setXmlns(kMucNs);
        return presence;
    });
}

void TestRoomReconnect::bobPosts(const QString& room, const QString& key, const QString& text)
{
    const QString to = roomJid(room);
    const std::string body = (key + QLatin1Char('|') + text).toStdString();
    bobSend([to, body] {
        gloox::Tag* msg = stanza("message", to, "groupchat");
        new gloox::Tag(msg, "body", body);
        return msg;
    });
}

void TestRoomReconnect::bobPostsAlsoToHistory(const QString& room, const QString& prefix, int count, const QString& text)
{
    for (int n = 0; n < count; ++n) {
        const QString key = prefix + QString::number(n);
        m_history.add(room, key, text);
        bobPosts(room, key, text);
    }
}

void TestRoomReconnect::aliceWrites(const QString& room, const QString& id, const QString& text)
{
    HVMessage line;
    line.setID(id);
    line.setSessionId(room);
    line.setSenderId(QStringLiteral("alice"));
    line.setBody(text);
    m_service->SendIMMessage(room, line);
}

void TestRoomReconnect::cutAlice()
{
    cutStream(m_service->account());
}

void TestRoomReconnect::aliceIsIn(const QString& room)
{
    const QString alice = room + QStringLiteral("/alice");
    if (m_presences.count(QLatin1Char('+') + alice) > m_presences.count(QLatin1Char('-') + alice))
        return;
    const QString id = QStringLiteral("%1_in%2").arg(room).arg(QDateTime::currentMSecsSinceEpoch());
    aliceWrites(room, id, QStringLiteral("here"));
    QTRY_COMPARE_WITH_TIMEOUT(status(room, id), unsigned(HVMessage::Sent), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_presences.count(QLatin1Char('+') + alice) > m_presences.count(QLatin1Char('-') + alice), 15000);
}

void TestRoomReconnect::dropAlice(const QString& room, Drop* before)
{
    const QString alice = room + QStringLiteral("/alice");
    *before = { m_events.count(9), m_events.count(8), m_presences.count(QStringLiteral("+") + alice) };
    cutAlice();
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(9), before->lost + 1, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(m_presences.count(QStringLiteral("-") + alice), before->joined, 15000);
}

void TestRoomReconnect::awayWhileBobPosts(const QString& room, const QString& prefix, int count, int awayMs, Drop* before)
{
    m_service->account()->setReconnectDelay(awayMs);
    dropAlice(room, before);
    if (QTest::currentTestFailed())
        return;
    bobPostsAlsoToHistory(room, prefix, count, QStringLiteral("kept while she was away"));
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody(QStringLiteral("%1%2|").arg(prefix).arg(count - 1)), 60000);
}

void TestRoomReconnect::everyRoomIsJoinedAgainAfterADrop()
{
    const QString quiet = m_rooms.at(0);
    const QString busy = m_rooms.at(1);
    // alice is in both rooms: her lines are taken, the room echoes them back.
    for (const QString& room : m_rooms) {
        aliceWrites(room, room + QStringLiteral("_before"), QStringLiteral("before the drop"));
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody(room + QStringLiteral("_before|")), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(status(room, room + QStringLiteral("_before")), unsigned(HVMessage::Sent), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(m_presences.count(QStringLiteral("+") + room + QStringLiteral("/alice")), 1, 15000);
    }
    // She owns none of the rooms: no join asks for a room's configuration,
    // which the server refuses to all but its owner. (The echo of her line
    // comes after the answer to her join.)
    QCOMPARE(configRequests(), 0);

    cutAlice();
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(9), 1, 15000);
    // The server has taken her out of the rooms.
    for (const QString& room : m_rooms)
        QTRY_COMPARE_WITH_TIMEOUT(m_presences.count(QStringLiteral("-") + room + QStringLiteral("/alice")), 1, 15000);
    // What is written meanwhile: bob's line is kept for her; hers cannot go
    // and is marked so.
    bobPosts(busy, QStringLiteral("bob_during"), QStringLiteral("while she was away"));
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody(QStringLiteral("bob_during|")), 15000);
    aliceWrites(busy, QStringLiteral("alice_during"), QStringLiteral("while away"));
    QCOMPARE(status(busy, QStringLiteral("alice_during")), unsigned(HVMessage::SendFailed));

    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(8), 1, 30000);
    // Both rooms are joined again, the quiet one too, which nothing named
    // while she was away.
    for (const QString& room : m_rooms)
        QTRY_COMPARE_WITH_TIMEOUT(m_presences.count(QStringLiteral("+") + room + QStringLiteral("/alice")), 2, 15000);
    // What came meanwhile is hers once.
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage(busy, QStringLiteral("bob_during")), 15000);
    int copies = 0;
    for (const HVMessage* line : ctx()->GetHVMessageList(busy))
        copies += line->getBody() == QLatin1String("while she was away");
    QCOMPARE(copies, 1);

    // Her lines are taken again: a new one, and the one that failed, sent
    // again as the chat resends it.
    for (const QString& room : m_rooms) {
        aliceWrites(room, room + QStringLiteral("_after"), QStringLiteral("after the drop"));
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody(room + QStringLiteral("_after|")), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(status(room, room + QStringLiteral("_after")), unsigned(HVMessage::Sent), 15000);
    }
    aliceWrites(busy, QStringLiteral("alice_during"), QStringLiteral("while away"));
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody(QStringLiteral("alice_during|")), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(status(busy, QStringLiteral("alice_during")), unsigned(HVMessage::Sent), 15000);

    // Nor did the joins after the drop.
    QCOMPARE(configRequests(), 0);
}

// Her phone stays in the room while the desktop's connection is down: what
// bob writes meanwhile goes to the phone and is kept for nobody. Back, the
// desktop's room asks its history for what is newer than its newest line,
// as at a login, more than a join's history would bring; the join itself
// asks for none, so nothing comes twice.
void TestRoomReconnect::whatAnotherComputerTookMeanwhileIsCaughtUp()
{
    const QString busy = m_rooms.at(1);
    aliceIsIn(busy);
    if (QTest::currentTestFailed())
        return;
    constexpr int kTaken = 30; // past the room's history of 20 a join brings
    ctx()->SetRoomHistorySource(&m_history);
    // As the list does at a login.
    const int caughtUp = m_events.count(27);
    ctx()->CatchUpRoom(busy);
    QTRY_VERIFY_WITH_TIMEOUT(m_events.count(27) > caughtUp, 15000);

    auto phone = std::make_unique<XmppProbe>(m_prosody, "alice", "pw-a", QStringLiteral("phone"));
    phone->start();
    QTRY_VERIFY_WITH_TIMEOUT(phone->m_connected.load(), 15000);
    const QString phoneJoin = roomJid(busy) + QStringLiteral("/alicephone");
    phone->post([&phone, phoneJoin] {
        gloox::Tag* presence = stanza("presence", phoneJoin);
        (new gloox::Tag(presence, "x"))->setXmlns(kMucNs);
        phone->client().send(presence);
    });
    QTRY_COMPARE_WITH_TIMEOUT(m_presences.count(QStringLiteral("+") + busy + QStringLiteral("/alicephone")), 1, 15000);

    // Out of the room for the server, who keeps nothing for her: the phone
    // is in.
    Drop drop;
    dropAlice(busy, &drop);
    if (QTest::currentTestFailed())
        return;
    bobPostsAlsoToHistory(busy, QStringLiteral("bob_phone"), kTaken, QStringLiteral("taken by the phone"));
    QTRY_VERIFY_WITH_TIMEOUT(phone->hasBody(QStringLiteral("bob_phone%1|").arg(kTaken - 1)), 15000);

    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(8), drop.back + 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_presences.count(QStringLiteral("+") + busy + QStringLiteral("/alice")), drop.joined + 1, 15000);
    // Every line the phone took, once each.
    const auto held = [busy] {
        int lines = 0;
        for (const HVMessage* line : ctx()->GetHVMessageList(busy))
            lines += line->getID().startsWith(QLatin1String("bob_phone"));
        return lines;
    };
    QTRY_COMPARE_WITH_TIMEOUT(held(), kTaken, 15000);
    for (int n = 0; n < kTaken; ++n)
        QVERIFY2(ctx()->GetHVMessage(busy, QStringLiteral("bob_phone%1").arg(n)), qPrintable(QString::number(n)));
    // The join after the drop asked the room for no history.
    const QStringList joins = joinsOf(busy);
    QVERIFY(!joins.isEmpty());
    QVERIFY2(joins.constLast().contains(QLatin1String("maxstanzas='0'")), qPrintable(joins.constLast()));

    XmppProbe::release(phone);
    ctx()->SetRoomHistorySource(nullptr);
}

// Where the catch-up pages the rooms, a line the server kept for her is hers
// as it comes, before the join that the end of the kept lines sends; nobody
// in the room then says who wrote it.
void TestRoomReconnect::keptLinesGoAsTheyComeWhereTheCatchUpPages()
{
    const QString quiet = m_rooms.at(0);
    aliceIsIn(quiet);
    if (QTest::currentTestFailed())
        return;
    ctx()->SetRoomHistorySource(&m_history);
    std::atomic<int> joinsAtLine { -1 };
    const QMetaObject::Connection watch = QObject::connect(
        HVPlatform::instance()->getContextServiceImpl()->eventHub(), &HVContextEvent::HVEvent, &m_events,
        [quiet, &joinsAtLine](uint, HVEventMessage) {
            if (joinsAtLine.load() < 0 && ctx()->GetHVMessage(quiet, QStringLiteral("bob_kept")))
                joinsAtLine = joinsOf(quiet).size();
        },
        Qt::DirectConnection);

    const int joinsBefore = joinsOf(quiet).size();
    Drop drop;
    dropAlice(quiet, &drop);
    if (QTest::currentTestFailed())
        return;
    m_history.add(quiet, QStringLiteral("bob_kept"), QStringLiteral("kept for her"));
    bobPosts(quiet, QStringLiteral("bob_kept"), QStringLiteral("kept for her"));
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody(QStringLiteral("bob_kept|")), 15000);

    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(8), drop.back + 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_presences.count(QStringLiteral("+") + quiet + QStringLiteral("/alice")), drop.joined + 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(joinsAtLine.load() >= 0, 15000);
    QObject::disconnect(watch);
    QCOMPARE(joinsAtLine.load(), joinsBefore);
    const HVMessage* kept = ctx()->GetHVMessage(quiet, QStringLiteral("bob_kept"));
    QVERIFY(kept);
    QCOMPARE(kept->getSenderId(), QStringLiteral("bob"));
    // The join asked for no history: the catch-up pages the room.
    const QStringList joins = joinsOf(quiet);
    QVERIFY2(joins.constLast().contains(QLatin1String("maxstanzas='0'")), qPrintable(joins.constLast()));
    int copies = 0;
    for (const HVMessage* line : ctx()->GetHVMessageList(quiet))
        copies += line->getBody() == QLatin1String("kept for her");
    QCOMPARE(copies, 1);

    ctx()->SetRoomHistorySource(nullptr);
}

// The kept lines are read faster than they are stored. The room's catch-up,
// which the end of the kept lines starts, pages from what they left: it
// asks only once every one of them is in.
void TestRoomReconnect::everyKeptLineIsInBeforeTheRoomIsCaughtUp()
{
    const QString quiet = m_rooms.at(0);
    aliceIsIn(quiet);
    if (QTest::currentTestFailed())
        return;
    constexpr int kKept = 100;
    const auto held = [quiet] {
        int lines = 0;
        for (const HVMessage* line : ctx()->GetHVMessageList(quiet))
            lines += line->getID().startsWith(QLatin1String("bob_many"));
        return lines;
    };
    ctx()->SetRoomHistorySource(&m_history);
    // As the list does at a login.
    const int caughtUp = m_events.count(27);
    ctx()->CatchUpRoom(quiet);
    QTRY_VERIFY_WITH_TIMEOUT(m_events.count(27) > caughtUp, 15000);
    std::atomic<int> heldAtAsk { -1 };
    m_history.watch([&](const QString& room) {
        if (room == quiet && heldAtAsk.load() < 0)
            heldAtAsk = held();
    });

    m_codec->m_lineMicroseconds = 10000;
    // Back once bob has written every line, also on a slow machine.
    Drop drop;
    awayWhileBobPosts(quiet, QStringLiteral("bob_many"), kKept, 5000, &drop);
    if (QTest::currentTestFailed())
        return;

    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(8), drop.back + 1, 30000);
    m_service->account()->setReconnectDelay(1500);
    QTRY_VERIFY_WITH_TIMEOUT(heldAtAsk.load() >= 0, 30000);
    m_codec->m_lineMicroseconds = 0;
    m_history.watch({});
    QCOMPARE(heldAtAsk.load(), kKept);
    QTRY_COMPARE_WITH_TIMEOUT(m_presences.count(QStringLiteral("+") + quiet + QStringLiteral("/alice")), drop.joined + 1, 15000);
    // Each once, in the order posted.
    QCOMPARE(held(), kKept);
    QStringList order;
    QString first;
    for (const HVMessage* line : inHeldOrder(ctx()->GetHVMessageList(quiet))) {
        if (!line->getID().startsWith(QLatin1String("bob_many")))
            continue;
        const QString expected = QStringLiteral("bob_many%1").arg(order.size());
        if (first.isEmpty() && line->getID() != expected)
            first = expected;
        order << QStringLiteral("%1@%2/%3").arg(line->getID()).arg(line->getTime()).arg(line->arrival());
    }
    QVERIFY2(first.isEmpty(), qPrintable(first + QStringLiteral(" out of place: ") + order.join(QLatin1Char(' '))));
    ctx()->SetRoomHistorySource(nullptr);
}

// bob writes a line alice takes live, her connection drops, and he writes
// another in the same second, which the server keeps for her. It dates what
// it keeps to the whole second, earlier than the live line's millisecond:
// the kept line still comes after it.
void TestRoomReconnect::aLineKeptInTheSecondOfTheLastLiveOneComesAfterIt()
{
    const QString quiet = m_rooms.at(0);
    aliceIsIn(quiet);
    if (QTest::currentTestFailed())
        return;
    // Early in a second, so that both lines fall in it on a machine that
    // is not too busy; later, the row only shows the order of two seconds.
    QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() % 1000 < 100);
    bobPosts(quiet, QStringLiteral("bob_live_last"), QStringLiteral("taken live"));
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage(quiet, QStringLiteral("bob_live_last")), 5000);
    m_service->account()->setReconnectDelay(3000);
    Drop drop;
    dropAlice(quiet, &drop);
    if (QTest::currentTestFailed())
        return;
    bobPosts(quiet, QStringLiteral("bob_kept_next"), QStringLiteral("kept after it"));
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody(QStringLiteral("bob_kept_next|")), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(8), drop.back + 1, 30000);
    m_service->account()->setReconnectDelay(1500);
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage(quiet, QStringLiteral("bob_kept_next")), 15000);

    const HVMessage* live = ctx()->GetHVMessage(quiet, QStringLiteral("bob_live_last"));
    const HVMessage* kept = ctx()->GetHVMessage(quiet, QStringLiteral("bob_kept_next"));
    QVERIFY(live && kept);
    QVERIFY(kept->isKept());
    const QString times = QStringLiteral("live %1, kept %2").arg(live->getTime()).arg(kept->getTime());
    QVERIFY2(kept->getTime() > live->getTime() || (kept->getTime() == live->getTime() && kept->arrival() > live->arrival()),
        qPrintable(times));
    // The row's newest line is the kept one.
    QCOMPARE(ctx()->GetSession(quiet)->getLastMessage()->getID(), QStringLiteral("bob_kept_next"));
}

// bob writes many lines while she is away; her connection comes back and
// drops again as soon as the first of them is stored, the server having
// written the rest into the stream that died: they come back by no stream.
// Each is held once and counted once, after her next return.
void TestRoomReconnect::aDropInTheKeptLinesLosesNoLine()
{
    const QString quiet = m_rooms.at(0);
    constexpr int kAway = 2000;
    const auto held = [quiet] { return heldLines(quiet, QStringLiteral("bob_flight")); };
    ctx()->SetRoomHistorySource(&m_history);
    // As the list does at a login; earlier rows may have asked it already.
    ctx()->CatchUpRoom(quiet);
    HVPlatform::instance()->getContextServiceImpl()->WaitForCatchUps();
    const unsigned countedBefore = ctx()->GetSession(quiet)->getInc();

    // Her stream is cut from the thread that stores the first of the lines.
    std::atomic_bool cut { false };
    HVClient* client = AccountAccess::client(m_service->account());
    const QMetaObject::Connection watch = QObject::connect(
        HVPlatform::instance()->getContextServiceImpl()->eventHub(), &HVContextEvent::HVEvent, &m_events,
        [&cut, client, quiet](uint, HVEventMessage) {
            if (!cut.load() && ctx()->GetHVMessage(quiet, QStringLiteral("bob_flight0")) && !cut.exchange(true))
                ::shutdown(client->socketDescriptor(), SHUT_RDWR);
        },
        Qt::DirectConnection);
    // Back once bob has written them, also on a slow machine.
    Drop drop;
    awayWhileBobPosts(quiet, QStringLiteral("bob_flight"), kAway, 20000, &drop);
    if (QTest::currentTestFailed())
        return;
    m_service->account()->setReconnectDelay(1500);

    QTRY_VERIFY_WITH_TIMEOUT(cut.load(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(9), drop.lost + 2, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_events.count(8), drop.back + 2, 30000);
    QObject::disconnect(watch);
    QTRY_COMPARE_WITH_TIMEOUT(held(), kAway, 60000);
    for (int n = 0; n < kAway; ++n)
        QVERIFY2(ctx()->GetHVMessage(quiet, QStringLiteral("bob_flight%1").arg(n)), qPrintable(QString::number(n)));
    QTRY_COMPARE_WITH_TIMEOUT(ctx()->GetSession(quiet)->getInc(), countedBefore + kAway, 15000);
    ctx()->SetRoomHistorySource(nullptr);
}

QTEST_GUILESS_MAIN(TestRoomReconnect)
#include "tst_roomreconnect.moc"
