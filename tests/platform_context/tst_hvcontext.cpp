/*
 * Checks how HVContext stores users, organisations, unions, sessions, messages and notices, and
 * how named lists follow those records. Each test builds its own store, feeds it records and reads
 * them back, comparing pointers as well as values, because kinds differ in whether a repeated id
 * updates the stored object, adds a second one or replaces it. The lists get their rules from a
 * small subclass of ListManager. The last test repeats the adds from several threads and checks
 * the totals.
 */
#include "HVContext.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVOrganize.h"
#include "HVSession.h"
#include "HVUnion.h"
#include "HVUser.h"
#include "HVUtils.h"
#include "ListManager.h"
#include "RecordingNotifier.h"

#include <QSet>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

namespace {

// Takes every record of its type except those whose name is "hidden"; a
// filter matches the name given as "name".
class NamedList : public ListManager
{
public:
    // The type decides which records reach the list: the tests pass 0 for users, 1 for
    // organisations, 2 for sessions and 4 for unions.
    explicit NamedList(unsigned int type)
        : ListManager(type)
    {
    }
    // The item arrives as void*, so the cast holds only if it points at the ValueObject part of
    // the record.
    bool accept(void* item) override { return static_cast<ValueObject*>(item)->getName() != QLatin1String("hidden"); }
    bool match(void* item, QHash<QString, QVariant> conditions) override
    {
        // Without a "name" condition the value is an invalid QVariant, which reads as an empty
        // string, so just the unnamed records would match.
        return static_cast<ValueObject*>(item)->getName() == conditions.value(QStringLiteral("name")).toString();
    }
};

template <typename T> T record(const QString& id, const QString& name = {})
{
    T r;
    r.setID(id);
    // An empty name is not written, so the record keeps the one it was constructed with.
    if (!name.isEmpty())
        r.setName(name);
    return r;
}

// Messages are shown by default because a hidden one does not become the last message of its
// session.
HVMessage message(const QString& session, const QString& id, unsigned long long time, bool show = true)
{
    HVMessage m;
    m.setID(id);
    m.setSessionId(session);
    m.setTime(time);
    m.setIsShow(show);
    return m;
}

} // namespace

// QTest runs the private slots in the order declared here and pairs addMessge_data() with
// addMessge() by the name suffix.
class tst_HVContext : public QObject
{
    Q_OBJECT

private slots:
    void freshStore();
    void loginInfoAndMyself();
    void usersAndLists();
    void delUser();
    void organisationsMerge();
    void unionsMerge();
    void sessionsAreNotMerged();
    void deletedRecordsLeaveListsAndStayValid();
    void notices();
    void addMessge_data();
    void addMessge();
    void addMessgeToUnknownSession();
    void messageLookups();
    void namedLists();
    void concurrentAddsLoseNothing();
};

void tst_HVContext::freshStore()
{
    HVContext store;
    // A new store already holds the own user, so user counts in the other tests are one higher
    // than the number of users added.
    QCOMPARE(store.getUsers().size(), 1);
    QCOMPARE(store.getUsers().first(), store.getMySelf());
    QCOMPARE(store.getLoginInfo(), nullptr);
    QVERIFY(store.getAllNotifyMessage().isEmpty());
    QVERIFY(store.getSpecificList(QStringLiteral("Session")).isEmpty());
}

void tst_HVContext::loginInfoAndMyself()
{
    HVContext store;
    HVLoginInfo first = record<HVLoginInfo>(QStringLiteral("13800000001"));
    store.setLoginInfo(first);
    HVLoginInfo second = record<HVLoginInfo>(QStringLiteral("13800000002"));
    second.setLoginModel(1);
    store.setLoginInfo(second);
    QCOMPARE(store.getLoginInfo()->getID(), QStringLiteral("13800000002"));
    QCOMPARE(store.getLoginInfo()->getLoginModel(), 1u);
    // setMySelf() has not been called yet: setting the login info alone gives the own user its id.
    QCOMPARE(store.getMySelf()->getID(), QStringLiteral("13800000002"));

    HVUser me = record<HVUser>(QStringLiteral("u100"), QStringLiteral("我"));
    me.setNick(QStringLiteral("nick"));
    store.setMySelf(me);
    QCOMPARE(store.getMySelf()->getID(), QStringLiteral("u100"));
    QCOMPARE(store.getMySelf()->getNick(), QStringLiteral("nick"));
    // The own user is also found through the ordinary lookup, and as the same object, not a copy.
    QCOMPARE(store.getUser(QStringLiteral("u100")), store.getMySelf());
    // A copy, not a shared table.
    me.setNick(QStringLiteral("later"));
    QCOMPARE(store.getMySelf()->getNick(), QStringLiteral("nick"));
}

