// A user returns to rooms that got many lines while they were offline: the
// server's offline store hands them over, and each room they name joins
// asking only for the history since its newest line, which must neither
// repeat them nor miss what a full store refused; the room's catch-up from
// its history brings what neither road did, and a line it brought first
// stays one line when the room names no poster for it. The stream reads on
// while the store is still busy with the kept lines. Against a real
// prosody with the stand-in's room module, which keeps room lines for
// members who are offline.
#include "HVConfiger.h"
#include "HVContextServiceImpl.h"
#include "HVImAccountServiceImpl.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "HeldOrder.h"
#include "IContextService.h"
#include "IHVCodec.h"
#include "IRoomHistorySource.h"
#include "ImTestConfig.h"
#include "LoginPlugins.h"
#include "ProsodyServer.h"
#include "StandinRooms.h"
#include "TestHome.h"
#include "XmppProbe.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QMutex>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWaitCondition>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// The number of the newest of bob's lines "<prefix><n>" the room holds, once
// they are read by time and then as they came; *fault names the first line
// found after a later one.
int lastPostedInOrder(const QString& roomId, const QString& prefix, QString* fault)
{
    int previous = -1;
    for (const HVMessage* m : inHeldOrder(ctx()->GetHVMessageList(roomId))) {
        if (!m->getID().startsWith(prefix))
            continue;
        const int n = m->getID().mid(prefix.size()).toInt();
        if (n <= previous && fault->isEmpty())
            *fault = QStringLiteral("%1 after %2").arg(n).arg(previous);
        previous = std::max(previous, n);
    }
    return previous;
}

// Bodies "<key>|<text>". As the program's codec does, a key outside its
// sender's scheme "<sender>_…" gets an id of the sender's own, so one line
// taken as two senders' is two messages.
class SenderKeyCodec final : public IHVCodec
{
public:
    QString Encode(HVMessage message) override { return message.getID() + QLatin1Char('|') + message.getBody(); }
    void Decode(HVMessage& message, QString body) override
    {
        const int bar = body.indexOf(QLatin1Char('|'));
        if (bar <= 0)
            return;
        const QString key = body.left(bar);
        {
            QMutexLocker lock(&m_mutex);
            ++m_decoded[key];
            // The first line of the held prefix waits until let go.
            if (!m_holdPrefix.isEmpty() && key.startsWith(m_holdPrefix)) {
                m_holdPrefix.clear();
                m_holding = true;
                while (m_holding)
                    m_letGo.wait(&m_mutex);
            }
        }
        const QString sender = message.getSenderId();
        message.setID(key.startsWith(sender + QLatin1Char('_')) ? key : sender + QStringLiteral("_x_") + key);
        message.setBody(body.mid(bar + 1));
    }
    void DecodePubSub(HVMessage&, QHash<QString, QVariant>) override { }

    // Holds up the decode of the first line whose key starts with prefix.
    void holdFirst(const QString& prefix)
    {
        QMutexLocker lock(&m_mutex);
        m_holdPrefix = prefix;
    }
    bool holding() const
    {
        QMutexLocker lock(&m_mutex);
        return m_holding;
    }
    void letGo()
    {
        QMutexLocker lock(&m_mutex);
        m_holdPrefix.clear();
        m_holding = false;
        m_letGo.wakeAll();
    }

    // How often lines whose key starts with prefix reached the client.
    int decoded(const QString& prefix) const
    {
        QMutexLocker lock(&m_mutex);
        int count = 0;
        for (auto it = m_decoded.cbegin(); it != m_decoded.cend(); ++it)
            count += it.key().startsWith(prefix) ? it.value() : 0;
        return count;
    }

private:
    mutable QMutex m_mutex;
    QWaitCondition m_letGo;
    QString m_holdPrefix;
    bool m_holding = false;
    QHash<QString, int> m_decoded;
};

struct BacklogRoom
{
    QString id;
    int lines = 0;
    int textSize = 0;
    // A line of the room the user has from before (a known home).
    bool known = false;
    // Its lines overflow the hold of lines awaiting joins.
    bool spills = false;
};

} // namespace

