#pragma once

#include <QString>
#include <QVariantMap>

// Masks secrets in texts bound for logs and diagnostics views: the values of
// password, SMS-code, token and object-storage key fields at any nesting level
// of JSON (escaped JSON inside JSON strings too) or key=value text, and the
// payload of XMPP SASL <auth>/<response> elements.
class LogRedactor final
{
public:
    static QString redact(const QString& text);
    static QVariantMap redact(const QVariantMap& map);

    // True when a key names a secret (case-insensitive, whole key).
    static bool isSecretKey(const QString& key);

    static constexpr auto kMask = "***";
};
