/*
 * Qt Test suite for sessions, the messages they hold, and the conversion of both to and from
 * variant maps. Most tests fill an object through its setters or a helper, then compare what
 * getters, maps and copies give back; the table-driven ones take their inputs and expected results
 * from data rows. Several tests turn on ownership: some copies share one table of entries with the
 * original, others must be cut off from it, and pointers a session hands out must stay readable
 * after a replace or clear. One test runs a writer thread against a reader on the same session to
 * check this under contention.
 */
#include "HVMessage.h"
#include "HVSession.h"
#include "HVUtils.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

// Builds a message for the tests. The optional createTime goes where a notice carries it, in the
// msg_map entry of the business group.
HVMessage message(const QString& id, unsigned long long time, bool show = true, const QString& createTime = {})
{
    HVMessage m;
    m.setID(id);
    m.setTime(time);
    m.setIsShow(show);
    // An empty createTime leaves msg_map out altogether, so a row with {} tests a message that has
    // no createTime, which is a different case from one whose text cannot be read.
    if (!createTime.isEmpty())
        m.setExtendParam(QStringLiteral("msg_map"), QVariantMap { { QStringLiteral("createTime"), createTime } },
            QStringLiteral("business"));
    return m;
}

// One message to add in the ordering tests. Steps are added in list order, so position in the list
// is also order of arrival.
struct Step
{
    QString id;
    unsigned long long time;
    bool show;
    QString createTime;
};

} // namespace

// QTest columns carry values as QVariant, which needs the type registered. The macro has to stand
// at global scope, hence its place after the unnamed namespace closes.
Q_DECLARE_METATYPE(QList<Step>)

// Sessions and messages.
class tst_HVSession : public QObject
{
    Q_OBJECT

private slots:
    void typeIsAlwaysRoom();
    // Qt Test calls a slot ending in _data first, then runs the slot of the same name once for
    // each row it added. The two names must stay matched.
    void membersAndAdmins_data();
    void membersAndAdmins();
    void lastAndLatestMessage_data();
    void lastAndLatestMessage();
    void heldMessageSharesEntries();
    void manyMessagesReadTogether();
    void timeReadsAsWrittenByEveryRoad_data();
    void timeReadsAsWrittenByEveryRoad();
    void holdsMessageBefore_data();
    void holdsMessageBefore();
    void setLastMessage();
    void clearMessagesKeepsCopiesValid();
    void replacedLastMessageStaysValid();
    void mapRoundTrip();
    void copyReplacesParametersAndMessages();
    void copyOfRelatedSessionKeepsEntries();
    void tableSharedBetweenThreads();
    void messageDefaults();
    void messageMapForm();
    void messageLoadDropsFileInfo();
    void messageFieldsReadLateReadAsStored_data();
    void messageFieldsReadLateReadAsStored();
};

// Setting the single type is accepted but has no effect: the getter still answers room and the map
// still holds 1.
void tst_HVSession::typeIsAlwaysRoom()
{
    HVSession session;
    QCOMPARE(session.getValueType(), 2u);
    QCOMPARE(session.getState(), 0u);
    session.setType(HV_SESSION_SINGLE);
    QCOMPARE(session.getType(), HV_SESSION_ROOM);
    QCOMPARE(session.toMap().value(QStringLiteral("session_type")).toInt(), 1);
    session.setState(HV_SESSION_CHANGING);
    QCOMPARE(session.getState(), 1u);
    // The state is temporary.
    QVERIFY(!session.toMap().contains(QStringLiteral("temp_session_state")));
}

void tst_HVSession::membersAndAdmins_data()
{
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QStringList>("admins");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QStringList>("adminList");

    // The pseudo ids and the empty id are dropped without an error, and the match is case
    // sensitive, as the next row shows: "TKS" is kept.
    QTest::newRow("pseudo ids are not members")
        << QStringList { "tks", "tks@tks", "" } << QStringList {} << QStringList {} << QStringList {};
    QTest::newRow("pseudo id in other case is")
        << QStringList { "TKS", "Tks@tks" } << QStringList {} << QStringList { "TKS", "Tks@tks" } << QStringList {};
    // An admin is a member too, but "b" was already added as a user, so it is not listed a second
    // time and the order stays a, b.
    QTest::newRow("duplicates kept once")
        << QStringList { "a", "b", "a" } << QStringList { "b", "b" } << QStringList { "a", "b" } << QStringList { "b" };
    // The pseudo id is refused as a member yet accepted as an admin, so the two lists differ here.
    QTest::newRow("admin tks is not a member")
        << QStringList {} << QStringList { "tks", "c" } << QStringList { "c" } << QStringList { "tks", "c" };
}

