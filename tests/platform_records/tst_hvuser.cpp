/*
 * Checks the user, organisation, union and login-record classes by calling their setters and
 * comparing what the getters and toMap() give back. The test class has no fields, so each case
 * builds its own objects and none relies on another. For users the order of calls matters: the
 * parent's id is set before addSub, because the sub-user's id is built from it. Map checks go from
 * setters through toMap(), and the round trips feed that map to loadMap on a fresh object. One
 * case runs addSub on a second thread while the main thread looks up and copies.
 */
#include "HVLoginInfo.h"
#include "HVOrganize.h"
#include "HVUnion.h"
#include "HVUser.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QVector>

#include <atomic>
#include <thread>

// Users, organisations, unions and login records.
class tst_HVUser : public QObject
{
    Q_OBJECT

private slots:
    void valueTypes();
    void subUsersShareParameters();
    void setIdOnPlainAndSubUser();
    void subUsersSurviveTheirParent();
    void copiesShareSubUsers();
    void subUsersMadeOnTwoThreads();
    void missingParametersReadEmpty();
    void userMapForm();
    void userMapRoundTrip();
    void organisationUsers();
    void loginInfoMapForm();
};

// The type codes are written as plain numbers, so renumbering one of them fails here.
void tst_HVUser::valueTypes()
{
    QCOMPARE(HVUser().getValueType(), 0u);
    QCOMPARE(HVOrganize().getValueType(), 1u);
    QCOMPARE(HVUnion().getValueType(), 4u);
    QCOMPARE(HVLoginInfo().getValueType(), 5u);
}

void tst_HVUser::subUsersShareParameters()
{
    HVUser user;
    user.setID(QStringLiteral("1001"));
    // addSub takes only the suffix and appends it to the parent's id, "1001" + "a2" = "1001a2",
    // while getSub takes the whole id.
    HVUser* sub = user.addSub(QStringLiteral("a2"));
    QVERIFY(sub);
    QCOMPARE(sub->getID(), QStringLiteral("1001a2"));
    // Asking again for the same suffix returns the existing object, so callers may compare
    // sub-users by pointer.
    QCOMPARE(user.addSub(QStringLiteral("a2")), sub);
    QCOMPARE(user.getSub(QStringLiteral("1001a2")), sub);
    // Lookup is case-sensitive, and an unknown id gives a null pointer instead of creating a
    // sub-user.
    QCOMPARE(user.getSub(QStringLiteral("1001A2")), nullptr);
    QCOMPARE(sub->getValueType(), 0u);

    // Parameters are shared both ways: the nick set on the parent is read through the sub-user,
    // and the phone set on the sub-user through the parent.
    user.setNick(QStringLiteral("老王"));
    sub->setPhone(QStringLiteral("13800000000"));
    QCOMPARE(sub->getNick(), QStringLiteral("老王"));
    QCOMPARE(user.getPhone(), QStringLiteral("13800000000"));

    // The sub-user's own id never reaches the shared "id" entry.
    QCOMPARE(sub->toMap().value(QStringLiteral("id")).toString(), QStringLiteral("1001"));
    QVERIFY(user.addSub(QStringLiteral("b")) != sub);
}

void tst_HVUser::setIdOnPlainAndSubUser()
{
    HVUser user;
    user.setID(QStringLiteral("u1"));
    // An empty id is ignored on a plain user, so "u1" stays.
    user.setID(QString());
    QCOMPARE(user.getID(), QStringLiteral("u1"));

    HVUser* sub = user.addSub(QStringLiteral("a1"));
    // On a sub-user setID changes only its own id; the parent's id and the shared "id" entry stay
    // "u1".
    sub->setID(QStringLiteral("other"));
    QCOMPARE(sub->getID(), QStringLiteral("other"));
    QCOMPARE(user.getID(), QStringLiteral("u1"));
    QCOMPARE(user.toMap().value(QStringLiteral("id")).toString(), QStringLiteral("u1"));
    // Unlike a plain user, a sub-user accepts an empty id and then reads back empty.
    sub->setID(QString());
    QCOMPARE(sub->getID(), QString());
}

void tst_HVUser::subUsersSurviveTheirParent()
{
    // Created on the heap so that the parent can be deleted while the sub-user is still in use.
    auto* user = new HVUser;
    user->setID(QStringLiteral("2002"));
    user->setNick(QStringLiteral("n"));
    HVUser copy(*user);
    HVUser* sub = user->addSub(QStringLiteral("a9"));
    // The copy was made before addSub and does not list it.
    QCOMPARE(copy.getSub(QStringLiteral("2002a9")), nullptr);
    // Taken after addSub and before the delete, so this copy lists the sub-user and still hands
    // out the same pointer once the parent is gone.
    HVUser later(*user);
    delete user;
    QCOMPARE(later.getSub(QStringLiteral("2002a9")), sub);
    // The nick was set on the deleted parent, so the parameters a sub-user reads must outlive that
    // parent.
    QCOMPARE(sub->getNick(), QStringLiteral("n"));
}

