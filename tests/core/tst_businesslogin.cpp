/*
 * Runs logins through HVPlatform against a fake REST server and a Prosody IM server, then checks
 * the requests sent, the events raised, SessionData and the context store. The platform is wired
 * once in initTestCase(); a test then sets canned replies, calls login() and polls the event sink
 * until the expected event number arrives. Platform, configuration and session data are
 * process-wide, so results carry over from one test to the next. The order of the slots therefore
 * matters: the configuration has to fail first, then succeed, and the later logins reuse it.
 */
#include "ApiServiceBase.h"
#include "BusinessImplExt.h"
#include "FakeRestServer.h"
#include "HVCodecImpl.h"
#include "HVConfiger.h"
#include "HVContextEvent.h"
#include "HVContextServiceImpl.h"
#include "HVEventMessage.h"
#include "HVImAccountServiceImpl.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVOrganize.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IDataPersitenceService.h"
#include "IImAccountService.h"
#include "LoggerHelper.h"
#include "ProsodyServer.h"
#include "SessionData.h"
#include "TestHome.h"
#include "UserFiles.h"

#include <QJsonDocument>
#include <QMutex>
#include <QtTest>

namespace {

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// Keeps nothing: these tests look at the context store and SessionData.
class NoPersistence final : public IDataPersitenceService
{
public:
    void SaveLoginInfo(HVLoginInfo*) override { }
    QMap<QString, HVLoginInfo> LoadLoginInfos(QStringList) override { return {}; }
    void SaveSession(HVSession*) override { }
    QMap<QString, HVSession> LoadSessions() override { return {}; }
    // Agrees with the empty maps returned by the loaders: there is nothing stored to read back.
    bool IsDatabaseExisting() override { return false; }
    void DeleteSession(HVSession*) override { }
    void SaveMessage(HVMessage*) override { }
    QMap<QString, HVMessage> LoadMessages(QString, int) override { return {}; }
};

// Records events in two parallel lists: the text at index i belongs to the type at index i. The
// mutex guards both, because the direct connection runs onEvent() in whichever thread emits while
// the test thread reads. No Q_OBJECT is needed, since the connection uses a pointer to an ordinary
// member function.
class EventSink : public QObject
{
public:
    void onEvent(uint type, const HVEventMessage& msg)
    {
        QMutexLocker locker(&mutex);
        types << type;
        texts << msg.getInfoString();
    }
    // Returns a copy taken under the lock, so a caller can search it while further events come in.
    QList<uint> typeList()
    {
        QMutexLocker locker(&mutex);
        return types;
    }
    // Gives the text of the first event of this type. If the types are 1 and 3, asking for 2 finds
    // index -1 and returns a null string instead of reading out of range.
    QString textOf(uint type)
    {
        QMutexLocker locker(&mutex);
        const int at = types.indexOf(type);
        return at < 0 ? QString() : texts.at(at);
    }
    // Both lists are emptied under one lock, or the indexes would stop matching.
    void clear()
    {
        QMutexLocker locker(&mutex);
        types.clear();
        texts.clear();
    }
    QMutex mutex;
    QList<uint> types;
    QStringList texts;
};

// Unpacks the "param" object from the JSON body of a recorded request. A body that does not parse,
// or has no such object, gives an empty map, so the comparison in the test fails rather than the
// helper.
QVariantMap paramOf(const FakeRestServer::Recorded& recorded)
{
    return QJsonDocument::fromJson(recorded.request.body).object().value("param").toObject().toVariantMap();
}

// The success envelope, with retCode as a string. Tests for refusals build their own envelope with
// another retCode and, where the text matters, a retMsg.
QVariantMap ok(const QVariant& result)
{
    return QVariantMap { { "retCode", "200" }, { "result", result } };
}

// Used both in the login reply and in the password registered with Prosody; the IM sign-in works
// only while the two agree.
constexpr auto kImToken = "imtok-1";

} // namespace

// QtTest runs the private slots in the order they are declared, with init() and cleanup() around
// each test. The servers and the sink are members so that they outlive the single tests and are
// still there when cleanupTestCase() ends the last account.
class TestBusinessLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // In this order: the configuration is fetched once per process.
    void failedConfigurationFailsTheLogin();
    void passwordLoginFillsSessionAndConnects();
    void loginByNameKeepsThePhoneFolder();
    void smsLoginSendsPhoneVidAndCode();
    void refusedLoginGivesItsText();
    void singleGroupSuffixOnlyOnTheUser();

