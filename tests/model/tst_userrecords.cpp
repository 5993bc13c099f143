/*
 * Checks how the user, role and membership records read replies and write maps. JSON text or a
 * hand-made map goes through loadMap, and the members or the result of toMap are compared. Single
 * values and nested records are overwritten by each load, falling back to defaults when the reply
 * lacks them, whereas lists grow. The slots are independent of each other and need no order.
 */
#include "HctRolesBody.h"
#include "SessionUserInfo.h"
#include "UserInfo.h"
#include "VipInfoExtBody.h"

#include <QJsonDocument>
#include <QTest>

class TestUserRecords : public QObject
{
    Q_OBJECT

private slots:
    void convertsScalars_data();
    void convertsScalars();
    void missingNestedRecordResets();
    void copiesAreIndependent();
    void listsAppendAndSkipWrongKinds();
    void writesEveryKeyWhateverItsValue();
};

void TestUserRecords::convertsScalars_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("userName");

    QTest::newRow("number") << QByteArray(R"({"id":42,"userName":"a"})") << 42 << "a";
    // Both directions of conversion: the text "42" fills the int, the number 7 fills the text.
    QTest::newRow("text holding a number") << QByteArray(R"({"id":"42","userName":7})") << 42 << "7";
    QTest::newRow("null") << QByteArray(R"({"id":null,"userName":null})") << 0 << "";
    QTest::newRow("missing") << QByteArray("{}") << 0 << "";
    QTest::newRow("not a number") << QByteArray(R"({"id":"x1","userName":"b"})") << 0 << "b";
}

void TestUserRecords::convertsScalars()
{
    QFETCH(QByteArray, json);
    QFETCH(int, id);
    QFETCH(QString, userName);

    UserInfo user;
    // Values set beforehand show that a null, missing or unreadable key resets the member rather
    // than leaving 99 or "before" in place.
    user.id = 99;
    user.userName = QStringLiteral("before");
    user.loadMap(QJsonDocument::fromJson(json).toVariant().toMap());
    QCOMPARE(user.id, id);
    QCOMPARE(user.userName, userName);
}

void TestUserRecords::missingNestedRecordResets()
{
    VipInfoExtBody body;
    body.mbInfoExt.status = 2;
    body.mbInfoExt.grade = QStringLiteral("gold");
    body.ascore = 5;
    body.loadMap(QVariantMap { { "desc", "d" } });
    QCOMPARE(body.mbInfoExt.status, 0);
    QVERIFY(body.mbInfoExt.grade.isEmpty());
    QCOMPARE(body.ascore, 0);
    QCOMPARE(body.desc, QStringLiteral("d"));
}

void TestUserRecords::copiesAreIndependent()
{
    VipInfoExtBody original;
    original.mbInfoExt.grade = QStringLiteral("gold");
    HctRolesBody roles;
    roles.userRoleList.append(UserRole());

    VipInfoExtBody copy = original;
    copy.mbInfoExt.grade = QStringLiteral("silver");
    HctRolesBody rolesCopy = roles;
    // The non-const index access makes the copy's list its own before the change, so the
    // original's role keeps its empty name.
    rolesCopy.userRoleList[0].roleName = QStringLiteral("r");
    QCOMPARE(original.mbInfoExt.grade, QStringLiteral("gold"));
    QVERIFY(roles.userRoleList.at(0).roleName.isEmpty());
}

void TestUserRecords::listsAppendAndSkipWrongKinds()
{
    const QVariantMap reply = QJsonDocument::fromJson(R"({"userRoleList":[
        {"userID":1,"roleCode":"A","organID":3,"roleName":"first"},
        {"userID":2,"roleCode":"B","organID":3,"roleName":"second"}]})")
                                  .toVariant()
                                  .toMap();
    HctRolesBody body;
    body.loadMap(reply);
    // The second load appends, giving four roles; index 3 is the second role of the second load.
    body.loadMap(reply);
    QCOMPARE(body.userRoleList.size(), 4);
    QCOMPARE(body.userRoleList.at(0).roleName, QStringLiteral("first"));
    QCOMPARE(body.userRoleList.at(1).userID, 2);
    QCOMPARE(body.userRoleList.at(3).roleCode, QStringLiteral("B"));

    body.loadMap(QVariantMap { { "userRoleList", "not a list" } });
    QCOMPARE(body.userRoleList.size(), 4);
}

// Nine keys are written with one member set. buId comes out as text though nothing was assigned to
// it, and a default role inside the list still writes its four keys.
void TestUserRecords::writesEveryKeyWhateverItsValue()
{
    SessionUserInfo info;
    info.userId = 5;
    const QVariantMap map = info.toMap();
    QCOMPARE(map.size(), 9);
    QCOMPARE(map.value("userId").userType(), int(QMetaType::Int));
    QCOMPARE(map.value("buId").userType(), int(QMetaType::QString));

    HctRolesBody roles;
    roles.userRoleList.append(UserRole());
    const QVariant list = roles.toMap().value("userRoleList");
    QCOMPARE(list.userType(), int(QMetaType::QVariantList));
    QCOMPARE(list.toList().at(0).toMap().size(), 4);
}

QTEST_GUILESS_MAIN(TestUserRecords)
#include "tst_userrecords.moc"