class TestRoomBacklog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void theStreamReadsOnWhileKeptLinesAreStored();
    void awayLinesAreStoredAndCountedOnce_data();
    void awayLinesAreStoredAndCountedOnce();
    void fullStoreLeavesTheRestToTheCatchUp();
    void aLineHistoryBroughtIsOneWhenItsJoinFails();

private:
    QString roomJid(const QString& room) const { return room + QLatin1Char('@') + m_prosody.mucDomain(); }
    void bobSend(std::function<gloox::Tag*()> make) { m_bob->post([this, make] { m_bob->client().send(make()); }); }
    void bobEnters(const QString& room);
    void bobLeaves(const QString& room);
    void bobPosts(const QString& room, const QString& key, const QString& text);

    // Several hundred of them fill the hold of lines awaiting joins; the
    // small rooms come first and are held whole.
    const QList<BacklogRoom> m_rooms{
        { QStringLiteral("backlogfresh"), 1500, 20, false },
        { QStringLiteral("backlogknown"), 1500, 20, true },
        { QStringLiteral("backlogspill"), 540, 32000, false, true },
    };
    // Written last, when the offline store is nearly full: it keeps the
    // room's first lines and refuses the rest.
    const BacklogRoom m_cutRoom{ QStringLiteral("backlogcut"), 300, 20, false };
    // carol holds alice's nickname in it: every join of alice's is refused.
    const QString m_refusedRoom = QStringLiteral("backlogrefused");
    int keptLines() const
    {
        int lines = 0;
        for (const BacklogRoom& room : m_rooms)
            lines += room.lines;
        return lines;
    }
    TestHome m_home;
    QTemporaryDir m_seedDir;
    // Room for the rooms above and half of the last one.
    ProsodyServer m_prosody { standinRoomOptions(m_seedDir.filePath("rooms.json"), QStringList { "hvroom" },
        QStringLiteral("storage_archive_item_limit = %1").arg(keptLines() + m_cutRoom.lines / 2)) };
    std::unique_ptr<HVImAccountServiceImpl> m_service;
    std::unique_ptr<XmppProbe> m_bob;
    std::unique_ptr<XmppProbe> m_carol;
    StoredLines* m_stored = nullptr; // the platform's
    SenderKeyCodec* m_codec = nullptr; // the platform's
    PostedHistory m_history;
};

