#include "ApiResponse.h"
#include "ApiService.h"
#include "AppVersionBody.h"
#include "ClientInfo.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HctRolesBody.h"
#include "IndExtBody.h"
#include "IndustryBody.h"
#include "InviteInfo.h"
#include "LocationCityBody.h"
#include "LoginRespBody.h"
#include "MakersBody.h"
#include "MyCategoryBody.h"
#include "NewsListBody.h"
#include "OfflineOrganBody.h"
#include "OrganFullInfoBody.h"
#include "OrganMemberBody.h"
#include "RegisterParam.h"
#include "SeriesListBody.h"
#include "SessionData.h"
#include "SessionUserInfo.h"
#include "TestHome.h"
#include "VerificationCodes.h"
#include "VipInfoExtBody.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QTest>

#include <functional>

namespace {

// One endpoint call with a reply of its own type; returns the reply's success.
using Call = std::function<bool(ApiService*)>;
// A single-value endpoint; returns its body as a variant.
using ValueCall = std::function<QVariant(ApiService*, bool* success)>;

template <typename T, typename F> Call call(F f)
{
    return [f](ApiService* api) {
        ApiResponse<T> reply;
        f(api, &reply);
        return reply.isSuccess();
    };
}

template <typename V, typename F> ValueCall valueCall(V preset, F f)
{
    return [preset, f](ApiService* api, bool* success) {
        ApiResponse<V> reply;
        reply.body = preset;
        f(api, &reply);
        *success = reply.isSuccess();
        return QVariant::fromValue(reply.body);
    };
}

QVariantMap parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).toVariant().toMap();
}

QByteArray compact(const QVariant& value)
{
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
}

QVariantMap withLogInfo(QVariantMap params)
{
    params.insert(QStringLiteral("logInfo"), collectLogInfo());
    return params;
}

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
QStringList g_apiLog;
QtMessageHandler g_previousHandler = nullptr;

void captureApiLog(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (context.category && QLatin1String(context.category) == QLatin1String("api")) {
        QMutexLocker locker(&g_logMutex);
        g_apiLog << text;
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

} // namespace

Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(ValueCall)

class TestApiEndpoints : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void endpoints_data();
    void endpoints();
    void appVersionOnlyInSingleGroupMode();
    void loginsTryThreeTimes();
    void singleValues_data();
    void singleValues();
    void secretsStayOutOfTheLog_data();
    void secretsStayOutOfTheLog();

private:
    void configure(const QString& group, const QString& edition);

    TestHome m_home;
    FakeRestServer m_server;
    int m_retryInterval = 0;
    int m_attempts = 0;
    int m_timeout = 0;
};

void TestApiEndpoints::initTestCase()
{
    QVERIFY(m_server.start());
    m_retryInterval = ApiServiceBase::RetryInterval;
    m_attempts = ApiServiceBase::DefaultAttempts;
    m_timeout = ApiServiceBase::DefaultTimeout;
    ApiServiceBase::RetryInterval = 0;
    QLoggingCategory::setFilterRules(QStringLiteral("api.debug=true"));
    g_previousHandler = qInstallMessageHandler(captureApiLog);
}

void TestApiEndpoints::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
    ApiServiceBase::RetryInterval = m_retryInterval;
    ApiServiceBase::DefaultAttempts = m_attempts;
    ApiServiceBase::DefaultTimeout = m_timeout;
}

void TestApiEndpoints::init()
{
    m_server.clearRequests();
    m_server.setDefaultReply(FakeRestServer::json(QVariantMap { { "retCode", "200" } }));
    configure(QString(), QString());
    SessionData::setAccessToken(QStringLiteral("T-1"));
    UserInfo user;
    user.id = 5;
    user.organID = 9;
    user.buID = QStringLiteral("bu5");
    SessionData::setUserInfo(user);
}

// A fresh configuration file, holding "edition" when given.
void TestApiEndpoints::configure(const QString& group, const QString& edition)
{
    const QString file = QStringLiteral("config/jztwfn.sys");
    QByteArray ini = "[General]\n";
    if (!edition.isEmpty())
        ini += "edition=" + edition.toUtf8() + "\n";
    QVERIFY(m_home.writeFile(file, ini));
    HVConfiger* config = HVConfiger::instance();
    config->init(m_home.filePath(file));
    config->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    config->setSingleGroup(group);
    config->setVersionCode(42);
}

