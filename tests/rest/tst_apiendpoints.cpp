/*
 * Runs ApiService against a local fake REST server and checks what goes over the wire and what
 * comes back. The server, the zero retry pause and the log capture are set up once; init() then
 * resets requests, default reply, configuration and session before each data row. Most tests are
 * tables: a _data slot stores a callable with the expected path and values, and the slot of the
 * same name performs the call and inspects the server's record or the filled reply. Two globals
 * carry the captured log lines from the Qt message handler to the log test, under a mutex.
 */
#include "ApiResponse.h"
#include "ApiService.h"
#include "AppVersionBody.h"
#include "BusiGroupAdBody.h"
#include "BusiGroupMembersBody.h"
#include "BusinessGroupBody.h"
#include "BusinessGroupDetailBody.h"
#include "ChatRoomDetail.h"
#include "ChatRoomMsgBody.h"
#include "ClientInfo.h"
#include "FakeRestServer.h"
#include "GroupAgreementBody.h"
#include "GroupAgreementStatus.h"
#include "GroupAgreementsBody.h"
#include "GroupChat.h"
#include "GroupServiceStaffInfoListBody.h"
#include "GrpAdBody.h"
#include "GrpAdDetail.h"
#include "HVConfiger.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "HctRolesBody.h"
#include "IContextService.h"
#include "IndExtBody.h"
#include "IndustryBody.h"
#include "InviteInfo.h"
#include "JoinChatBody.h"
#include "LocationCityBody.h"
#include "LoginRespBody.h"
#include "MakersBody.h"
#include "MsgCollectProjects.h"
#include "MsgRecordsBody.h"
#include "MyCategoryBody.h"
#include "NewsListBody.h"
#include "OfflineOrganBody.h"
#include "OrganFullInfoBody.h"
#include "OrganMemberBody.h"
#include "ProjectFile.h"
#include "QuickReplyBody.h"
#include "QuickReplyFrequencyBody.h"
#include "RegisterParam.h"
#include "SPInfo.h"
#include "SeriesListBody.h"
#include "ServiceOrganInfo.h"
#include "ServiceRespBody.h"
#include "ServiceSessionListBody.h"
#include "ServiceStaffListBody.h"
#include "SessionData.h"
#include "SessionListBody.h"
#include "SessionUserInfo.h"
#include "StoreManage.h"
#include "StrictSelectionInfo.h"
#include "EndpointCalls.h"
#include "TestHome.h"
#include "TransferOrderMsgRecordsBody.h"
#include "VerificationCodes.h"
#include "VipInfoExtBody.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QTest>

#include <functional>

namespace {

// The expected client details are collected while the table is built and compared later with what
// the call sends, so collectLogInfo() has to give the same result both times. The map is taken by
// value, which leaves the caller's copy without the extra member.
QVariantMap withLogInfo(QVariantMap params)
{
    params.insert(QStringLiteral("logInfo"), collectLogInfo());
    return params;
}

// Serves both as the argument of the call and, through toMap(), as the expected JSON. The rows
// using it therefore check that the file is passed on whole, not how toMap() names its members.
ProjectFile sampleFile()
{
    ProjectFile file;
    file.fileName = QStringLiteral("quote.xlsx");
    file.fileUrl = QStringLiteral("message/5_1_0001.xlsx");
    file.fileSize = 2048;
    return file;
}

// The password and the SMS code carry the marker SECRET, which secretsStayOutOfTheLog() looks for
// in the posted body and in the log. Keep the marker in both values when changing them.
RegisterParam sampleRegistration()
{
    RegisterParam form;
    form.bindPhone = QStringLiteral("13800000001");
    form.organName = QStringLiteral("Org");
    form.passWord = QStringLiteral("PW-SECRET-R");
    form.vcode = QStringLiteral("SMS-SECRET-R");
    form.verId = QStringLiteral("v9");
    form.indId = 4;
    return form;
}

// Collects the "api" log lines of this process.
QMutex g_logMutex;
// Access only with g_logMutex held, since Qt runs the message handler on whichever thread logs.
QStringList g_apiLog;
// Set by initTestCase() from the return value of qInstallMessageHandler(), and needed again in
// cleanupTestCase() to put that handler back.
QtMessageHandler g_previousHandler = nullptr;

// Diverts the "api" category into g_apiLog and passes other messages on. Captured lines are not
// forwarded, so they show up in the test output only when a check prints the joined log.
void captureApiLog(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The category pointer may be null, hence the first test. Wrapping both sides in QLatin1String
    // compares the characters; comparing the bare pointers would only match the same literal.
    if (context.category && QLatin1String(context.category) == QLatin1String("api")) {
        QMutexLocker locker(&g_logMutex);
        g_apiLog << text;
        return;
    }
    // The pointer is still null between the installation of this handler and the assignment of its
    // return value, and a message may arrive in that gap.
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

} // namespace

// QTest::addColumn and QFETCH store values by meta type, so both std::function aliases must be
// declared before the tables use them as column types.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(ValueCall)

class TestApiEndpoints : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these three by name: the first two run once, around the whole set, while
    // init() runs before each test function and again before each of its data rows.
    void initTestCase();
    void cleanupTestCase();
    void init();

    // A slot ending in _data is run once, ahead of its namesake, and fills the table whose rows
    // the namesake then fetches one at a time.
    void endpoints_data();
    void endpoints();
    void appVersionOnlyInSingleGroupMode();
    void loginsTryThreeTimes();
    void sessionInfosPairItemsWithKeys_data();
    void sessionInfosPairItemsWithKeys();
    void singleValues_data();
    void singleValues();
    void secretsStayOutOfTheLog_data();
    void secretsStayOutOfTheLog();

private:
    // An empty group means normal mode, an empty edition means the key is missing from the file.
    // Must run after the server has started, because the API address is built from its base URL.
    void configure(const QString& group, const QString& edition);

    // Owns the place where configure() rewrites the configuration file.
    TestHome m_home;
    // One server lasts for the whole run, so its recorded requests have to be cleared between
    // rows.
    FakeRestServer m_server;
    // Held by pointer because its lifetime is not that of the test object: it begins in
    // initTestCase() and ends in cleanupTestCase(), where reset() restores the earlier defaults.
    std::unique_ptr<ApiRetryDefaults> m_noPause;
};

void TestApiEndpoints::initTestCase()
{
    // A failed check in initTestCase() makes Qt Test skip the remaining test functions, so none of
    // them runs without a server.
    QVERIFY(m_server.start());
    // Attempts and timeout are passed through unchanged; only the interval becomes 0, so that
    // repeated attempts follow each other without a wait.
    m_noPause = std::make_unique<ApiRetryDefaults>(ApiServiceBase::DefaultAttempts, ApiServiceBase::DefaultTimeout, 0);
    // Debug lines of this category have to be switched on, otherwise the log test would inspect
    // only the more severe messages.
    QLoggingCategory::setFilterRules(QStringLiteral("api.debug=true"));
    g_previousHandler = qInstallMessageHandler(captureApiLog);
}

