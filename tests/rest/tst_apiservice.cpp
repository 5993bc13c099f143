/*
 * Runs ApiService against a FakeRestServer in the same process and checks both sides of each
 * exchange: the JSON that was posted and the ApiResponse that came back. A typical test registers
 * a reply for a path, sends a request and then compares the response, the recorded request and the
 * broadcasts caught by a signal spy. The service instance, the HVConfiger settings and the
 * SessionData login are shared by the whole process, so init() sets them back before each data
 * row. initTestCase() must run first, because it creates the service from pool threads, starts the
 * server and sets the retry pause to zero. Receiver serves the one test whose request runs on a
 * worker thread.
 */
#include "ApiResponse.h"
#include "ApiService.h"
#include "BackgroundWorker.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "SessionData.h"
#include "VerificationCodes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

// Invalid JSON, or JSON whose top level is not an object, gives an empty map rather than an error.
// Whitespace outside strings is lost, which lets the expected envelopes below span several source
// lines.
QVariantMap parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).toVariant().toMap();
}

// QVariantMap keeps its keys sorted, so equal maps give identical text. Comparing this text also
// tells the number 15 from the string "15".
QByteArray compact(const QVariantMap& map)
{
    return QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact);
}

} // namespace

// Receives a reply on the GUI thread the way the program's windows do.
class Receiver : public QObject
{
    Q_OBJECT

public:
    // Stays null until the slot has run, so the test can poll it to learn that the reply has
    // arrived. The object still belongs to the test, which deletes it.
    ApiResponse<VerificationCodes>* reply = nullptr;
    QThread* thread = nullptr;

public slots:
    // The pointer has lost its type on the way through void*, and static_cast checks nothing. The
    // task must therefore return exactly an ApiResponse<VerificationCodes>*.
    void on_apiCodes_finished(void* data)
    {
        reply = static_cast<ApiResponse<VerificationCodes>*>(data);
        thread = QThread::currentThread();
    }
};

// Qt Test runs the private slots as tests, and a slot named X_data supplies the rows for X.
// Helpers must stay out of the slots section, or they could be taken for tests.
class TestApiService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void envelope_data();
    void envelope();
    void urls_data();
    void urls();
    void tokenStaysWithTheServiceHost_data();
    void tokenStaysWithTheServiceHost();
    void singleGroupPaths_data();
    void singleGroupPaths();

    void transportFailures_data();
    void transportFailures();
    void retriesAtMostThreeTimes();
    void serviceReplies_data();
    void serviceReplies();
    void wrongKindOfResult_data();
    void wrongKindOfResult();
    void wrongKindOfResultOnPoolThread();
    void singleValues_data();
    void singleValues();
    void copyHeadersTakesPagingOnlyFromMapReplies();
    void keptTextsAreMasked();

private:
    void setLogin(const QString& token, int userId, int organId);
    void reply(const QString& path, const QByteArray& body);

    FakeRestServer m_server;
    QString m_base; // the configured ApiUrl's service root
    // Created in initTestCase() and not with the object, because building the spy calls
    // ApiService::instance(). Doing that earlier would make the GUI thread the first caller and
    // defeat the thread check.
    std::unique_ptr<QSignalSpy> m_broadcasts;
    // Holds the real pause while the tests run with zero. The setting is static, so
    // cleanupTestCase() has to put it back.
    int m_retryInterval = 0;
};

void TestApiService::initTestCase()
{
    // The first caller is a pool thread; the instance must still belong to
    // the GUI thread, and concurrent first callers get one object.
    ApiService* seen[2] = { nullptr, nullptr };
    QThread* a = QThread::create([&] { seen[0] = ApiService::instance(); });
    QThread* b = QThread::create([&] { seen[1] = ApiService::instance(); });
    a->start();
    b->start();
    // wait() blocks this thread without running its event loop, so the first instance() call has
    // to finish without any help from the GUI thread. The threads are deleted only after both
    // waits succeed, since destroying a running QThread aborts the program.
    QVERIFY(a->wait(60000) && b->wait(60000));
    delete a;
    delete b;
    QVERIFY(seen[0] != nullptr);
    QCOMPARE(seen[0], seen[1]);
    QCOMPARE(seen[0], ApiService::instance());
    QCOMPARE(ApiService::instance()->thread(), QCoreApplication::instance()->thread());

    // A failure here ends initTestCase(), and Qt Test then skips all the test functions, so none
    // of them runs without a server.
    QVERIFY(m_server.start());
    m_base = m_server.baseUrl() + QStringLiteral("/ctx/tks2");
    // The old value must be read before the next line overwrites it.
    m_retryInterval = ApiServiceBase::RetryInterval;
    ApiServiceBase::RetryInterval = 0; // retries without the real pause
    m_broadcasts = std::make_unique<QSignalSpy>(ApiService::instance(), &ApiService::setReturnMessage);
}