private:
    void login(unsigned int model, const QString& account, const QString& password, const QString& vid = QString());
    QVariantMap loginBody(const QString& hctRoot, int isCs) const;
    QVariantMap configBody() const;

    TestHome m_home;
    ProsodyServer m_prosody;
    FakeRestServer m_server;
    EventSink m_events;
};

// Builds the result of a login call. Only hctRoot and isCs vary between tests; they decide whether
// the login goes on to call ogn002 and cs012.
QVariantMap TestBusinessLogin::loginBody(const QString& hctRoot, int isCs) const
{
    // Two ids with different uses: buID "u501" becomes the user's ID in the context store, the
    // number 501 its ExtID. An organID of 0 makes the user's organisation fall back to the id of
    // the organ below, 77.
    const QVariantMap user { { "id", 501 }, { "buID", "u501" }, { "userName", "wang501" }, { "avatar", "a/501.png" },
        { "bindPhone", "13800000501" }, { "email", "u501@example.test" }, { "staffName", "Staff 501" },
        { "nickName", "Nick 501" }, { "gender", 2 }, { "isMain", 1 }, { "organID", 0 } };
    const QVariantMap organ { { "id", 77 }, { "organName", "Seventy-Seven Parts" }, { "organAbbr", "77P" },
        { "logoPath", "logo/77.png" }, { "indId", 4 }, { "isVek", 1 } };
    return QVariantMap { { "accessToken", "access-501" }, { "imToken", kImToken }, { "hctRoot", hctRoot },
        { "isCs", isCs }, { "moduleVisible", "fl-1" }, { "user", user }, { "organ", organ },
        { "organEmployee", QVariantMap { { "isZpay", 1 } } },
        { "mbInfoExt", QVariantMap { { "status", 1 }, { "grade", "gold" } } } };
}

// Builds the result of the configuration call. The IM part points at the running Prosody through
// imPcPort; the mobile and web ports are fillers that differ from each other, so a mix-up would
// show as a failed connection.
QVariantMap TestBusinessLogin::configBody() const
{
    const QVariantMap im { { "imDomain", m_prosody.domain() }, { "imIp", m_prosody.host() },
        { "imPcPort", QString::number(m_prosody.port()) }, { "imMobilePort", "1" }, { "imWebPort", "2" } };
    const QVariantMap oss { { "endpoint", "127.0.0.1:9" }, { "accessKeyId", "kid" }, { "accessKeySecret", "ksecret" },
        { "bucketName", "bucket" }, { "imgServer", "img.example.test" } };
    return QVariantMap { { "im", im }, { "oss", oss }, { "helpCenterUrl", "http://help.example.test" },
        { "csTelephone", "400-000" }, { "csWorkTime", "9:00-18:00" } };
}

void TestBusinessLogin::initTestCase()
{
    // The account password has to equal the string the program signs in with: a prefix, the domain
    // in upper case, a separator and the IM token. With a domain of im.test it would be
    // _2|IM.TEST####PC####imtok-1.
    const QString imPassword = QStringLiteral("_2|%1####PC####%2").arg(m_prosody.domain().toUpper(), kImToken);
    // The single-group login signs in with the suffixed id.
    QVERIFY(m_prosody.registerUser("u501", imPassword) && m_prosody.registerUser("u501a7", imPassword));
    QVERIFY2(m_prosody.start(), qPrintable(m_prosody.lastError()));
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;

    // The file has to be written before init() is given its path, as it carries the CA file for
    // the Prosody connection.
    QVERIFY(m_home.writeFile(
        "config/jztwfn.sys", QStringLiteral("[General]\nImCaFile=%1\n").arg(m_prosody.caFile()).toUtf8()));
    HVConfiger::instance()->init(m_home.filePath("config/jztwfn.sys"));
    // The base ends in /ctx/tks2/, so the call oum101 arrives as /ctx/tks2/oum101, the path under
    // which the tests register its reply.
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    // The base name quorvel.log matters later: after a login the log file is expected to be
    // quorvel_ plus the user name.
    QVERIFY(m_home.writeFile("config/hv4_logs.conf", "[log]\nfile = logs/quorvel.log\n"));
    QVERIFY(LoggerHelper::initialize(m_home.filePath("config/hv4_logs.conf")));

    HVPlatform::instance()->init(new BusinessImplExt, new NoPersistence, new HVCodecImpl);
    HVPlatform::instance()->setLoginTimings(0, 50);
    // Supplies the real IM service, so event 7 in these tests stands for an actual connection to
    // Prosody.
    HVPlatform::instance()->setImServiceFactory([] { return new HVImAccountServiceImpl; });
    // Direct, so that an event is recorded at the moment it is emitted and in that order, without
    // waiting for the test's event loop.
    connect(HVPlatform::instance()->getContextServiceImpl()->eventHub(), &HVContextEvent::HVEvent, &m_events,
        &EventSink::onEvent, Qt::DirectConnection);
    // Calls that a test sets no reply for succeed with an empty result, so side requests do not
    // fail a login.
    m_server.setDefaultReply(FakeRestServer::json(ok(QVariantMap())));
}