void tst_HVSession::membersAndAdmins()
{
    QFETCH(QStringList, users);
    QFETCH(QStringList, admins);
    QFETCH(QStringList, members);
    QFETCH(QStringList, adminList);

    HVSession session;
    for (const QString& id : users)
        session.addUser(id);
    for (const QString& id : admins)
        session.addAdmin(id);
    QCOMPARE(QStringList(session.members()), members);
    QCOMPARE(QStringList(session.admins()), adminList);
    // hasUser must also look at the admins: in the "tks" row the id is in the admin list alone and
    // still has to be found.
    for (const QString& id : adminList)
        QVERIFY(session.hasUser(id));

    // On an empty list value(0) gives an empty string, so this also tries removing an id that
    // nobody has. Otherwise the removal must reach the admin list as well, or hasUser would still
    // find the id.
    session.removeUser(adminList.value(0));
    QVERIFY(adminList.isEmpty() || !session.hasUser(adminList.value(0)));
    session.clearUsers();
    QVERIFY(session.members().isEmpty());
    QVERIFY(session.admins().isEmpty());
}

// An empty "last" means the session must have no last message. The last message is the newest one
// shown; the latest counts hidden ones too.
void tst_HVSession::lastAndLatestMessage_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("latest");

    // Equal times keep the order the lines came in (a burst of one
    // millisecond): the later line is the newer.
    QTest::newRow("equal time, the later line is newer")
        << QList<Step> { { "m1", 1000, true, {} }, { "m2", 1000, true, {} } } << "m2"
        << "m2";
    QTest::newRow("burst of one millisecond") << QList<Step> { { "m1", 1000, true, {} }, { "m2", 1000, true, {} },
        { "m3", 1000, true, {} }, { "m4", 1000, true, {} }, { "m5", 1000, true, {} }, { "m6", 1000, true, {} } }
                                              << "m6"
                                              << "m6";
    // m1 comes again after m2 with the same time. Were it given a new place it would become the
    // last message; it keeps its first place, so m2 stays.
    QTest::newRow("a line stored again keeps its place")
        << QList<Step> { { "m1", 1000, true, {} }, { "m2", 1000, true, {} }, { "m1", 1000, true, {} } } << "m2"
        << "m2";
    QTest::newRow("earlier time keeps the first")
        << QList<Step> { { "m1", 1000, true, {} }, { "m2", 999, true, {} } } << "m1"
        << "m1";
    QTest::newRow("later time takes over") << QList<Step> { { "m1", 1000, true, {} }, { "m2", 1001, true, {} } } << "m2"
                                           << "m2";
    QTest::newRow("hidden never last, still latest")
        << QList<Step> { { "m1", 1000, true, {} }, { "m2", 2000, false, {} } } << "m1"
        << "m2";
    QTest::newRow("only hidden: no last") << QList<Step> { { "m1", 1000, false, {} } } << ""
                                          << "m1";
    // Then the createTime of a notice: a readable one before none.
    QTest::newRow("tie broken by later createTime")
        << QList<Step> { { "m1", 1000, true, "2024-01-02 10:00:00" }, { "m2", 1000, true, "2024-01-02 10:00:01" } }
        << "m2"
        << "m2";
    // m1 arrived first and still wins, so createTime is weighed before the order of arrival.
    QTest::newRow("tie, later createTime first")
        << QList<Step> { { "m1", 1000, true, "2024-01-02 10:00:05" }, { "m2", 1000, true, "2024-01-02 10:00:01" } }
        << "m1"
        << "m1";
    // By arrival m2 would win, and its createTime is in 2099. m1 wins because a message with no
    // createTime ranks above any readable one at the same time.
    QTest::newRow("tie, missing createTime is latest")
        << QList<Step> { { "m1", 1000, true, {} }, { "m2", 1000, true, "2099-12-31 23:59:59" } } << "m1"
        << "m1";
    QTest::newRow("tie, unreadable createTime is latest")
        << QList<Step> { { "m1", 1000, true, "2024-01-02 10:00:00" }, { "m2", 1000, true, "yesterday" } } << "m2"
        << "m2";
    // createTime only settles ties: 1001 beats 1000 although its createTime is thirty years
    // earlier.
    QTest::newRow("time beats createTime")
        << QList<Step> { { "m1", 1001, true, "2000-01-01 00:00:00" }, { "m2", 1000, true, "2030-01-01 00:00:00" } }
        << "m1"
        << "m1";
}

void tst_HVSession::lastAndLatestMessage()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QString, last);
    QFETCH(QString, latest);

    HVSession session;
    // With no messages the answer is a null pointer, so callers have to test it before use.
    QCOMPARE(session.getLatestMessage(), nullptr);
    for (const Step& step : steps)
        session.addMessage(message(step.id, step.time, step.show, step.createTime));

    // With hidden messages alone there is no last message, and the last time stays 0 and does not
    // take the hidden message's time.
    if (last.isEmpty()) {
        QCOMPARE(session.getLastMessage(), nullptr);
        QCOMPARE(session.getLastTime(), 0ull);
    } else {
        QVERIFY(session.getLastMessage());
        QCOMPARE(session.getLastMessage()->getID(), last);
        QCOMPARE(session.getLastTime(), session.getLastMessage()->getTime());
    }
    if (!latest.isEmpty()) {
        QVERIFY(session.getLatestMessage());
        QCOMPARE(session.getLatestMessage()->getID(), latest);
    }
    // A message added under an id already held replaces it, so the list is as long as the number
    // of distinct ids: m1, m2, m1 gives 2.
    QSet<QString> ids;
    for (const Step& step : steps)
        ids << step.id;
    QCOMPARE(session.getMsgList().size(), ids.size());
}

