/*
 * Posts JSON through a small ApiServiceBase subclass to a local HTTP server and checks what is
 * sent, how often it is tried, how replies are parsed and what text is kept for display. A test
 * programs m_server with a reply, calls post, then compares the recorded request, the result map
 * and the error text. The message handler installed in initTestCase diverts the api log lines into
 * g_log, which init empties before each test function and data row. The last tests need no server:
 * they check how ApiResponseHeader words a stored message and what copyHeaders carries over.
 */
#include "ApiResponseHeader.h"
#include "ApiServiceBase.h"
#include "FakeRestServer.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>
#include <QTest>

namespace {

// A minimal subclass: base URL plus path, a fixed envelope, counted waits.
class TestService final : public ApiServiceBase
{
public:
    QString base;
    int waits = 0;
    QString wrappedFor;

    // Adds one fixed key, so a posted body shows whether the envelope step ran: even a call with
    // empty params sends {"wrapped":true}.
    void wrapParams(QVariantMap& params) override { params.insert(QStringLiteral("wrapped"), true); }
    void wrapParamsFor(const QString& url, QVariantMap& params) override
    {
        wrappedFor = url;
        ApiServiceBase::wrapParamsFor(url, params);
    }
    // Adds the slash itself, so paths are passed without a leading one: tks2/x1 becomes the base
    // followed by /tks2/x1.
    QString buildUrl(const QString& path) override { return base + QLatin1Char('/') + path; }

    using ApiServiceBase::post;

protected:
    // Counts the pause instead of sleeping, so rows with several failed attempts lose no time
    // between them.
    void waitBeforeRetry(int seconds) override
    {
        // On a mismatch QCOMPARE returns from this function, so a wrong interval fails the test
        // and also leaves waits uncounted.
        QCOMPARE(seconds, ApiServiceBase::RetryInterval);
        ++waits;
    }
};

// Guards g_log, because Qt calls the message handler on whichever thread writes the message.
QMutex g_logMutex;
QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;

void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The category can be null in a message context, so it is tested before the names are compared
    // as text.
    if (context.category && qstrcmp(context.category, "api") == 0) {
        QMutexLocker locker(&g_logMutex);
        g_log << message;
        return;
    }
    g_previousHandler(type, context, message);
}

QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

// The test environment silences debug output; the api lines are needed here.
void enableApiDebug(QLoggingCategory* category)
{
    g_previousFilter(category);
    if (qstrcmp(category->categoryName(), "api") == 0)
        category->setEnabled(QtDebugMsg, true);
}

// Starts a server just to obtain a port, then stops it, so that nothing listens there and a
// connection is refused. The URL is read while the server still runs.
QString closedPortUrl()
{
    FakeRestServer server;
    server.start();
    const QString url = server.baseUrl();
    server.stop();
    return url;
}

} // namespace

class TestApiServiceBase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void sendsCompactJsonWithHeaders();
    void retries_data();
    void retries();
    void parsesReplies_data();
    void parsesReplies();
    void keepsSecretsOutOfLogsAndTransportRecord();

    void returnMessageWording_data();
    void returnMessageWording();
    void copyHeadersLeavesUrl();

private:
    FakeRestServer m_server;
    TestService m_service;
};

void TestApiServiceBase::initTestCase()
{
    QVERIFY(m_server.start());
    m_service.base = m_server.baseUrl();
    g_previousFilter = QLoggingCategory::installFilter(enableApiDebug);
    g_previousHandler = qInstallMessageHandler(captureLog);
}

void TestApiServiceBase::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
}

void TestApiServiceBase::init()
{
    // Request counts, waits and log lines are compared as exact totals, so leftovers from the row
    // before would break them.
    m_server.clearRequests();
    m_service.waits = 0;
    QMutexLocker locker(&g_logMutex);
    g_log.clear();
}

