/*
 * Runs ListManager through a small subclass whose accept and match read properties of HVUser
 * objects. The tests own the users through unique_ptr and hand raw pointers to the list. addData
 * and delData change the list silently, while setData compares the list with what accept says now
 * and raises event 12 when a user enters or 13 when one leaves. A RecordingNotifier collects those
 * events, and the tests compare them with the final contents of the list.
 */
#include "HVUser.h"
#include "ListManager.h"
#include "RecordingNotifier.h"

#include <QSet>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

namespace {

// Accepts every user not marked refused; matches users whose nick contains
// the condition "nick".
class UserList : public ListManager
{
public:
    // The base is built with data type 0, so calls that pass another type must leave this list
    // unchanged.
    explicit UserList(bool* destroyed = nullptr)
        : ListManager(0)
        , m_destroyed(destroyed)
    {
    }
    ~UserList() override
    {
        // The flag is optional, so lists that live on the stack in the other tests can leave it
        // out. When given, the bool must outlive the list.
        if (m_destroyed)
            *m_destroyed = true;
    }

    // Reads the same key and group that makeUser writes. The cast is unchecked, so each item put
    // into this list must be an HVUser.
    bool accept(void* item) override { return !static_cast<HVUser*>(item)->getExtendParam("refused", "test").toBool(); }
    // A missing "nick" condition yields an empty string, and every nick contains the empty string.
    // Empty conditions therefore match each user.
    bool match(void* item, QHash<QString, QVariant> conditions) override
    {
        return static_cast<HVUser*>(item)->getNick().contains(conditions.value(QStringLiteral("nick")).toString());
    }

private:
    bool* m_destroyed;
};

// The caller owns the user and must keep it alive while a list that holds its raw pointer is still
// used.
std::unique_ptr<HVUser> makeUser(const QString& id, bool refused = false, const QString& nick = {})
{
    auto user = std::make_unique<HVUser>();
    user->setID(id);
    user->setNick(nick);
    user->setExtendParam(QStringLiteral("refused"), refused, QStringLiteral("test"));
    return user;
}

} // namespace

class tst_ListManager : public QObject
{
    Q_OBJECT

private slots:
    void addAndDelData_data();
    void addAndDelData();
    void setDataRaisesOncePerChange_data();
    void setDataRaisesOncePerChange();
    void setDataWithoutNotifier();
    void filter();
    void copyTakesListsAndName();
    void deletedThroughBase();
    void concurrentSetDataReportsEachItemOnce();
};

void tst_ListManager::addAndDelData_data()
{
    QTest::addColumn<uint>("type");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("timesAdded");
    QTest::addColumn<int>("expectedSize");

    // The u suffix is needed: QTest checks that each value has exactly the type of its column, and
    // a plain 0 would be an int.
    QTest::newRow("added once") << 0u << false << 1 << 1;
    QTest::newRow("added twice kept once") << 0u << false << 2 << 1;
    QTest::newRow("other data type") << 2u << false << 1 << 0;
    QTest::newRow("refused by accept") << 0u << true << 1 << 0;
}

void tst_ListManager::addAndDelData()
{
    QFETCH(uint, type);
    QFETCH(bool, refused);
    QFETCH(int, timesAdded);
    QFETCH(int, expectedSize);

    RecordingNotifier notifier;
    UserList list;
    auto user = makeUser(QStringLiteral("u1"), refused);
    for (int i = 0; i < timesAdded; ++i)
        list.addData(type, user.get());
    QCOMPARE(list.getDataList().size(), expectedSize);
    // A lone entry has index 0, and a user that is not listed gives -1.
    QCOMPARE(list.getDataIndex(user.get()), expectedSize > 0 ? 0 : -1);
    // addData and delData raise nothing.
    list.delData(type, user.get());
    // One delData is enough even after two addData calls, because the user was kept once. In the
    // rows where nothing was added, it runs on an absent user and must leave the list empty.
    QCOMPARE(list.getDataList().size(), 0);
    QVERIFY(notifier.moves().isEmpty());
}

void tst_ListManager::setDataRaisesOncePerChange_data()
{
    QTest::addColumn<bool>("listedBefore");
    QTest::addColumn<bool>("refusedNow");
    QTest::addColumn<uint>("type");
    QTest::addColumn<bool>("listedAfter");
    QTest::addColumn<QList<uint>>("events");

    // 12 is expected on entering and 13 on leaving. An empty event list means that setData must
    // stay silent.
    QTest::newRow("accepted, not listed: enters") << false << false << 0u << true << QList<uint> { 12 };
    QTest::newRow("accepted, listed: nothing") << true << false << 0u << true << QList<uint> {};
    QTest::newRow("refused, listed: leaves") << true << true << 0u << false << QList<uint> { 13 };
    QTest::newRow("refused, not listed: nothing") << false << true << 0u << false << QList<uint> {};
    QTest::newRow("other data type: nothing") << false << false << 1u << false << QList<uint> {};
}

