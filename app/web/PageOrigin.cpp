/*
 * Reduces addresses to scheme, host and port, both to compare two origins and to write one out for
 * the log or for a page's script.
 */
#include "PageOrigin.h"

namespace PageOrigin {

bool isWeb(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool same(const QUrl& a, const QUrl& b)
{
    // Addresses without a host never match, not even each other, so two documents of no origin
    // count as different.
    if (!a.isValid() || !b.isValid() || a.host().isEmpty())
        return false;
    const QString scheme = a.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort) == b.port(defaultPort);
}

QString text(const QUrl& url)
{
    // Removing the user info keeps names and passwords out of the log lines built from this.
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
               .toString()
        + QLatin1Char('/');
}

QString name(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty() ? text(url) : QStringLiteral("a document of no origin");
}

QString serialized(const QUrl& url)
{
    if (!isWeb(url) || url.host().isEmpty())
        return QStringLiteral("null");
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    QUrl origin;
    origin.setScheme(scheme);
    origin.setHost(url.host().toLower());
    if (url.port(defaultPort) != defaultPort)
        origin.setPort(url.port());
    return origin.toString(QUrl::FullyEncoded);
}

} // namespace PageOrigin