void tst_HVContext::usersAndLists()
{
    // Declared before the store so that it is destroyed after it; a move reported while the store
    // is torn down still reaches a live object.
    RecordingNotifier notifier;
    HVContext store;
    // Defined ahead of the adds because a new list does not pick up records the store already
    // holds, as namedLists() shows.
    store.defineList(QStringLiteral("Friends"), new NamedList(0));

    HVUser* a = store.addUser(record<HVUser>(QStringLiteral("a"), QStringLiteral("A")));
    store.addUser(record<HVUser>(QStringLiteral("h"), QStringLiteral("hidden")));
    // The own user, a and h make three. accept() keeps h out of the list, not out of the store.
    QCOMPARE(store.getUsers().size(), 3);
    QCOMPARE(store.getSpecificList(QStringLiteral("Friends")), QList<void*> { a });
    QCOMPARE(notifier.count(12), 1);
    QCOMPARE(notifier.moves().first().id, QStringLiteral("a"));
    QCOMPARE(notifier.moves().first().list, QStringLiteral("Friends"));

    // An update merges into the stored user; a new id adds one.
    HVUser changed = record<HVUser>(QStringLiteral("a"), QStringLiteral("A2"));
    store.updateUser(changed);
    QCOMPARE(store.getUser(QStringLiteral("a")), a);
    QCOMPARE(a->getName(), QStringLiteral("A2"));
    store.updateUser(record<HVUser>(QStringLiteral("b"), QStringLiteral("B")));
    QVERIFY(store.getUser(QStringLiteral("b")));
    // One entry each for a and b: renaming a from A to A2 leaves it in the list and must not
    // report it as entered again.
    QCOMPARE(notifier.count(12), 2);

    // A batch leaves known users alone.
    store.batchUser({ record<HVUser>(QStringLiteral("a"), QStringLiteral("A3")),
        record<HVUser>(QStringLiteral("c"), QStringLiteral("C")) });
    QCOMPARE(a->getName(), QStringLiteral("A2"));
    // The own user, a, h, b and c.
    QCOMPARE(store.getUsers().size(), 5);
    // "A" was the first name of a and differs from its id just in case, so a lookup by name or one
    // that ignores case would fail here.
    QCOMPARE(store.getUser(QStringLiteral("A")), nullptr);
}

void tst_HVContext::delUser()
{
    HVContext store;
    store.defineList(QStringLiteral("Friends"), new NamedList(0));
    HVUser* a = store.addUser(record<HVUser>(QStringLiteral("a"), QStringLiteral("A")));
    store.addUser(record<HVUser>(QStringLiteral("b"), QStringLiteral("B")));

    // With false the user leaves the list but not the store: a is still found, while Friends
    // shrinks from a and b to b alone.
    store.delUser(QStringLiteral("a"), false);
    QCOMPARE(store.getUser(QStringLiteral("a")), a);
    QCOMPARE(store.getSpecificList(QStringLiteral("Friends")).size(), 1);

    // With true the user goes from both, which empties Friends. The unknown id that follows must
    // pass without effect.
    store.delUser(QStringLiteral("b"), true);
    QCOMPARE(store.getUser(QStringLiteral("b")), nullptr);
    QVERIFY(store.getSpecificList(QStringLiteral("Friends")).isEmpty());
    store.delUser(QStringLiteral("unknown"), true);

    // Myself is never taken out.
    store.setMySelf(record<HVUser>(QStringLiteral("me")));
    store.delUser(QStringLiteral("me"), true);
    QCOMPARE(store.getUsers().first(), store.getMySelf());
    QCOMPARE(store.getUser(QStringLiteral("me")), store.getMySelf());
}