// Resets only the recorded events and requests. Session data and configuration stay, and later
// tests count on that.
void TestBusinessLogin::init()
{
    m_events.clear();
    m_server.clearRequests();
}

// An event reaches the sink while the login may still be marked as running. Waiting here keeps the
// next test's DoLogin() from overlapping with this one.
void TestBusinessLogin::cleanup()
{
    QTRY_VERIFY(!HVPlatform::instance()->isLogining());
}

void TestBusinessLogin::cleanupTestCase()
{
    // Every successful login's IM start has connected (event 7) by now, so
    // this ends the last account.
    HVPlatform::instance()->uninit();
    // Comes after uninit(), so that the platform can still log while it stops.
    LoggerHelper::shutdown();
}

// Model 0 is a login by password, model 1 by SMS, where the password field carries the code. The
// VID is added only when given. The outcome is not returned; callers wait for it through m_events.
void TestBusinessLogin::login(unsigned int model, const QString& account, const QString& password, const QString& vid)
{
    HVLoginInfo info;
    info.setID(account);
    info.setLoginModel(model);
    info.setPassword(password);
    if (!vid.isEmpty())
        info.setExtendParam(QStringLiteral("VID"), vid, QStringLiteral("business"));
    HVPlatform::instance()->DoLogin(info);
}

// The account is accepted by oum101 but sys002 refuses the configuration. The login as a whole
// must then fail with event 2 and the retMsg of sys002.
void TestBusinessLogin::failedConfigurationFailsTheLogin()
{
    m_server.setReply("/ctx/tks2/oum101", FakeRestServer::json(ok(loginBody("", 0))));
    m_server.setReply(
        "/ctx/tks2/sys002", FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "配置不可用" } }));
    login(0, "13800000501", "pw");
    // Compares the whole list, so an event 1 reported before the configuration failed would break
    // the test.
    QTRY_COMPARE(m_events.typeList(), QList<uint> { 2 });
    QCOMPARE(m_events.textOf(2), QStringLiteral("配置不可用"));
    QCOMPARE(m_server.requestCount("/ctx/tks2/sys002"), 1);
    // What was written before the failure stays.
    QCOMPARE(SessionData::getAccessToken(), QStringLiteral("access-501"));
    QVERIFY(SessionData::getServicePhone().isEmpty());
    QVERIFY(!HVConfiger::instance()->isImConfigReady());

    // The next attempt asks again.
    QTRY_VERIFY(!HVPlatform::instance()->isLogining());
    // Without this the list would still hold the 2 of the first attempt and the wait below would
    // pass at once.
    m_events.clear();
    login(0, "13800000501", "pw");
    QTRY_COMPARE(m_events.typeList(), QList<uint> { 2 });
    // The count runs on within a test, since only init() clears the requests: one from the first
    // attempt and one from this.
    QCOMPARE(m_server.requestCount("/ctx/tks2/sys002"), 2);
}