// The session keeps a message object of its own, but that object shares its entries with the one
// passed in, so a status set later through the caller's object is seen in the session.
void tst_HVSession::heldMessageSharesEntries()
{
    HVSession session;
    HVMessage sent = message(QStringLiteral("m1"), 1000);
    sent.setSendStatus(HVMessage::Sending);
    session.batchMessage({ { QStringLiteral("m1"), sent } });
    HVMessage* held = session.getMessage(QStringLiteral("m1"));
    QVERIFY(held);
    QVERIFY(held != &sent);
    sent.setSendStatus(HVMessage::Sent);
    QCOMPARE(held->getSendStatus(), 2u);
    QCOMPARE(session.getMessage(QStringLiteral("nope")), nullptr);

    // A second message under the same id replaces the first in the table.
    session.addMessage(message(QStringLiteral("m1"), 500));
    // The replacement is older, 500 against 1000, and still takes the id: replacing goes by id and
    // not by time.
    QCOMPARE(session.getMsgList().size(), 1);
    QCOMPARE(session.getMessage(QStringLiteral("m1"))->getTime(), 500ull);
}

void tst_HVSession::manyMessagesReadTogether()
{
    // More messages than the record locks, each read back under its own
    // place in the list whatever lock its table falls under.
    HVSession session;
    QMap<QString, HVMessage> batch;
    for (int i = 0; i < 3000; ++i) {
        // 7919 shares no factor with 3000, so the products modulo 3000 hit each remainder once:
        // 3000 different times from 1000000 to 1002999, out of step with the ids. For i = 1 the
        // time is 1001919.
        HVMessage m = message(QStringLiteral("m%1").arg(i), 1000000ull + (i * 7919ull) % 3000);
        // Messages 0, 5, 10 and so on get no arrival number here, so the bulk read is tried on a
        // mix of both kinds.
        if (i % 5)
            m.setArrival(quint64(i + 1));
        batch.insert(m.getID(), m);
    }
    session.batchMessage(batch);
    // A held message changed through a copy that shares its table.
    HVMessage sharing(*session.getMessage(QStringLiteral("m42")));
    sharing.setTime(5ull);
    QList<HVMessage*> list = session.getMsgList();
    // A message of no session, and one listed twice.
    HVMessage loose = message(QStringLiteral("loose"), 77);
    // After this the loose message is second from the end and the repeated one is last, which the
    // index size() - 2 below relies on.
    list << &loose << list.constFirst();

    const std::vector<unsigned long long> times = HVMessage::timesOf(list);
    const std::vector<quint64> arrivals = HVMessage::arrivalsOf(list);
    QCOMPARE(int(times.size()), list.size());
    QCOMPARE(int(arrivals.size()), list.size());
    // Results must come back in the order of the list passed in, one for each place, repeats
    // included. Comparing with the single getters catches a value put in the wrong place.
    for (int i = 0; i < list.size(); ++i) {
        QCOMPARE(times[size_t(i)], list.at(i)->getTime());
        QCOMPARE(arrivals[size_t(i)], list.at(i)->arrival());
    }
    // The time was written through the copy, so 5 here shows that the bulk read sees writes made
    // through another object on the same table.
    QCOMPARE(times[size_t(list.indexOf(session.getMessage(QStringLiteral("m42"))))], 5ull);
    QCOMPARE(times[size_t(list.size() - 2)], 77ull);
    QVERIFY(HVMessage::timesOf({}).empty());
}

// The ways a message's time can come to be written or removed. A new way of writing it needs a
// value here, a data row and a case in the switch below.
enum class TimeRoad
{
    Own,
    SharingCopy,
    GenericEntry,
    LoadedMap,
    Assigned,
    CopiedKeepingType,
    SnapshotThenChanged,
    Wiped,
    ReplacedInSession,
};
Q_DECLARE_METATYPE(TimeRoad)

namespace {

// Exposes the table's wipe, which sessions use on their own records.
class WipedMessage : public HVMessage
{
public:
    using ValueObject::clearParams;
};

} // namespace