void TestApiService::cleanupTestCase()
{
    ApiServiceBase::RetryInterval = m_retryInterval;
}

// Qt Test calls this before each data row, not just once per test function, so a row may change
// the login, group or URL without undoing it.
void TestApiService::init()
{
    m_server.clearRequests();
    m_broadcasts->clear();
    // The slash and space at the end are deliberate: each request in these tests also goes through
    // the trimming in buildUrl(). With this base, "tks2/bad" must still come out as m_base +
    // "/bad".
    HVConfiger::instance()->setApiUrl(m_base + QStringLiteral("/ "));
    HVConfiger::instance()->setSingleGroup(QString());
    // An empty token with both ids at 0 stands for the state before login.
    setLogin(QString(), 0, 0);
}

// Starts from a fresh UserInfo, so nothing from an earlier row's user survives in the other
// fields.
void TestApiService::setLogin(const QString& token, int userId, int organId)
{
    SessionData::setAccessToken(token);
    UserInfo user;
    user.id = userId;
    user.organID = organId;
    SessionData::setUserInfo(user);
}

// Sends the body byte for byte, so tests can return empty or malformed text. The content type says
// JSON even then.
void TestApiService::reply(const QString& path, const QByteArray& body)
{
    m_server.setReply(path, FakeRestServer::raw(body, "application/json"));
}

// Each row gives a login state, a group and the caller's parameters, and the envelope they must
// produce. The caller's own map goes under "param", while the session values sit beside it at the
// top level.
void TestApiService::envelope_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("userId");
    QTest::addColumn<int>("organId");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QVariantMap>("params");
    // reqSeq depends on the clock, so envelope() adds it to this map after the request.
    QTest::addColumn<QVariantMap>("expected"); // without reqSeq

    const QVariantMap none;
    QTest::newRow("empty, before login") << "" << 0 << 0 << "" << none
                                         << parse(R"({"accessToken":"kzq","channel":"PC","organId":0,"param":{}})");
    QTest::newRow("empty, after login")
        << "T-1" << 5 << 9 << "" << none
        << parse(R"({"accessToken":"T-1","channel":"PC","organId":9,"param":{},"userId":5})");
    // The entries of "@HEADER" move to the top level and the key itself disappears from "param",
    // which keeps only queryKey.
    QTest::newRow("@HEADER promoted")
        << "T-1" << 5 << 9 << "" << parse(R"({"@HEADER":{"pageno":1,"pagesize":20},"queryKey":"x"})")
        << parse(R"({"accessToken":"T-1","channel":"PC","organId":9,"pageno":1,"pagesize":20,
                     "param":{"queryKey":"x"},"userId":5})");
    // Shows the order of precedence. organId 77 replaces the session's 9, and userId 3 wins over
    // both the session's 5 and the "15" in the parameters. The channel and token from "@HEADER"
    // are ignored, and "param" keeps its own userId as text.
    QTest::newRow("@HEADER overrides organId, not channel or token")
        << "T-1" << 5 << 9 << ""
        << parse(R"({"@HEADER":{"organId":77,"channel":"X","accessToken":"evil","userId":3},"userId":"15"})")
        << parse(R"({"accessToken":"T-1","channel":"PC","organId":77,"param":{"userId":"15"},"userId":3})");
    // The unusable entry is dropped altogether: "junk" appears neither at the top level nor in
    // "param".
    QTest::newRow("@HEADER that is not a map")
        << "" << 0 << 0 << "" << parse(R"({"@HEADER":"junk","a":1})")
        << parse(R"({"accessToken":"kzq","channel":"PC","organId":0,"param":{"a":1}})");
    // The number 15 at the top level replaces the session's 5, while the copy in "param" stays the
    // string "15".
    QTest::newRow("own userId as text is lifted as a number")
        << "T-1" << 5 << 9 << "" << parse(R"({"userId":"15"})")
        << parse(R"({"accessToken":"T-1","channel":"PC","organId":9,"param":{"userId":"15"},"userId":15})");
    // Without a login there is normally no top-level userId at all, as the first row shows. Here
    // the caller's 7 supplies one.
    QTest::newRow("own userId before login")
        << "" << 0 << 0 << "" << parse(R"({"userId":7})")
        << parse(R"({"accessToken":"kzq","channel":"PC","organId":0,"param":{"userId":7},"userId":7})");
    // Unlike userId, an organId among the parameters does not reach the top level: the session's 9
    // stays there and 3 stays in "param".
    QTest::newRow("own organId stays inside")
        << "T-1" << 5 << 9 << "" << parse(R"({"organId":3})")
        << parse(R"({"accessToken":"T-1","channel":"PC","organId":9,"param":{"organId":3},"userId":5})");
    // A configured group adds grpId at the top level, as the string "7" and not as a number.
    QTest::newRow("single group") << "T-1" << 5 << 9 << "7" << parse(R"({"logInfo":{"appCode":"PC"}})")
                                  << parse(R"({"accessToken":"T-1","channel":"PC","grpId":"7","organId":9,
                     "param":{"logInfo":{"appCode":"PC"}},"userId":5})");
}