void TestApiServiceBase::sendsCompactJsonWithHeaders()
{
    m_server.setReply(QStringLiteral("tks2/x1"), FakeRestServer::json(QVariantMap { { "retCode", "200" } }));
    // Inserted as b then a but expected as a, b, wrapped, because QVariantMap and QJsonObject keep
    // their keys sorted. The non-ASCII value shows that text goes out as plain UTF-8 and not as an
    // escape.
    QVariantMap params { { "b", 2 }, { "a", QStringLiteral("文") } };
    QVariantMap result;
    QString error;
    QVERIFY(m_service.post(QStringLiteral("tks2/x1"), params, result, error, 1, 5));
    QVERIFY(error.isEmpty());

    const QString url = m_server.baseUrl() + QStringLiteral("/tks2/x1");
    QCOMPARE(m_service.wrappedFor, url);
    const auto request = m_server.lastRequest(QStringLiteral("tks2/x1")).request;
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.body, QByteArray("{\"a\":\"文\",\"b\":2,\"wrapped\":true}"));
    QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("charset"), QByteArray("utf-8"));

    QCOMPARE(result.value("retCode").toString(), QStringLiteral("200"));
    QCOMPARE(result.value("API_URL").toString(), url);
    QCOMPARE(result.value("API_POST").toString(), QString::fromUtf8(request.body));
    QCOMPARE(result.value("API_RESP").toString(), QStringLiteral("{\"retCode\":\"200\"}"));
}

void TestApiServiceBase::retries_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("posts"); // -1: not countable (nothing listens)
    QTest::addColumn<int>("waits");
    QTest::addColumn<QString>("error");

    const QString refused = QStringLiteral("接口请求出错,连接服务器失败");
    const QString timedOut = QStringLiteral("接口请求出错,连接服务器超时");
    // Every failed attempt of a retried call is followed by the pause, the last one too.
    QTest::newRow("refused, 3 attempts") << "refused" << 3 << -1 << 3 << refused;
    // Zero and negative counts fall back to three attempts, so 0 and -2 give the same three pauses
    // as an explicit 3.
    QTest::newRow("refused, 0 attempts means 3") << "refused" << 0 << -1 << 3 << refused;
    QTest::newRow("refused, -2 attempts means 3") << "refused" << -2 << -1 << 3 << refused;
    QTest::newRow("refused, 2 attempts") << "refused" << 2 << -1 << 2 << refused;
    // A single attempt is not a retried call, so it fails without a pause: 0 waits, not 1.
    QTest::newRow("refused, 1 attempt") << "refused" << 1 << -1 << 0 << refused;
    QTest::newRow("time-out, 3 attempts") << "timeout" << 3 << 3 << 3 << timedOut;
    QTest::newRow("time-out, 1 attempt") << "timeout" << 1 << 1 << 0 << timedOut;
    // The request has already arrived (1 post) and a repeat would deliver it twice, so the other
    // two attempts are not used.
    QTest::newRow("dropped connection is not retried")
        << "dropped" << 3 << 1 << 0 << QStringLiteral("接口请求出错,与服务器的连接中断");
    // The first reply comes too late and costs one pause, the second is accepted: 2 posts and 1
    // wait.
    QTest::newRow("success at the second attempt") << "recovers" << 3 << 2 << 1 << QString();
}

void TestApiServiceBase::retries()
{
    QFETCH(QString, kind);
    QFETCH(int, attempts);
    QFETCH(int, posts);
    QFETCH(int, waits);
    QFETCH(QString, error);

    const QString path = QStringLiteral("tks2/retry");
    TestService service;
    service.base = m_server.baseUrl();
    if (kind == QLatin1String("refused"))
        service.base = closedPortUrl();
    else if (kind == QLatin1String("timeout"))
        m_server.setReply(path, FakeRestServer::delayed(5000));
    else if (kind == QLatin1String("dropped"))
        m_server.setReply(path, FakeRestServer::dropped());
    else
        m_server.setReplies(
            path, { FakeRestServer::delayed(5000), FakeRestServer::json(QVariantMap { { "retCode", "200" } }) });

    QVariantMap params;
    QVariantMap result;
    QString actualError;
    // The last argument limits each attempt; it is shorter than the delayed reply, which is what
    // makes the time-out rows time out.
    const bool ok = service.post(path, params, result, actualError, attempts, 1);
    QCOMPARE(ok, error.isEmpty());
    QCOMPARE(actualError, error);
    QCOMPARE(service.waits, waits);
    if (posts >= 0)
        QCOMPARE(m_server.requestCount(path), posts);
    QVERIFY(result.contains("API_URL"));
    QVERIFY(result.contains("API_POST"));
    QVERIFY(result.contains("API_RESP"));
}