// Undoes initTestCase(): the message handler goes back first, then the destructor behind reset()
// restores the retry values.
void TestApiEndpoints::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
    m_noPause.reset();
}

void TestApiEndpoints::init()
{
    // endpoints() demands exactly one recorded request, so those of the previous row must go.
    m_server.clearRequests();
    // A bare success without a result is enough for rows that only look at the request. Setting it
    // again here also replaces the delayed reply that loginsTryThreeTimes() leaves behind.
    m_server.setDefaultReply(FakeRestServer::json(QVariantMap { { "retCode", "200" } }));
    // Starts from normal mode without an edition; endpoints() configures a second time with the
    // values of its row.
    configure(QString(), QString());
    // endpoints() expects this very token in the envelope. Setting it before each row keeps the
    // expectation independent of what an earlier login reply did to the session.
    SessionData::setAccessToken(QStringLiteral("T-1"));
    UserInfo user;
    user.id = 5;
    user.organID = 9;
    user.buID = QStringLiteral("bu5");
    SessionData::setUserInfo(user);
    // The same id goes into the session's user and into the context service's own user. Message
    // rows such as getRoomMsgRecords expect it as ownerBuId although the call does not pass it.
    HVPlatform::instance()->getContextService()->GetMySelf()->setID(QStringLiteral("bu5"));
}

// A fresh configuration file, holding "edition" when given.
void TestApiEndpoints::configure(const QString& group, const QString& edition)
{
    const QString file = QStringLiteral("config/jztwfn.sys");
    QByteArray ini = "[General]\n";
    // Leaving the key out differs from writing an empty value: the row "no edition configured"
    // needs a file that has no such key.
    if (!edition.isEmpty())
        ini += "edition=" + edition.toUtf8() + "\n";
    QVERIFY(m_home.writeFile(file, ini));
    HVConfiger* config = HVConfiger::instance();
    // The file has to exist before its path is handed over, and the setters below follow so that
    // their values are the last ones applied.
    config->init(m_home.filePath(file));
    // The last path segment is not fixed for the calls: with this base the tables expect
    // getHctRoles at /ctx/hct/ogn002 and a single-group login at /ctx/tks2-self/oum101. Only /ctx/
    // is common to them, which is why the path column starts below it.
    config->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    config->setSingleGroup(group);
    // Comes back as the number 42 in the expected param of getAppVersion.
    config->setVersionCode(42);
}