void TestApiService::envelope()
{
    QFETCH(QString, token);
    QFETCH(int, userId);
    QFETCH(int, organId);
    QFETCH(QString, group);
    QFETCH(QVariantMap, params);
    QFETCH(QVariantMap, expected);

    setLogin(token, userId, organId);
    HVConfiger::instance()->setSingleGroup(group);
    reply(QStringLiteral("/ctx/tks2/sys001"), R"({"retCode":"200"})");

    // The two clock readings enclose the request, so the check on reqSeq holds even if the second
    // changes while the request is under way.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    ApiResponse<void*> response;
    QVERIFY(ApiService::instance()->request<void*>(
        QStringLiteral("tks2/sys001"), params, QStringLiteral("result"), &response, 1, 5));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    QVERIFY(response.isSuccess());

    const auto recorded = m_server.lastRequest(QStringLiteral("/ctx/tks2/sys001"));
    const QVariantMap posted = recorded.map();
    const QString reqSeq = posted.value("reqSeq").toString();
    // reqSeq is "S" followed by the time in seconds since the epoch. mid(1) below strips the
    // letter before the number is compared with the two readings.
    QVERIFY2(QRegularExpression(QStringLiteral("^S[1-9][0-9]*$")).match(reqSeq).hasMatch(), qPrintable(reqSeq));
    QVERIFY(reqSeq.mid(1).toLongLong() >= before && reqSeq.mid(1).toLongLong() <= after);

    // The exact text: compact, members in key order, numbers as numbers.
    expected.insert(QStringLiteral("reqSeq"), reqSeq);
    // Text is compared, not maps, so a change in key order, spacing or number type fails the test
    // too.
    QCOMPARE(QString::fromUtf8(recorded.request.body), QString::fromUtf8(compact(expected)));
    // What the caller passed in is now the envelope itself.
    QCOMPARE(compact(params), compact(expected));
}

// The expected values fix these rules: spaces and one trailing slash are removed from the base, a
// path containing a slash replaces whatever follows the base's last slash, and a bare code is
// appended after a new slash.
void TestApiService::urls_data()
{
    QTest::addColumn<QString>("apiUrl");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");

    const QString base = QStringLiteral("http://h.example:8080/ctx/tks2/ ");
    // The trimmed base ends in "/ctx/tks2". Cutting after its last slash leaves "/ctx/", and
    // adding "tks2/oum202" gives "/ctx/tks2/oum202" without doubling tks2.
    QTest::newRow("rooted path replaces the last segment") << base << "tks2/oum202"
                                                           << "http://h.example:8080/ctx/tks2/oum202";
    QTest::newRow("bare code is appended") << base << "oum104"
                                           << "http://h.example:8080/ctx/tks2/oum104";
    QTest::newRow("other root") << base << "vrl/are001"
                                << "http://h.example:8080/ctx/vrl/are001";
    QTest::newRow("base without trailing slash") << "http://h.example/p/tks2"
                                                 << "sys014"
                                                 << "http://h.example/p/tks2/sys014";
    // Of the two slashes one remains, so it is the last slash of the base. Nothing follows it to
    // be replaced, and tks2 stays in the result.
    QTest::newRow("only one trailing slash removed") << "http://h.example/p/tks2//"
                                                     << "vrl/are006"
                                                     << "http://h.example/p/tks2/vrl/are006";
    // A path with its own scheme is returned unchanged and the configured base plays no part.
    QTest::newRow("absolute http") << base << "http://other.example/x/y"
                                   << "http://other.example/x/y";
    QTest::newRow("absolute https") << base << "https://other.example/z"
                                    << "https://other.example/z";
    QTest::newRow("host-only base, bare code") << "http://h.example"
                                               << "sys014"
                                               << "http://h.example/sys014";
    QTest::newRow("host-only base, rooted path") << "http://h.example"
                                                 << "tks2/x"
                                                 << "http://tks2/x";
    QTest::newRow("empty base, bare code") << ""
                                           << "oum104"
                                           << "/oum104";
    // An empty base has no slash to cut at, so the path comes back as it is. The bare code in the
    // row above still gets its joining slash.
    QTest::newRow("empty base, rooted path") << ""
                                             << "tks2/oum202"
                                             << "tks2/oum202";
}