void tst_HVSession::timeReadsAsWrittenByEveryRoad_data()
{
    // Each road expects a number of its own, and none expects the starting time of 1, so a stale
    // or crossed value shows in the failure.
    QTest::addColumn<TimeRoad>("road");
    QTest::addColumn<unsigned long long>("expected");
    QTest::newRow("set on the message") << TimeRoad::Own << 7ull;
    QTest::newRow("set through a copy that shares its entries") << TimeRoad::SharingCopy << 8ull;
    QTest::newRow("written as a plain entry") << TimeRoad::GenericEntry << 9ull;
    QTest::newRow("read from a stored row") << TimeRoad::LoadedMap << 10ull;
    QTest::newRow("assigned another message") << TimeRoad::Assigned << 11ull;
    QTest::newRow("copied from another, keeping its type") << TimeRoad::CopiedKeepingType << 12ull;
    QTest::newRow("snapshot, the original changed after") << TimeRoad::SnapshotThenChanged << 13ull;
    QTest::newRow("entries wiped") << TimeRoad::Wiped << 0ull;
    QTest::newRow("replaced in a session") << TimeRoad::ReplacedInSession << 15ull;
}

// Starts at time 1, takes one road, then reads the result three ways: the raw entry, the getter
// and the bulk read. All three must give the expected number.
void tst_HVSession::timeReadsAsWrittenByEveryRoad()
{
    // A message's time is also kept beside its entries, for reads of
    // thousands at once; every road that writes it must keep the two alike.
    QFETCH(TimeRoad, road);
    QFETCH(unsigned long long, expected);
    WipedMessage m;
    m.setID(QStringLiteral("m1"));
    m.setTime(1);
    HVMessage other = message(QStringLiteral("m2"), 1);
    std::shared_ptr<const HVMessage> snapshot;
    HVSession session;
    // Most roads are judged on m itself. The snapshot and session roads point this elsewhere, at
    // objects declared outside the switch so that they are still alive for the checks.
    const HVMessage* read = &m;
    switch (road) {
    case TimeRoad::Own:
        m.setTime(7);
        break;
    case TimeRoad::SharingCopy:
        // The temporary is gone at the end of the statement, but it shares m's entries, so m must
        // now read 8.
        HVMessage(m).setTime(8);
        break;
    case TimeRoad::GenericEntry:
        // With an empty group the key is the plain entry name, so this writes the time without
        // going through its setter.
        m.setExtendParam(QStringLiteral("msg_time"), 9ull, QString());
        break;
    case TimeRoad::LoadedMap:
        m.loadMap({ { QStringLiteral("msg_time"), 10ull } });
        break;
    case TimeRoad::Assigned:
        other.setTime(11);
        // The cast picks HVMessage's assignment. The one generated for WipedMessage hides it and
        // would not take a plain HVMessage.
        static_cast<HVMessage&>(m) = other;
        break;
    case TimeRoad::CopiedKeepingType:
        other.setTime(12);
        m.copy(other);
        break;
    case TimeRoad::SnapshotThenChanged:
        m.setTime(13);
        // A snapshot must not share entries, unlike a plain copy: the 99 written to m next may not
        // reach it, and it keeps 13.
        snapshot = m.snapshotCopy();
        m.setTime(99);
        read = snapshot.get();
        break;
    case TimeRoad::Wiped:
        m.clearParams();
        break;
    case TimeRoad::ReplacedInSession:
        session.addMessage(m);
        // The held message shares entries with m, so this changes it in place before the message
        // of the same id replaces it. The pointer is fetched after the replacement, so it is the
        // new message that is read.
        m.setTime(15);
        session.addMessage(message(QStringLiteral("m1"), 15));
        QCOMPARE(session.getMsgList().size(), 1);
        read = session.getMessage(QStringLiteral("m1"));
        break;
    }
    // The entry itself, as the record's table holds it.
    const auto stored = read->ValueObject::toMap().value(QStringLiteral("msg_time"));
    QCOMPARE(stored.toULongLong(), expected);
    // A missing entry also converts to 0, so the value alone cannot tell a wiped time from a
    // stored 0. The entry must really be gone on that road and present on the others.
    QCOMPARE(stored.isValid(), road != TimeRoad::Wiped);
    QCOMPARE(read->getTime(), expected);
    // The bulk read takes pointers to non-const messages, hence the cast.
    QCOMPARE(HVMessage::timesOf({ const_cast<HVMessage*>(read) }), std::vector<unsigned long long> { expected });
}

// The bound is strict: with a limit of 1000, a message at 1000 does not count and one at 999 does,
// wherever it stands in the list.
void tst_HVSession::holdsMessageBefore_data()
{
    QTest::addColumn<QList<unsigned long long>>("times");
    QTest::addColumn<qint64>("before");
    QTest::addColumn<bool>("holds");
    QTest::newRow("no messages") << QList<unsigned long long> {} << qint64(1000) << false;
    QTest::newRow("all newer") << QList<unsigned long long> { 2000, 1500 } << qint64(1000) << false;
    QTest::newRow("same millisecond is not older") << QList<unsigned long long> { 1000, 3000 } << qint64(1000) << false;
    QTest::newRow("one older among many") << QList<unsigned long long> { 3000, 999, 2000 } << qint64(1000) << true;
}

