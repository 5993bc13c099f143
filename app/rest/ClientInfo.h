#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

class QHostAddress;
class QOperatingSystemVersion;

// What the login, registration and client-report requests tell the service
// about the client; gathered afresh for every such request.
struct ClientInfo
{
    QString appCode;
    QString appVersion;
    QString oSType;
    QString oSVersion;
    QString ip;

    // The nested "logInfo" map of those requests.
    QVariantMap toLogInfo() const;
};

// Fills appCode, appVersion, oSType, ip and oSVersion.
void collectClientInfo(ClientInfo& info);

// A fresh record as the "logInfo" map.
QVariantMap collectLogInfo();

// Release name of the running Windows; empty on any other system.
QString getWindowsVersionName();
QString getWindowsVersionName(const QOperatingSystemVersion& version);

// The first IPv4 address of the machine that is not a loopback address, else
// "127.0.0.1".
QString getLocalIPv4();
QString getLocalIPv4(const QList<QHostAddress>& addresses);