// Only the string is built and no request is sent, so the example hosts are never contacted.
void TestApiService::urls()
{
    QFETCH(QString, apiUrl);
    QFETCH(QString, path);
    QFETCH(QString, url);
    HVConfiger::instance()->setApiUrl(apiUrl);
    QCOMPARE(ApiService::instance()->buildUrl(path), url);
}

// The session token goes out only if the target has the service's host name. Any other host gets
// the same placeholder that is sent before login.
void TestApiService::tokenStaysWithTheServiceHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("token");

    QTest::newRow("relative path") << ""
                                   << "T-SECRET";
    // The second server listens on its own port and still receives the token, so the comparison
    // covers the host and not the port.
    QTest::newRow("absolute URL, same host") << "127.0.0.1"
                                             << "T-SECRET";
    // This name reaches the same machine, but it differs from the configured host as text, which
    // is enough to withhold the token.
    QTest::newRow("absolute URL, other host") << "localhost"
                                              << "kzq";
}

void TestApiService::tokenStaysWithTheServiceHost()
{
    QFETCH(QString, host);
    QFETCH(QString, token);

    setLogin(QStringLiteral("T-SECRET"), 5, 9);
    FakeRestServer other;
    QVERIFY(other.start());
    QString path = QStringLiteral("vrl/are001");
    // Points to whichever server the row's path leads to, so the checks below read the right
    // recordings.
    FakeRestServer* server = &m_server;
    if (!host.isEmpty()) {
        path = QStringLiteral("http://%1:%2/pay/query").arg(host).arg(other.port());
        server = &other;
    }
    server->setDefaultReply(FakeRestServer::json(QVariantMap { { "retCode", "200" } }));
    QVariantMap params { { "a", 1 } };
    ApiResponse<QVariantMap> response;
    QVERIFY(ApiService::instance()->request<QVariantMap>(path, params, "result", &response, 1, 5));
    const QList<FakeRestServer::Recorded> requests = server->requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().map().value("accessToken").toString(), token);
    // init() does not touch the default reply, so without this later tests would get a 200 on
    // paths they never registered.
    m_server.setDefaultReply(FakeRestServer::Reply { 404, "text/plain", QByteArray(), {}, 0, false });
}

// With a group configured, groupPath() moves these codes from "tks2" to "tks2-self": "tks2/oum101"
// is posted to "/ctx/tks2-self/oum101". With an empty group the path stays as it is.
void TestApiService::singleGroupPaths_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("posted");

    for (const char* code : { "oum101", "oum102", "oum109", "oum112", "sys002" }) {
        const QString path = QStringLiteral("tks2/%1").arg(QLatin1String(code));
        QTest::newRow(qPrintable(path + " normal")) << "" << path << "/ctx/" + path;
        QTest::newRow(qPrintable(path + " single group"))
            << "7" << path << QStringLiteral("/ctx/tks2-self/%1").arg(QLatin1String(code));
    }
    // Only the path is unaffected here. The envelope still carries grpId, as singleGroupPaths()
    // checks for each row that has a group.
    QTest::newRow("other roots stay") << "7"
                                      << "vrl/are001"
                                      << "/ctx/vrl/are001";
}