// Lists the calls with the request each should produce. Optional arguments and mode switches get a
// row for each outcome, for example a value that is sent and one that is left out. The type given
// to call<T>() fixes the reply type behind the lambda's auto* parameter, so it must match the
// method's signature.
void TestApiEndpoints::endpoints_data()
{
    QTest::addColumn<QString>("group"); // single-group setting
    QTest::addColumn<QString>("edition"); // configuration value "edition"
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("path"); // as the server sees it, below /ctx/
    QTest::addColumn<QVariantMap>("param");
    QTest::addColumn<QVariantMap>("top"); // further members at the envelope's top level

    // Expected where a call has no parameters. An absent param reads as an empty object in
    // endpoints(), so this matches both a missing param and an empty one.
    const QVariantMap none;
    // The trailing defaults stand for no extra envelope members, normal mode and no edition. To
    // give a group, a row must therefore also spell out the top argument, usually as none.
    const auto row = [](const char* name, const Call& call, const char* path, const QVariantMap& param,
                         const QVariantMap& top = {}, const QString& group = {}, const QString& edition = {}) {
        QTest::newRow(name) << group << edition << call << QString::fromLatin1(path) << param << top;
    };

    // Login, session and client report.
    const auto login = call<LoginRespBody>([](ApiService* api, auto* r) { api->login("u1", "PW-1", r); });
    // parse() keeps JSON types, so a quoted value stays a string and a bare number stays a number.
    // The comparison in endpoints() depends on that difference.
    const QVariantMap loginParam = withLogInfo(parse(R"({"userName":"u1","passWord":"PW-1"})"));
    row("login", login, "tks2/oum101", loginParam);
    // Group "7" changes the first path segment from tks2 to tks2-self while param stays as it was;
    // the group itself travels in the envelope.
    row("login, single group", login, "tks2-self/oum101", loginParam, none, "7");
    const auto codeLogin
        = call<LoginRespBody>([](ApiService* api, auto* r) { api->loginByVerifyCode("138", "v1", "1234", r); });
    const QVariantMap codeLoginParam = withLogInfo(parse(R"({"bindPhone":"138","verId":"v1","vcode":"1234"})"));
    row("loginByVerifyCode", codeLogin, "tks2/oum102", codeLoginParam);
    row("loginByVerifyCode, single group", codeLogin, "tks2-self/oum102", codeLoginParam, none, "7");
    const auto refresh = call<LoginRespBody>([](ApiService* api, auto* r) { api->refreshLoginInfo(r); });
    row("refreshLoginInfo", refresh, "tks2/oum109", none);
    row("refreshLoginInfo, single group", refresh, "tks2-self/oum109", none, none, "7");
    // State -1 sends no workStatus at all, while 0 in the next row is a real state and must be
    // sent. A plain test for non-zero in the call would break the second row.
    row("logout without a state", call<void*>([](ApiService* api, auto* r) { api->logout(-1, r); }), "tks2/oum110",
        none);
    row("logout with state 0", call<void*>([](ApiService* api, auto* r) { api->logout(0, r); }), "tks2/oum110",
        parse(R"({"workStatus":0})"));
    row("setWorkStatus", call<void*>([](ApiService* api, auto* r) { api->setWorkStatus(3, r); }), "tks2/oum111",
        parse(R"({"workStatus":3})"));
    const auto smsCode
        = call<VerificationCodes>([](ApiService* api, auto* r) { api->getVerificationCode("13800000000", r); });
    row("getVerificationCode", smsCode, "tks2/sys010", parse(R"({"bindPhone":"13800000000"})"));
    row("getVerificationCode, single group", smsCode, "tks2-self/sys010", parse(R"({"bindPhone":"13800000000"})"), none,
        "7");
    // withLogInfo() cannot build this expectation, because type belongs inside logInfo and not
    // beside it.
    QVariantMap clientLog = collectLogInfo();
    clientLog.insert(QStringLiteral("type"), 2);
    row("reportClientLog nests type in logInfo",
        call<void*>([](ApiService* api, auto* r) { api->reportClientLog(2, r); }), "tks2/sys014",
        QVariantMap { { "logInfo", clientLog } });
    row("reportUserOperation",
        call<void*>([](ApiService* api, auto* r) { api->reportUserOperation(4, "138", "m1", r); }), "tks2/sys107",
        parse(R"({"userOperator":{"operatorType":4,"bindPhone":"138","modelID":"m1"}})"));
    // An empty model id drops the member instead of sending it as "".
    row("reportUserOperation without model",
        call<void*>([](ApiService* api, auto* r) { api->reportUserOperation(4, "138", "", r); }), "tks2/sys107",
        parse(R"({"userOperator":{"operatorType":4,"bindPhone":"138"}})"));
    // Has no row for normal mode, since the call then sends nothing and endpoints() insists on one
    // request. appVersionOnlyInSingleGroupMode() covers that case.
    row("getAppVersion, single group",
        call<AppVersionBody>([](ApiService* api, auto* r) { api->getAppVersion("tks", r); }), "tks2-self/sys901",
        parse(R"({"appCode":"tks","versionCode":42})"), none, "7");
    row("getHctRoles", call<HctRolesBody>([](ApiService* api, auto* r) { api->getHctRoles(r); }), "hct/ogn002", none);
    row("getVipInfo", call<VipInfoExtBody>([](ApiService* api, auto* r) { api->getVipInfo(r); }), "tks2/mbq001", none);

    // Directory.
    row("getSessionUserInfo", call<SessionUserInfo>([](ApiService* api, auto* r) { api->getSessionUserInfo(15, r); }),
        "tks2/oum114", parse(R"({"queryUserId":15})"));
    // Shares its path with the row above and differs only in param: the number 15 as queryUserId
    // there, the text "15" as buId here.
    row("getSessionUserInfoByBuId",
        call<SessionUserInfo>([](ApiService* api, auto* r) { api->getSessionUserInfoByBuId("15", r); }), "tks2/oum114",
        parse(R"({"buId":"15"})"));
    row("getUserTelephone", call<QString>([](ApiService* api, auto* r) { api->getUserTelephone("15", r); }),
        "tks2/oum117", parse(R"({"uid":"15"})"));
    // Uses the path of getUserTelephone, with the number -1 as uid and the group id as text. The
    // uid stays a string in the single-user row, so the two JSON types must not be mixed up.
    row("getGroupUserTelephone", call<QString>([](ApiService* api, auto* r) { api->getGroupUserTelephone("3", r); }),
        "tks2/oum117", parse(R"({"uid":-1,"grpId":"3"})"));
    row("getOrganInfo", call<OrganFullInfoBody>([](ApiService* api, auto* r) { api->getOrganInfo(9, r); }),
        "tks2/oum202", parse(R"({"queryOrganId":9})"));
    // The third argument, 0, is left out of param; the next row passes 1 and expects purchasing to
    // be sent.
    row("getOrganEmployees",
        call<OrganMemberBody>([](ApiService* api, auto* r) { api->getOrganEmployees(9, 2, 0, r); }), "tks2/sps005",
        parse(R"({"queryOrganId":9,"type":2})"));
    row("getOrganEmployees purchasing",
        call<OrganMemberBody>([](ApiService* api, auto* r) { api->getOrganEmployees(9, 2, 1, r); }), "tks2/sps005",
        parse(R"({"queryOrganId":9,"type":2,"purchasing":1})"));
    row("getStickOrgan", call<ServiceOrganInfo>([](ApiService* api, auto* r) { api->getStickOrgan(r); }), "tks2/ofm027",
        none);
    // Despite the plural key the value is the bare number 9, not an array.
    row("getStrictSelectionInfo",
        call<StrictSelectionInfo>([](ApiService* api, auto* r) { api->getStrictSelectionInfo(9, r); }), "tks2/osss003",
        parse(R"({"organIds":9})"));
    row("handleStoreManage", call<StoreManage>([](ApiService* api, auto* r) { api->handleStoreManage(4, 100, r); }),
        "tks2/odss007", parse(R"({"id":4,"status":100})"));
    row("getSPInfo", call<SPInfo>([](ApiService* api, auto* r) { api->getSPInfo("r1", r); }), "oc2/iqm012",
        parse(R"({"roomid":"r1"})"));
    row("getHctProjectRoomTitle", call<QString>([](ApiService* api, auto* r) { api->getHctProjectRoomTitle("r1", r); }),
        "hct/pxt005", parse(R"({"roomID":"r1"})"));

    // Registration and reference data.
    const auto registerCode
        = call<VerificationCodes>([](ApiService* api, auto* r) { api->getRegisterVerificationCode("139", r); });
    row("getRegisterVerificationCode", registerCode, "tks2/sys011", parse(R"({"bindPhone":"139"})"));
    row("getRegisterVerificationCode, single group", registerCode, "tks2-self/sys011", parse(R"({"bindPhone":"139"})"),
        none, "7");
    const auto registration
        = call<LoginRespBody>([](ApiService* api, auto* r) { api->registerAccount(sampleRegistration(), r); });
    // This map is extended between the following rows. Streaming it into a row stores a copy, so
    // later inserts do not reach earlier rows, but the order of rows and inserts has to stay as it
    // is.
    QVariantMap registered = withLogInfo(sampleRegistration().toMap());
    // Edition 5 is configured here and still must not be sent, because single-group mode leaves
    // the member out. It therefore has to come before the insert below.
    row("registerAccount, single group has no edition", registration, "tks2-self/oum112", registered, none, "7", "5");
    // In normal mode the member is sent even without a usable setting: a missing key and the text
    // "x" both give 0, while "5" gives the number 5.
    registered.insert(QStringLiteral("edition"), 0);
    row("registerAccount, no edition configured", registration, "tks2/oum112", registered);
    row("registerAccount, edition not a number", registration, "tks2/oum112", registered, none, "", "x");
    registered.insert(QStringLiteral("edition"), 5);
    row("registerAccount, edition 5", registration, "tks2/oum112", registered, none, "", "5");
    row("getInviteInfo", call<InviteInfo>([](ApiService* api, auto* r) { api->getInviteInfo("139", r); }),
        "tks2/sys106", parse(R"({"phone":"139"})"));
    row("getOfflineOrgan",
        call<OfflineOrganBody>([](ApiService* api, auto* r) { api->getOfflineOrgan("Org", "0571", r); }),
        "tks2/grpos005", parse(R"({"organName":"Org","telephone":"0571"})"));
    row("getIndustryList", call<IndExtBody>([](ApiService* api, auto* r) { api->getIndustryList(r); }), "tks2/inds001",
        none);
    row("getCompanyTypes", call<IndustryBody>([](ApiService* api, auto* r) { api->getCompanyTypes(4, r); }),
        "tks2/inds002", parse(R"({"indId":4})"));
    row("getLocationCities",
        call<LocationCityBody>([](ApiService* api, auto* r) { api->getLocationCities(1, 2, 3, r); }), "vrl/are006",
        parse(R"({"provinceID":1,"cityID":2,"areaID":3})"));
    row("getFactories", call<MakersBody>([](ApiService* api, auto* r) { api->getFactories(r); }), "vrl/car012", none);
    row("getCarSeries", call<SeriesListBody>([](ApiService* api, auto* r) { api->getCarSeries("12", r); }),
        "vrl/car013", parse(R"({"makeID":"12"})"));
    row("getMyCategories", call<MyCategoryBody>([](ApiService* api, auto* r) { api->getMyCategories(r); }),
        "vrl/gca011", none);

    // Customer service and complaints.
    row("getServiceRoomId", call<QString>([](ApiService* api, auto* r) { api->getServiceRoomId(r); }), "tks2/cs001",
        none);
    // The group is captured by value because the stored call runs long after this function has
    // returned.
    const auto agent = [](int group) {
        return call<ServiceRespBody>([group](ApiService* api, auto* r) { api->requestServiceAgent(group, r); });
    };
    // Groups 0 and -3 both go to cs003 without param; a positive group such as 7 goes to gpcs003
    // with grpId, the same request that requestGroupServiceAgent() makes.
    row("requestServiceAgent, platform", agent(0), "tks2/cs003", none);
    row("requestServiceAgent, negative group", agent(-3), "tks2/cs003", none);
    row("requestServiceAgent, group", agent(7), "tks2/gpcs003", parse(R"({"grpId":7})"));
    row("requestGroupServiceAgent",
        call<ServiceRespBody>([](ApiService* api, auto* r) { api->requestGroupServiceAgent(7, r); }), "tks2/gpcs003",
        parse(R"({"grpId":7})"));
    row("getServiceStaff", call<ServiceStaffListBody>([](ApiService* api, auto* r) { api->getServiceStaff(r); }),
        "tks2/cs009", none);
    row("getGroupServiceStaff",
        call<GroupServiceStaffInfoListBody>([](ApiService* api, auto* r) { api->getGroupServiceStaff(3, r); }),
        "tks2/gpcs009", parse(R"({"grpId":3})"));
    row("getServiceSessions",
        call<ServiceSessionListBody>([](ApiService* api, auto* r) { api->getServiceSessions(r); }), "tks2/cs011", none);
    // The paging members belong beside param in the envelope, hence the top argument. They are
    // empty strings here, whereas getMsgCollectProjects sends numbers.
    row("getQuickReplies pages at the top level",
        call<QuickReplyBody>([](ApiService* api, auto* r) { api->getQuickReplies("", r); }), "tks2/cs012",
        parse(R"({"keyword":""})"), parse(R"({"pageno":"","pagesize":""})"));
    // The second entry is default-constructed and is expected as id 0 and count 0, so entries
    // without data are sent and not filtered out.
    row("uploadQuickReplyFrequency", call<void*>([](ApiService* api, auto* r) {
        QuickReplyFrequencyBody body;
        QuickReplyFrequency first;
        first.id = 11;
        first.count = 2;
        body.replyList << first << QuickReplyFrequency();
        api->uploadQuickReplyFrequency(body, r);
    }),
        "tks2/cs013", parse(R"({"replyList":[{"id":11,"count":2},{"id":0,"count":0}]})"));
    row("transferServiceSession",
        call<QString>([](ApiService* api, auto* r) { api->transferServiceSession("r1", 8, r); }), "tks2/cs005",
        parse(R"({"roomId":"r1","toUserId":8})"));
    row("closeServiceSession", call<void*>([](ApiService* api, auto* r) { api->closeServiceSession("r1", r); }),
        "tks2/cs008", parse(R"({"roomId":"r1"})"));
    row("createServiceRoom", call<void*>([](ApiService* api, auto* r) { api->createServiceRoom("r1", r); }),
        "tks2/cs002", parse(R"({"roomId":"r1"})"));
    row("transferGroupServiceSession",
        call<void*>([](ApiService* api, auto* r) { api->transferGroupServiceSession("r1", 8, 3, r); }), "tks2/gpcs005",
        parse(R"({"roomId":"r1","toUserId":8,"grpId":3})"));
    row("closeGroupServiceSession",
        call<void*>([](ApiService* api, auto* r) { api->closeGroupServiceSession("r1", 3, r); }), "tks2/gpcs008",
        parse(R"({"roomId":"r1","grpId":3})"));
    row("getGroupServiceRoomId", call<QString>([](ApiService* api, auto* r) { api->getGroupServiceRoomId(3, r); }),
        "tks2/gpcs001", parse(R"({"grpId":3})"));
    row("createGroupServiceRoom",
        call<void*>([](ApiService* api, auto* r) { api->createGroupServiceRoom(3, "r1", r); }), "tks2/gpcs002",
        parse(R"({"grpId":3,"roomId":"r1"})"));
    // Each argument reaches param under its own key, zero included: busiType 0 is sent and not
    // treated as absent.
    row("submitComplaint",
        call<void*>([](ApiService* api, auto* r) { api->submitComplaint(3, 9, 11, "late", "SN1", 0, 1, 2, "RG1", r); }),
        "tks2/gcpt001", parse(R"({"grpId":3,"fromOrganId":9,"toOrganId":11,"content":"late",
                                                  "orderSN":"SN1","busiType":0,"isNew":1,"strictSelect":2,
                                                  "returnGoodsSN":"RG1"})"));

    // Chat rooms.
    row("removeRoomMembers", call<void*>([](ApiService* api, auto* r) {
        api->removeRoomMembers("r1", 1, { "b1", "b2" }, r);
    }),
        "tks2/rms006", parse(R"({"roomId":"r1","type":1,"buIds":["b1","b2"]})"));
    // An empty list must arrive as [], not as a missing buIds.
    row("removeRoomMembers, leaving with an empty list",
        call<void*>([](ApiService* api, auto* r) { api->removeRoomMembers("r1", 2, {}, r); }), "tks2/rms006",
        parse(R"({"roomId":"r1","type":2,"buIds":[]})"));
    row("setRoomTitle", call<void*>([](ApiService* api, auto* r) { api->setRoomTitle("r1", "新标题", r); }),
        "tks2/rms008", parse(R"({"roomId":"r1","title":"新标题"})"));
    row("agreeJoinChatRoom", call<void*>([](ApiService* api, auto* r) { api->agreeJoinChatRoom("b7", "r1", r); }),
        "tks2/rms013", parse(R"({"buid":"b7","roomId":"r1"})"));

    row("createChatRoom",
        call<GroupChat>([](ApiService* api, auto* r) { api->createChatRoom("r9", "主题", "bu5", "bu5", 3, r); }),
        "tks2/rms001", parse(R"({"roomId":"r9","title":"主题","domains":"bu5","createBuId":"bu5",
                                                 "grpId":3})"));
    row("getChatRoomDetail", call<ChatRoomDetail>([](ApiService* api, auto* r) { api->getChatRoomDetail("r1", 1, r); }),
        "tks2/rms002", parse(R"({"roomId":"r1","qryGrp":1})"));
    // The false flag asks for the newest messages: the size is sent, the order is descending, and
    // ownerBuId comes from the state set in init().
    row("getRoomMsgRecords, latest",
        call<MsgRecordsBody>([](ApiService* api, auto* r) { api->getRoomMsgRecords("r1", 20, false, r); }),
        "tks2/rms004", parse(R"({"roomId":"r1","ownerBuId":"bu5","size":20,"orderMode":"desc"})"));
    // With the flag set to true the size 20 is passed but not expected in param; the current day
    // takes its place. The date is added separately because it cannot stand in a JSON literal.
    QVariantMap todayParam = parse(R"({"roomId":"r1","ownerBuId":"bu5","orderMode":"desc"})");
    todayParam.insert(QStringLiteral("day"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    row("getRoomMsgRecords, today",
        call<MsgRecordsBody>([](ApiService* api, auto* r) { api->getRoomMsgRecords("r1", 20, true, r); }),
        "tks2/rms004", todayParam);
    // The time value exceeds 32 bits, hence the LL suffix, and stays below 2^53, so a JSON number
    // held as a double keeps its last digit. Reading forward from it needs ascending order; the
    // Before row differs only in being descending.
    row("getRoomMsgRecordsAfter",
        call<MsgRecordsBody>([](ApiService* api, auto* r) { api->getRoomMsgRecordsAfter("r1", 1709600000123LL, 100, r); }),
        "tks2/rms004", parse(R"({"roomId":"r1","ownerBuId":"bu5","timePeg":1709600000123,"size":100,
                                                         "orderMode":"asc"})"));
    row("getRoomMsgRecordsBefore",
        call<MsgRecordsBody>([](ApiService* api, auto* r) { api->getRoomMsgRecordsBefore("r1", 1709600000123LL, 100, r); }),
        "tks2/rms004", parse(R"({"roomId":"r1","ownerBuId":"bu5","timePeg":1709600000123,"size":100,
                                                         "orderMode":"desc"})"));
    // A request for one day carries neither owner nor size, and the date is zero-padded: March 5
    // becomes 2024-03-05.
    row("getRoomMsgRecordsOfDay",
        call<MsgRecordsBody>([](ApiService* api, auto* r) { api->getRoomMsgRecordsOfDay("r1", QDate(2024, 3, 5), r); }),
        "tks2/rms004", parse(R"({"roomId":"r1","day":"2024-03-05","orderMode":"asc"})"));
    // An invalid QDate formats as an empty string, and the day member is still sent with it.
    row("getRoomMsgRecordsOfDay, invalid date",
        call<MsgRecordsBody>([](ApiService* api, auto* r) { api->getRoomMsgRecordsOfDay("r1", QDate(), r); }),
        "tks2/rms004", parse(R"({"roomId":"r1","day":"","orderMode":"asc"})"));
    row("getRoomMsgRecordsByPeg", call<ChatRoomMsgBody>([](ApiService* api, auto* r) {
        api->getRoomMsgRecordsByPeg("r1", "2024-03-05", 1709600000123LL, "asc", 30, r);
    }),
        "tks2/rms004", parse(R"({"roomId":"r1","day":"2024-03-05","timePeg":1709600000123,
                                                         "orderMode":"asc","size":30})"));
    row("applyJoinChatRoom, apply",
        call<JoinChatBody>([](ApiService* api, auto* r) { api->applyJoinChatRoom("bu5", "r1", 1, r); }), "tks2/rms012",
        parse(R"({"buid":"bu5","roomId":"r1","check":1})"));
    row("applyJoinChatRoom, join",
        call<JoinChatBody>([](ApiService* api, auto* r) { api->applyJoinChatRoom("bu5", "r1", 3, r); }), "tks2/rms012",
        parse(R"({"buid":"bu5","roomId":"r1","check":3})"));
    row("getTransferMsgRecords", call<TransferOrderMsgRecordsBody>([](ApiService* api, auto* r) {
        api->getTransferMsgRecords("bundle", "r1", r);
    }),
        "tks2/rms014", parse(R"({"text":"bundle","roomId":"r1"})"));
    // Each pair becomes type, separator and id: { 3, "a" } gives 3_a, and { 1, "b_c" } gives
    // 1_b_c. An id may contain the separator itself, so only the first underscore divides the two
    // parts.
    row("getSessionInfos", call<SessionListBody>([](ApiService* api, auto* r) {
        api->getSessionInfos({ { 3, "a" }, { 1, "b_c" } }, r);
    }),
        "tks2/sys009", parse(R"({"separator":"_","sessionKeys":["3_a","1_b_c"]})"));

    // Business groups.
    row("getBusinessGroupDetail",
        call<BusinessGroupDetailBody>([](ApiService* api, auto* r) { api->getBusinessGroupDetail(3, 1, 1, 0, r); }),
        "tks2/gis001", parse(R"({"grpId":3,"queryObserver":1,"querySellerMode":1,
                                                         "querySetting":0})"));
    row("getMyBusinessGroups", call<BusinessGroupBody>([](ApiService* api, auto* r) { api->getMyBusinessGroups(r); }),
        "tks2/gis006", none);
    row("searchBusinessGroups",
        call<BusinessGroupBody>([](ApiService* api, auto* r) { api->searchBusinessGroups("brake", r); }), "tks2/gis007",
        parse(R"({"queryKey":"brake"})"));
    // The empty queryKey is sent as "", unlike the empty keyword of getNewsList, which is dropped.
    // The 0 for querySell is sent as well.
    row("getBusiGroupMembers",
        call<BusiGroupMembersBody>([](ApiService* api, auto* r) { api->getBusiGroupMembers(3, "", 0, r); }),
        "tks2/gis013", parse(R"({"grpId":3,"queryKey":"","querySell":0})"));
    row("getGroupAgreementStatus",
        call<GroupAgreementStatus>([](ApiService* api, auto* r) { api->getGroupAgreementStatus(3, r); }), "tks2/gis017",
        parse(R"({"grpId":3})"));
    row("getGroupAgreement",
        call<GroupAgreementBody>([](ApiService* api, auto* r) { api->getGroupAgreement(3, 8, r); }), "tks2/grpagree003",
        parse(R"({"grpId":3,"id":8})"));
    row("getGroupAgreements",
        call<GroupAgreementsBody>([](ApiService* api, auto* r) { api->getGroupAgreements(3, r); }), "tks2/grpagree006",
        parse(R"({"grpId":3})"));
    row("getGroupAds", call<GrpAdBody>([](ApiService* api, auto* r) { api->getGroupAds(3, r); }), "tks2/grpad306",
        parse(R"({"grpId":3})"));
    // Takes the ad id first and the group second, while getGroupAdDetail() in the next row takes
    // them the other way round. Both must produce grpId 3 and id 7 on the same path, so swapped
    // arguments show up here.
    row("getBusiGroupAdDetail(7, 3)",
        call<BusiGroupAdBody>([](ApiService* api, auto* r) { api->getBusiGroupAdDetail(7, 3, r); }), "tks2/grpad307",
        parse(R"({"grpId":3,"id":7})"));
    row("getGroupAdDetail(3, 7)", call<GrpAdDetail>([](ApiService* api, auto* r) { api->getGroupAdDetail(3, 7, r); }),
        "tks2/grpad307", parse(R"({"grpId":3,"id":7})"));
    row("submitBusinessGroupRequest",
        call<void*>([](ApiService* api, auto* r) { api->submitBusinessGroupRequest(3, 1, r); }), "tks2/gis008",
        parse(R"({"grpId":3,"type":1})"));
    // The reply is an int because the call returns the resulting status; singleValues() checks how
    // that value is read.
    row("replyGroupInvitation sends no status",
        call<int>([](ApiService* api, auto* r) { api->replyGroupInvitation(3, 9, 5, 6, 1, r); }), "tks2/gis016",
        parse(R"({"grpId":3,"createOrganId":9,"createUserId":5,
                                                                       "inviteEmpId":6,"type":1})"));
    row("agreeJoinBusinessGroup", call<void*>([](ApiService* api, auto* r) { api->agreeJoinBusinessGroup(3, r); }),
        "tks2/grpagree007", parse(R"({"grpId":3})"));

    // News and collections.
    row("getNewsList",
        call<NewsListBody>([](ApiService* api, auto* r) { api->getNewsList(12, 1700000000, "brake", r); }),
        "tks2/oas008", parse(R"({"time":1700000000,"aID":12,"keyWord":"brake"})"));
    // An empty keyword leaves keyWord out entirely.
    row("getNewsList without keyword",
        call<NewsListBody>([](ApiService* api, auto* r) { api->getNewsList(12, 1700000000, "", r); }), "tks2/oas008",
        parse(R"({"time":1700000000,"aID":12})"));
    // Page and size go beside param, while the user and the search key stay inside it.
    row("getMsgCollectProjects pages at the top level",
        call<MsgCollectProjects>([](ApiService* api, auto* r) { api->getMsgCollectProjects(1, 10, 5, "k", r); }),
        "tks2/ops001", parse(R"({"queryUserID":5,"queryKey":"k"})"), parse(R"({"pageno":1,"pagesize":10})"));
    // Same path as the paged call but without top members. The check for unexpected envelope keys
    // in endpoints() would therefore fail if pageno or pagesize were sent.
    row("getAllMsgCollectProjects",
        call<MsgCollectProjects>([](ApiService* api, auto* r) { api->getAllMsgCollectProjects(5, "", r); }),
        "tks2/ops001", parse(R"({"queryUserID":5,"queryKey":""})"));
    // The project id 4 is passed for both types. Type 1 must drop it and type 2 must send it as
    // projectID.
    const auto fileInto = [](int type) {
        return call<void*>([type](ApiService* api, auto* r) { api->addCollectProjectFile(type, 4, sampleFile(), r); });
    };
    row("addCollectProjectFile, ungrouped", fileInto(1), "tks2/ops011",
        QVariantMap { { "type", 1 }, { "projectFile", sampleFile().toMap() } });
    row("addCollectProjectFile, into a project", fileInto(2), "tks2/ops011",
        QVariantMap { { "type", 2 }, { "projectID", 4 }, { "projectFile", sampleFile().toMap() } });
    row("addCollectProject", call<int>([](ApiService* api, auto* r) { api->addCollectProject("docs", r); }),
        "tks2/ops009", parse(R"({"remarks":"docs"})"));
    row("payOnBehalf", call<void*>([](ApiService* api, auto* r) { api->payOnBehalf(5, r); }), "tks2/mmb1011",
        parse(R"({"replaceId":5})"));
}

// Performs the call of one row and compares the single recorded request with it: first the path,
// then param, the promoted members, and finally that the envelope holds nothing else.
void TestApiEndpoints::endpoints()
{
    QFETCH(QString, group);
    QFETCH(QString, edition);
    QFETCH(Call, call);
    QFETCH(QString, path);
    QFETCH(QVariantMap, param);
    QFETCH(QVariantMap, top);

    // Replaces the configuration made by init() and has to precede the call, which depends on
    // group and edition for its path and param.
    configure(group, edition);
    // The local variable hides the call() template of the same name. Success comes from the
    // default reply of init(), so a false here points at the handling of the exchange and not at
    // the server data.
    QVERIFY(call(ApiService::instance()));

    // The count is compared before first() is used, since first() needs a non-empty list. It also
    // catches a call that sends its request twice.
    const QList<FakeRestServer::Recorded> requests = m_server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().request.path, QStringLiteral("/ctx/") + path);
    // Both sides of the following comparison pass through QJsonObject, which keeps its keys
    // sorted, so the order of members in a row's literal does not matter.
    const QJsonObject envelope = QJsonDocument::fromJson(requests.first().request.body).object();
    // Compared as JSON text: a number sent as a string (or the reverse) fails.
    QCOMPARE(QString::fromUtf8(QJsonDocument(envelope.value("param").toObject()).toJson(QJsonDocument::Compact)),
        QString::fromUtf8(compact(param)));
    // Presence is checked on its own so that a missing member is reported by name and not as a
    // difference between values.
    for (auto it = top.cbegin(); it != top.cend(); ++it) {
        QVERIFY2(envelope.contains(it.key()), qPrintable(it.key()));
        // A JSON document needs an array or object at its root; a bare number or string would give
        // an empty document on both sides and always match. Wrapped in a list, 1 becomes [1] and
        // "" becomes [""], which also shows a wrong type.
        QCOMPARE(compact(QVariantList { envelope.value(it.key()).toVariant() }), compact(QVariantList { it.value() }));
    }
    // Only the session's members and the promoted paging sit beside param.
    const QStringList envelopeKeys { "accessToken", "channel", "grpId", "organId", "param", "reqSeq", "userId" };
    // The reverse check: a member that should have gone into param, or an unexpected paging value,
    // fails here with its key in the message.
    for (const QString& key : envelope.keys())
        QVERIFY2(envelopeKeys.contains(key) || top.contains(key), qPrintable(key));
    QCOMPARE(envelope.value("accessToken").toString(), QStringLiteral("T-1"));
    // This is the configured single group as text, not the numeric grpId some calls put into
    // param. In normal mode it is empty, which a missing member satisfies too.
    QCOMPARE(envelope.value("grpId").toString(), group);
}

// init() has configured an empty group, so the call must return without contacting the server and
// leave the reply unsuccessful.
void TestApiEndpoints::appVersionOnlyInSingleGroupMode()
{
    ApiResponse<AppVersionBody> reply;
    ApiService::instance()->getAppVersion(QStringLiteral("tks"), &reply);
    QCOMPARE(m_server.requests().size(), 0);
    QVERIFY(!reply.isSuccess());
    // No return code and no URL set this apart from a request that the server refused: the reply
    // shows no trace of an exchange.
    QVERIFY(reply.getReturnCode().isEmpty());
    QVERIFY(reply.getUrl().isEmpty());
    QCOMPARE(reply.total, 0);
}

// Counts the requests per path to see which calls follow the global retry defaults. The guard
// saves the values m_noPause had put in place and returns to those when the test ends.
void TestApiEndpoints::loginsTryThreeTimes()
{
    // Lower defaults must not reach the logins: they keep three attempts.
    const ApiRetryDefaults lowered(1, 1, 0);
    // The late reply makes the attempts fail, so the number of recorded requests equals the number
    // of attempts.
    m_server.setDefaultReply(FakeRestServer::delayed(2500));

    ApiResponse<LoginRespBody> reply;
    ApiService::instance()->login(QStringLiteral("u1"), QStringLiteral("p"), &reply);
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/oum101")), 3);
    QVERIFY(!reply.isSuccess());
    // The reply object is reused since only the request count matters from here on.
    ApiService::instance()->loginByVerifyCode(QStringLiteral("138"), QStringLiteral("v"), QStringLiteral("1"), &reply);
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/oum102")), 3);
    // The counterexample: this call has no attempt count of its own, so the lowered default of 1
    // applies and a single request arrives.
    ApiService::instance()->refreshLoginInfo(&reply);
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/oum109")), 1);
}

// The test always asks for 3_a and 1_b_c, in that order. The rows vary how the server answers and
// list the session id expected for each returned item.
void TestApiEndpoints::sessionInfosPairItemsWithKeys_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("ids"); // sessionId of each returned item

    // Items without a key are matched by position: the first gets a, the second b_c, and the third
    // has no counterpart in the request and stays empty.
    QTest::newRow("by position, extra item left without id")
        << QByteArray(R"({"retCode":"200","result":{"sessionInfoList":[{"name":"x"},{"name":"y"},{"name":"z"}]}})")
        << QStringList { "a", "b_c", "" };
    QTest::newRow("by key, in another order")
        << QByteArray(R"({"retCode":"200","result":{"sessionInfoList":[{"sessionKey":"1_b_c"},{"sessionKey":"3_a"}]}})")
        << QStringList { "b_c", "a" };
    // Matching by position would give a here; the key has to win and give b_c.
    QTest::newRow("by key, a key left out")
        << QByteArray(R"({"retCode":"200","result":{"sessionInfoList":[{"sessionKey":"1_b_c"}]}})")
        << QStringList { "b_c" };
    // The two rules are applied item by item. The first item has a key that was not requested and
    // must not fall back to its position, while the second has no key and takes b_c from position
    // two.
    QTest::newRow("unknown key gets no id")
        << QByteArray(R"({"retCode":"200","result":{"sessionInfoList":[{"sessionKey":"9_z"},{"name":"y"}]}})")
        << QStringList { "", "b_c" };
    // Two empty ids, not an empty list: the items of a failed reply are still read, but even the
    // matching key 3_a gets no id.
    QTest::newRow("failure gives no ids")
        << QByteArray(R"({"retCode":"500","result":{"sessionInfoList":[{"name":"x"},{"sessionKey":"3_a"}]}})")
        << QStringList { "", "" };
}