void TestApiServiceBase::parsesReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error"); // expected prefix; empty for success
    QTest::addColumn<QVariantMap>("expected"); // entries besides API_*

    // The caller's map before the call. Rows that expect it back show that errors and empty
    // containers leave earlier entries alone, while a non-empty object replaces them.
    const QVariantMap before { { "kept", 1 } };
    QTest::newRow("object") << QByteArray(R"({"retCode":"200","n":5})") << QString()
                            << QVariantMap { { "retCode", "200" }, { "n", 5 } };
    // The reply is a JSON string that itself contains JSON, so it is unescaped once and then
    // parsed: the four backslashes become two, then one, which gives x\y.
    QTest::newRow("quoted escaped object")
        << QByteArray(R"("{\"retCode\":\"200\",\"result\":{\"a\":\"x\\\\y\"}}")") << QString()
        << QVariantMap { { "retCode", "200" }, { "result", QVariantMap { { "a", "x\\y" } } } };
    QTest::newRow("empty body") << QByteArray() << QStringLiteral("接口未返回任何结果") << before;
    QTest::newRow("two quotes") << QByteArray("\"\"") << QStringLiteral("接口未返回任何结果") << before;
    QTest::newRow("four quotes") << QByteArray("\"\"\"\"") << QStringLiteral("接口未返回任何结果") << before;
    QTest::newRow("not json") << QByteArray("<html>oops</html>") << QStringLiteral("接口返回解析失败,") << before;
    QTest::newRow("empty object keeps result") << QByteArray("{}") << QString() << before;
    QTest::newRow("empty array keeps result") << QByteArray("[]") << QString() << before;
    // A non-empty array is valid JSON but no object, so the map is replaced by an empty one and
    // kept disappears.
    QTest::newRow("array gives an empty map") << QByteArray("[1,2]") << QString() << QVariantMap();
}

void TestApiServiceBase::parsesReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    QFETCH(QVariantMap, expected);

    const QString path = QStringLiteral("tks2/parse");
    m_server.setReply(path, FakeRestServer::raw(body, "application/json"));
    QVariantMap params;
    QVariantMap result { { "kept", 1 } };
    QString actualError;
    const bool ok = m_service.post(path, params, result, actualError, 1, 5);
    QCOMPARE(ok, error.isEmpty());
    // A failure text is compared in full unless the expected one ends with a comma; then it is a
    // prefix and the actual text has to be longer.
    if (error.isEmpty())
        QVERIFY(actualError.isEmpty());
    else
        QVERIFY2(actualError.startsWith(error)
                && (error.endsWith(',') ? actualError.size() > error.size() : actualError == error),
            qPrintable(actualError));

    QCOMPARE(result.value("API_URL").toString(), m_server.baseUrl() + QLatin1Char('/') + path);
    QCOMPARE(result.value("API_POST").toString(), QStringLiteral("{\"wrapped\":true}"));
    QVERIFY(result.contains("API_RESP"));
    result.remove("API_URL");
    result.remove("API_POST");
    result.remove("API_RESP");
    QCOMPARE(result, expected);
}

void TestApiServiceBase::keepsSecretsOutOfLogsAndTransportRecord()
{
    const QString path = QStringLiteral("tks2/login");
    const QVariantMap reply { { "retCode", "200" },
        { "result",
            QVariantMap { { "accessToken", "tok-SECRET-1" },
                { "oss", QVariantMap { { "accessKeySecret", "KEY-SECRET-2" } } } } } };
    m_server.setReply(path, FakeRestServer::json(reply));
    // One secret sits at the top level and one a level deeper, so masking that looks only at the
    // outermost keys would fail. The digit in each marker tells which value leaked.
    QVariantMap params { { "userName", "u1" }, { "passWord", "PW-SECRET-3" },
        { "nested", QVariantMap { { "vcode", "SMS-SECRET-4" } } } };
    QVariantMap result;
    QString error;
    QVERIFY(m_service.post(path + QStringLiteral("?accessToken=URL-SECRET-7"), params, result, error, 1, 5));

    // The caller still gets the real values...
    QCOMPARE(result.value("result").toMap().value("accessToken").toString(), QStringLiteral("tok-SECRET-1"));
    QVERIFY(m_server.lastRequest(path).request.body.contains("PW-SECRET-3"));

    // ...but no text kept for display or written to the log holds them.
    QStringList texts { result.value("API_POST").toString(), result.value("API_RESP").toString() };
    {
        QMutexLocker locker(&g_logMutex);
        // With no captured line the search below would pass without having checked the log at all.
        QVERIFY(!g_log.isEmpty());
        texts << g_log;
    }
    for (const QString& text : qAsConst(texts)) {
        QVERIFY2(!text.contains(QLatin1String("SECRET")), qPrintable(text));
    }
    // The user name stays readable, which shows that single values are masked and the text is not
    // dropped as a whole.
    QVERIFY(result.value("API_POST").toString().contains(QLatin1String("u1")));

    // A failed exchange logs its critical line without secrets as well.
    {
        QMutexLocker locker(&g_logMutex);
        g_log.clear();
    }
    // This reply is not JSON, so masking cannot rely on parsed keys and has to work on the raw
    // text.
    m_server.setReply(path, FakeRestServer::raw("not json \"accessToken\":\"tok-SECRET-5\""));
    QVariantMap again { { "passWord", "PW-SECRET-6" } };
    QVERIFY(!m_service.post(path, again, result, error, 1, 5));
    QMutexLocker locker(&g_logMutex);
    // Debug output is on for this category, yet a failed call is expected to write one line in
    // total.
    QCOMPARE(g_log.size(), 1);
    QVERIFY2(!g_log.first().contains(QLatin1String("SECRET")), qPrintable(g_log.first()));
    QVERIFY(!result.value("API_RESP").toString().contains(QLatin1String("SECRET")));
}