void TestApiService::singleGroupPaths()
{
    QFETCH(QString, group);
    QFETCH(QString, path);
    QFETCH(QString, posted);

    HVConfiger::instance()->setSingleGroup(group);
    // The success reply is registered only under the expected path, so a request sent anywhere
    // else fails the isSuccess() check.
    reply(posted, R"({"retCode":"200"})");
    QVariantMap params;
    ApiResponse<void*> response;
    ApiService::instance()->request(ApiService::groupPath(path), params, "result", &response, 1, 5);
    QVERIFY(response.isSuccess());
    const QVariantMap envelope = m_server.lastRequest(posted).map();
    QCOMPARE(envelope.contains("grpId"), !group.isEmpty());
    if (!group.isEmpty())
        QCOMPARE(envelope.value("grpId").toString(), group);
}

// None of these bodies holds a usable reply envelope. A message ending in a comma is only the
// beginning of the expected text, because the parser's details follow it.
void TestApiService::transportFailures_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty body") << QByteArray() << "接口未返回任何结果";
    // Two quotes are valid JSON for an empty string, but they count as no result, just like an
    // empty body.
    QTest::newRow("two quotes") << QByteArray("\"\"") << "接口未返回任何结果";
    QTest::newRow("not JSON") << QByteArray("Internal error") << "接口返回解析失败,";
}

void TestApiService::transportFailures()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);

    reply(QStringLiteral("/ctx/tks2/bad"), body);
    QVariantMap params;
    ApiResponse<VerificationCodes> response;
    // request() returns false when no usable envelope came back. A reply with a failing retCode
    // returns true instead, as serviceReplies() shows, so callers need isSuccess() to learn the
    // outcome of the service.
    QVERIFY(!ApiService::instance()->request(QStringLiteral("tks2/bad"), params, "result", &response, 1, 5));
    QVERIFY(!response.isSuccess());
    QVERIFY2(response.getErrorMsg().startsWith(message), qPrintable(response.getErrorMsg()));
    if (!message.endsWith(QLatin1Char(',')))
        QCOMPARE(response.getErrorMsg(), message);
    QCOMPARE(response.getReturnMsg(), response.getErrorMsg());
    QVERIFY(response.getReturnCode().isEmpty());
    // The total is 0 when no envelope could be read, but -1 when one arrived without a total.
    QCOMPARE(response.total, 0);
    // The URL is filled in even on failure, while the broadcast is left out.
    QCOMPARE(response.getUrl(), m_base + QStringLiteral("/bad"));
    QCOMPARE(m_broadcasts->count(), 0);
}

void TestApiService::retriesAtMostThreeTimes()
{
    // The delay is far longer than the limit of 1 passed below, so each attempt times out.
    m_server.setReply(QStringLiteral("/ctx/tks2/slow"), FakeRestServer::delayed(4000));
    QVariantMap params;
    ApiResponse<QVariantMap> response;
    QVERIFY(!ApiService::instance()->request(
        QStringLiteral("tks2/slow"), params, "result", &response, ApiServiceBase::DefaultAttempts, 1));
    // Three is the number of requests in all, the first one included, not three repeats after it.
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/slow")), 3);
    // On a time-out the two texts differ: the error message keeps the cause and the return message
    // is a general one. For the unreadable bodies in transportFailures() they are the same.
    QCOMPARE(response.getErrorMsg(), QStringLiteral("接口请求出错,连接服务器超时"));
    QCOMPARE(response.getReturnMsg(), QStringLiteral("连接服务器失败!"));
    QCOMPARE(m_broadcasts->count(), 0);
}