void tst_HVContext::organisationsMerge()
{
    HVContext store;
    store.defineList(QStringLiteral("Orgs"), new NamedList(1));
    HVOrganize first = record<HVOrganize>(QStringLiteral("o1"), QStringLiteral("first"));
    first.addUser(QStringLiteral("u1"));
    HVOrganize* stored = store.addOrg(first);
    HVOrganize second = record<HVOrganize>(QStringLiteral("o1"), QStringLiteral("second"));
    second.addUser(QStringLiteral("u2"));
    second.addUser(QStringLiteral("u3"));
    // Adding a known id returns the object already stored, so pointers handed out earlier stay
    // current and see the new name.
    QCOMPARE(store.addOrg(second), stored);

    QCOMPARE(store.getOrg(QStringLiteral("o1")), stored);
    QCOMPARE(stored->getName(), QStringLiteral("second"));
    // The stored id list is left as it was.
    QList<QString> users;
    // The count is 1, for u1, although the second record brought u2 and u3.
    QCOMPARE(stored->getUsers(users), 1);
    // The merge must not list the organisation a second time.
    QCOMPARE(store.getSpecificList(QStringLiteral("Orgs")), QList<void*> { stored });

    store.batchOrg({ { QStringLiteral("o2"), record<HVOrganize>(QStringLiteral("o2")) },
        { QStringLiteral("o1"), record<HVOrganize>(QStringLiteral("o1"), QStringLiteral("third")) } });
    // Unlike batchUser(), a batch of organisations does update known ids. The other record, o2,
    // has no name and is listed all the same, since accept() refuses nothing but "hidden".
    QCOMPARE(stored->getName(), QStringLiteral("third"));
    QVERIFY(store.getOrg(QStringLiteral("o2")));
    QCOMPARE(store.getSpecificList(QStringLiteral("Orgs")).size(), 2);
}

void tst_HVContext::unionsMerge()
{
    HVContext store;
    HVUnion* stored = store.addUnion(record<HVUnion>(QStringLiteral("n1"), QStringLiteral("first")));
    // Unions follow the rule of organisations: same id, same object, new name.
    QCOMPARE(store.addUnion(record<HVUnion>(QStringLiteral("n1"), QStringLiteral("second"))), stored);
    QCOMPARE(stored->getName(), QStringLiteral("second"));
    store.batchUnion({ { QStringLiteral("n2"), record<HVUnion>(QStringLiteral("n2")) } });
    QVERIFY(store.getUnion(QStringLiteral("n2")));
    // The batch brought just n2 and must leave n1 in place under its old pointer.
    QCOMPARE(store.getUnion(QStringLiteral("n1")), stored);
}