void TestRoomBacklog::initTestCase()
{
    QVariantList rooms;
    const QList<BacklogRoom> posted = m_rooms + QList<BacklogRoom>{ m_cutRoom };
    for (const BacklogRoom& room : posted)
        rooms << standinRoom(room.id);
    rooms << standinRoom(m_refusedRoom, QStringList { "alice", "bob", "carol" });
    QVERIFY(writeStandinRooms(m_seedDir.filePath("rooms.json"), rooms, QStringList { "alice", "bob", "carol" }));
    QVERIFY(m_prosody.registerUser("alice", "pw-a") && m_prosody.registerUser("bob", "pw-b")
        && m_prosody.registerUser("carol", "pw-c"));
    QVERIFY2(m_prosody.start(), qPrintable(m_prosody.lastError()));
    QVERIFY(configureImServer(m_prosody, m_home));

    // In before alice comes, under her nickname. A note to herself after
    // it: once it is back, the server has taken her in.
    m_carol = std::make_unique<XmppProbe>(m_prosody, "carol", "pw-c");
    m_carol->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_carol->m_connected.load(), 15000);
    {
        const QString to = roomJid(m_refusedRoom) + QStringLiteral("/alice");
        const QString self = m_prosody.jid("carol");
        m_carol->enterRoom(to);
        m_carol->post([this, self] {
            gloox::Tag* note = stanza("message", self, "chat");
            new gloox::Tag(note, "body", "carol is in");
            m_carol->client().send(note);
        });
        QTRY_VERIFY_WITH_TIMEOUT(m_carol->hasBody(QStringLiteral("carol is in")), 15000);
    }

    // alice is away while bob writes: the service keeps every line for her.
    m_bob = std::make_unique<XmppProbe>(m_prosody, "bob", "pw-b");
    m_bob->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->m_connected.load(), 15000);
    const auto post = [this](const BacklogRoom& room, int from, int to) {
        const QString text(room.textSize, QLatin1Char('t'));
        for (int n = from; n < to; ++n)
            bobPosts(room.id, QStringLiteral("bob_%1_%2").arg(room.id).arg(n), text);
        // Kept for alice (or refused) before the room echoes it to bob.
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody(QStringLiteral("bob_%1_%2|").arg(room.id).arg(to - 1)), 120000);
    };
    for (const BacklogRoom& room : posted) {
        bobEnters(room.id);
        if (room.id == m_cutRoom.id) {
            // The lines the store refuses are a second newer than those it
            // kept, so the newest line is newest by its time alone.
            const qint64 first = QDateTime::currentSecsSinceEpoch();
            post(room, 0, room.lines / 2);
            const qint64 second = QDateTime::currentSecsSinceEpoch();
            QTRY_VERIFY(QDateTime::currentSecsSinceEpoch() > second);
            post(room, room.lines / 2, room.lines);
            // The service's history stamps them a millisecond apart: the
            // kept ones before the server's first stamp, the refused ones
            // within the second before theirs.
            const QString text(room.textSize, QLatin1Char('t'));
            for (int n = 0; n < room.lines; ++n) {
                const qint64 time = n < room.lines / 2 ? first * 1000 - room.lines + n : second * 1000 + 500 + n;
                m_history.add(room.id, QStringLiteral("bob_%1_%2").arg(room.id).arg(n), text, time);
            }
        } else {
            post(room, 0, room.lines);
        }
        bobLeaves(room.id);
    }

    m_stored = new StoredLines;
    m_codec = new SenderKeyCodec;
    HVPlatform::instance()->init(nullptr, m_stored, m_codec);
    // The client knows the server's store as configured above.
    HVPlatform::instance()->getContextServiceImpl()->SetKeptLineLimit(keptLines() + m_cutRoom.lines / 2);
    ctx()->GetMySelf()->setID(QStringLiteral("alice"));
    for (const BacklogRoom& room : m_rooms) {
        if (!room.known)
            continue;
        HVSession session;
        session.setID(room.id);
        session.setType(HV_SESSION_ROOM);
        ctx()->OnAddSession(session);
        HVMessage old;
        old.setID(QStringLiteral("bob_old"));
        old.setSessionId(room.id);
        old.setSenderId(QStringLiteral("bob"));
        old.setTime(static_cast<unsigned long long>(QDateTime::currentMSecsSinceEpoch() - 3600 * 1000));
        ctx()->OnAddMessage(old, false);
        ctx()->GetSession(room.id)->setInc(0);
    }
    // The lines the hold cannot take are stored while the kept lines come:
    // the first of them holds the store up.
    m_codec->holdFirst(QStringLiteral("bob_backlogspill_"));
    m_service = std::make_unique<HVImAccountServiceImpl>();
    m_service->Initalize(QStringLiteral("alice"), QStringLiteral("pw-a"));
    QTRY_VERIFY_WITH_TIMEOUT(m_service->IsActive(), 15000);
}

void TestRoomBacklog::cleanupTestCase()
{
    if (m_codec)
        m_codec->letGo();
    m_service.reset();
    XmppProbe::release(m_bob);
    XmppProbe::release(m_carol);
}

void TestRoomBacklog::bobEnters(const QString& room)
{
    m_bob->enterRoom(roomJid(room) + QStringLiteral("/bob"));
}

void TestRoomBacklog::bobLeaves(const QString& room)
{
    const QString to = roomJid(room) + QStringLiteral("/bob");
    bobSend([to] { return stanza("presence", to, "unavailable"); });
}

void TestRoomBacklog::bobPosts(const QString& room, const QString& key, const QString& text)
{
    m_bob->postToRoom(roomJid(room), key + QLatin1Char('|') + text);
}

void TestRoomBacklog::theStreamReadsOnWhileKeptLinesAreStored()
{
    const auto letGo = qScopeGuard([this] { m_codec->letGo(); });
    QTRY_VERIFY_WITH_TIMEOUT(m_codec->holding(), 120000);
    // The server sent the end of the kept lines long before: a line carol
    // sends now comes after it, and is taken while the store is held up.
    const QString to = m_prosody.jid("alice");
    m_carol->post([this, to] {
        gloox::Tag* note = stanza("message", to, "chat");
        new gloox::Tag(note, "body", "carol_note|while the rooms are stored");
        m_carol->client().send(note);
    });
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage(QStringLiteral("carol"), QStringLiteral("carol_note")), 30000);
    QVERIFY(m_codec->holding());
}