// These replies all have a readable envelope, so request() returns true for each of them, even
// where the success column is false.
void TestApiService::serviceReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("reqSeq");
    QTest::addColumn<QString>("verId");
    QTest::addColumn<int>("broadcasts");

    QTest::newRow("success with body") << QByteArray(
        R"({"retCode":"200","retMsg":"ok","total":12,"reqSeq":"S9","result":{"verId":"v1","vcode":"1"}})")
                                       << false << true << "200"
                                       << "ok" << 12 << "S9"
                                       << "v1" << 1;
    // The numeric code becomes the text "200" and counts as success. The missing total gives -1,
    // and the null result leaves the body at its defaults without being a conversion error.
    QTest::newRow("numeric 200, no total, null result")
        << QByteArray(R"({"retCode":200,"result":null})") << false << true << "200"
        << "" << -1 << ""
        << "" << 1;
    // The body is a JSON string that itself contains JSON, so it has to be decoded twice before
    // verId can be read.
    QTest::newRow("quoted escaped object")
        << QByteArray(R"("{\"retCode\":\"200\",\"result\":{\"verId\":\"v2\"}}")") << false << true << "200"
        << "" << -1 << ""
        << "v2" << 1;
    // retMsg "A" and errMsg "B" are joined to "AB" with no separator. The result is converted
    // although the service reported failure, so verId is "v3".
    QTest::newRow("service failure joins the messages")
        << QByteArray(R"({"retCode":"500","retMsg":"A","errMsg":"B","result":{"verId":"v3"}})") << false << false
        << "500"
        << "AB" << -1 << ""
        << "v3" << 1;
    QTest::newRow("quiet service failure")
        << QByteArray(R"({"retCode":"500","retMsg":"A","errMsg":"B"})") << true << false << "500"
        << "AB" << -1 << ""
        << "" << 0;
    // The text mentions a time-out, but it came from the service and must not be replaced by the
    // general connection message used for real time-outs.
    QTest::newRow("service message about a time-out stays")
        << QByteArray(R"({"retCode":"401","retMsg":"会话超时","errMsg":""})") << false << false << "401"
        << "会话超时" << -1 << ""
        << "" << 1;
    QTest::newRow("numeric 0 fails") << QByteArray(R"({"retCode":0})") << false << false << "0"
                                     << "" << -1 << ""
                                     << "" << 1;
}

void TestApiService::serviceReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, quiet);
    QFETCH(bool, success);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(int, total);
    QFETCH(QString, reqSeq);
    QFETCH(QString, verId);
    QFETCH(int, broadcasts);

    reply(QStringLiteral("/ctx/tks2/sys010"), body);
    QVariantMap params { { "bindPhone", "13800000000" } };
    ApiResponse<VerificationCodes> response;
    // Must be set before the request. It suppresses the broadcast and leaves the code, message and
    // success flag unchanged.
    response.quiet = quiet;
    // An entry of the caller's own, which must come through the request untouched.
    response.context.insert(QStringLiteral("mine"), 1);
    QVERIFY(ApiService::instance()->request(QStringLiteral("tks2/sys010"), params, "result", &response, 1, 5));
    QCOMPARE(response.isSuccess(), success);
    QCOMPARE(response.getReturnCode(), code);
    QCOMPARE(response.getReturnMsg(), message);
    QCOMPARE(response.total, total);
    QCOMPARE(response.reqSeq, reqSeq);
    QCOMPARE(response.body.verId, verId);
    QCOMPARE(response.context, (QVariantMap { { "mine", 1 } }));
    QCOMPARE(m_broadcasts->count(), broadcasts);
    // The count has just been compared, so here the spy holds exactly one entry and first() is
    // valid.
    if (broadcasts) {
        const auto header = qvariant_cast<ApiResponseHeader>(m_broadcasts->first().first());
        QCOMPARE(header.isSuccess(), success);
        QCOMPARE(header.getReturnCode(), code);
        QCOMPARE(header.getReturnMsg(), message);
        QCOMPARE(header.getUrl(), m_base + QStringLiteral("/sys010"));
    }
}

// The envelope says success in each row, but "result" is not an object and cannot fill the target.
// A boolean fails with a message of its own, and the other kinds share one.
void TestApiService::wrongKindOfResult_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QString>("message");

    const QString innerFailure
        = QStringLiteral("QVariantHelper::innerConvert(const QVariant & value, void * ptr) 转换失败！");
    QTest::newRow("boolean") << QByteArray("true") << QStringLiteral("QVariantHelper不支持类型bool的转换");
    QTest::newRow("text") << QByteArray("\"abc\"") << innerFailure;
    QTest::newRow("number") << QByteArray("5") << innerFailure;
    QTest::newRow("list") << QByteArray("[1,2]") << innerFailure;
}