void tst_HVContext::sessionsAreNotMerged()
{
    HVContext store;
    // Read before the add to bracket the time the store gives a session that was not given one.
    // The second session sets 42 itself, and that value is kept.
    const quint64 before = HVUtils::getCurrentTimestamp();
    HVSession first = record<HVSession>(QStringLiteral("s1"), QStringLiteral("first"));
    HVSession* stored = store.addSession(first);
    // The store keeps its own copy, so the caller's record may go out of scope.
    QVERIFY(stored != &first);
    QVERIFY(stored->getLastTime() >= before && stored->getLastTime() <= HVUtils::getCurrentTimestamp());

    HVSession second = record<HVSession>(QStringLiteral("s1"), QStringLiteral("second"));
    second.setLastTime(42);
    HVSession* duplicate = store.addSession(second);
    // A repeated id makes a second object here, and the lookup goes on returning the one added
    // first.
    QVERIFY(duplicate != stored);
    QCOMPARE(duplicate->getLastTime(), 42ull);
    QCOMPARE(store.getSession(QStringLiteral("s1")), stored);
    QCOMPARE(store.getSession(QString()), nullptr);

    // An empty id is stored all the same, with a warning.
    QTest::ignoreMessage(QtWarningMsg, " session id is empty when add");
    // ignoreMessage() has to come before the call that warns. It compares the whole text, leading
    // space included, and the test fails if the warning does not appear.
    QVERIFY(store.addSession(HVSession()));

    store.batchSession({ { QStringLiteral("s1"), record<HVSession>(QStringLiteral("s1")) } });
    // A batch with a known id must not displace the session that already answers for it.
    QCOMPARE(store.getSession(QStringLiteral("s1")), stored);

    // The first one gone, the next one listed under the id answers.
    store.deleteSession(stored);
    QCOMPARE(store.getSession(QStringLiteral("s1")), duplicate);
    // A held session whose id is changed in place is found by its new id
    // only.
    duplicate->setID(QStringLiteral("s9"));
    // The id changes through the held pointer without the store being told, so a lookup has to go
    // by the session's current id and not by the one it was added under.
    QCOMPARE(store.getSession(QStringLiteral("s9")), duplicate);
    // Compared with duplicate, not with null, because the batch above also brought a session s1
    // that may answer now.
    QVERIFY(store.getSession(QStringLiteral("s1")) != duplicate);
}

void tst_HVContext::deletedRecordsLeaveListsAndStayValid()
{
    HVContext store;
    store.defineList(QStringLiteral("Session"), new NamedList(2));
    store.defineList(QStringLiteral("Orgs"), new NamedList(1));
    store.defineList(QStringLiteral("Unions"), new NamedList(4));
    HVSession* session = store.addSession(record<HVSession>(QStringLiteral("s1"), QStringLiteral("S")));
    HVOrganize* org = store.addOrg(record<HVOrganize>(QStringLiteral("o1"), QStringLiteral("O")));
    HVUnion* unionRecord = store.addUnion(record<HVUnion>(QStringLiteral("n1"), QStringLiteral("N")));
    // Confirms that the list was filled, as the emptiness checks below would otherwise prove
    // nothing.
    QCOMPARE(store.getSpecificList(QStringLiteral("Session")).size(), 1);

    store.deleteSession(session);
    store.deleteOrg(org);
    store.deleteUnion(unionRecord);
    QCOMPARE(store.getSession(QStringLiteral("s1")), nullptr);
    QCOMPARE(store.getOrg(QStringLiteral("o1")), nullptr);
    QCOMPARE(store.getUnion(QStringLiteral("n1")), nullptr);
    QVERIFY(store.getSpecificList(QStringLiteral("Session")).isEmpty());
    QVERIFY(store.getSpecificList(QStringLiteral("Orgs")).isEmpty());
    QVERIFY(store.getSpecificList(QStringLiteral("Unions")).isEmpty());
    // Deleting takes a record out of lookups and lists but must not free it while the store lives,
    // because callers may still hold the pointer.
    QCOMPARE(session->getName(), QStringLiteral("S"));
    QCOMPARE(org->getName(), QStringLiteral("O"));

    // Records the store never held are left to their owner.
    HVSession local;
    // This session lives on the stack, so the store must find the pointer among its own records
    // before acting on it. Deleting the earlier session twice must be harmless too.
    store.deleteSession(&local);
    store.deleteSession(session);
}