void TestApiEndpoints::endpoints_data()
{
    QTest::addColumn<QString>("group"); // single-group setting
    QTest::addColumn<QString>("edition"); // configuration value "edition"
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("path"); // as the server sees it, below /ctx/
    QTest::addColumn<QVariantMap>("param");
    QTest::addColumn<QVariantMap>("top"); // further members at the envelope's top level

    const QVariantMap none;

    // Login, session and client report.
    const auto login = call<LoginRespBody>([](ApiService* api, auto* r) { api->login("u1", "PW-1", r); });
    const QVariantMap loginParam = withLogInfo(parse(R"({"userName":"u1","passWord":"PW-1"})"));
    QTest::newRow("login") << ""
                           << "" << login << "tks2/oum101" << loginParam << none;
    QTest::newRow("login, single group") << "7"
                                         << "" << login << "tks2-self/oum101" << loginParam << none;
    const auto codeLogin
        = call<LoginRespBody>([](ApiService* api, auto* r) { api->loginByVerifyCode("138", "v1", "1234", r); });
    const QVariantMap codeLoginParam = withLogInfo(parse(R"({"bindPhone":"138","verId":"v1","vcode":"1234"})"));
    QTest::newRow("loginByVerifyCode") << ""
                                       << "" << codeLogin << "tks2/oum102" << codeLoginParam << none;
    QTest::newRow("loginByVerifyCode, single group") << "7"
                                                     << "" << codeLogin << "tks2-self/oum102" << codeLoginParam << none;
    const auto refresh = call<LoginRespBody>([](ApiService* api, auto* r) { api->refreshLoginInfo(r); });
    QTest::newRow("refreshLoginInfo") << ""
                                      << "" << refresh << "tks2/oum109" << none << none;
    QTest::newRow("refreshLoginInfo, single group") << "7"
                                                    << "" << refresh << "tks2-self/oum109" << none << none;
    QTest::newRow("logout without a state")
        << ""
        << "" << call<void*>([](ApiService* api, auto* r) { api->logout(-1, r); }) << "tks2/oum110" << none << none;
    QTest::newRow("logout with state 0") << ""
                                         << "" << call<void*>([](ApiService* api, auto* r) { api->logout(0, r); })
                                         << "tks2/oum110" << parse(R"({"workStatus":0})") << none;
    QTest::newRow("setWorkStatus") << ""
                                   << "" << call<void*>([](ApiService* api, auto* r) { api->setWorkStatus(3, r); })
                                   << "tks2/oum111" << parse(R"({"workStatus":3})") << none;
    const auto smsCode
        = call<VerificationCodes>([](ApiService* api, auto* r) { api->getVerificationCode("13800000000", r); });
    QTest::newRow("getVerificationCode") << ""
                                         << "" << smsCode << "tks2/sys010" << parse(R"({"bindPhone":"13800000000"})")
                                         << none;
    QTest::newRow("getVerificationCode, single group")
        << "7"
        << "" << smsCode << "tks2-self/sys010" << parse(R"({"bindPhone":"13800000000"})") << none;
    QVariantMap clientLog = collectLogInfo();
    clientLog.insert(QStringLiteral("type"), 2);
    QTest::newRow("reportClientLog nests type in logInfo")
        << ""
        << "" << call<void*>([](ApiService* api, auto* r) { api->reportClientLog(2, r); }) << "tks2/sys014"
        << QVariantMap { { "logInfo", clientLog } } << none;
    QTest::newRow("reportUserOperation")
        << ""
        << "" << call<void*>([](ApiService* api, auto* r) { api->reportUserOperation(4, "138", "m1", r); })
        << "tks2/sys107" << parse(R"({"userOperator":{"operatorType":4,"bindPhone":"138","modelID":"m1"}})") << none;
    QTest::newRow("reportUserOperation without model")
        << ""
        << "" << call<void*>([](ApiService* api, auto* r) { api->reportUserOperation(4, "138", "", r); })
        << "tks2/sys107" << parse(R"({"userOperator":{"operatorType":4,"bindPhone":"138"}})") << none;
    QTest::newRow("getAppVersion, single group")
        << "7"
        << "" << call<AppVersionBody>([](ApiService* api, auto* r) { api->getAppVersion("tks", r); })
        << "tks2-self/sys901" << parse(R"({"appCode":"tks","versionCode":42})") << none;
    QTest::newRow("getHctRoles") << ""
                                 << "" << call<HctRolesBody>([](ApiService* api, auto* r) { api->getHctRoles(r); })
                                 << "hct/ogn002" << none << none;
    QTest::newRow("getVipInfo") << ""
                                << "" << call<VipInfoExtBody>([](ApiService* api, auto* r) { api->getVipInfo(r); })
                                << "tks2/mbq001" << none << none;

    // Directory.
    QTest::newRow("getSessionUserInfo") << ""
                                        << "" << call<SessionUserInfo>([](ApiService* api, auto* r) {
                                               api->getSessionUserInfo(15, r);
                                           })
                                        << "tks2/oum114" << parse(R"({"queryUserId":15})") << none;
    QTest::newRow("getSessionUserInfoByBuId")
        << ""
        << "" << call<SessionUserInfo>([](ApiService* api, auto* r) { api->getSessionUserInfoByBuId("15", r); })
        << "tks2/oum114" << parse(R"({"buId":"15"})") << none;
    QTest::newRow("getUserTelephone") << ""
                                      << ""
                                      << call<QString>([](ApiService* api, auto* r) { api->getUserTelephone("15", r); })
                                      << "tks2/oum117" << parse(R"({"uid":"15"})") << none;
    QTest::newRow("getGroupUserTelephone")
        << ""
        << "" << call<QString>([](ApiService* api, auto* r) { api->getGroupUserTelephone("3", r); }) << "tks2/oum117"
        << parse(R"({"uid":-1,"grpId":"3"})") << none;
    QTest::newRow("getOrganInfo") << ""
                                  << ""
                                  << call<OrganFullInfoBody>([](ApiService* api, auto* r) { api->getOrganInfo(9, r); })
                                  << "tks2/oum202" << parse(R"({"queryOrganId":9})") << none;
    QTest::newRow("getOrganEmployees") << ""
                                       << "" << call<OrganMemberBody>([](ApiService* api, auto* r) {
                                              api->getOrganEmployees(9, 2, 0, r);
                                          })
                                       << "tks2/sps005" << parse(R"({"queryOrganId":9,"type":2})") << none;
    QTest::newRow("getOrganEmployees purchasing")
        << ""
        << "" << call<OrganMemberBody>([](ApiService* api, auto* r) { api->getOrganEmployees(9, 2, 1, r); })
        << "tks2/sps005" << parse(R"({"queryOrganId":9,"type":2,"purchasing":1})") << none;
    QTest::newRow("getHctProjectRoomTitle")
        << ""
        << "" << call<QString>([](ApiService* api, auto* r) { api->getHctProjectRoomTitle("r1", r); }) << "hct/pxt005"
        << parse(R"({"roomID":"r1"})") << none;

    // Registration and reference data.
    const auto registerCode
        = call<VerificationCodes>([](ApiService* api, auto* r) { api->getRegisterVerificationCode("139", r); });
    QTest::newRow("getRegisterVerificationCode")
        << ""
        << "" << registerCode << "tks2/sys011" << parse(R"({"bindPhone":"139"})") << none;
    QTest::newRow("getRegisterVerificationCode, single group")
        << "7"
        << "" << registerCode << "tks2-self/sys011" << parse(R"({"bindPhone":"139"})") << none;
    const auto registration
        = call<LoginRespBody>([](ApiService* api, auto* r) { api->registerAccount(sampleRegistration(), r); });
    QVariantMap registered = withLogInfo(sampleRegistration().toMap());
    QTest::newRow("registerAccount, single group has no edition")
        << "7"
        << "5" << registration << "tks2-self/oum112" << registered << none;
    registered.insert(QStringLiteral("edition"), 0);
    QTest::newRow("registerAccount, no edition configured")
        << ""
        << "" << registration << "tks2/oum112" << registered << none;
    QTest::newRow("registerAccount, edition not a number")
        << ""
        << "x" << registration << "tks2/oum112" << registered << none;
    registered.insert(QStringLiteral("edition"), 5);
    QTest::newRow("registerAccount, edition 5") << ""
                                                << "5" << registration << "tks2/oum112" << registered << none;
    QTest::newRow("getInviteInfo") << ""
                                   << ""
                                   << call<InviteInfo>([](ApiService* api, auto* r) { api->getInviteInfo("139", r); })
                                   << "tks2/sys106" << parse(R"({"phone":"139"})") << none;
    QTest::newRow("getOfflineOrgan") << ""
                                     << "" << call<OfflineOrganBody>([](ApiService* api, auto* r) {
                                            api->getOfflineOrgan("Org", "0571", r);
                                        })
                                     << "tks2/grpos005" << parse(R"({"organName":"Org","telephone":"0571"})") << none;
    QTest::newRow("getIndustryList") << ""
                                     << ""
                                     << call<IndExtBody>([](ApiService* api, auto* r) { api->getIndustryList(r); })
                                     << "tks2/inds001" << none << none;
    QTest::newRow("getCompanyTypes") << ""
                                     << ""
                                     << call<IndustryBody>([](ApiService* api, auto* r) { api->getCompanyTypes(4, r); })
                                     << "tks2/inds002" << parse(R"({"indId":4})") << none;
    QTest::newRow("getLocationCities") << ""
                                       << "" << call<LocationCityBody>([](ApiService* api, auto* r) {
                                              api->getLocationCities(1, 2, 3, r);
                                          })
                                       << "vrl/are006" << parse(R"({"provinceID":1,"cityID":2,"areaID":3})") << none;
    QTest::newRow("getFactories") << ""
                                  << "" << call<MakersBody>([](ApiService* api, auto* r) { api->getFactories(r); })
                                  << "vrl/car012" << none << none;
    QTest::newRow("getCarSeries") << ""
                                  << ""
                                  << call<SeriesListBody>([](ApiService* api, auto* r) { api->getCarSeries("12", r); })
                                  << "vrl/car013" << parse(R"({"makeID":"12"})") << none;
    QTest::newRow("getMyCategories") << ""
                                     << ""
                                     << call<MyCategoryBody>([](ApiService* api, auto* r) { api->getMyCategories(r); })
                                     << "vrl/gca011" << none << none;

    // Customer service and complaints.
    QTest::newRow("getServiceRoomId") << ""
                                      << "" << call<QString>([](ApiService* api, auto* r) { api->getServiceRoomId(r); })
                                      << "tks2/cs001" << none << none;
    QTest::newRow("transferServiceSession")
        << ""
        << "" << call<QString>([](ApiService* api, auto* r) { api->transferServiceSession("r1", 8, r); })
        << "tks2/cs005" << parse(R"({"roomId":"r1","toUserId":8})") << none;
    QTest::newRow("closeServiceSession") << ""
                                         << "" << call<void*>([](ApiService* api, auto* r) {
                                                api->closeServiceSession("r1", r);
                                            })
                                         << "tks2/cs008" << parse(R"({"roomId":"r1"})") << none;
    QTest::newRow("createServiceRoom") << ""
                                       << ""
                                       << call<void*>([](ApiService* api, auto* r) { api->createServiceRoom("r1", r); })
                                       << "tks2/cs002" << parse(R"({"roomId":"r1"})") << none;
    QTest::newRow("transferGroupServiceSession")
        << ""
        << "" << call<void*>([](ApiService* api, auto* r) { api->transferGroupServiceSession("r1", 8, 3, r); })
        << "tks2/gpcs005" << parse(R"({"roomId":"r1","toUserId":8,"grpId":3})") << none;
    QTest::newRow("closeGroupServiceSession")
        << ""
        << "" << call<void*>([](ApiService* api, auto* r) { api->closeGroupServiceSession("r1", 3, r); })
        << "tks2/gpcs008" << parse(R"({"roomId":"r1","grpId":3})") << none;
    QTest::newRow("getGroupServiceRoomId")
        << ""
        << "" << call<QString>([](ApiService* api, auto* r) { api->getGroupServiceRoomId(3, r); }) << "tks2/gpcs001"
        << parse(R"({"grpId":3})") << none;
    QTest::newRow("createGroupServiceRoom")
        << ""
        << "" << call<void*>([](ApiService* api, auto* r) { api->createGroupServiceRoom(3, "r1", r); })
        << "tks2/gpcs002" << parse(R"({"grpId":3,"roomId":"r1"})") << none;
    QTest::newRow("submitComplaint") << ""
                                     << "" << call<void*>([](ApiService* api, auto* r) {
                                            api->submitComplaint(3, 9, 11, "late", "SN1", 0, 1, 2, "RG1", r);
                                        })
                                     << "tks2/gcpt001"
                                     << parse(R"({"grpId":3,"fromOrganId":9,"toOrganId":11,"content":"late",
                                                  "orderSN":"SN1","busiType":0,"isNew":1,"strictSelect":2,
                                                  "returnGoodsSN":"RG1"})")
                                     << none;

    // Chat rooms.
    QTest::newRow("removeRoomMembers") << ""
                                       << "" << call<void*>([](ApiService* api, auto* r) {
                                              api->removeRoomMembers("r1", 1, { "b1", "b2" }, r);
                                          })
                                       << "tks2/rms006" << parse(R"({"roomId":"r1","type":1,"buIds":["b1","b2"]})")
                                       << none;
    QTest::newRow("removeRoomMembers, leaving with an empty list")
        << ""
        << "" << call<void*>([](ApiService* api, auto* r) { api->removeRoomMembers("r1", 2, {}, r); }) << "tks2/rms006"
        << parse(R"({"roomId":"r1","type":2,"buIds":[]})") << none;
    QTest::newRow("setRoomTitle") << ""
                                  << ""
                                  << call<void*>([](ApiService* api, auto* r) { api->setRoomTitle("r1", "新标题", r); })
                                  << "tks2/rms008" << parse(R"({"roomId":"r1","title":"新标题"})") << none;
    QTest::newRow("agreeJoinChatRoom") << ""
                                       << "" << call<void*>([](ApiService* api, auto* r) {
                                              api->agreeJoinChatRoom("b7", "r1", r);
                                          })
                                       << "tks2/rms013" << parse(R"({"buid":"b7","roomId":"r1"})") << none;

    // Business groups.
    QTest::newRow("submitBusinessGroupRequest")
        << ""
        << "" << call<void*>([](ApiService* api, auto* r) { api->submitBusinessGroupRequest(3, 1, r); })
        << "tks2/gis008" << parse(R"({"grpId":3,"type":1})") << none;
    QTest::newRow("replyGroupInvitation sends no status")
        << ""
        << "" << call<int>([](ApiService* api, auto* r) { api->replyGroupInvitation(3, 9, 5, 6, 1, r); })
        << "tks2/gis016" << parse(R"({"grpId":3,"createOrganId":9,"createUserId":5,
                                                                       "inviteEmpId":6,"type":1})")
        << none;
    QTest::newRow("agreeJoinBusinessGroup")
        << ""
        << "" << call<void*>([](ApiService* api, auto* r) { api->agreeJoinBusinessGroup(3, r); }) << "tks2/grpagree007"
        << parse(R"({"grpId":3})") << none;

    // News and collections.
    QTest::newRow("getNewsList") << ""
                                 << "" << call<NewsListBody>([](ApiService* api, auto* r) {
                                        api->getNewsList(12, 1700000000, "brake", r);
                                    })
                                 << "tks2/oas008" << parse(R"({"time":1700000000,"aID":12,"keyWord":"brake"})") << none;
    QTest::newRow("getNewsList without keyword")
        << ""
        << "" << call<NewsListBody>([](ApiService* api, auto* r) { api->getNewsList(12, 1700000000, "", r); })
        << "tks2/oas008" << parse(R"({"time":1700000000,"aID":12})") << none;
    QTest::newRow("addCollectProject") << ""
                                       << ""
                                       << call<int>([](ApiService* api, auto* r) { api->addCollectProject("docs", r); })
                                       << "tks2/ops009" << parse(R"({"remarks":"docs"})") << none;
    QTest::newRow("payOnBehalf") << ""
                                 << "" << call<void*>([](ApiService* api, auto* r) { api->payOnBehalf(5, r); })
                                 << "tks2/mmb1011" << parse(R"({"replaceId":5})") << none;
}

