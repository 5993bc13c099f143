#pragma once

#include "ApiResponse.h"
#include "ApiService.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// Small pieces shared by the endpoint families.
namespace EndpointParams {

// The usual endpoint: "result" into the reply's body, default attempts and
// time-out read at the moment of the call.
template <typename T> void send(const QString& path, QVariantMap params, ApiResponse<T>* reply)
{
    ApiService::instance()->request<T>(
        path, params, QStringLiteral("result"), reply, ApiServiceBase::DefaultAttempts, ApiServiceBase::DefaultTimeout);
}

// The paging entries that the envelope lifts to its top level.
inline QVariantMap pagingHeader(int pageno, int pagesize)
{
    return QVariantMap { { QStringLiteral("pageno"), pageno }, { QStringLiteral("pagesize"), pagesize } };
}

inline QVariantList intList(const QList<int>& values)
{
    QVariantList list;
    list.reserve(values.size());
    for (int value : values)
        list.append(value);
    return list;
}

inline QVariantList textList(const QStringList& values)
{
    QVariantList list;
    list.reserve(values.size());
    for (const QString& value : values)
        list.append(value);
    return list;
}

inline void insertIfPositive(QVariantMap& params, const QString& key, int value)
{
    if (value > 0)
        params.insert(key, value);
}

inline void insertIfNotEmpty(QVariantMap& params, const QString& key, const QString& value)
{
    if (!value.isEmpty())
        params.insert(key, value);
}

} // namespace EndpointParams