void tst_HVContext::notices()
{
    HVContext store;
    store.addNotifyMessage(HVMessage());
    // A notice without an id is dropped, whereas a session without one is stored.
    QVERIFY(store.getAllNotifyMessage().isEmpty());

    HVMessage first = record<HVMessage>(QStringLiteral("n1"));
    first.setBody(QStringLiteral("one"));
    store.addNotifyMessage(first);
    HVMessage* held = store.getNotifyMessage(QStringLiteral("n1"));
    QVERIFY(held);
    HVMessage second = record<HVMessage>(QStringLiteral("n1"));
    second.setBody(QStringLiteral("two"));
    store.addNotifyMessage(second);
    // A repeated id puts a new object in place of the old one instead of merging into it, so the
    // held pointer and the lookup now differ.
    QCOMPARE(store.getNotifyMessage(QStringLiteral("n1"))->getBody(), QStringLiteral("two"));
    // The replaced notice is still readable by whoever held it.
    QCOMPARE(held->getBody(), QStringLiteral("one"));

    store.batchNotifyMessage({ { QStringLiteral("n2"), record<HVMessage>(QStringLiteral("n2")) } });
    const auto all = store.getAllNotifyMessage();
    // n1 counts once despite its replacement, and n2 is the second.
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.value(QStringLiteral("n2")), store.getNotifyMessage(QStringLiteral("n2")));

    store.delNotifyMessage(QStringLiteral("n1"));
    QCOMPARE(store.getNotifyMessage(QStringLiteral("n1")), nullptr);
    // Deleting an id that is already gone changes nothing, so n2 remains as the single notice.
    store.delNotifyMessage(QStringLiteral("n1"));
    QCOMPARE(store.getAllNotifyMessage().size(), 1);
}

void tst_HVContext::addMessge_data()
{
    // The first three columns describe the session before m1 is added again: whether m1 was stored
    // as shown, whether it is the last message, and whether m0 is. The other two give the new time
    // and the expected outcome.
    QTest::addColumn<bool>("storedShown");
    QTest::addColumn<bool>("storedIsLast");
    QTest::addColumn<bool>("hasOtherLast");
    QTest::addColumn<qulonglong>("newTime");
    QTest::addColumn<bool>("becomesLast");

    // The stored message m1 is at 1000; another shown message m0 may be at 1500.
    QTest::newRow("later than the last: becomes last") << true << false << true << 2000ull << true;
    // A tie at 1500 does not take over; the new time has to be strictly later.
    QTest::newRow("equal to the last: stays") << true << false << true << 1500ull << false;
    QTest::newRow("earlier than the last: stays") << true << false << true << 1200ull << false;
    // With no other message to compete, m1 stays last although its time drops from 1000 to 10, and
    // the session's last time follows it down.
    QTest::newRow("already last, moved earlier: still last") << true << true << false << 10ull << true;
    QTest::newRow("no last yet: becomes last") << true << false << false << 10ull << true;
    // 5000 would beat 1500, but the flag of the stored message decides, and it is hidden.
    QTest::newRow("hidden: never last") << false << false << true << 5000ull << false;
}

void tst_HVContext::addMessge()
{
    QFETCH(bool, storedShown);
    QFETCH(bool, storedIsLast);
    QFETCH(bool, hasOtherLast);
    QFETCH(qulonglong, newTime);
    QFETCH(bool, becomesLast);

    HVContext store;
    HVSession* session = store.addSession(record<HVSession>(QStringLiteral("s1")));
    // Added first, so that m1 at 1000 does not overtake m0 at 1500.
    if (hasOtherLast)
        store.addMessge(message(QStringLiteral("s1"), QStringLiteral("m0"), 1500));
    HVMessage original = message(QStringLiteral("s1"), QStringLiteral("m1"), 1000, storedShown);
    original.setBody(QStringLiteral("body"));
    store.addMessge(original);
    HVMessage* stored = session->getMessage(QStringLiteral("m1"));
    QVERIFY(stored);
    // Adding m1 to an empty session made it the last message; the row that wants none needs it
    // cleared by hand.
    if (!storedIsLast && !hasOtherLast)
        session->setLastMessage(nullptr);
    // Checks the starting state itself, so that a wrong setup is not mistaken for a wrong update.
    QCOMPARE(session->getLastMessage() == stored, storedIsLast);

    // The same id again, as an unrelated record: only time and delivery state move.
    HVMessage again = message(QStringLiteral("s1"), QStringLiteral("m1"), newTime, true);
    // The repeated record is shown in every row and has another body, so the checks below can tell
    // whether either was copied over.
    again.setBody(QStringLiteral("other"));
    again.setRoommates(QStringLiteral("a,b"));
    again.setReadmates(QStringLiteral("a"));
    store.addMessge(again);

    // The repeated id adds no entry: m0 and m1 make two, m1 alone makes one.
    QCOMPARE(session->getMsgList().size(), hasOtherLast ? 2 : 1);
    QCOMPARE(session->getMessage(QStringLiteral("m1")), stored);
    QCOMPARE(stored->getTime(), newTime);
    QCOMPARE(stored->getBody(), QStringLiteral("body"));
    QCOMPARE(stored->getIsShow(), storedShown);
    QCOMPARE(stored->roommates(), QStringLiteral("a,b"));
    QCOMPARE(stored->readmates(), QStringLiteral("a"));
    QCOMPARE(session->getLastMessage() == stored, becomesLast);
    // The session's last time is checked just where m1 ends up last; in the first row it becomes
    // 2000.
    if (becomesLast)
        QCOMPARE(session->getLastTime(), newTime);
}