// The requested pairs match the keys used in the table; changing one means changing the other.
void TestApiEndpoints::sessionInfosPairItemsWithKeys()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, ids);

    m_server.setReply(QStringLiteral("/ctx/tks2/sys009"), FakeRestServer::raw(body, "application/json"));
    ApiResponse<SessionListBody> reply;
    ApiService::instance()->getSessionInfos({ { 3, QStringLiteral("a") }, { 1, QStringLiteral("b_c") } }, &reply);
    QStringList got;
    for (const SessionItem& item : reply.body.sessionInfoList)
        got << item.sessionId;
    QCOMPARE(got, ids);
}

// Covers calls whose reply body is a single string or number taken out of the result object. The
// preset given to valueCall() is what the body holds beforehand, which reveals whether a failed
// call touches it.
void TestApiEndpoints::singleValues_data()
{
    QTest::addColumn<ValueCall>("call");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QVariant>("value");

    const auto telephone
        = valueCall<QString>(QString(), [](ApiService* api, auto* r) { api->getUserTelephone("15", r); });
    QTest::newRow("telephone") << telephone << "tks2/oum117"
                               << QByteArray(R"({"retCode":"200","result":{"telephone":"0571-1"}})") << true
                               << QVariant("0571-1");
    // A missing member is no failure: the call succeeds and the body is empty.
    QTest::newRow("telephone missing") << telephone << "tks2/oum117" << QByteArray(R"({"retCode":"200","result":{}})")
                                       << true << QVariant("");
    QTest::newRow("group telephone") << valueCall<QString>(
        QString(), [](ApiService* api, auto* r) { api->getGroupUserTelephone("3", r); })
                                     << "tks2/oum117" << QByteArray(R"({"retCode":"200","result":{"telephone":"400"}})")
                                     << true << QVariant("400");
    QTest::newRow("room title") << valueCall<QString>(
        QString(), [](ApiService* api, auto* r) { api->getHctProjectRoomTitle("r1", r); })
                                << "hct/pxt005" << QByteArray(R"({"retCode":"200","result":{"roomTitle":"T"}})") << true
                                << QVariant("T");
    QTest::newRow("service room") << valueCall<QString>(
        QString(), [](ApiService* api, auto* r) { api->getServiceRoomId(r); })
                                  << "tks2/cs001" << QByteArray(R"({"retCode":"200","result":{"roomId":"cs_1"}})")
                                  << true << QVariant("cs_1");
    QTest::newRow("transferred room") << valueCall<QString>(
        QString(), [](ApiService* api, auto* r) { api->transferServiceSession("r1", 8, r); })
                                      << "tks2/cs005" << QByteArray(R"({"retCode":"200","result":{"roomId":"cs_2"}})")
                                      << true << QVariant("cs_2");
    // A preset that no reply contains tells an untouched body from a cleared one. Both failure
    // rows below, a refused request and a body that is not JSON, must give back "kept".
    const auto groupRoom = valueCall<QString>(
        QStringLiteral("kept"), [](ApiService* api, auto* r) { api->getGroupServiceRoomId(3, r); });
    QTest::newRow("group service room") << groupRoom << "tks2/gpcs001"
                                        << QByteArray(R"({"retCode":"200","result":{"roomId":"g_1"}})") << true
                                        << QVariant("g_1");
    QTest::newRow("group service room, failure keeps the body")
        << groupRoom << "tks2/gpcs001" << QByteArray(R"({"retCode":"500","result":{"roomId":"g_1"}})") << false
        << QVariant("kept");
    QTest::newRow("group service room, transport failure")
        << groupRoom << "tks2/gpcs001" << QByteArray("not json") << false << QVariant("kept");
    // -7 occurs in none of the replies, so getting it back proves that the failed call left the
    // body alone.
    const auto invitation
        = valueCall<int>(-7, [](ApiService* api, auto* r) { api->replyGroupInvitation(3, 9, 5, 6, 1, r); });
    QTest::newRow("invitation status") << invitation << "tks2/gis016"
                                       << QByteArray(R"({"retCode":"200","result":{"status":2}})") << true
                                       << QVariant(2);
    // The server may send the number as text; "3" must still come out as the int 3.
    QTest::newRow("invitation status as text")
        << invitation << "tks2/gis016" << QByteArray(R"({"retCode":"200","result":{"status":"3"}})") << true
        << QVariant(3);
    QTest::newRow("invitation, failure keeps the body")
        << invitation << "tks2/gis016" << QByteArray(R"({"retCode":"500","result":{"status":2}})") << false
        << QVariant(-7);
    const auto project = valueCall<int>(0, [](ApiService* api, auto* r) { api->addCollectProject("docs", r); });
    QTest::newRow("new project") << project << "tks2/ops009"
                                 << QByteArray(R"({"retCode":"200","result":{"projectID":31}})") << true
                                 << QVariant(31);
    // The refused reply contains 31, which must not get through to the caller.
    QTest::newRow("new project, failure")
        << project << "tks2/ops009" << QByteArray(R"({"retCode":"401","result":{"projectID":31}})") << false
        << QVariant(0);
}

