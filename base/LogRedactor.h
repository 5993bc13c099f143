#pragma once

#include <QString>
#include <QVariantMap>

// Masks secrets in texts bound for logs and diagnostics views: the value of
// every password, SMS-code, token, object-storage key, signed-URL signature
// and Authorization field, whatever its shape (JSON at any nesting level,
// escaped JSON inside JSON strings, Qt's debug printing of maps, key=value and
// key: value text, quoted or bracketed values), and the text of XMPP <auth>,
// <response> and <password> elements.
class LogRedactor final
{
public:
    static QString redact(const QString& text);
    static QVariantMap redact(const QVariantMap& map);

    // True when a key names a secret (case-insensitive, whole key).
    static bool isSecretKey(const QString& key);

    static constexpr auto kMask = "***";
};
