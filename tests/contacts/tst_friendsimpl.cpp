// The avatar cache: local paths, object keys and downloads of every picture
// kind, finished downloads announced by kind, REST records turned into
// context-store values, and the two background refreshes.
#include "ApiServiceBase.h"
#include "CFriendsImpl.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVOrganize.h"
#include "HVPlatform.h"
#include "HVUnion.h"
#include "HVUser.h"
#include "IContextService.h"
#include "SessionData.h"
#include "TestHome.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr auto kPhone = "13800001001";

// The store belongs to the platform singleton and nothing here empties it between tests. Records
// of one test stay visible to later ones, so a new test needs ids no other uses, or a check such
// as the absence of organisation 803 could fail.
IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// The record is dereferenced unchecked, so it must have been found in the store first.
QVariant business(ValueObject* record, const char* key)
{
    return record->getExtendParam(QString::fromLatin1(key), QStringLiteral("business"));
}

struct Queued
{
    QString local;
    QString url;
    bool override;
};

} // namespace

// Drives the CFriendsImpl singleton against a home folder, a local REST server and a task sink
// that records download orders instead of running them. The singleton, the context store and
// SessionData outlive a single test, so a test sets the user or reply it depends on before calling
// the cache.
class TestFriendsImpl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void avatarPaths_data();
    void avatarPaths();
    void nothingBeforeTheLogin();
    void downloads_data();
    void downloads();
    void uploadKeysNeverRepeat();
    void finishedDownloads_data();
    void finishedDownloads();
    void employeesBecomeUsers();
    void organisationWithPicturesAndMembership();
    void friendsAndRequestsByType();
    void organisationRequestFillsStoreAndSession();
    void membershipRequestWithoutResult();

private:
    QString userFolder(const QString& sub) const
    {
        return m_home.filePath(QStringLiteral("rec/files/%1/%2/").arg(QLatin1String(kPhone), sub));
    }

    TestHome m_home;
    FakeRestServer m_server;
    // Filled by the sink installed in initTestCase() and emptied by init(), so the counts cover
    // the current data row alone.
    QList<Queued> m_queued;
};

void TestFriendsImpl::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    // The server answers by full path. With this base a call named oum202 arrives as
    // /ctx/tks2/oum202, the string under which the tests register replies, so the two must change
    // together.
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    // A failing QCOMPARE in here returns from the lambda, not from the test: the failure is
    // recorded, the order is missing from m_queued, and the test goes on to its own checks.
    CFriendsImpl::instance()->setTaskSink([this](const HVFileInfo& info, TaskType type, TaskPrior prior) {
        QCOMPARE(type, TaskDownload);
        QCOMPARE(prior, TaskPriorNormal);
        m_queued.append({ info.local_path, info.url, info.override });
    });
}

void TestFriendsImpl::init()
{
    // Needed again before each test and data row, because nothingBeforeTheLogin() leaves the phone
    // empty and no path is given out without it.
    ctx()->GetMySelf()->setPhone(QString::fromLatin1(kPhone));
    m_queued.clear();
    m_server.clearRequests();
}

// The kind selects both the word in the file name and the folder in the object key: kind 1 with id
// 7 gives avatar_organize_7 and logo/organ/7_logo. An empty file column stands for an empty path.
void TestFriendsImpl::avatarPaths_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    QTest::newRow("user") << 0 << "42" << "avatar_user_42@100h_100w.png" << "logo/user/42_logo";
    QTest::newRow("organisation") << 1 << "7" << "avatar_organize_7@100h_100w.png" << "logo/organ/7_logo";
    QTest::newRow("alliance") << 3 << "9" << "avatar_union_9@100h_100w.png" << "logo/union/9_logo";
    // The key takes the id as it stands while the local path is refused, so the two results are
    // checked separately.
    QTest::newRow("id that is not a plain name") << 0 << "../../x" << "" << "logo/user/../../x_logo";
}

void TestFriendsImpl::avatarPaths()
{
    QFETCH(int, kind);
    QFETCH(QString, id);
    QFETCH(QString, file);
    QFETCH(QString, key);
    const QString folder = userFolder(QStringLiteral("avatar"));
    CFriendsImpl* cache = CFriendsImpl::instance();
    const QString expected = file.isEmpty() ? QString() : folder + file;
    // Of the three cache calls below, only getImagePath() orders a download, which is why a valid
    // row ends with one entry in the queue and not more.
    QCOMPARE(cache->getLocalImagePath(kind, id, QString()), expected);
    // A given object key changes the download, never the local name.
    QCOMPARE(cache->getImagePath(kind, id, QStringLiteral("a/b.png")), expected);
    QCOMPARE(cache->getRemoteImageKey(kind, id), key);
    QVERIFY(QFileInfo(folder).isDir());
    // A name that would leave the folder is never downloaded.
    QCOMPARE(m_queued.size(), file.isEmpty() ? 0 : 1);
}