// The full path: login, configuration, the extra calls for a root and customer service account,
// then the IM connection. Later tests rely on the configuration and the session flags it leaves
// behind.
void TestBusinessLogin::passwordLoginFillsSessionAndConnects()
{
    m_server.setReply("/ctx/tks2/oum101", FakeRestServer::json(ok(loginBody("O", 1))));
    m_server.setReply("/ctx/tks2/sys002", FakeRestServer::json(ok(configBody())));
    const QVariantList replies { QVariantMap { { "id", 3 }, { "shortcut", "hi" }, { "content", "Hello" } },
        QVariantMap { { "id", 8 }, { "shortcut", "bye" }, { "content", "Bye" } } };
    m_server.setReply("/ctx/tks2/cs012", FakeRestServer::json(ok(QVariantMap { { "list", replies } })));
    // Refused on purpose: this call may fail without failing the login, which the missing event 2
    // and the single request below confirm.
    m_server.setReply("/ctx/hct/ogn002", FakeRestServer::json(QVariantMap { { "retCode", "500" } }));

    login(0, "13800000501", "secret-pw");
    // Waits longer than the default because event 7 needs a full IM sign-in.
    QTRY_VERIFY_WITH_TIMEOUT(m_events.typeList().contains(7u), 20000);
    const QList<uint> types = m_events.typeList();
    // Checks presence as well as order: indexOf() gives -1 for a missing type, so without a 3 the
    // test 0 < -1 fails. A list of 1, 3, 7 gives 0 < 1 < 2 and passes.
    QVERIFY(types.indexOf(1) >= 0 && types.indexOf(1) < types.indexOf(3) && types.indexOf(3) < types.indexOf(7));
    QVERIFY(!types.contains(2) && !types.contains(4));

    const QVariantMap sent = paramOf(m_server.lastRequest("/ctx/tks2/oum101"));
    QCOMPARE(sent.value("userName").toString(), QStringLiteral("13800000501"));
    QCOMPARE(sent.value("passWord").toString(), QStringLiteral("secret-pw"));

    // Session data.
    QCOMPARE(SessionData::getAccessToken(), QStringLiteral("access-501"));
    QCOMPARE(SessionData::getLoginResp().imToken, QString::fromLatin1(kImToken));
    QCOMPARE(SessionData::getUserInfo().buID, QStringLiteral("u501"));
    QCOMPARE(SessionData::getUserInfo().id, 501);
    QCOMPARE(SessionData::getVipInfo().grade, QStringLiteral("gold"));
    QVERIFY(SessionData::isVekOrgan());
    QVERIFY(SessionData::isHctRoot());
    QVERIFY(SessionData::isCustomerService());
    QCOMPARE(SessionData::getQuickReplies().size(), 2);
    // The frequencies are keyed by the ids of the two replies served by cs012.
    QCOMPARE(SessionData::getQuickReplyFrequencies().keys(), (QList<int> { 3, 8 }));
    QCOMPARE(m_server.requestCount("/ctx/hct/ogn002"), 1);
    QCOMPARE(SessionData::getServicePhone(), QStringLiteral("400-000"));
    QCOMPARE(SessionData::getServiceWorkTime(), QStringLiteral("9:00-18:00"));
    QCOMPARE(SessionData::getHelpCenterUrl(), QStringLiteral("http://help.example.test"));
    // None of the replies set above carries a menu, so these entries are the program's own.
    const AppMenuRoot menu = SessionData::getAppMenuRoot();
    QCOMPARE(menu.pcLeft.size(), 6);
    QCOMPARE(menu.tops.size(), 5);
    QVERIFY(menu.appBottom.isEmpty());
    QCOMPARE(menu.pcLeft.at(0).name, QStringLiteral("消息"));
    QCOMPARE(menu.pcLeft.at(3).bindTools, QStringLiteral("1027"));
    QCOMPARE(menu.pcLeft.at(3).id, 92);
    QCOMPARE(menu.tops.at(3).toolsPcLink, QStringLiteral("1010"));
    QCOMPARE(menu.tops.at(0).type, 5);
    // The news entry, so the message page shows its news button.
    QCOMPARE(menu.tops.at(4).code, QStringLiteral("1008"));
    QCOMPARE(menu.tops.at(4).name, QStringLiteral("资讯"));

    // The logged-in user.
    HVUser* me = ctx()->GetMySelf();
    QCOMPARE(me->getID(), QStringLiteral("u501"));
    QCOMPARE(me->getExtendParam("accessToken", "business").toString(), QStringLiteral("access-501"));
    QCOMPARE(me->getExtendParam("imToken", "business").toString(), QString::fromLatin1(kImToken));
    QVERIFY(me->getStatus());
    QCOMPARE(me->getAvatarUrl(), QStringLiteral("a/501.png"));
    QCOMPARE(me->getPhone(), QStringLiteral("13800000501"));
    QCOMPARE(me->getEmail(), QStringLiteral("u501@example.test"));
    // Geo holds the gender of the reply, 2, as a string.
    QCOMPARE(me->getGeo(), QStringLiteral("2"));
    // Follows from isMain being 1 in the reply.
    QVERIFY(me->getIsBoss());
    // The reply has three names; the nickname is used for both name and nick, while the staff name
    // and the user name keep their own fields.
    QCOMPARE(me->getName(), QStringLiteral("Nick 501"));
    QCOMPARE(me->getNick(), QStringLiteral("Nick 501"));
    QCOMPARE(me->getStaffName(), QStringLiteral("Staff 501"));
    // Typed as a phone: the account's files and log are the ones a login
    // by its name uses.
    QCOMPARE(me->getUserName(), QStringLiteral("wang501"));
    QCOMPARE(QFileInfo(LoggerHelper::logFilePath()).fileName(), QStringLiteral("quorvel_wang501.log"));
    QCOMPARE(getUserFileDir(QStringLiteral("doc")), m_home.filePath("rec/files/13800000501/doc/"));
    QCOMPARE(me->getExtID(), 501);
    // Comes from isZpay in organEmployee, which lies beside the user object in the reply, not in
    // it.
    QCOMPARE(me->getExtendParam("userShowZpay", "business").toInt(), 1);
    QCOMPARE(me->getOrgId(), QStringLiteral("77")); // user organID 0: the organisation's id
    QCOMPARE(me->getOrgName(), QStringLiteral("Seventy-Seven Parts"));
    QCOMPARE(me->getOrgsName(), QStringLiteral("77P"));
    QCOMPARE(me->getExtendParam("organizeAvatar", "business").toString(), QStringLiteral("logo/77.png"));
    // Filled from moduleVisible of the login reply, in spite of the different key.
    QCOMPARE(me->getExtendParam("friendLimit", "business").toString(), QStringLiteral("fl-1"));
    QCOMPARE(me->getExtendParam("isIndustryManager", "business").toInt(), 4);

    HVOrganize* organ = ctx()->GetOrg(QStringLiteral("77"));
    QVERIFY(organ);
    QCOMPARE(organ->getName(), QStringLiteral("Seventy-Seven Parts"));
    // getUsers() fills the list passed in. The organisation knows the user by buID, not by the
    // number 501.
    QList<QString> members;
    organ->getUsers(members);
    QCOMPARE(members, QList<QString> { QStringLiteral("u501") });

    // IM server and object storage are set up; the account is online.
    QVERIFY(HVConfiger::instance()->isImConfigReady());
    QCOMPARE(HVOssInterface::GetInstance()->getBaseImgUrlHeader(), QStringLiteral("http://bucket.img.example.test"));
    QCOMPARE(HVConfiger::instance()->getBaseDomain(), m_prosody.domain());
    QVERIFY(HVPlatform::instance()->getImAccountService());
    QTRY_VERIFY(HVPlatform::instance()->getImAccountService()->IsActive());
    // The platform's own configuration step found it done.
    QCOMPARE(m_server.requestCount("/ctx/tks2/sys002"), 1);
}