void TestApiService::wrongKindOfResult()
{
    QFETCH(QByteArray, result);
    QFETCH(QString, message);

    // The row's bytes are pasted in unquoted, so "true" gives {"retCode":"200","result":true}.
    reply(QStringLiteral("/ctx/tks2/odd"), R"({"retCode":"200","result":)" + result + "}");
    QVariantMap params;
    ApiResponse<VerificationCodes> response;
    // A failed conversion overrules the retCode of 200: both the return value and isSuccess()
    // become false.
    QVERIFY(!ApiService::instance()->request(QStringLiteral("tks2/odd"), params, "result", &response, 1, 5));
    QVERIFY(!response.isSuccess());
    QCOMPARE(response.getErrorMsg(), message);
    QCOMPARE(response.getReturnMsg(), message);
    QVERIFY(response.body.verId.isEmpty() && response.body.vcode.isEmpty());

    ApiResponse<QVariantMap> mapResponse;
    // request() has turned params into the envelope it sent. Reusing the map would wrap that
    // envelope inside the next one's "param".
    params.clear();
    QVERIFY(!ApiService::instance()->request(QStringLiteral("tks2/odd"), params, "result", &mapResponse, 1, 5));
    QCOMPARE(mapResponse.getErrorMsg(), message);
    QVERIFY(mapResponse.body.isEmpty());
}

// Checks that a conversion failure on a worker thread is still reported through the response and
// that the finished slot is still called.
void TestApiService::wrongKindOfResultOnPoolThread()
{
    reply(QStringLiteral("/ctx/tks2/odd"), R"({"retCode":"200","result":false})");
    Receiver receiver;
    // Allocated on the heap because the worker fills it in while this function carries on. Only
    // the pointer passes through the worker and the slot, and it is deleted here at the end.
    auto* response = new ApiResponse<VerificationCodes>;
    BackgroundWorker::instance()->start(
        [response]() -> void* {
            QVariantMap params;
            ApiService::instance()->request(QStringLiteral("tks2/odd"), params, "result", response, 1, 5);
            return response;
        },
        &receiver, &Receiver::on_apiCodes_finished);
    // Runs the event loop while it waits, which lets the call queued for this thread be delivered.
    // A plain blocking wait would hold it up.
    QTRY_VERIFY_WITH_TIMEOUT(receiver.reply != nullptr, 10000);
    QCOMPARE(receiver.reply, response);
    // The slot has to run on the thread that the receiver lives in, not on the worker that made
    // the request.
    QCOMPARE(receiver.thread, QThread::currentThread());
    QVERIFY(!response->isSuccess());
    QCOMPARE(response->getErrorMsg(), QStringLiteral("QVariantHelper不支持类型bool的转换"));
    delete response;
}

// The caller's bodies start as 99 and "preset", so each row shows whether requestValue() overwrote
// them. The onlyOnSuccess column decides whether a failed reply may do so.
void TestApiService::singleValues_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("onlyOnSuccess");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("total");

    QTest::newRow("success") << QByteArray(R"({"retCode":"200","total":4,"reqSeq":"q","result":{"v":"12"}})") << true
                             << true << 12 << "12" << 4;
    // A missing member still overwrites the body on success: 99 becomes 0 and "preset" becomes
    // empty.
    QTest::newRow("success without the member")
        << QByteArray(R"({"retCode":"200","result":{}})") << true << true << 0 << "" << -1;
    // The value "3" did arrive, but with onlyOnSuccess set it is ignored.
    QTest::newRow("failure keeps the caller's body")
        << QByteArray(R"({"retCode":"500","result":{"v":"3"}})") << true << false << 99 << "preset" << -1;
    QTest::newRow("failure sets whatever came")
        << QByteArray(R"({"retCode":"500","result":{"v":"3"}})") << false << false << 3 << "3" << -1;
    // With onlyOnSuccess off, even a reply that never arrived resets the bodies to 0 and empty
    // text.
    QTest::newRow("transport failure") << QByteArray() << false << false << 0 << "" << 0;
}