// Copying a user gives the same sub-user pointers, but assignment gives the target its own
// parameter entries.
void tst_HVUser::copiesShareSubUsers()
{
    HVUser user;
    user.setID(QStringLiteral("3003"));
    HVUser* sub = user.addSub(QStringLiteral("a1"));

    HVUser assigned;
    assigned = user;
    QCOMPARE(assigned.getSub(QStringLiteral("3003a1")), sub);
    // Assignment copies entries, it does not share them.
    user.setEmail(QStringLiteral("x@y"));
    QCOMPARE(assigned.getEmail(), QString());

    // A copy of a sub-user is a sub-user too: setID does not touch "id".
    HVUser subCopy(*sub);
    subCopy.setID(QStringLiteral("renamed"));
    QCOMPARE(user.toMap().value(QStringLiteral("id")).toString(), QStringLiteral("3003"));
}

// Entries that were never set read as 0, false or an empty string. The object is const, so these
// getters must work without changing it.
void tst_HVUser::missingParametersReadEmpty()
{
    const HVUser user;
    QCOMPARE(user.getExtID(), 0);
    QCOMPARE(user.getStrictSelect(), 0);
    QVERIFY(!user.getFriend());
    QVERIFY(!user.getStatus());
    QVERIFY(!user.getIsMamager());
    QVERIFY(!user.BelongingtoEnterprise());
    QVERIFY(user.getNick().isEmpty());
    QVERIFY(user.getUserName().isEmpty());
}

void tst_HVUser::userMapForm()
{
    HVUser user;
    user.setID(QStringLiteral("u7"));
    user.setName(QStringLiteral("张三"));
    user.setUserName(QStringLiteral("zhangsan"));
    user.setAddr(QStringLiteral("addr"));
    user.setEmail(QStringLiteral("e@x"));
    user.setAvatar(QStringLiteral("/tmp/a.png"));
    user.setAvatarUrl(QStringLiteral("http://a"));
    user.setPhone(QStringLiteral("139"));
    user.setGeo(QStringLiteral("1"));
    user.setOrgId(QStringLiteral("o1"));
    user.setOrgName(QStringLiteral("org"));
    user.setOrgsName(QStringLiteral("o"));
    user.setFriend(true);
    user.setPCStatus(true);
    // A false value must still produce its key; "presence_mobile" is among the expected keys
    // below.
    user.setPhoneStatus(false);
    user.setStatus(true);
    user.setStatusSdec(QStringLiteral("busy"));
    user.setExtID(42);
    user.setNick(QStringLiteral("nick"));
    user.setStaffName(QStringLiteral("staff"));
    user.setIsBoss(true);
    user.setStrictSelect(3);
    user.setBelongingtoEnterprise(true);
    user.setIsManager(true);

    const QVariantMap map = user.toMap();
    // 24 setters were called, yet the map has 18 keys: 17 plain ones, and "extendParam", which
    // packs the other 7 values into one JSON text.
    const QStringList plain { "id", "showname", "username", "address", "email", "avatar_local", "avatar_url", "phone",
        "gender", "org_id", "org_name", "org_short_name", "is_friend", "presence_tkpc", "presence_mobile", "presence",
        "status_describe", "extendParam" };
    QStringList keys = map.keys();
    QStringList expected = plain;
    // Both lists are sorted so that only the set of keys counts; a missing key fails as surely as
    // an extra one.
    keys.sort();
    expected.sort();
    QCOMPARE(keys, expected);
    QCOMPARE(map.value(QStringLiteral("presence_tkpc")).type(), QVariant::Bool);

    // Text that is not valid JSON would give an empty object here, and the key comparison below
    // would fail.
    const QJsonObject extend
        = QJsonDocument::fromJson(map.value(QStringLiteral("extendParam")).toString().toUtf8()).object();
    QStringList extendKeys = extend.keys();
    extendKeys.sort();
    QStringList expectedExtend { "business_userId", "business_nick", "business_staffName", "business_isBoss",
        "business_StrictSelect", "business_BelongingtoEnterprise", "business_isManager" };
    expectedExtend.sort();
    QCOMPARE(extendKeys, expectedExtend);
    QCOMPARE(extend.value(QStringLiteral("business_nick")).toString(), QStringLiteral("nick"));
    // QJsonValue::toInt gives 0 for a JSON string, so this also proves that 42 was stored as a
    // number.
    QCOMPARE(extend.value(QStringLiteral("business_userId")).toInt(), 42);
}

void tst_HVUser::userMapRoundTrip()
{
    HVUser user;
    user.setID(QStringLiteral("u8"));
    user.setNick(QStringLiteral("昵称"));
    user.setExtID(9);
    user.setIsManager(true);
    user.setPCStatus(true);
    // A temporary parameter stays with the object and is left out of toMap(), so the loaded user
    // returns an invalid QVariant for it.
    user.setTempParam(QStringLiteral("seen"), true);

    HVUser loaded;
    // Nick, ExtID and the manager flag travel inside the "extendParam" text, so loadMap has to
    // unpack it as well as the plain keys.
    loaded.loadMap(user.toMap());
    QCOMPARE(loaded.getID(), QStringLiteral("u8"));
    QCOMPARE(loaded.getNick(), QStringLiteral("昵称"));
    QCOMPARE(loaded.getExtID(), 9);
    QVERIFY(loaded.getIsMamager());
    QVERIFY(loaded.getPCStatus());
    QVERIFY(!loaded.getTempParam(QStringLiteral("seen")).isValid());
}

