#pragma once

#include <QString>
#include <QUrl>

// Origins of page addresses, as the engine compares them.
namespace PageOrigin {

// An http or https address.
bool isWeb(const QUrl& url);
// Both web addresses of one scheme, host and port.
bool same(const QUrl& a, const QUrl& b);
// "scheme://host:port/" of an address.
QString text(const QUrl& url);
// For the log: a document of no origin (sandboxed, data) is nobody known.
QString name(const QUrl& url);
// As a document's script reads its own origin ("http://host:8080", the
// default port left out); "null" for anything without a web origin.
QString serialized(const QUrl& url);

} // namespace PageOrigin