void tst_HVSession::holdsMessageBefore()
{
    QFETCH(QList<unsigned long long>, times);
    QFETCH(qint64, before);
    QFETCH(bool, holds);
    HVSession session;
    // The index gives each message its own id; with a repeated id one would replace another and
    // the older time could be lost.
    for (int i = 0; i < times.size(); ++i)
        session.addMessage(message(QStringLiteral("m%1").arg(i), times.at(i)));
    QCOMPARE(session.hasMessages(), !times.isEmpty());
    QCOMPARE(session.holdsMessageBefore(before), holds);
}

void tst_HVSession::setLastMessage()
{
    HVSession session;
    session.addMessage(message(QStringLiteral("m1"), 5000));
    // A notice that lives elsewhere can be the last message; no checks are made.
    HVMessage notice = message(QStringLiteral("n1"), 10, false);
    // The session keeps this very pointer and makes no copy, so the notice has to live as long as
    // it is set. Neither its being hidden nor its earlier time prevents it: the last time falls
    // from 5000 to 10.
    session.setLastMessage(&notice);
    QCOMPARE(session.getLastMessage(), &notice);
    QCOMPARE(session.getLastTime(), 10ull);
    // Null takes away the message but leaves the last time at 10, so a last time other than 0 does
    // not prove there is a last message.
    session.setLastMessage(nullptr);
    QCOMPARE(session.getLastMessage(), nullptr);
    QCOMPARE(session.getLastTime(), 10ull);
}

void tst_HVSession::clearMessagesKeepsCopiesValid()
{
    HVSession local;
    local.setID(QStringLiteral("s1"));
    local.addMessage(message(QStringLiteral("m1"), 1000));
    // Copy construction shares the message objects themselves: both sessions return the same
    // addresses. Clearing one may therefore drop its own hold on them but must not destroy them.
    HVSession stored(local);
    QCOMPARE(stored.getMessage(QStringLiteral("m1")), local.getMessage(QStringLiteral("m1")));
    QCOMPARE(stored.getLastMessage(), local.getLastMessage());

    stored.clearMessages();
    QVERIFY(stored.getMsgList().isEmpty());
    QCOMPARE(stored.getLastMessage(), nullptr);
    // The other copy still lists the message and can read it.
    QCOMPARE(local.getMessage(QStringLiteral("m1"))->getTime(), 1000ull);
    QCOMPARE(local.getLastMessage()->getID(), QStringLiteral("m1"));
}

// A pointer to the last message outlives the message's replacement in the table. The hidden
// newcomer cannot become the last message, so the old object stays in that role with its own time
// of 1000.
void tst_HVSession::replacedLastMessageStaysValid()
{
    HVSession session;
    session.addMessage(message(QStringLiteral("m1"), 1000));
    HVMessage* last = session.getLastMessage();
    // Replaced by a hidden message of the same id: the old one stays the last message.
    session.addMessage(message(QStringLiteral("m1"), 2000, false));
    QCOMPARE(session.getLastMessage(), last);
    QCOMPARE(last->getTime(), 1000ull);
}

void tst_HVSession::mapRoundTrip()
{
    HVSession session;
    session.setID(QStringLiteral("room1"));
    session.setName(QStringLiteral("采购群"));
    session.addUser(QStringLiteral("u1"));
    session.addUser(QStringLiteral("u2"));
    session.addAdmin(QStringLiteral("u3"));
    session.setInc(4);
    session.setOwner(QStringLiteral("u3"));
    session.setLastTime(1700000000123ull);
    session.setDataStatus(2);

    const QVariantMap map = session.toMap();
    QCOMPARE(map.value(QStringLiteral("id")).toString(), QStringLiteral("room1"));
    QCOMPARE(map.value(QStringLiteral("showname")).toString(), QStringLiteral("采购群"));
    // The variant types are checked as well as the values, because toUInt and the like would
    // convert another type without complaint.
    QCOMPARE(map.value(QStringLiteral("msg_unread")).type(), QVariant::UInt);
    QCOMPARE(map.value(QStringLiteral("session_type")).type(), QVariant::Int);
    QCOMPARE(map.value(QStringLiteral("last_time")).type(), QVariant::ULongLong);
    QCOMPARE(map.value(QStringLiteral("last_time")).toULongLong(), 1700000000123ull);
    QCOMPARE(map.value(QStringLiteral("owner")).toString(), QStringLiteral("u3"));
    QCOMPARE(map.value(QStringLiteral("data_status")).toUInt(), 2u);
    // Grouped entries travel as JSON text in one column, with the group in front of the key:
    // m_members of group business becomes business_m_members. u3 was added only as an admin and is
    // listed among the members too.
    const QJsonObject extend
        = QJsonDocument::fromJson(map.value(QStringLiteral("extendParam")).toString().toUtf8()).object();
    QCOMPARE(extend.value(QStringLiteral("business_m_members")).toVariant().toStringList(),
        (QStringList { "u1", "u2", "u3" }));
    QCOMPARE(extend.value(QStringLiteral("business_m_admins")).toVariant().toStringList(), QStringList { "u3" });
    // The lists stay in the table after toMap.
    QVERIFY(session.containsExtendParam(QStringLiteral("m_members"), QStringLiteral("business")));

    HVSession loaded;
    loaded.loadMap(map);
    QCOMPARE(loaded.getID(), QStringLiteral("room1"));
    QCOMPARE(QStringList(loaded.members()), (QStringList { "u1", "u2", "u3" }));
    QCOMPARE(QStringList(loaded.admins()), QStringList { "u3" });
    QCOMPARE(loaded.getInc(), 4u);
    QCOMPARE(loaded.getLastTime(), 1700000000123ull);
    QCOMPARE(loaded.getOwner(), QStringLiteral("u3"));
    QCOMPARE(loaded.getType(), HV_SESSION_ROOM);
}