// Kind 0 with id 42 and no key gives a path and a download in downloads(); the empty phone is the
// one difference here.
void TestFriendsImpl::nothingBeforeTheLogin()
{
    ctx()->GetMySelf()->setPhone(QString());
    QVERIFY(CFriendsImpl::instance()->getImagePath(0, QStringLiteral("42"), QString()).isEmpty());
    QVERIFY(m_queued.isEmpty());
}

// Whether an existing copy is kept depends on the kind. User avatars, alliance logos and business
// pictures are ordered again, while organisation pictures (2) and car-maker logos (6) already on
// disk are not.
void TestFriendsImpl::downloads_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("local"); // below the user's folder
    QTest::addColumn<QString>("url"); // "" when nothing is queued
    QTest::newRow("user avatar, key from the id")
        << 0 << "42" << "" << false << "avatar/avatar_user_42@100h_100w.png" << "logo/user/42_logo@100h_100w.png";
    QTest::newRow("user avatar fetched again over the copy")
        << 0 << "42" << "" << true << "avatar/avatar_user_42@100h_100w.png" << "logo/user/42_logo@100h_100w.png";
    // A given key gets the size suffix too, although it already ends in .png. The local name still
    // comes from the id, so it is the same whichever key was used.
    QTest::newRow("user avatar, given key")
        << 0 << "42" << "a/b.png" << false << "avatar/avatar_user_42@100h_100w.png" << "a/b.png@100h_100w.png";
    QTest::newRow("organisation logo")
        << 1 << "7" << "" << false << "avatar/avatar_organize_7@100h_100w.png" << "logo/organ/7_logo@100h_100w.png";
    QTest::newRow("alliance logo")
        << 3 << "9" << "" << true << "avatar/avatar_union_9@100h_100w.png" << "logo/union/9_logo@100h_100w.png";
    QTest::newRow("car-maker logo missing")
        << 6 << "17" << "" << false << "CarLogo/17@30h_30w.png" << "logo/carlogo/17.png@30h_30w.png";
    QTest::newRow("car-maker logo kept") << 6 << "17" << "" << true << "CarLogo/17@30h_30w.png" << "";
    // For kinds 2, 4 and 5 the local name is what follows the last slash of the key, here p.jpg
    // out of organ/x/p.jpg, and neither path nor url gets a size suffix.
    QTest::newRow("organisation picture missing") << 2 << "5" << "organ/x/p.jpg" << false << "Organize/p.jpg"
                                                   << "organ/x/p.jpg";
    QTest::newRow("organisation picture kept") << 2 << "5" << "organ/x/p.jpg" << true << "Organize/p.jpg" << "";
    QTest::newRow("business picture") << 4 << "5" << "organ/5_1_2.png" << true << "Bussiness/5_1_2.png"
                                      << "organ/5_1_2.png";
    QTest::newRow("message picture") << 5 << "5" << "m/q.png" << false << "Message/q.png" << "m/q.png";
    // Without a key there is no file name to derive, so the result is the avatar folder with its
    // closing slash, not the Bussiness folder.
    QTest::newRow("picture without key gives the folder") << 4 << "5" << "" << false << "avatar/" << "";
    QTest::newRow("unknown kind gives the folder") << 9 << "5" << "a/b.png" << false << "avatar/" << "";
    QTest::newRow("remote name leaving the folder") << 2 << "5" << "organ/.." << false << "" << "";
}

