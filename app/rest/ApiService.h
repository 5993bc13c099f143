#pragma once

#include "ApiResponse.h"
#include "ApiResponseHeader.h"
#include "ApiServiceBase.h"

#include <QString>
#include <QVariantMap>

#include <exception>
#include <type_traits>

template <typename T> class HVSingletonHolder;

// The program's client of the business REST service. Endpoint methods build
// a parameter map and run request<T>, which posts it in the envelope and
// parses the reply into the caller's ApiResponse<T>. They block their thread
// for the whole exchange; callers run them through BackgroundWorker.
// Endpoint families live in ApiService_<family>.cpp files.
class ApiService : public ApiServiceBase
{
    Q_OBJECT

public:
    // Created once, owned by the GUI thread whichever thread asks first.
    static ApiService* instance();

    ~ApiService() override;

    void wrapParams(QVariantMap& params) override;
    // The session's token goes only to the configured service's host.
    void wrapParamsFor(const QString& url, QVariantMap& params) override;
    QString buildUrl(const QString& path) override;

    // Single-group mode switches the "tks2" root to "tks2-self".
    static QString groupPath(const QString& path);

    // Returns true when the reply arrived and parsed (whatever its retCode);
    // reply holds the outcome either way.
    template <typename T>
    bool request(
        const QString& path, QVariantMap& params, QString bodyKey, ApiResponse<T>* reply, int attempts, int timeout);

    // A reply whose body is one member of "result": the request runs into a
    // local map reply (never quiet), whose header is copied into reply; the
    // member goes into reply's body, when onlyOnSuccess only after success.
    template <typename V>
    void requestValue(const QString& path, QVariantMap& params, const QString& valueKey, ApiResponse<V>* reply,
        bool onlyOnSuccess, int attempts = DefaultAttempts, int timeout = DefaultTimeout);

signals:
    void setReturnMessage(ApiResponseHeader header);

private:
    friend class HVSingletonHolder<ApiService>;
    ApiService();
    static ApiService* createInstance();

    void wrapEnvelope(QVariantMap& params, bool withToken);

    template <typename T> static void failRequest(ApiResponse<T>* reply, const QString& error)
    {
        reply->setSuccess(false);
        reply->setErrorMsg(error);
        reply->setReturnMsg(error);
    }
};

template <typename T>
bool ApiService::request(
    const QString& path, QVariantMap& params, QString bodyKey, ApiResponse<T>* reply, int attempts, int timeout)
{
    QVariantMap result;
    QString error;
    const bool ok = post(path, params, result, error, attempts, timeout);
    reply->setUrl(result.value(QString::fromLatin1(kApiUrl)).toString());
    reply->setPost(result.value(QString::fromLatin1(kApiPost)).toString());
    reply->setResp(result.value(QString::fromLatin1(kApiResp)).toString());
    if (!ok) {
        failRequest(reply, error);
        return false;
    }

    reply->parseHeader(result);
    // A "result" of the wrong kind for the body fails this request instead
    // of escaping from the pool thread.
    try {
        reply->parseBody(result, bodyKey);
    } catch (const QString& text) {
        failRequest(reply, text);
        return false;
    } catch (const std::exception& e) {
        failRequest(reply, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

template <typename V>
void ApiService::requestValue(const QString& path, QVariantMap& params, const QString& valueKey, ApiResponse<V>* reply,
    bool onlyOnSuccess, int attempts, int timeout)
{
    ApiResponse<QVariantMap> local;
    request<QVariantMap>(path, params, QStringLiteral("result"), &local, attempts, timeout);
    reply->copyHeaders(&local);
    if (onlyOnSuccess && !local.isSuccess())
        return;
    const QVariant value = local.body.value(valueKey);
    if constexpr (std::is_same_v<V, int>)
        reply->setBody(value.toInt());
    else if constexpr (std::is_same_v<V, bool>)
        reply->setBody(value.toBool());
    else if constexpr (std::is_same_v<V, QString>)
        reply->setBody(value.toString());
    else
        static_assert(std::is_same_v<V, int>, "single values are int, bool or QString");
}