// Installs the row's reply for its path, makes the call and checks success, type and value of the
// body.
void TestApiEndpoints::singleValues()
{
    QFETCH(ValueCall, call);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(bool, success);
    QFETCH(QVariant, value);

    m_server.setReply(QStringLiteral("/ctx/") + path, FakeRestServer::raw(body, "application/json"));
    // Starts as the opposite of the expected result, so the comparison passes only if the call
    // really sets it.
    bool succeeded = !success;
    const QVariant got = call(ApiService::instance(), &succeeded);
    QCOMPARE(succeeded, success);
    // Depending on the Qt release, comparing two QVariants may convert between types, so the
    // number 3 and the text "3" could count as equal. Checking the types first rules that out.
    QCOMPARE(got.userType(), value.userType());
    QCOMPARE(got, value);
    // Applies to the failing rows as well: neither an error code nor an unreadable body may lead
    // to a second request.
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/") + path), 1);
}

// Pairs calls that handle passwords, SMS codes or tokens with replies for normal and error
// logging. The secrets share the marker SECRET but mostly end differently, so the log printed on
// failure hints at which one got in.
void TestApiEndpoints::secretsStayOutOfTheLog_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");

    const QByteArray ok = R"({"retCode":"200","result":{"accessToken":"T-SECRET-9"}})";
    // Here the secret is in the reply only, because the request for an SMS code carries just the
    // phone number.
    const QByteArray code = R"({"retCode":"200","result":{"vcode":"SMS-SECRET-8","verId":"v"}})";
    const QByteArray broken = R"({"retCode":"200","result":{"vcode":"SMS-SECRET-7")"; // not JSON: error log
    const auto login = call<LoginRespBody>([](ApiService* api, auto* r) { api->login("u1", "PW-SECRET-1", r); });
    const auto codeLogin
        = call<LoginRespBody>([](ApiService* api, auto* r) { api->loginByVerifyCode("138", "v1", "SMS-SECRET-2", r); });
    const auto smsCode = call<VerificationCodes>([](ApiService* api, auto* r) { api->getVerificationCode("138", r); });
    const auto registerCode
        = call<VerificationCodes>([](ApiService* api, auto* r) { api->getRegisterVerificationCode("139", r); });
    const auto registration
        = call<LoginRespBody>([](ApiService* api, auto* r) { api->registerAccount(sampleRegistration(), r); });

    QTest::newRow("login") << login << "tks2/oum101" << ok;
    // This reply holds no secret itself; what the error log could reveal is the password in the
    // request.
    QTest::newRow("login, error log") << login << "tks2/oum101" << QByteArray("<html>");
    QTest::newRow("code login") << codeLogin << "tks2/oum102" << ok;
    // With this pair both directions matter: the posted code and the truncated reply each contain
    // a marker.
    QTest::newRow("code login, error log") << codeLogin << "tks2/oum102" << broken;
    QTest::newRow("SMS code") << smsCode << "tks2/sys010" << code;
    QTest::newRow("SMS code, error log") << smsCode << "tks2/sys010" << broken;
    QTest::newRow("registration SMS code") << registerCode << "tks2/sys011" << code;
    QTest::newRow("registration") << registration << "tks2/oum112" << ok;
    QTest::newRow("registration, error log") << registration << "tks2/oum112" << QByteArray("<html>");
}