void TestFriendsImpl::downloads()
{
    QFETCH(int, kind);
    QFETCH(QString, id);
    QFETCH(QString, remote);
    QFETCH(bool, fileExists);
    QFETCH(QString, local);
    QFETCH(QString, url);
    const QString base = m_home.filePath(QStringLiteral("rec/files/%1/").arg(QLatin1String(kPhone)));
    const QString expected = local.isEmpty() ? QString() : base + local;
    if (!local.isEmpty() && !local.endsWith(QLatin1Char('/'))) {
        QFile::remove(expected);
        if (fileExists)
            QVERIFY(m_home.writeFile(QStringLiteral("rec/files/%1/%2").arg(QLatin1String(kPhone), local), "png"));
    }
    QCOMPARE(CFriendsImpl::instance()->getImagePath(kind, id, remote), expected);
    // An empty url means nothing may be queued. The return also keeps first() below from being
    // called on an empty list.
    if (url.isEmpty()) {
        QVERIFY(m_queued.isEmpty());
        return;
    }
    QCOMPARE(m_queued.size(), 1);
    QCOMPARE(m_queued.first().local, expected);
    QCOMPARE(m_queued.first().url, url);
    QVERIFY(m_queued.first().override);
}

// Upload keys for kinds 2, 4 and 5 share one form: organ/, the id, the time in seconds and four
// digits. The kind isn't part of the key, so keys have to differ across kinds too, and a single
// set collects them.
void TestFriendsImpl::uploadKeysNeverRepeat()
{
    CFriendsImpl* cache = CFriendsImpl::instance();
    const QRegularExpression form(QStringLiteral("^organ/9_(\\d+)_\\d{4}$"));
    // The loop makes 300 x 3 = 900 keys. Drawn freely from 10,000 values within one second, they
    // would give about 900 x 899 / 2 / 10,000 = 40 equal pairs, so passing takes more than random
    // digits.
    QSet<QString> keys;
    // Far more keys than one second's four digits would keep apart by luck.
    for (int i = 0; i < 300; ++i) {
        for (int kind : { 2, 4, 5 }) {
            const QString key = cache->getRemoteImageKey(kind, QStringLiteral("9"));
            const auto match = form.match(key);
            QVERIFY2(match.hasMatch(), qPrintable(key));
            // One second of tolerance, because the clock may move on between making the key and
            // this check.
            QVERIFY(qAbs(match.captured(1).toLongLong() - QDateTime::currentSecsSinceEpoch()) <= 1);
            QVERIFY2(!keys.contains(key), qPrintable(key));
            keys.insert(key);
        }
    }
    QCOMPARE(cache->makeRandomDigits(0), QString());
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{6}$")).match(cache->makeRandomDigits(6)).hasMatch());
    QCOMPARE(cache->getRemoteImageKey(7, QStringLiteral("9")), QString());
}

// The handler is given a file and a result code but no kind, so the kind it announces has to be
// derived from the path.
void TestFriendsImpl::finishedDownloads_data()
{
    QTest::addColumn<QString>("file"); // below the user's folder, or the home for the banner
    QTest::addColumn<uint>("ret");
    QTest::addColumn<int>("kind"); // -1 when nothing is announced
    QTest::addColumn<bool>("banner");
    QTest::newRow("organisation picture") << "Organize/p.jpg" << 200u << 2 << false;
    QTest::newRow("organisation picture failed") << "Organize/p.jpg" << 404u << -1 << false;
    QTest::newRow("business picture") << "Bussiness/b.png" << 200u << 4 << false;
    QTest::newRow("car-maker logo") << "CarLogo/17@30h_30w.png" << 200u << 6 << false;
    // Own means the id that finishedDownloads() puts into the session, 10. The whole number in the
    // file name has to match, as the next row shows with 110.
    QTest::newRow("own avatar") << "avatar/avatar_user_10@100h_100w.png" << 200u << 0 << false;
    // Another user's avatar whose name holds the digits of the own id.
    QTest::newRow("another avatar") << "avatar/avatar_user_110@100h_100w.png" << 200u << -1 << false;
    QTest::newRow("organisation logo") << "avatar/avatar_organize_10@100h_100w.png" << 200u << -1 << false;
    QTest::newRow("message picture") << "Message/m.png" << 200u << -1 << false;
    // The banner lies outside the user's folder and is announced even with 404, unlike the
    // organisation picture above.
    QTest::newRow("banner") << "rec/files/agentoperatelogo.png" << 404u << -1 << true;
}