void TestApiEndpoints::endpoints()
{
    QFETCH(QString, group);
    QFETCH(QString, edition);
    QFETCH(Call, call);
    QFETCH(QString, path);
    QFETCH(QVariantMap, param);
    QFETCH(QVariantMap, top);

    configure(group, edition);
    QVERIFY(call(ApiService::instance()));

    const QList<FakeRestServer::Recorded> requests = m_server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().request.path, QStringLiteral("/ctx/") + path);
    const QJsonObject envelope = QJsonDocument::fromJson(requests.first().request.body).object();
    // Compared as JSON text: a number sent as a string (or the reverse) fails.
    QCOMPARE(QString::fromUtf8(QJsonDocument(envelope.value("param").toObject()).toJson(QJsonDocument::Compact)),
        QString::fromUtf8(compact(param)));
    for (auto it = top.cbegin(); it != top.cend(); ++it) {
        QVERIFY2(envelope.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(compact(QVariantList { envelope.value(it.key()).toVariant() }), compact(QVariantList { it.value() }));
    }
    QCOMPARE(envelope.value("accessToken").toString(), QStringLiteral("T-1"));
    QCOMPARE(envelope.value("grpId").toString(), group);
}

void TestApiEndpoints::appVersionOnlyInSingleGroupMode()
{
    ApiResponse<AppVersionBody> reply;
    ApiService::instance()->getAppVersion(QStringLiteral("tks"), &reply);
    QCOMPARE(m_server.requests().size(), 0);
    QVERIFY(!reply.isSuccess());
    QVERIFY(reply.getReturnCode().isEmpty());
    QVERIFY(reply.getUrl().isEmpty());
    QCOMPARE(reply.total, 0);
}