void TestRoomBacklog::awayLinesAreStoredAndCountedOnce_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_rooms.size(); ++i)
        QTest::newRow(qPrintable(m_rooms.at(i).id)) << i;
}

void TestRoomBacklog::awayLinesAreStoredAndCountedOnce()
{
    QFETCH(int, index);
    const BacklogRoom& room = m_rooms.at(index);
    const int old = room.known ? 1 : 0;
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessageList(room.id).size() >= room.lines + old, 120000);
    // Each line reached the client once: the join asked for no history. (A
    // room whose hold overflowed decodes its lines twice, to find those
    // stored under the room address.)
    if (!room.spills)
        QCOMPARE(m_codec->decoded(QStringLiteral("bob_%1_").arg(room.id)), room.lines);
    // Once alice has a line bob posts after her join, the join's history has
    // come before it.
    bobEnters(room.id);
    QElapsedTimer clock;
    clock.start();
    bool seen = false;
    for (int n = 0; !seen && clock.elapsed() < 30000; ++n) {
        bobPosts(room.id, QStringLiteral("bob_live%1").arg(n), QStringLiteral("after the join"));
        QElapsedTimer step;
        step.start();
        while (!seen && step.elapsed() < 500) {
            QTest::qWait(20);
            for (HVMessage* m : ctx()->GetHVMessageList(room.id))
                seen = seen || m->getBody() == QLatin1String("after the join");
        }
    }
    QVERIFY(seen);
    bobLeaves(room.id);

    int lines = 0;
    int live = 0;
    int bobs = 0;
    for (HVMessage* m : ctx()->GetHVMessageList(room.id)) {
        if (m->getBody() == QLatin1String("after the join")) {
            ++live;
            continue;
        }
        lines += m->getID() != QLatin1String("bob_old");
        bobs += m->getSenderId() == QLatin1String("bob");
    }
    QCOMPARE(lines, room.lines);
    QCOMPARE(m_stored->twice(room.id), QStringList());
    // The server stamps whole seconds: many lines share a time, and keep
    // the order bob posted them in.
    if (!room.spills) {
        QString fault;
        QCOMPARE(lastPostedInOrder(room.id, QStringLiteral("bob_%1_").arg(room.id), &fault), room.lines - 1);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    // A held backlog is stored in write batches; lines after the join are
    // stored as they come.
    QStringList alone = m_stored->savedAlone(room.id);
    alone.erase(std::remove_if(alone.begin(), alone.end(), [](const QString& line) { return line.contains("bob_live"); }),
        alone.end());
    if (!room.spills)
        QCOMPARE(alone, room.known ? QStringList { room.id + "/bob_old" } : QStringList());
    QCOMPARE(ctx()->GetSession(room.id)->getInc(), unsigned(room.lines + live));
    // Held until the room's occupants are known, each line is its poster's;
    // only what the hold could not take goes out under the room address.
    if (!room.spills)
        QCOMPARE(bobs, room.lines + old);
    else
        QVERIFY2(bobs > room.lines / 2 && bobs < room.lines, qPrintable(QString::number(bobs)));
}

