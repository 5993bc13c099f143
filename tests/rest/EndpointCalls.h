#pragma once

#include "ApiResponse.h"
#include "ApiService.h"
#include "ApiServiceBase.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QVariant>

#include <functional>
#include <memory>

// Building blocks of the endpoint tables: a row stores how to call one
// endpoint, and the test compares what the fake server received.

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

inline QVariantMap parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).toVariant().toMap();
}

inline QByteArray compact(const QVariant& value)
{
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
}

// Sets the retry defaults of every call for a scope and puts the previous ones
// back when it ends, also when a check fails on the way.
class ApiRetryDefaults
{
public:
    ApiRetryDefaults(int attempts, int timeout, int retryInterval)
        : m_attempts(ApiServiceBase::DefaultAttempts)
        , m_timeout(ApiServiceBase::DefaultTimeout)
        , m_retryInterval(ApiServiceBase::RetryInterval)
    {
        ApiServiceBase::DefaultAttempts = attempts;
        ApiServiceBase::DefaultTimeout = timeout;
        ApiServiceBase::RetryInterval = retryInterval;
    }
    ~ApiRetryDefaults()
    {
        ApiServiceBase::DefaultAttempts = m_attempts;
        ApiServiceBase::DefaultTimeout = m_timeout;
        ApiServiceBase::RetryInterval = m_retryInterval;
    }
    ApiRetryDefaults(const ApiRetryDefaults&) = delete;
    ApiRetryDefaults& operator=(const ApiRetryDefaults&) = delete;

private:
    int m_attempts;
    int m_timeout;
    int m_retryInterval;
};