void TestApiEndpoints::loginsTryThreeTimes()
{
    // Lower defaults must not reach the logins: they keep three attempts.
    ApiServiceBase::DefaultAttempts = 1;
    ApiServiceBase::DefaultTimeout = 1;
    m_server.setDefaultReply(FakeRestServer::delayed(2500));

    ApiResponse<LoginRespBody> reply;
    ApiService::instance()->login(QStringLiteral("u1"), QStringLiteral("p"), &reply);
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/oum101")), 3);
    QVERIFY(!reply.isSuccess());
    ApiService::instance()->loginByVerifyCode(QStringLiteral("138"), QStringLiteral("v"), QStringLiteral("1"), &reply);
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/oum102")), 3);
    ApiService::instance()->refreshLoginInfo(&reply);
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/oum109")), 1);

    ApiServiceBase::DefaultAttempts = m_attempts;
    ApiServiceBase::DefaultTimeout = m_timeout;
}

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
    const auto invitation
        = valueCall<int>(-7, [](ApiService* api, auto* r) { api->replyGroupInvitation(3, 9, 5, 6, 1, r); });
    QTest::newRow("invitation status") << invitation << "tks2/gis016"
                                       << QByteArray(R"({"retCode":"200","result":{"status":2}})") << true
                                       << QVariant(2);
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
    QTest::newRow("new project, failure")
        << project << "tks2/ops009" << QByteArray(R"({"retCode":"401","result":{"projectID":31}})") << false
        << QVariant(0);
}