// Makes one call and then searches the captured log. It first proves that the secret was sent and
// that the exchange was logged, since otherwise a log without the marker would mean nothing.
void TestApiEndpoints::secretsStayOutOfTheLog()
{
    QFETCH(Call, call);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);

    {
        // The lock must end with this block. The call below logs through captureApiLog(), which
        // takes the same non-recursive mutex and would wait forever if it were still held.
        QMutexLocker locker(&g_logMutex);
        g_apiLog.clear();
    }
    m_server.setReply(QStringLiteral("/ctx/") + path, FakeRestServer::raw(body, "application/json"));
    // The result is ignored on purpose, as the rows with an unreadable reply are expected to fail.
    call(ApiService::instance());
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/") + path), 1);
    // The service itself got the secret.
    const QByteArray posted = m_server.lastRequest(QStringLiteral("/ctx/") + path).request.body;
    // The SMS code requests, sys010 and sys011, are exempt because their secret only comes back in
    // the reply. For the other paths the posted body must contain the marker.
    QVERIFY(path.contains(QLatin1String("sys01")) || posted.contains("SECRET"));

    // Held until the function returns, so no further service call may be added below this line.
    QMutexLocker locker(&g_logMutex);
    const QString log = g_apiLog.join(QLatin1Char('\n'));
    QVERIFY2(log.contains(path), qPrintable(log)); // the exchange was logged at all
    QVERIFY2(!log.contains(QLatin1String("SECRET")), qPrintable(log));
}

// The guiless variant creates a QCoreApplication, which provides the event handling that
// networking needs without requiring a display. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestApiEndpoints)
#include "tst_apiendpoints.moc"