void TestRoomBacklog::fullStoreLeavesTheRestToTheCatchUp()
{
    const QString id = m_cutRoom.id;
    const QString prefix = QStringLiteral("bob_%1_").arg(id);
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetSession(id), 60000);
    // The room is new in this home: as the list does, it asks to catch up.
    ctx()->SetRoomHistorySource(&m_history);
    ctx()->CatchUpRoom(id);
    // The posted line each message is: what the hold of lines awaiting
    // joins could not take came under the room's address, as another id.
    const auto keys = [id] {
        QSet<QString> found;
        for (HVMessage* m : ctx()->GetHVMessageList(id))
            found.insert(m->getID().section(QStringLiteral("_x_"), -1));
        return found;
    };
    QSet<QString> posted;
    for (int n = 0; n < m_cutRoom.lines; ++n)
        posted.insert(prefix + QString::number(n));
    // Every line arrives, also those between what the store kept and the
    // newest ones: from the oldest kept line on, paged forward.
    QTRY_COMPARE_WITH_TIMEOUT(keys(), posted, 60000);
    ctx()->SetRoomHistorySource(nullptr);
    QVERIFY2(m_history.asked() <= 4, qPrintable(QString::number(m_history.asked())));
    // bob's lines in the order he posted them, by time and then as they
    // came; the newest of them is the row's.
    QString fault;
    QCOMPARE(lastPostedInOrder(id, prefix, &fault), m_cutRoom.lines - 1);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const HVMessage* last = ctx()->GetSession(id)->getLastMessage();
    QVERIFY(last);
    QCOMPARE(last->getID(), prefix + QString::number(m_cutRoom.lines - 1));
    // Each message counted once and stored once, with the time it has here:
    // a kept line, dated to its whole second, again when the history dates
    // it to the millisecond.
    const int messages = ctx()->GetHVMessageList(id).size();
    QCOMPARE(ctx()->GetSession(id)->getInc(), unsigned(messages));
    QCOMPARE(m_stored->twice(id), QStringList());
    for (const QString& line : qAsConst(posted)) {
        if (const HVMessage* held = ctx()->GetHVMessage(id, line))
            QTRY_COMPARE(m_stored->storedTime(id, line), static_cast<qint64>(held->getTime()));
    }
}

// A line comes by two roads: the room's history names it by its poster,
// the room relays it to alice before she is in, held for the room's
// occupants. Her join is refused: the hold ends without them, and the line
// goes out under the room's address, as another id. It is one line, in
// either order.
void TestRoomBacklog::aLineHistoryBroughtIsOneWhenItsJoinFails()
{
    const QString id = m_refusedRoom;
    const QString first = QStringLiteral("bob_%1_0").arg(id);
    // The room is new in this home: as the list does, it asks to catch up,
    // and the history brings bob's line.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_history.add(id, first, QStringLiteral("by two roads"), now);
    if (!ctx()->GetSession(id)) {
        HVSession session;
        session.setID(id);
        session.setType(HV_SESSION_ROOM);
        ctx()->OnAddSession(session);
    }
    ctx()->SetRoomHistorySource(&m_history);
    ctx()->CatchUpRoom(id);
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage(id, first), 30000);
    ctx()->SetRoomHistorySource(nullptr);

    // Then the room relays it, and a line the history did not bring: once
    // that one is in, so is the hold it came in.
    bobEnters(id);
    bobPosts(id, first, QStringLiteral("by two roads"));
    bobPosts(id, QStringLiteral("bob_%1_1").arg(id), QStringLiteral("by one road"));
    const auto bodies = [id](const QString& body) {
        int n = 0;
        for (HVMessage* m : ctx()->GetHVMessageList(id))
            n += m->getBody() == body;
        return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(bodies(QStringLiteral("by one road")), 1, 30000);
    bobLeaves(id);
    // Its hold ended without the occupants: it is the room address's.
    for (HVMessage* m : ctx()->GetHVMessageList(id)) {
        if (m->getBody() == QLatin1String("by one road"))
            QCOMPARE(m->getSenderId(), roomJid(id) + QStringLiteral("/bob"));
    }
    QCOMPARE(bodies(QStringLiteral("by two roads")), 1);

    // The other order: the history brings the line held under the room's
    // address later, under bob's id (dated by the service a little after
    // this client's receipt), when her connection comes back.
    qint64 heldAt = 0;
    for (HVMessage* m : ctx()->GetHVMessageList(id)) {
        if (m->getBody() == QLatin1String("by one road"))
            heldAt = static_cast<qint64>(m->getTime());
    }
    QVERIFY(heldAt > 0);
    m_history.add(id, QStringLiteral("bob_%1_1").arg(id), QStringLiteral("by one road"), heldAt + 1);
    ctx()->SetRoomHistorySource(&m_history);
    const int asked = m_history.asked();
    QVERIFY(HVPlatform::instance()->getContextServiceImpl()->CatchUpAfterReturn(id));
    QTRY_VERIFY_WITH_TIMEOUT(m_history.asked() > asked, 30000);
    ctx()->SetRoomHistorySource(nullptr);
    QCOMPARE(bodies(QStringLiteral("by one road")), 1);
    QCOMPARE(m_stored->twice(id), QStringList());
}

QTEST_GUILESS_MAIN(TestRoomBacklog)
#include "tst_roombacklog.moc"
