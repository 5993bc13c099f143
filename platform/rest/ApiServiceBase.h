#pragma once

#include "CHttpClient.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

// Base of the program's REST client: posts a parameter map as compact JSON
// through hv_base's HTTP client, retries connection failures and time-outs,
// and decodes the JSON reply. Subclasses supply the URL rule and the envelope.
class ApiServiceBase : public QObject
{
public:
    ApiServiceBase();
    ~ApiServiceBase() override;
    ApiServiceBase(const ApiServiceBase&) = delete;
    ApiServiceBase& operator=(const ApiServiceBase&) = delete;

    static int DefaultTimeout; // seconds per attempt
    static int DefaultAttempts; // used when a caller passes fewer than 1
    static int RetryInterval; // seconds between retried attempts

    virtual void wrapParams(QVariantMap& params) = 0;
    // The envelope for a request that goes to url; subclasses that put
    // credentials into the envelope decide by the URL. Defaults to the above.
    virtual void wrapParamsFor(const QString& url, QVariantMap& params);
    virtual QString buildUrl(const QString& path) = 0;

    // Reply map keys added by post() on every outcome.
    static constexpr auto kApiUrl = "API_URL";
    static constexpr auto kApiPost = "API_POST";
    static constexpr auto kApiResp = "API_RESP";

protected:
    virtual void initHttpHeaders(CHttpHeader& headers);

    // URL from buildUrl, envelope from wrapParams, then the exchange below.
    bool post(const QString& path, QVariantMap& params, QVariantMap& result, QString& error, int attempts, int timeout);
    // The exchange. Returns true exactly when error stays empty; result gets
    // the decoded reply (when there is one) plus API_URL/API_POST/API_RESP,
    // the last two with secrets masked.
    bool post(const QString& url, QString& body, QVariantMap& result, QString& error, int attempts, int timeout);

    // Pause between a failed attempt and the next one.
    virtual void waitBeforeRetry(int seconds);

private:
    CHttpHeader m_headers;
};