void tst_ListManager::setDataRaisesOncePerChange()
{
    QFETCH(bool, listedBefore);
    QFETCH(bool, refusedNow);
    QFETCH(uint, type);
    QFETCH(bool, listedAfter);
    QFETCH(QList<uint>, events);

    RecordingNotifier notifier;
    UserList list;
    list.setName(QStringLiteral("Friends"));
    auto user = makeUser(QStringLiteral("u7"));
    // The user starts out accepted so that addData takes it, and the flag changes afterwards. That
    // order is what produces a user who is listed but now refused. addData raises nothing, so no
    // event is recorded yet.
    if (listedBefore)
        list.addData(0, user.get());
    user->setExtendParam(QStringLiteral("refused"), refusedNow, QStringLiteral("test"));

    // Offered twice: the second offer finds nothing to change.
    list.setData(type, user.get());
    // For a listed user now refused, the first offer removes it and raises 13. The second finds it
    // absent and must not raise 13 again.
    list.setData(type, user.get());

    QCOMPARE(list.getDataIndex(user.get()) >= 0, listedAfter);
    const auto moves = notifier.moves();
    // A failed QCOMPARE leaves the test function, so events.at(i) below cannot run past the end.
    QCOMPARE(moves.size(), events.size());
    for (int i = 0; i < moves.size(); ++i) {
        QCOMPARE(moves.at(i).event, events.at(i));
        QCOMPARE(moves.at(i).id, QStringLiteral("u7"));
        QCOMPARE(moves.at(i).list, QStringLiteral("Friends"));
    }
}

void tst_ListManager::setDataWithoutNotifier()
{
    // No RecordingNotifier exists in this test, and setData must still add the user.
    UserList list;
    auto user = makeUser(QStringLiteral("u1"));
    list.setData(0, user.get());
    QCOMPARE(list.getDataList().size(), 1);
}

void tst_ListManager::filter()
{
    UserList list;
    auto a = makeUser(QStringLiteral("a"), false, QStringLiteral("王五"));
    auto b = makeUser(QStringLiteral("b"), false, QStringLiteral("李四"));
    auto c = makeUser(QStringLiteral("c"), false, QStringLiteral("王二"));
    for (auto* user : { a.get(), b.get(), c.get() })
        list.addData(0, user);

    // 王 occurs in the nicks of a and c but not in 李四, and the result keeps the order in which the
    // users were added.
    QVERIFY(list.filter({ { QStringLiteral("nick"), QStringLiteral("王") } }));
    QCOMPARE(list.getFilterList(), (QList<void*> { a.get(), c.get() }));
    // A filter nothing matches empties the result and still succeeds.
    QVERIFY(list.filter({ { QStringLiteral("nick"), QStringLiteral("赵") } }));
    QVERIFY(list.getFilterList().isEmpty());
    // Filtering fills a separate list, so all three users are still in the data list.
    QCOMPARE(list.getDataList().size(), 3);
}

void tst_ListManager::copyTakesListsAndName()
{
    UserList list;
    list.setName(QStringLiteral("L"));
    auto a = makeUser(QStringLiteral("a"), false, QStringLiteral("x"));
    list.addData(0, a.get());
    list.filter({});
    UserList copy(list);
    QCOMPARE(copy.getName(), QStringLiteral("L"));
    QCOMPARE(copy.getDataType(), 0u);
    QCOMPARE(copy.getDataList(), list.getDataList());
    QCOMPARE(copy.getFilterList(), list.getFilterList());
    UserList assigned;
    // Assigning to an object that already exists runs the assignment operator. Writing it as an
    // initialiser would run the copy constructor again.
    assigned = list;
    QCOMPARE(assigned.getDataList(), list.getDataList());
}

void tst_ListManager::deletedThroughBase()
{
    bool destroyed = false;
    ListManager* list = new UserList(&destroyed);
    // Deleting through the base pointer reaches ~UserList, and so sets the flag, only because the
    // base destructor is virtual.
    delete list;
    QVERIFY(destroyed);
}

void tst_ListManager::concurrentSetDataReportsEachItemOnce()
{
    RecordingNotifier notifier;
    UserList list;
    list.setName(QStringLiteral("All"));
    // 6 threads offering 400 users make 2400 calls, of which exactly 400 may change the list.
    constexpr int kUsers = 400;
    constexpr int kThreads = 6;
    std::vector<std::unique_ptr<HVUser>> users;
    for (int i = 0; i < kUsers; ++i)
        users.push_back(makeUser(QStringLiteral("u%1").arg(i)));

    // Every thread offers every user: each must enter once and be reported once.
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The lambda captures by reference, so the list and the users must outlive the threads.
        // The users vector is filled before the first thread starts and is only read after that,
        // so it needs no lock.
        threads.emplace_back(QThread::create([&] {
            for (auto& user : users)
                list.setData(0, user.get());
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        QVERIFY(thread->wait(60000));

    QCOMPARE(list.getDataList().size(), kUsers);
    QCOMPARE(notifier.count(12), kUsers);
    QSet<QString> ids;
    for (const auto& move : notifier.moves())
        ids.insert(move.id);
    // 400 events could also mean one user reported twice and another missed. 400 distinct ids rule
    // that out.
    QCOMPARE(ids.size(), kUsers);
}

QTEST_GUILESS_MAIN(tst_ListManager)
#include "tst_listmanager.moc"