void TestFriendsImpl::finishedDownloads()
{
    QFETCH(QString, file);
    QFETCH(uint, ret);
    QFETCH(int, kind);
    QFETCH(bool, banner);
    UserInfo me;
    me.id = 10;
    SessionData::setUserInfo(me);
    CFriendsImpl* cache = CFriendsImpl::instance();
    const QString relative = banner ? file : QStringLiteral("rec/files/%1/%2").arg(QLatin1String(kPhone), file);
    QVERIFY(cache->getLocalImagePath(0, QStringLiteral("1"), QString()).size() > 0); // makes the user's folder
    for (const char* sub : { "Organize", "Bussiness", "CarLogo", "Message" })
        QVERIFY(!userFolder(QString::fromLatin1(sub)).isEmpty() && QDir().mkpath(userFolder(QString::fromLatin1(sub))));

    // An empty result file goes whatever the result, except the banner's.
    QVERIFY(m_home.writeFile(relative, QByteArray()));
    // Both spies are checked before the second OnDownloadedImage() call, so their counts belong to
    // the run with the empty file.
    QSignalSpy images(cache, &CFriendsImpl::sgImageDownloaded);
    QSignalSpy banners(cache, &CFriendsImpl::sgOperateLogoDownloaded);
    HVFileInfo info;
    info.setFile(m_home.filePath(relative));
    cache->OnDownloadedImage(info, ret);
    QCOMPARE(banners.size(), banner ? 1 : 0);
    QCOMPARE(images.size(), kind < 0 ? 0 : 1);
    // The announcement carries the path even though the empty file behind it is gone by the time
    // the call returns.
    if (kind >= 0) {
        QCOMPARE(images.first().at(0).toInt(), kind);
        QCOMPARE(images.first().at(1).toString(), m_home.filePath(relative));
    }
    QCOMPARE(QFileInfo::exists(m_home.filePath(relative)), banner);

    // A file with content stays.
    QVERIFY(m_home.writeFile(relative, "png"));
    cache->OnDownloadedImage(info, ret);
    QVERIFY(QFileInfo::exists(m_home.filePath(relative)));
}