void tst_HVContext::addMessgeToUnknownSession()
{
    HVContext store;
    store.addMessge(message(QStringLiteral("nowhere"), QStringLiteral("m1"), 1));
    // Adding a message does not create its session, so both lookups come back empty.
    QCOMPARE(store.getMessage(QStringLiteral("nowhere"), QStringLiteral("m1")), nullptr);
    QVERIFY(store.getMessageList(QStringLiteral("nowhere")).isEmpty());
    // The session comes from the first argument, as the message has an empty session id. This call
    // and the next have no result to compare; they must simply return.
    store.batchMessage(QStringLiteral("nowhere"), { { QStringLiteral("m1"), message({}, QStringLiteral("m1"), 1) } });
    store.delMessage(message(QStringLiteral("nowhere"), QStringLiteral("m1"), 1));
}

void tst_HVContext::messageLookups()
{
    HVContext store;
    store.addSession(record<HVSession>(QStringLiteral("s1")));
    store.addMessge(message(QStringLiteral("s1"), QStringLiteral("m1"), 1));
    store.batchMessage(QStringLiteral("s1"),
        { { QStringLiteral("m2"), message(QStringLiteral("s1"), QStringLiteral("m2"), 2) },
            { QStringLiteral("m3"), message(QStringLiteral("s1"), QStringLiteral("m3"), 3) } });
    QCOMPARE(store.getMessageList(QStringLiteral("s1")).size(), 3);
    QVERIFY(store.getMessage(QStringLiteral("s1"), QStringLiteral("m2")));
    QCOMPARE(store.getMessage(QStringLiteral("s1"), QStringLiteral("m9")), nullptr);
    // m3 has the highest time, 3 against 1 and 2, so the batch must also move the last message on.
    QCOMPARE(store.getSession(QStringLiteral("s1"))->getLastMessage()->getID(), QStringLiteral("m3"));
}

void tst_HVContext::namedLists()
{
    HVContext store;
    auto* first = new NamedList(2);
    store.defineList(QStringLiteral("Session"), first);
    // defineList() gives the list its name; the constructor was passed only a type.
    QCOMPARE(first->getName(), QStringLiteral("Session"));
    HVSession* a = store.addSession(record<HVSession>(QStringLiteral("a"), QStringLiteral("A")));
    HVSession* b = store.addSession(record<HVSession>(QStringLiteral("b"), QStringLiteral("B")));
    store.addSession(record<HVSession>(QStringLiteral("h"), QStringLiteral("hidden")));
    // Entries keep the order of adding. The extra parentheses stop the macro from splitting its
    // arguments at the comma inside the braces.
    QCOMPARE(store.getSpecificList(QStringLiteral("Session")), (QList<void*> { a, b }));

    // Filtering takes two steps: this call reports whether the list exists, and the matches are
    // then read with getSpecificFilterList().
    QVERIFY(store.filterSpecificList(QStringLiteral("Session"), { { QStringLiteral("name"), QStringLiteral("B") } }));
    QCOMPARE(store.getSpecificFilterList(QStringLiteral("Session")), QList<void*> { b });
    QVERIFY(!store.filterSpecificList(QStringLiteral("None"), {}));
    QVERIFY(store.getSpecificFilterList(QStringLiteral("None")).isEmpty());
    QVERIFY(store.getSpecificList(QStringLiteral("None")).isEmpty());

    // A second list under the same name takes over; the same list twice is harmless.
    auto* second = new NamedList(2);
    store.defineList(QStringLiteral("Session"), second);
    store.defineList(QStringLiteral("Session"), second);
    // The new list starts empty, as a and b are not carried over. Defining the same pointer again
    // must not treat the list as replaced by itself.
    QVERIFY(store.getSpecificList(QStringLiteral("Session")).isEmpty());
    store.addSession(record<HVSession>(QStringLiteral("c"), QStringLiteral("C")));
    // The new list is the one now being fed: c enters it, and a and b still do not count.
    QCOMPARE(store.getSpecificList(QStringLiteral("Session")).size(), 1);
}