void TestApiServiceBase::returnMessageWording_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("connection failure") << ""
                                        << "接口请求出错,连接服务器失败"
                                        << "网络异常，请检查网络!";
    QTest::newRow("time-out") << ""
                              << "接口请求出错,连接服务器超时"
                              << "连接服务器失败!";
    QTest::newRow("other transport failure") << ""
                                             << "接口请求出错,与服务器的连接中断"
                                             << "接口请求出错,与服务器的连接中断";
    QTest::newRow("empty reply") << ""
                                 << "接口未返回任何结果"
                                 << "接口未返回任何结果";
    // Contains the same word for time-out as the transport text but comes from the service, so
    // matching on that word alone would replace a message the user needs.
    QTest::newRow("service message about a time-out") << "500"
                                                      << "订单支付超时"
                                                      << "订单支付超时";
    QTest::newRow("service message") << "300"
                                     << "您的账号在别处登录"
                                     << "您的账号在别处登录";
    // The text alone decides: with code 500 it is reworded just as with an empty code.
    QTest::newRow("transport text with a code") << "500"
                                                << "接口请求出错,连接服务器失败"
                                                << "网络异常，请检查网络!";
}

void TestApiServiceBase::returnMessageWording()
{
    QFETCH(QString, code);
    QFETCH(QString, stored);
    QFETCH(QString, shown);

    ApiResponseHeader header;
    header.setReturnCode(code);
    header.setReturnMsg(stored);
    QCOMPARE(header.getReturnMsg(), shown);
    QCOMPARE(header.getReturnMsg(), shown); // the stored text is not changed by reading it

    ApiResponseHeader copy;
    copy.copyHeaders(&header);
    // Read through a copy the wording has to be the same, so it must neither get lost nor be
    // applied twice.
    QCOMPARE(copy.getReturnMsg(), shown);
}

void TestApiServiceBase::copyHeadersLeavesUrl()
{
    ApiResponseHeader source;
    source.setSuccess(true);
    source.setReturnCode("200");
    source.setReturnMsg("ok");
    source.setErrorMsg("e");
    source.setUrl("http://127.0.0.1/source");
    source.setPost("{}");
    source.setResp("{\"retCode\":\"200\"}");

    ApiResponseHeader target;
    // The target gets a URL of its own first, so the test can tell a kept URL from one that was
    // overwritten or cleared.
    target.setUrl("http://127.0.0.1/target");
    target.copyHeaders(&source);
    QVERIFY(target.isSuccess());
    QCOMPARE(target.getReturnCode(), QStringLiteral("200"));
    QCOMPARE(target.getReturnMsg(), QStringLiteral("ok"));
    QCOMPARE(target.getErrorMsg(), QStringLiteral("e"));
    QCOMPARE(target.getPost(), QStringLiteral("{}"));
    QCOMPARE(target.getResp(), QStringLiteral("{\"retCode\":\"200\"}"));
    QCOMPARE(target.getUrl(), QStringLiteral("http://127.0.0.1/target"));

    const ApiResponseHeader fresh;
    QVERIFY(!fresh.isSuccess());
    QVERIFY(fresh.getReturnMsg().isEmpty() && fresh.getUrl().isEmpty());
}

QTEST_GUILESS_MAIN(TestApiServiceBase)
#include "tst_apiservicebase.moc"
