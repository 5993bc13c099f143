// The avatar cache: local paths and object keys of avatars, nothing before
// the login or for ids that are not plain names, and employees turned into
// context-store users.
#include "CFriendsImpl.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "TestHome.h"

#include <QtTest>

namespace {

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

} // namespace

class TestFriendsImpl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void avatarPaths_data();
    void avatarPaths();
    void nothingBeforeTheLogin();
    void employeesBecomeUsers();

private:
    TestHome m_home;
};

void TestFriendsImpl::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
}

void TestFriendsImpl::avatarPaths_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    QTest::newRow("user") << 0 << "42" << "avatar_user_42@100h_100w.png" << "logo/user/42_logo";
    QTest::newRow("organisation") << 1 << "7" << "avatar_organize_7@100h_100w.png" << "logo/organ/7_logo";
    QTest::newRow("alliance") << 3 << "9" << "avatar_union_9@100h_100w.png" << "logo/union/9_logo";
    QTest::newRow("id that is not a plain name") << 0 << "../../x" << "" << "logo/user/../../x_logo";
}

void TestFriendsImpl::avatarPaths()
{
    QFETCH(int, kind);
    QFETCH(QString, id);
    QFETCH(QString, file);
    QFETCH(QString, key);
    ctx()->GetMySelf()->setPhone(QStringLiteral("13800001001"));
    const QString folder = m_home.filePath(QStringLiteral("rec/files/13800001001/avatar/"));
    CFriendsImpl* cache = CFriendsImpl::instance();
    const QString expected = file.isEmpty() ? QString() : folder + file;
    QCOMPARE(cache->getLocalImagePath(kind, id, QString()), expected);
    // A given object key changes the download, never the local name.
    QCOMPARE(cache->getImagePath(kind, id, QStringLiteral("a/b.png")), expected);
    QCOMPARE(cache->getRemoteImageKey(kind, id), key);
    QVERIFY(QFileInfo(folder).isDir());
}

void TestFriendsImpl::nothingBeforeTheLogin()
{
    ctx()->GetMySelf()->setPhone(QString());
    QVERIFY(CFriendsImpl::instance()->getImagePath(0, QStringLiteral("42"), QString()).isEmpty());
}

void TestFriendsImpl::employeesBecomeUsers()
{
    ctx()->GetMySelf()->setPhone(QStringLiteral("13800001001"));
    EmployeeExt employee;
    employee.buId = QStringLiteral("li_bu");
    employee.userId = 52;
    employee.nickName = QStringLiteral("李四");
    employee.bindPhone = QStringLiteral("13900000001");
    employee.isMain = 1;
    employee.isOnline = 1;
    employee.sdesc = QStringLiteral("忙碌");
    employee.staffName = QStringLiteral("李");
    CFriendsImpl::instance()->addEmployees(
        QStringLiteral("501"), QStringLiteral("华东汽配"), QStringLiteral("华东"), { employee });
    HVUser* user = ctx()->GetUser(QStringLiteral("li_bu"));
    QVERIFY(user);
    QCOMPARE(user->getName(), QStringLiteral("李四"));
    QCOMPARE(user->getNick(), QStringLiteral("李四"));
    QCOMPARE(user->getPhone(), QStringLiteral("13900000001"));
    QVERIFY(user->getIsBoss());
    QCOMPARE(user->getExtID(), 52);
    QCOMPARE(user->getStaffName(), QStringLiteral("李"));
    QVERIFY(user->getStatus());
    QCOMPARE(user->getStatusSdec(), QStringLiteral("忙碌"));
    QCOMPARE(user->getOrgId(), QStringLiteral("501"));
    QCOMPARE(user->getOrgName(), QStringLiteral("华东汽配"));
    QCOMPARE(user->getOrgsName(), QStringLiteral("华东"));
    QVERIFY(user->getAvatar().endsWith(QStringLiteral("/avatar/avatar_user_52@100h_100w.png")));
}

QTEST_MAIN(TestFriendsImpl)
#include "tst_friendsimpl.moc"