void tst_HVContext::concurrentAddsLoseNothing()
{
    RecordingNotifier notifier;
    HVContext store;
    store.defineList(QStringLiteral("Users"), new NamedList(0));
    store.defineList(QStringLiteral("Session"), new NamedList(2));
    store.defineList(QStringLiteral("Orgs"), new NamedList(1));

    constexpr int kThreads = 6;
    constexpr int kPerThread = 200;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The store is shared by reference, but t is copied because the loop goes on changing it
        // while the threads run.
        threads.emplace_back(QThread::create([&store, t] {
            const QString sessionId = QStringLiteral("s%1").arg(t);
            store.addSession(record<HVSession>(sessionId));
            for (int i = 0; i < kPerThread; ++i) {
                // Thread and index together make the key unique, for example "3-17", so users,
                // notices and messages never collide.
                const QString key = QStringLiteral("%1-%2").arg(t).arg(i);
                store.addUser(record<HVUser>(QStringLiteral("u") + key));
                // Every thread adds the same organisations: they must merge.
                store.addOrg(record<HVOrganize>(QStringLiteral("o%1").arg(i)));
                store.addUnion(record<HVUnion>(QStringLiteral("n%1").arg(i)));
                store.addNotifyMessage(record<HVMessage>(QStringLiteral("n") + key));
                store.addMessge(message(sessionId, QStringLiteral("m") + key, i + 1));
                // These reads run against the writes of the other threads; their results are not
                // used, as the values depend on timing.
                store.getUser(QStringLiteral("u0-0"));
                store.getSpecificList(QStringLiteral("Users"));
            }
        }));
        threads.back()->start();
    }
    // All threads must have finished before the totals are read.
    for (auto& thread : threads)
        QVERIFY(thread->wait(120000));

    const int total = kThreads * kPerThread;
    // 6 times 200 gives 1200 added users, and the own user makes 1201. The list holds just the
    // 1200.
    QCOMPARE(store.getUsers().size(), total + 1);
    QCOMPARE(store.getSpecificList(QStringLiteral("Users")).size(), total);
    // The expected count is that of the users alone, although Session and Orgs gain 6 and 200
    // entries: those lists are expected to raise no event 12.
    QCOMPARE(notifier.count(12), total);
    // 200 and not 1200, because the six threads add the same ids and each must be merged into one
    // entry.
    QCOMPARE(store.getSpecificList(QStringLiteral("Orgs")).size(), kPerThread);
    for (int i = 0; i < kPerThread; ++i) {
        QVERIFY(store.getOrg(QStringLiteral("o%1").arg(i)));
        QVERIFY(store.getUnion(QStringLiteral("n%1").arg(i)));
    }
    QCOMPARE(store.getAllNotifyMessage().size(), total);
    QCOMPARE(store.getSpecificList(QStringLiteral("Session")).size(), kThreads);
    for (int t = 0; t < kThreads; ++t) {
        const QString sessionId = QStringLiteral("s%1").arg(t);
        QCOMPARE(store.getMessageList(sessionId).size(), kPerThread);
        // The last message of a thread has index 199 and therefore time 200, which becomes the
        // last time of its session.
        QCOMPARE(store.getSession(sessionId)->getLastTime(), qulonglong(kPerThread));
    }
}

// Runs the tests with a QCoreApplication and no GUI. The moc include below is needed because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(tst_HVContext)
#include "tst_hvcontext.moc"