// Assignment differs from copy construction: it makes new message objects, leaves the target's
// admins and self alone, and does not carry over the last message.
void tst_HVSession::copyReplacesParametersAndMessages()
{
    HVSession source;
    source.setID(QStringLiteral("s2"));
    source.setName(QStringLiteral("new"));
    source.addAdmin(QStringLiteral("a"));
    source.addMessage(message(QStringLiteral("m1"), 1000));

    HVSession target;
    target.setID(QStringLiteral("old"));
    target.setOwner(QStringLiteral("gone"));
    target.addAdmin(QStringLiteral("keep"));
    target.setSelf(7);
    target.addMessage(message(QStringLiteral("m0"), 10));
    target = source;

    QCOMPARE(target.getID(), QStringLiteral("s2"));
    QCOMPARE(target.getName(), QStringLiteral("new"));
    // The source has no owner, so the target's old one must go: entries are replaced as a whole
    // and not merged.
    QCOMPARE(target.getOwner(), QString());
    QCOMPARE(QStringList(target.members()), QStringList { "a" });
    // Admins and self stay as they were.
    QCOMPARE(QStringList(target.admins()), QStringList { "keep" });
    QCOMPARE(target.self(), 7);
    QCOMPARE(target.getMessage(QStringLiteral("m0")), nullptr);
    HVMessage* copied = target.getMessage(QStringLiteral("m1"));
    QVERIFY(copied);
    // A different address, where a copy-constructed session would hold the same object.
    QVERIFY(copied != source.getMessage(QStringLiteral("m1")));
    QCOMPARE(target.getLastMessage(), nullptr);
    // Not a shared table afterwards.
    source.setName(QStringLiteral("changed"));
    QCOMPARE(target.getName(), QStringLiteral("new"));
}

void tst_HVSession::copyOfRelatedSessionKeepsEntries()
{
    HVSession source;
    source.setID(QStringLiteral("s3"));
    source.setName(QStringLiteral("name"));
    HVSession related(source);
    // The target was itself made from the source and may still stand on the same entries. Clearing
    // the target before reading the source would then empty both, so the source is checked first.
    related = source;
    QCOMPARE(source.getName(), QStringLiteral("name"));
    QCOMPARE(related.getID(), QStringLiteral("s3"));
}