void tst_HVUser::organisationUsers()
{
    HVOrganize org;
    org.addUser(QStringLiteral("a"));
    org.addUser(QStringLiteral("b"));
    org.addUser(QStringLiteral("a"));
    // getUsers appends to the list it is given and returns that list's new length: 2 entries
    // already there + 3 users = 5. Duplicate ids are kept.
    QList<QString> out { QStringLiteral("x"), QStringLiteral("y") };
    QCOMPARE(org.getUsers(out), 5);
    QCOMPARE(out, (QList<QString> { "x", "y", "a", "b", "a" }));

    // Only the first match goes: a, b, a becomes b, a.
    org.removeUser(QStringLiteral("a"));
    QList<QString> after;
    QCOMPARE(org.getUsers(after), 2);
    QCOMPARE(after, (QList<QString> { "b", "a" }));

    // The id list is not part of the map form, and copies take it along.
    QVERIFY(!org.toMap().contains(QStringLiteral("users")));
    HVOrganize copy(org);
    QList<QString> copied;
    QCOMPARE(copy.getUsers(copied), 2);
}

void tst_HVUser::loginInfoMapForm()
{
    HVLoginInfo info;
    info.setID(QStringLiteral("13900000000"));
    info.setPassword(QStringLiteral("secret"));
    info.setRememberPwd(true);
    info.setAutoLogin(false);
    info.setLoginModel(1);
    // This value would also fit in 32 bits, so it is the type check on "last_time" that guards the
    // width.
    info.setLoginTime(1700000000);

    const QVariantMap map = info.toMap();
    QCOMPARE(map.value(QStringLiteral("id")).toString(), QStringLiteral("13900000000"));
    QCOMPARE(map.value(QStringLiteral("password")).toString(), QStringLiteral("secret"));
    QCOMPARE(map.value(QStringLiteral("remember_password")).type(), QVariant::Bool);
    QCOMPARE(map.value(QStringLiteral("login_model")).type(), QVariant::UInt);
    // Seconds, as a signed 64-bit number.
    QCOMPARE(map.value(QStringLiteral("last_time")).type(), QVariant::LongLong);

    HVLoginInfo loaded;
    loaded.loadMap(map);
    QCOMPARE(loaded.getID(), QStringLiteral("13900000000"));
    QCOMPARE(loaded.getPassword(), QStringLiteral("secret"));
    QVERIFY(loaded.getRememberPwd());
    QVERIFY(!loaded.getAutoLogin());
    QCOMPARE(loaded.getLoginModel(), 1u);
    QCOMPARE(loaded.getLoginTime(), qint64(1700000000));

    // Forgetting the password on request leaves nothing behind in the map form.
    info.setPassword(QString());
    // Holds whether the key is absent or its value is empty, since both read as an empty string.
    QVERIFY(info.toMap().value(QStringLiteral("password")).toString().isEmpty());
}

// Sub-users are asked for on the stream's thread, the GUI's and the list's
// tasks at once: each suffix still gets one sub-user, whoever made it.
void tst_HVUser::subUsersMadeOnTwoThreads()
{
    constexpr int kSubs = 2000;
    HVUser user;
    user.setID(QStringLiteral("1001"));
    // Sized before the thread starts, so the maker only fills existing elements. The main thread
    // reads them after the join.
    QVector<HVUser*> made(kSubs, nullptr);
    std::atomic_bool done { false };
    // A standard thread: ThreadSanitizer sees its join.
    std::thread maker([&] {
        // No QVERIFY may stand between the thread's start and its join: a failing one returns
        // early, and destroying a joinable std::thread ends the program.
        for (int i = 0; i < kSubs; ++i)
            made[i] = user.addSub(QStringLiteral("a%1").arg(i));
        done = true;
    });
    // At most three passes; the flag is looked at only between passes, so a pass that has begun
    // runs to its end.
    for (int round = 0; round < 3 && !done; ++round) {
        // Counts down while the maker counts up, so lookups meet suffixes not made yet as well as
        // finished ones. A null result is fine here.
        for (int i = kSubs - 1; i >= 0; --i) {
            user.getSub(QStringLiteral("1001a%1").arg(i));
            // Copies take the list as well.
            if (i % 97 == 0) {
                // With 2000 suffixes this makes 21 copies per pass, at i = 0, 97, ... 1940.
                HVUser copy(user);
                copy.getSub(QStringLiteral("1001a0"));
            }
        }
    }
    maker.join();
    for (int i = 0; i < kSubs; ++i) {
        QVERIFY(made.at(i));
        // A second addSub must return the maker's pointer; a lost or doubled entry would give
        // another one.
        QCOMPARE(user.addSub(QStringLiteral("a%1").arg(i)), made.at(i));
    }
}

// Runs with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(tst_HVUser)
#include "tst_hvuser.moc"