void TestBusinessLogin::loginByNameKeepsThePhoneFolder()
{
    // The account logged in by phone above, now by its name: the same log and
    // the same file folder, not one named after what was typed.
    m_server.setReply("/ctx/tks2/oum101", FakeRestServer::json(ok(loginBody("O", 1))));
    login(0, "wang501", "secret-pw");
    QTRY_VERIFY_WITH_TIMEOUT(m_events.typeList().contains(7u), 20000);
    QVERIFY(!m_events.typeList().contains(2u));
    QCOMPARE(paramOf(m_server.lastRequest("/ctx/tks2/oum101")).value("userName").toString(), QStringLiteral("wang501"));
    QCOMPARE(ctx()->GetMySelf()->getUserName(), QStringLiteral("wang501"));
    QCOMPARE(QFileInfo(LoggerHelper::logFilePath()).fileName(), QStringLiteral("quorvel_wang501.log"));
    // What was typed holds no phone number, so the folder has to come from the account itself; its
    // name equals the bindPhone of the reply.
    QCOMPARE(getUserFileDir(QStringLiteral("doc")), m_home.filePath("rec/files/13800000501/doc/"));
}

// The same account by model 1. It uses oum102 instead of oum101, with the code sent as vcode and
// the VID as verId.
void TestBusinessLogin::smsLoginSendsPhoneVidAndCode()
{
    m_server.setReply("/ctx/tks2/oum102", FakeRestServer::json(ok(loginBody("o", 0))));
    login(1, "13800000501", "123456", "vid-9");
    QTRY_VERIFY(m_events.typeList().contains(1u));
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum101"), 0);
    const QVariantMap sent = paramOf(m_server.lastRequest("/ctx/tks2/oum102"));
    QCOMPARE(sent.value("bindPhone").toString(), QStringLiteral("13800000501"));
    QCOMPARE(sent.value("verId").toString(), QStringLiteral("vid-9"));
    QCOMPARE(sent.value("vcode").toString(), QStringLiteral("123456"));
    // Configured already in this process; flags set earlier stay set.
    QTRY_VERIFY(m_events.typeList().contains(3u));
    QCOMPARE(m_server.requestCount("/ctx/tks2/sys002"), 0);
    // Both flags are left from the password login. This reply, with "o" and 0, triggers neither
    // ogn002 nor cs012, as the two zero counts below show.
    QVERIFY(SessionData::isHctRoot());
    QVERIFY(SessionData::isCustomerService());
    QCOMPARE(m_server.requestCount("/ctx/hct/ogn002"), 0);
    QCOMPARE(m_server.requestCount("/ctx/tks2/cs012"), 0);
    // The IM start of this login has ended before the next one begins.
    QTRY_VERIFY_WITH_TIMEOUT(m_events.typeList().contains(7u), 20000);
}