void TestApiService::singleValues()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, onlyOnSuccess);
    QFETCH(bool, success);
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(int, total);

    reply(QStringLiteral("/ctx/tks2/value"), body);
    ApiResponse<int> numberReply;
    numberReply.body = 99;
    numberReply.quiet = true; // the local reply is broadcast anyway
    ApiResponse<QString> textReply;
    textReply.body = QStringLiteral("preset");
    ApiResponse<bool> flagReply;

    QVariantMap params;
    ApiService::instance()->requestValue(QStringLiteral("tks2/value"), params, "v", &numberReply, onlyOnSuccess);
    // Each call changes params into the envelope it sent, so the map is emptied before the next
    // one.
    params.clear();
    ApiService::instance()->requestValue(QStringLiteral("tks2/value"), params, "v", &textReply, onlyOnSuccess);
    params.clear();
    ApiService::instance()->requestValue(QStringLiteral("tks2/value"), params, "v", &flagReply, onlyOnSuccess);

    QCOMPARE(numberReply.isSuccess(), success);
    QCOMPARE(numberReply.body, number);
    QCOMPARE(textReply.body, text);
    // 12 and 3 must read as true and 0 as false. 99 marks the row in which the bodies are kept,
    // and there the flag must still have its initial false.
    QCOMPARE(flagReply.body, number != 0 && number != 99);
    QCOMPARE(numberReply.total, total);
    QCOMPARE(textReply.total, total);
    if (total == 4)
        QCOMPARE(numberReply.reqSeq, QStringLiteral("q"));
    QVERIFY(numberReply.getUrl().isEmpty()); // the URL is not copied
    // One broadcast for each of the three calls, or none if the body was empty and no envelope
    // could be read.
    QCOMPARE(m_broadcasts->count(), body.isEmpty() ? 0 : 3);
}

void TestApiService::copyHeadersTakesPagingOnlyFromMapReplies()
{
    ApiResponse<QVariantMap> mapReply;
    mapReply.total = 7;
    mapReply.reqSeq = QStringLiteral("S1");
    mapReply.setReturnCode(QStringLiteral("200"));
    mapReply.setUrl(QStringLiteral("http://127.0.0.1/x"));
    ApiResponse<VerificationCodes> bodyReply;
    bodyReply.total = 3;
    bodyReply.reqSeq = QStringLiteral("S2");

    ApiResponse<int> target;
    // The order matters: the target still has its defaults when the VerificationCodes reply is
    // copied, so a total of 0 instead of 3 proves that its paging was skipped.
    target.copyHeaders(&bodyReply);
    QCOMPARE(target.total, 0);
    QVERIFY(target.reqSeq.isEmpty());
    target.copyHeaders(&mapReply);
    QCOMPARE(target.total, 7);
    QCOMPARE(target.reqSeq, QStringLiteral("S1"));
    QCOMPARE(target.getReturnCode(), QStringLiteral("200"));
    // The return code is copied but the URL is not, although the source had one.
    QVERIFY(target.getUrl().isEmpty());
}

// Secret values must be missing from the texts kept in the response, while the request and the
// converted body carry them in full. Each planted value contains "SECRET", so one search finds any
// that was left in.
void TestApiService::keptTextsAreMasked()
{
    setLogin(QStringLiteral("T-SECRET-1"), 5, 9);
    m_server.setReply(QStringLiteral("/ctx/tks2/oum101"),
        FakeRestServer::json(
            QVariantMap { { "retCode", "200" }, { "result", QVariantMap { { "accessToken", "T-SECRET-2" } } } }));
    QVariantMap params { { "userName", "u" }, { "passWord", "PW-SECRET" } };
    ApiResponse<QVariantMap> response;
    QVERIFY(ApiService::instance()->request(QStringLiteral("tks2/oum101"), params, "result", &response, 1, 5));
    // The mask applies to the stored text only: the caller still reads the real token from the
    // body.
    QCOMPARE(response.body.value("accessToken").toString(), QStringLiteral("T-SECRET-2"));
    QVERIFY2(!response.getPost().contains(QLatin1String("SECRET")), qPrintable(response.getPost()));
    QVERIFY2(!response.getResp().contains(QLatin1String("SECRET")), qPrintable(response.getResp()));
    // The broadcast carries its own header to its listeners, so its text is checked separately.
    const auto header = qvariant_cast<ApiResponseHeader>(m_broadcasts->first().first());
    QVERIFY(!header.getPost().contains(QLatin1String("SECRET")));
    // The service itself got the real values.
    const QVariantMap posted = m_server.lastRequest(QStringLiteral("/ctx/tks2/oum101")).map();
    QCOMPARE(posted.value("accessToken").toString(), QStringLiteral("T-SECRET-1"));
    QCOMPARE(posted.value("param").toMap().value("passWord").toString(), QStringLiteral("PW-SECRET"));
}

// Creates a QCoreApplication, which initTestCase() needs for its thread comparison. Both Q_OBJECT
// classes are defined in a .cpp file, so the moc output has to be included below for them to link.
QTEST_GUILESS_MAIN(TestApiService)
#include "tst_apiservice.moc"