// buId is the key in the store, while the numeric userId becomes the ext id and part of the
// avatar's file name. The nickname fills both name and nick; staffName stays apart.
void TestFriendsImpl::employeesBecomeUsers()
{
    EmployeeExt employee;
    employee.buId = QStringLiteral("li_bu");
    employee.userId = 52;
    employee.nickName = QStringLiteral("李四");
    employee.bindPhone = QStringLiteral("13900000001");
    employee.isMain = 1;
    employee.isOnline = 1;
    employee.sdesc = QStringLiteral("忙碌");
    employee.staffName = QStringLiteral("李");
    // The three strings are the organisation's id, full name and short name; the user returns them
    // from getOrgId(), getOrgName() and getOrgsName().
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

void TestFriendsImpl::organisationWithPicturesAndMembership()
{
    CFriendsImpl* cache = CFriendsImpl::instance();
    VipInfoExt vip;
    vip.grade = QStringLiteral("gold");
    vip.organName = QStringLiteral("金牌会员");
    vip.expireTime = QStringLiteral("2027-01-01");
    vip.autoRenew = 1;
    vip.status = 2;
    // Before the organisation is stored, membership data has nowhere to go.
    cache->setOrganVipInfo(601, vip);
    QVERIFY(!ctx()->GetOrg(QStringLiteral("601")));

    OrganFullInfoBody body;
    body.organ.id = 601;
    body.organ.organName = QStringLiteral("申城汽配");
    body.organ.organAbbr = QStringLiteral("申配");
    body.organ.logoPath = QStringLiteral("logo/organ/601_logo");
    body.organ.isCertified = 1;
    body.isOrganFriends = 1;
    body.mbInfoExt = vip;
    // Three photos and two vehicle makes are listed. The middle photo and make 28 are put on disk
    // before the call, so two photos and the logo of make 27 remain to be fetched.
    for (const char* path : { "organ/601_a.jpg", "organ/601_b.jpg", "organ/601_c.jpg" }) {
        OrganPhotoInfo photo;
        photo.organID = 601;
        photo.path = QString::fromLatin1(path);
        body.organ.organPhotoList.append(photo);
    }
    for (const char* make : { "27", "28" }) {
        OrganVehicleInfo vehicle;
        vehicle.makeID = QString::fromLatin1(make);
        body.organ.organVehicleList.append(vehicle);
    }
    // One photo and one logo are on disk already.
    QVERIFY(m_home.writeFile(QStringLiteral("rec/files/%1/Organize/601_b.jpg").arg(QLatin1String(kPhone)), "jpg"));
    QVERIFY(m_home.writeFile(QStringLiteral("rec/files/%1/CarLogo/28@30h_30w.png").arg(QLatin1String(kPhone)), "p"));
    cache->addOrganizeFull(body);

    QStringList urls;
    for (const Queued& queued : m_queued)
        urls << queued.url;
    // The order is part of the check: the organisation's logo, then the photos in list order, then
    // the car-maker logo.
    QCOMPARE(urls,
        QStringList({ "logo/organ/601_logo@100h_100w.png", "organ/601_a.jpg", "organ/601_c.jpg",
            "logo/carlogo/27.png@30h_30w.png" }));
    HVOrganize* organ = ctx()->GetOrg(QStringLiteral("601"));
    QVERIFY(organ);
    QCOMPARE(organ->getName(), QStringLiteral("申城汽配"));
    QCOMPARE(business(organ, "organAbbreviation").toString(), QStringLiteral("申配"));
    QCOMPARE(business(organ, "isOrganFriend").toInt(), 1);
    QCOMPARE(business(organ, "organCertificate").toInt(), 1);
    // The stored avatar is the local path built from the id, not the logoPath of the record.
    QCOMPARE(business(organ, "organizeAvatar").toString(), userFolder("avatar") + "avatar_organize_601@100h_100w.png");
    QCOMPARE(business(organ, "organVipGrade").toString(), QStringLiteral("gold"));
    QCOMPARE(business(organ, "organVipName").toString(), QStringLiteral("金牌会员"));
    QCOMPARE(business(organ, "organVipEnding").toString(), QStringLiteral("2027-01-01"));
    QCOMPARE(business(organ, "organVipAutoFree").toInt(), 1);
    QCOMPARE(business(organ, "organVipStatis").toInt(), 2);

    // A user of that organisation takes its names.
    UserInfo user;
    // The user carries the organisation's id but neither of its names, so addUser() has to find
    // them in the store under 601, which is why the organisation is added first.
    user.buID = QStringLiteral("bu_601_1");
    user.id = 77;
    user.organID = 601;
    user.nickName = QStringLiteral("王五");
    cache->addUser(user);
    HVUser* stored = ctx()->GetUser(QStringLiteral("bu_601_1"));
    QVERIFY(stored);
    QCOMPARE(stored->getOrgName(), QStringLiteral("申城汽配"));
    QCOMPARE(stored->getOrgsName(), QStringLiteral("申配"));
}

// The type decides the store: 1 and 4 become organisations, 2 and 3 alliances, and 5 is dropped.
// In friend requests the type is text, "1" for an organisation and "2" for an alliance.
void TestFriendsImpl::friendsAndRequestsByType()
{
    CFriendsImpl* cache = CFriendsImpl::instance();
    QList<FriendInfo> friends;
    const struct
    {
        int id;
        int type;
    } entries[] = { { 701, 1 }, { 702, 4 }, { 703, 2 }, { 704, 3 }, { 705, 5 } };
    for (const auto& entry : entries) {
        FriendInfo info;
        info.id = entry.id;
        info.type = entry.type;
        info.name = QStringLiteral("伙伴%1").arg(entry.id);
        info.logoPath = QStringLiteral("logo/%1").arg(entry.id);
        friends.append(info);
    }
    cache->addFriends(friends);
    QVERIFY(ctx()->GetOrg(QStringLiteral("701")));
    QVERIFY(ctx()->GetOrg(QStringLiteral("702")));
    QVERIFY(ctx()->GetUnion(QStringLiteral("703")));
    QCOMPARE(business(ctx()->GetUnion(QStringLiteral("704")), "unionAvatar").toString(),
        userFolder("avatar") + "avatar_union_704@100h_100w.png");
    QVERIFY(!ctx()->GetOrg(QStringLiteral("705")) && !ctx()->GetUnion(QStringLiteral("705")));

    QList<FriendRequest> requests;
    for (const char* type : { "1", "2", "x" }) {
        FriendRequest request;
        // requests.size() is the count before the append, so the ids are 710, 711 and 712.
        request.objectID = 710 + requests.size();
        request.type = QString::fromLatin1(type);
        request.status = 3;
        request.createTime = 1700000000;
        requests.append(request);
    }
    cache->addFriendRequests(requests);
    HVOrganize* organ = ctx()->GetOrg(QStringLiteral("710"));
    QVERIFY(organ);
    QCOMPARE(business(organ, "friendStatus").toInt(), 3);
    // The expected text is made from the same seconds in local time, so the check doesn't depend
    // on the machine's time zone.
    QCOMPARE(business(organ, "friendApplyTime").toString(),
        QDateTime::fromSecsSinceEpoch(1700000000).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    QVERIFY(ctx()->GetUnion(QStringLiteral("711")));
    QVERIFY(!ctx()->GetOrg(QStringLiteral("712")) && !ctx()->GetUnion(QStringLiteral("712")));
}

void TestFriendsImpl::organisationRequestFillsStoreAndSession()
{
    UserInfo me;
    me.id = 10;
    // Makes 801 the user's own organisation, which decides whether a reply also reaches the
    // session.
    me.organID = 801;
    SessionData::setUserInfo(me);
    const QVariantMap organ { { "id", 801 }, { "organName", "自家汽配" }, { "organAbbr", "自家" } };
    m_server.setReply(QStringLiteral("/ctx/tks2/oum202"),
        FakeRestServer::json(QVariantMap { { "retCode", "200" },
            { "result", QVariantMap { { "organ", organ }, { "mbInfoExt", QVariantMap { { "grade", "silver" } } } } } }));
    CFriendsImpl::instance()->requestOrganInfo(801);
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetOrg(QStringLiteral("801")), 20000);
    QCOMPARE(m_server.lastRequest(QStringLiteral("/ctx/tks2/oum202")).map().value("param").toMap().value("queryOrganId")
                 .toString(),
        QStringLiteral("801"));
    QCOMPARE(ctx()->GetOrg(QStringLiteral("801"))->getName(), QStringLiteral("自家汽配"));
    QCOMPARE(business(ctx()->GetOrg(QStringLiteral("801")), "organVipGrade").toString(), QStringLiteral("silver"));
    // Read without waiting: the session has to be filled by the time the organisation shows up in
    // the store.
    QCOMPARE(SessionData::getOrganInfo().organName, QStringLiteral("自家汽配"));

    // Another organisation enters the store but not the session.
    m_server.setReply(QStringLiteral("/ctx/tks2/oum202"),
        FakeRestServer::json(QVariantMap { { "retCode", "200" },
            { "result", QVariantMap { { "organ", QVariantMap { { "id", 802 }, { "organName", "别家" } } } } } }));
    CFriendsImpl::instance()->requestOrganInfo(802);
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetOrg(QStringLiteral("802")), 20000);
    QCOMPARE(SessionData::getOrganInfo().organName, QStringLiteral("自家汽配"));

    // A failed reply changes nothing.
    m_server.clearRequests();
    m_server.setReply(QStringLiteral("/ctx/tks2/oum202"),
        FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "企业不存在" } }));
    CFriendsImpl::instance()->requestOrganInfo(803);
    // The request list was cleared above, since the two earlier requests would satisfy this wait
    // at once. More than one request is accepted.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QStringLiteral("/ctx/tks2/oum202")) >= 1, 20000);
    // An absence can't be waited for. Once the request has reached the server, the thread pool has
    // to run idle and the events posted to this thread have to be delivered; only then does a
    // missing 803 show that the failed reply was dropped.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
    QVERIFY(!ctx()->GetOrg(QStringLiteral("803")));
}