void TestApiEndpoints::singleValues()
{
    QFETCH(ValueCall, call);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(bool, success);
    QFETCH(QVariant, value);

    m_server.setReply(QStringLiteral("/ctx/") + path, FakeRestServer::raw(body, "application/json"));
    bool succeeded = !success;
    const QVariant got = call(ApiService::instance(), &succeeded);
    QCOMPARE(succeeded, success);
    QCOMPARE(got.userType(), value.userType());
    QCOMPARE(got, value);
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/") + path), 1);
}

void TestApiEndpoints::secretsStayOutOfTheLog_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");

    const QByteArray ok = R"({"retCode":"200","result":{"accessToken":"T-SECRET-9"}})";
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
    QTest::newRow("login, error log") << login << "tks2/oum101" << QByteArray("<html>");
    QTest::newRow("code login") << codeLogin << "tks2/oum102" << ok;
    QTest::newRow("code login, error log") << codeLogin << "tks2/oum102" << broken;
    QTest::newRow("SMS code") << smsCode << "tks2/sys010" << code;
    QTest::newRow("SMS code, error log") << smsCode << "tks2/sys010" << broken;
    QTest::newRow("registration SMS code") << registerCode << "tks2/sys011" << code;
    QTest::newRow("registration") << registration << "tks2/oum112" << ok;
    QTest::newRow("registration, error log") << registration << "tks2/oum112" << QByteArray("<html>");
}

void TestApiEndpoints::secretsStayOutOfTheLog()
{
    QFETCH(Call, call);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);

    {
        QMutexLocker locker(&g_logMutex);
        g_apiLog.clear();
    }
    m_server.setReply(QStringLiteral("/ctx/") + path, FakeRestServer::raw(body, "application/json"));
    call(ApiService::instance());
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/") + path), 1);
    // The service itself got the secret.
    const QByteArray posted = m_server.lastRequest(QStringLiteral("/ctx/") + path).request.body;
    QVERIFY(path.contains(QLatin1String("sys01")) || posted.contains("SECRET"));

    QMutexLocker locker(&g_logMutex);
    const QString log = g_apiLog.join(QLatin1Char('\n'));
    QVERIFY2(log.contains(path), qPrintable(log)); // the exchange was logged at all
    QVERIFY2(!log.contains(QLatin1String("SECRET")), qPrintable(log));
}

QTEST_GUILESS_MAIN(TestApiEndpoints)
#include "tst_apiendpoints.moc"
