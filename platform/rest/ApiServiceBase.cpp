/*
 * Sends a parameter map as a JSON POST and turns the reply into a map. The overload taking a path
 * builds the URL, wraps and serialises the parameters, and passes them to the overload taking a
 * URL, which sends, retries, decodes and logs. The error text carries the outcome: a transport
 * failure, an empty reply or a failed parse fills it, and success means it is still empty at the
 * end. Callers therefore pass it in empty.
 */
#include "ApiServiceBase.h"

#include "ApiResponseHeader.h"
#include "LogRedactor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QThread>

namespace {

Q_LOGGING_CATEGORY(lcApi, "api")

constexpr int kCouldNotConnect = 7;
// Together with kCouldNotConnect, the results worth another attempt; any other code ends the loop
// at once.
constexpr int kTimedOut = 28;

bool isClosingDown()
{
    return QCoreApplication::closingDown();
}

} // namespace

int ApiServiceBase::DefaultTimeout = 30;
int ApiServiceBase::DefaultAttempts = 3;
int ApiServiceBase::RetryInterval = 5;

ApiServiceBase::ApiServiceBase()
{
    // Lets the type travel by name in queued signals. Registering it again for each further
    // service object is harmless.
    qRegisterMetaType<ApiResponseHeader>("ApiResponseHeader");
    // Deliberately this class's own headers, not a subclass override: the
    // subclass is not constructed yet.
    ApiServiceBase::initHttpHeaders(m_headers);
}

ApiServiceBase::~ApiServiceBase() = default;

void ApiServiceBase::initHttpHeaders(CHttpHeader& headers)
{
    headers["Accept"] = "application/json";
    headers["Content-Type"] = "application/json";
    headers["charset"] = "utf-8";
}

void ApiServiceBase::wrapParamsFor(const QString& url, QVariantMap& params)
{
    Q_UNUSED(url);
    wrapParams(params);
}

// Blocks the calling thread. The test comes before the cast because a negative number would turn
// into a huge unsigned pause.
void ApiServiceBase::waitBeforeRetry(int seconds)
{
    if (seconds > 0)
        QThread::msleep(static_cast<unsigned long>(seconds) * 1000);
}

bool ApiServiceBase::post(
    const QString& path, QVariantMap& params, QVariantMap& result, QString& error, int attempts, int timeout)
{
    const QString url = buildUrl(path);
    // The URL comes first because the envelope may depend on it. The caller's map is wrapped in
    // place, so it holds the envelope afterwards.
    wrapParamsFor(url, params);
    QString body = QString::fromUtf8(QJsonDocument::fromVariant(params).toJson(QJsonDocument::Compact));
    return post(url, body, result, error, attempts, timeout);
}

bool ApiServiceBase::post(
    const QString& url, QString& body, QVariantMap& result, QString& error, int attempts, int timeout)
{
    // Zero or a negative count selects the default. A count of 1 sends once and never pauses.
    if (attempts < 1)
        attempts = DefaultAttempts;

    CHttpClient client;
    std::string response;
    std::string errbuf;
    int code = 0;
    double seconds = 0;
    const std::string url8 = url.toStdString();
    const QString safeUrl = LogRedactor::redact(url); // a query string may carry a token
    const std::string body8 = body.toStdString();

    // With 3 attempts, a timeout of 30 and an interval of 5 seconds, a service that keeps timing
    // out holds the caller for about 3 * 30 + 3 * 5 = 105 seconds.
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // Emptied each time so that remains of a failed attempt cannot mix with the next reply.
        response.clear();
        errbuf.clear();
        QElapsedTimer watch;
        watch.start();
        code = client.Post(url8, body8, m_headers, timeout, response, errbuf);
        seconds = watch.elapsed() / 1000.0;

        if (isClosingDown())
            break;
        // The pause follows the last retried attempt too: a failing service
        // is given the same breathing space whoever calls next.
        if ((code != kCouldNotConnect && code != kTimedOut) || attempts == 1)
            break;

        qCDebug(lcApi).noquote() << QStringLiteral("api request(%1s)  err:%2-%3)   retry URL - %4")
                                        .arg(seconds)
                                        .arg(code)
                                        .arg(QString::fromStdString(CHttpClient::getErrorString(code)), safeUrl);
        waitBeforeRetry(RetryInterval);
        // Asked again because the application may have begun to close during the pause.
        if (isClosingDown())
            break;
    }

    QString reply = QString::fromStdString(response);
    // Unwraps a reply sent as a JSON string: the four characters "{}" with their quotes become the
    // two inside.
    if (reply.startsWith(QLatin1Char('"')))
        reply = reply.mid(1, reply.size() - 2);

    if (code != 0) {
        // The text starts with ApiResponseHeader::kTransportErrorPrefix, by which getReturnMsg
        // recognises a transport failure; the two must stay the same.
        error = QStringLiteral("接口请求出错,%1").arg(QString::fromStdString(CHttpClient::getErrorShowString(code)));
    } else if (reply.isEmpty() || reply == QLatin1String("\"\"")) {
        error = QStringLiteral("接口未返回任何结果");
    } else {
        QJsonParseError parseError;
        QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8(), &parseError);
        // Unescaping waits until a plain parse has failed, so the escapes of an ordinary reply
        // stay intact. For example, {\"a\":1} fails and is parsed again as {"a":1}.
        if (parseError.error != QJsonParseError::NoError) {
            // A reply sent as a JSON string arrives with its inner quotes and
            // backslashes escaped once more.
            reply.replace(QLatin1String("\\\\"), QLatin1String("\\"));
            reply.replace(QLatin1String("\\\""), QLatin1String("\""));
            document = QJsonDocument::fromJson(reply.toUtf8(), &parseError);
            if (parseError.error != QJsonParseError::NoError)
                error = QStringLiteral("接口返回解析失败,%1").arg(parseError.errorString());
        }
        if (error.isEmpty()) {
            // A filled object replaces the result and a filled array empties it, leaving the array
            // only as text under API_RESP. An empty object or array leaves the result as it was
            // passed in. None of these is an error.
            if (document.isObject() && !document.object().isEmpty())
                result = document.object().toVariantMap();
            else if (document.isArray() && !document.array().isEmpty())
                result = QVariantMap();
        }
    }

    const QString safeBody = LogRedactor::redact(body);
    const QString safeReply = LogRedactor::redact(reply);
    if (error.isEmpty()) {
        qCDebug(lcApi).noquote() << QStringLiteral("api request(%1s)  URL-%2\nPARAMETS-%3\nRESPONSE-%4")
                                        .arg(seconds)
                                        .arg(safeUrl, safeBody, safeReply);
    } else {
        // The log gets the client's getErrorString text, while the caller's error was made from
        // getErrorShowString.
        const QString errstr = code != 0 ? QString::fromStdString(CHttpClient::getErrorString(code)) : error;
        qCCritical(lcApi).noquote() << QStringLiteral(
            "api request(%1s)    retcode-- %2    errstr--%3    errbuf--%4\n  URL--%5\n  POST--%6\nRESPONSE-%7")
                                           .arg(seconds)
                                           .arg(code)
                                           .arg(errstr, LogRedactor::redact(QString::fromStdString(errbuf)), safeUrl,
                                               safeBody, safeReply);
    }

    // Added after decoding, which replaces the whole map and would drop them. They also override
    // entries of the same names in the reply.
    result.insert(QString::fromLatin1(kApiUrl), url);
    result.insert(QString::fromLatin1(kApiPost), safeBody);
    result.insert(QString::fromLatin1(kApiResp), safeReply);
    return error.isEmpty();
}
