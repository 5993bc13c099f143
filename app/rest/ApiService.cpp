/*
 * Holds the non-template half of the client: the shared instance, the building of request
 * addresses and the envelope put round a parameter map. Both wrapping methods end in wrapEnvelope
 * and differ only in whether the session's token goes along; configuration and session are read
 * for each request.
 */
#include "ApiService.h"

#include "HVConfiger.h"
#include "HVSingletonHolder.h"
#include "SessionData.h"
#include "UserInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QUrl>

namespace {

constexpr auto kHeaderKey = "@HEADER";
constexpr auto kTokenPlaceholder = "kzq";

bool sameHost(const QString& url, const QString& apiUrl)
{
    return QUrl(url).host().compare(QUrl(apiUrl.trimmed()).host(), Qt::CaseInsensitive) == 0;
}

} // namespace

void broadcastReturnMessage(const ApiResponseHeader& header)
{
    emit ApiService::instance()->setReturnMessage(ApiResponseHeader(header));
}

ApiService::ApiService() = default;

ApiService::~ApiService() = default;

ApiService* ApiService::createInstance()
{
    auto* service = new ApiService;
    // The signal's receivers expect the sender on the GUI thread, not on the
    // pool thread that happened to send the first request.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (service->thread() != app->thread())
            service->moveToThread(app->thread());
    }
    return service;
}

ApiService* ApiService::instance()
{
    return HVSingletonHolder<ApiService>::instance(&ApiService::createInstance);
}

QString ApiService::groupPath(const QString& path)
{
    if (HVConfiger::instance()->getSingleGroup().isEmpty())
        return path;
    QString grouped = path;
    // Every occurrence is replaced, so a path must pass here only once: "tks2-self/x" would become
    // "tks2-self-self/x".
    return grouped.replace(QStringLiteral("tks2"), QStringLiteral("tks2-self"));
}

QString ApiService::buildUrl(const QString& path)
{
    if (path.startsWith(QLatin1String("http")))
        return path;
    QString base = HVConfiger::instance()->getApiUrl().trimmed();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!path.contains(QLatin1Char('/')))
        return base + QLatin1Char('/') + path;
    // A path with its own root takes the place of the base's last segment: base H/tks2 and path
    // tks2/osss003 give H/tks2/osss003, not tks2 twice.
    return base.left(base.lastIndexOf(QLatin1Char('/')) + 1) + path;
}

void ApiService::wrapParams(QVariantMap& params)
{
    wrapEnvelope(params, true);
}

void ApiService::wrapParamsFor(const QString& url, QVariantMap& params)
{
    wrapEnvelope(params, sameHost(url, HVConfiger::instance()->getApiUrl()));
}

void ApiService::wrapEnvelope(QVariantMap& params, bool withToken)
{
    QVariantMap inner = params;
    params.clear();

    const QString headerKey = QString::fromLatin1(kHeaderKey);
    if (inner.contains(headerKey)) {
        // Entries under the header key rise to the envelope's top level, and take() drops the key
        // from what becomes "param".
        const QVariantMap header = inner.take(headerKey).toMap();
        for (auto it = header.cbegin(); it != header.cend(); ++it)
            params.insert(it.key(), it.value());
    }

    // The fixed fields are inserted after the header's, so they win over equal keys there; organId
    // and userId below yield to the header instead.
    const QString token = withToken ? SessionData::getAccessToken() : QString();
    params.insert(QStringLiteral("accessToken"), token.isEmpty() ? QString::fromLatin1(kTokenPlaceholder) : token);
    params.insert(QStringLiteral("reqSeq"), QStringLiteral("S%1").arg(QDateTime::currentSecsSinceEpoch()));
    params.insert(QStringLiteral("channel"), QStringLiteral("PC"));
    const QString group = HVConfiger::instance()->getSingleGroup();
    if (!group.isEmpty())
        params.insert(QStringLiteral("grpId"), group);

    const UserInfo user = SessionData::getUserInfo();
    if (!params.contains(QStringLiteral("organId")))
        params.insert(QStringLiteral("organId"), user.organID);
    if (!params.contains(QStringLiteral("userId"))) {
        // A userId among the parameters stays in "param" and is also copied up as a number;
        // without one, the session's id is used if above 0.
        if (inner.contains(QStringLiteral("userId")))
            params.insert(QStringLiteral("userId"), inner.value(QStringLiteral("userId")).toInt());
        else if (user.id > 0)
            params.insert(QStringLiteral("userId"), user.id);
    }

    params.insert(QStringLiteral("param"), inner);
}