// A successful reply without a result clears the membership instead of keeping it. Store and
// session are both filled with gold first, one through addOrganizeFull() and the other directly,
// so that the change to empty can be seen.
void TestFriendsImpl::membershipRequestWithoutResult()
{
    UserInfo me;
    me.organID = 901;
    SessionData::setUserInfo(me);
    OrganFullInfoBody body;
    body.organ.id = 901;
    body.mbInfoExt.grade = QStringLiteral("gold");
    body.mbInfoExt.status = 1;
    CFriendsImpl::instance()->addOrganizeFull(body);
    VipInfoExt previous;
    previous.grade = QStringLiteral("gold");
    SessionData::setVipInfo(previous);

    m_server.setReply(QStringLiteral("/ctx/tks2/mbq001"), FakeRestServer::json(QVariantMap { { "retCode", "200" } }));
    CFriendsImpl::instance()->requestVipInfo();
    // The session starts out as gold, so this wait can't succeed before the reply is handled.
    QTRY_VERIFY_WITH_TIMEOUT(SessionData::getVipInfo().grade.isEmpty(), 20000);
    HVOrganize* organ = ctx()->GetOrg(QStringLiteral("901"));
    QCOMPARE(business(organ, "organVipGrade").toString(), QString());
    QCOMPARE(business(organ, "organVipStatis").toInt(), 0);
}

QTEST_MAIN(TestFriendsImpl)
#include "tst_friendsimpl.moc"