// Refused at the first call, so the login ends before it gets to the configuration, and event 2
// carries the server's own text.
void TestBusinessLogin::refusedLoginGivesItsText()
{
    m_server.setReply(
        "/ctx/tks2/oum101", FakeRestServer::json(QVariantMap { { "retCode", "401" }, { "retMsg", "密码错误" } }));
    login(0, "13800000501", "wrong");
    QTRY_COMPARE(m_events.typeList(), QList<uint> { 2 });
    QCOMPARE(m_events.textOf(2), QStringLiteral("密码错误"));
    QCOMPARE(m_server.requestCount("/ctx/tks2/sys002"), 0);
}

// With single group "7" the user id gets "a" and the group appended, u501 becoming u501a7, and the
// login call goes to tks2-self instead of tks2. The organisation's member list keeps the plain id.
void TestBusinessLogin::singleGroupSuffixOnlyOnTheUser()
{
    HVConfiger::instance()->setSingleGroup(QStringLiteral("7"));
    QVariantMap body = loginBody("", 0);
    QVariantMap user = body.value("user").toMap();
    // Not 0 this time, so the user's own 78 wins over the organ id 77.
    user.insert("organID", 78);
    // value() returned a copy, so the changed user has to be put back into the body.
    body.insert("user", user);
    m_server.setReply("/ctx/tks2-self/oum101", FakeRestServer::json(ok(body)));
    login(0, "13800000501", "pw");
    QTRY_VERIFY(m_events.typeList().contains(1u));
    // The setting is process-wide, so it is taken back as soon as event 1 shows that the user is
    // stored. The IM start that follows still signs in as u501a7, hence that account in Prosody.
    HVConfiger::instance()->setSingleGroup(QString());
    QTRY_VERIFY_WITH_TIMEOUT(m_events.typeList().contains(7u), 20000);
    QCOMPARE(SessionData::getUserInfo().buID, QStringLiteral("u501a7"));
    QCOMPARE(ctx()->GetMySelf()->getID(), QStringLiteral("u501a7"));
    QCOMPARE(ctx()->GetMySelf()->getOrgId(), QStringLiteral("78"));
    QList<QString> members;
    // The reply's organ is still 77, so the members are looked up there and not under the user's
    // 78.
    ctx()->GetOrg(QStringLiteral("77"))->getUsers(members);
    QVERIFY(members.contains(QStringLiteral("u501")));
    QVERIFY(!members.contains(QStringLiteral("u501a7")));
}

// Creates a QCoreApplication, which gives the waiting macros an event loop without needing a
// display. The moc include below is required because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestBusinessLogin)
#include "tst_businesslogin.moc"