// The stream's thread adds, replaces and clears messages and members while
// the GUI thread reads the same session and copies it.
void tst_HVSession::tableSharedBetweenThreads()
{
    constexpr int kRounds = 3000;
    // Two threads logging every call would serialise them on the log.
    QLoggingCategory::setFilterRules(QStringLiteral("hv_platform.debug=false"));
    // QVERIFY and QCOMPARE return from the function on failure; the guard puts the logging rules
    // back on that way out too.
    const auto restoreRules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    HVSession session;
    session.setID(QStringLiteral("room1"));
    session.addUser(QStringLiteral("u1"));
    session.addMessage(message(QStringLiteral("m0"), 1000));

    std::atomic<bool> started { false };
    std::atomic<bool> done { false };
    std::thread writer([&] {
        started = true;
        // Times run from 1001 to 4000 and the first message has 1000, so the reader can take
        // anything below 1000 as a broken read.
        for (int i = 1; i <= kRounds; ++i) {
            // Twenty ids over and over: most adds replace a held message.
            const QString id = QStringLiteral("m%1").arg(i % 20);
            if (i % 10 == 0)
                session.batchMessage({ { id, message(id, 1000 + i) } });
            else
                session.addMessage(message(id, 1000 + i, i % 3 != 0));
            session.addUser(id);
            // Round 250 is also a multiple of 50, so clearing has to be tested first. In the other
            // multiples of 50 the message just added is set as the last one by hand.
            if (i % 250 == 0) {
                session.clearMessages();
                session.clearUsers();
            } else if (i % 50 == 0) {
                session.setLastMessage(session.getMessage(id));
            }
        }
        done = true;
    });
    // Destroying a thread that was not joined ends the program, and a failed check returns early.
    // Being declared after the session and the flags, the guard joins before they are destroyed.
    const auto joinWriter = qScopeGuard([&] { writer.join(); });
    // Waits until the writer is running, so that the reads overlap its work.
    while (!started)
        std::this_thread::yield();

    int reads = 0;
    // Does at least kRounds reads and goes on until the writer has finished, whichever takes
    // longer.
    for (; reads < kRounds || !done; ++reads) {
        // Pointers handed out stay readable whatever the writer does next.
        if (HVMessage* last = session.getLastMessage())
            QVERIFY(last->getTime() >= 1000);
        const QList<HVMessage*> list = session.getMsgList();
        for (HVMessage* held : list)
            QVERIFY(held->getTime() >= 1000);
        // Read together, under each record lock once.
        for (const unsigned long long time : HVMessage::timesOf(list))
            QVERIFY(time >= 1000);
        if (HVMessage* latest = session.getLatestMessage())
            QVERIFY(latest->getTime() >= 1000);
        if (HVMessage* one = session.getMessage(QStringLiteral("m1")))
            QVERIFY(one->getTime() >= 1000);
        // At most u1 and the twenty ids m0 to m19, 21 in all. More would mean a duplicate slipped
        // in between the check and the insert.
        QVERIFY(session.members().size() <= 21);
        QCOMPARE(session.toMap().value(QStringLiteral("id")).toString(), QStringLiteral("room1"));
        // Copying by constructor and by assignment take different paths, so both are tried while
        // the writer changes the session.
        const HVSession copied(session);
        QVERIFY(copied.getMsgList().size() <= 20);
        HVSession assigned;
        assigned = session;
        QVERIFY(assigned.getMsgList().size() <= 20);
    }
    QVERIFY(reads >= kRounds);
}

void tst_HVSession::messageDefaults()
{
    // The clock is read on both sides of the construction, and equality is allowed at both ends
    // because all three readings can fall on the same tick.
    const quint64 before = HVUtils::getCurrentTimestamp();
    const HVMessage m;
    const quint64 after = HVUtils::getCurrentTimestamp();
    QCOMPARE(m.getValueType(), 3u);
    QVERIFY(m.getIsShow());
    QVERIFY(m.getTime() >= before && m.getTime() <= after);
    QCOMPARE(m.getSendStatus(), 0u);
    QVERIFY(!m.isDelay());
}

void tst_HVSession::messageMapForm()
{
    HVMessage m;
    m.setID(QStringLiteral("m9"));
    m.setType(7);
    m.setSubtype(4);
    m.setSessionId(QStringLiteral("s9"));
    m.setSenderId(QStringLiteral("u9"));
    m.setTime(1700000000999ull);
    m.setBody(QStringLiteral("{\"text\":\"你好\"}"));
    m.setSendStatus(HVMessage::SendFailed);
    m.setDelay(true);
    m.setRoommates(QStringLiteral("a,b"));
    m.setReadmates(QStringLiteral("a"));

    const QVariantMap map = m.toMap();
    // Compares the exact set of keys, so a key added to the map fails as surely as one missing.
    // The delay flag and the two mate lists have no key of their own and travel inside
    // extendParam.
    QStringList keys = map.keys();
    keys.sort();
    QStringList expected { "id", "msg_type", "data_status", "session_id", "sender_id", "msg_time", "msg_body",
        "msg_send_status", "isShow", "extendParam" };
    expected.sort();
    QCOMPARE(keys, expected);
    QCOMPARE(map.value(QStringLiteral("msg_type")).type(), QVariant::UInt);
    QCOMPARE(map.value(QStringLiteral("msg_time")).type(), QVariant::ULongLong);
    QCOMPARE(map.value(QStringLiteral("msg_send_status")).type(), QVariant::Int);
    QCOMPARE(map.value(QStringLiteral("isShow")).type(), QVariant::Bool);

    HVMessage loaded;
    loaded.loadMap(map);
    QCOMPARE(loaded.getID(), QStringLiteral("m9"));
    QCOMPARE(loaded.getType(), 7u);
    // The subtype was set to 4 but the map has no place for it, so it reads 0 after loading.
    QCOMPARE(loaded.getSubType(), 0u);
    QCOMPARE(loaded.getSessionId(), QStringLiteral("s9"));
    QCOMPARE(loaded.getSenderId(), QStringLiteral("u9"));
    QCOMPARE(loaded.getTime(), 1700000000999ull);
    QCOMPARE(loaded.getBody(), m.getBody());
    QCOMPARE(loaded.getSendStatus(), 1u);
    QVERIFY(loaded.isDelay());
    QCOMPARE(loaded.roommates(), QStringLiteral("a,b"));
    QCOMPARE(loaded.readmates(), QStringLiteral("a"));
}

// The file info is dropped on loading while its neighbours are kept. It must be absent both from
// the map written out and from the entries without a group.
void tst_HVSession::messageLoadDropsFileInfo()
{
    const QVariantMap map { { QStringLiteral("id"), QStringLiteral("f1") },
        { QStringLiteral("msg_file_info"), QStringLiteral("{\"name\":\"a.pdf\"}") },
        { QStringLiteral("msg_body"), QStringLiteral("b") } };
    HVMessage m;
    m.loadMap(map);
    QCOMPARE(m.getID(), QStringLiteral("f1"));
    QCOMPARE(m.getBody(), QStringLiteral("b"));
    QVERIFY(!m.toMap().contains(QStringLiteral("msg_file_info")));
    QVERIFY(!m.getExtendParams(QString()).contains(QStringLiteral("msg_file_info")));
}

void tst_HVSession::messageFieldsReadLateReadAsStored_data()
{
    QTest::addColumn<QString>("extend");
    HVMessage m;
    m.setDelay(true);
    m.setKept(true);
    m.setRoommates(QStringLiteral("a,b"));
    m.setReadmates(QStringLiteral("张伟"));
    m.setExtendParam(QStringLiteral("msg_map"), QVariantMap { { QStringLiteral("createTime"), QStringLiteral("t") } },
        QStringLiteral("business"));
    // Taken from a real message's map, so this row follows the stored format if that changes.
    QTest::newRow("as stored") << m.toMap().value(QStringLiteral("extendParam")).toString();
    // Cut off in the middle of a string. No part of it may be used, so isKept must read false
    // although its pair is complete.
    QTest::newRow("damaged") << QStringLiteral("{\"business_isKept\": true, \"business_roommates\": \"a");
    QTest::newRow("empty") << QString();
    // The text names an entry that is also a column. The value in the text wins, so the time must
    // read 5 and not 1700000000123.
    QTest::newRow("a column's name") << QStringLiteral("{\"msg_time\": 5, \"business_isDelay\": true}");
}

void tst_HVSession::messageFieldsReadLateReadAsStored()
{
    // A stored line's business group is read when first asked for: each
    // road that reads a held line gets what the stored text holds.
    QFETCH(QString, extend);
    const QVariantMap row { { QStringLiteral("id"), QStringLiteral("m1") }, { QStringLiteral("msg_time"), 1700000000123ll },
        { QStringLiteral("isShow"), 1 }, { QStringLiteral("msg_send_status"), 2 },
        { QStringLiteral("sender_id"), QStringLiteral("u2") }, { QStringLiteral("extendParam"), extend } };
    // Works out the expected values independently: the row, with the pairs of the JSON text laid
    // over it. For damaged or empty text the parsed object is empty, so the business fields are
    // expected at their defaults.
    QVariantMap stored = row;
    const QJsonObject business = QJsonDocument::fromJson(extend.toUtf8()).object();
    for (auto it = business.constBegin(); it != business.constEnd(); ++it)
        stored.insert(it.key(), it.value().toVariant());
    // A failed QCOMPARE in here leaves only the lambda, so the checks of the remaining roads still
    // run. A key missing from the expected map gives an invalid variant, which reads as false or
    // an empty string.
    const auto check = [&](const HVMessage& m) {
        QCOMPARE(m.getID(), QStringLiteral("m1"));
        QCOMPARE(m.getTime(), stored.value(QStringLiteral("msg_time")).toULongLong());
        QVERIFY(m.getIsShow());
        QCOMPARE(m.getSendStatus(), 2u);
        QCOMPARE(m.getSenderId(), QStringLiteral("u2"));
        QCOMPARE(m.isDelay(), stored.value(QStringLiteral("business_isDelay")).toBool());
        QCOMPARE(m.isKept(), stored.value(QStringLiteral("business_isKept")).toBool());
        QCOMPARE(m.roommates(), stored.value(QStringLiteral("business_roommates")).toString());
        QCOMPARE(m.readmates(), stored.value(QStringLiteral("business_readmates")).toString());
        QCOMPARE(m.getExtendParam(QStringLiteral("msg_map"), QStringLiteral("business")),
            stored.value(QStringLiteral("business_msg_map")));
    };

    HVMessage m;
    m.loadMap(row);
    HVSession session;
    session.setID(QStringLiteral("s1"));
    session.addMessage(m);
    const QList<HVMessage*> held = session.getMsgList();
    QCOMPARE(held.size(), 1);
    // Read in bulk before check asks for any business field, so a time given in the JSON text must
    // already count at this point.
    QCOMPARE(HVMessage::timesOf(held), (std::vector<unsigned long long> { m.getTime() }));
    check(*held.first());
    check(*m.snapshotCopy());
    check(m);
    // Writes the message out after its business group has been read and loads it again: the late
    // reading must not change what is stored.
    HVMessage again;
    again.loadMap(m.toMap());
    check(again);
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included after it because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_HVSession)
#include "tst_hvsession.moc"
