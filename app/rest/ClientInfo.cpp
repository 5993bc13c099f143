/*
 * Gathers what the client reports about itself at login, registration and in client logs: program
 * version, system and IPv4 address. collectLogInfo is the route the requests take: it fills a
 * local ClientInfo through collectClientInfo and turns it into a map with toLogInfo. The Windows
 * name and the address each have two overloads, one that reads the running machine and hands the
 * result to another that works on its argument alone. No state is kept here between calls.
 */
#include "ClientInfo.h"

#include "ExeFileVersion.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QOperatingSystemVersion>
#include <QSysInfo>

QVariantMap ClientInfo::toLogInfo() const
{
    return QVariantMap {
        { QStringLiteral("appCode"), appCode },
        { QStringLiteral("appVersion"), appVersion },
        { QStringLiteral("oSType"), oSType },
        { QStringLiteral("oSVersion"), oSVersion },
        { QStringLiteral("ip"), ip },
    };
}

void collectClientInfo(ClientInfo& info)
{
    info.appCode = QStringLiteral("PC");
    info.appVersion = getExeFileVersion();
    info.oSType = QSysInfo::productType();
    info.ip = getLocalIPv4();
    info.oSVersion = getWindowsVersionName();
}

QVariantMap collectLogInfo()
{
    ClientInfo info;
    collectClientInfo(info);
    return info.toLogInfo();
}

QString getWindowsVersionName()
{
    return getWindowsVersionName(QOperatingSystemVersion::current());
}

QString getWindowsVersionName(const QOperatingSystemVersion& version)
{
    // The system type is tested before the numbers, because version 10.0 of another system would
    // otherwise be named Windows 10.
    if (version.type() != QOperatingSystemVersion::Windows)
        return QString();
    const int major = version.majorVersion();
    const int minor = version.minorVersion();
    if (major == 5 && minor == 0)
        return QStringLiteral("Windows 2000");
    if (major == 5 && minor == 1)
        return QStringLiteral("Windows XP");
    if (major == 5 && minor == 2)
        return QStringLiteral("Windows 2003");
    if (major == 6 && minor == 0)
        return QStringLiteral("Windows Vista");
    if (major == 6 && minor == 1)
        return QStringLiteral("Windows 7");
    if (major == 6 && minor == 2)
        return QStringLiteral("Windows 8");
    if (major == 6 && minor == 3)
        return QStringLiteral("Windows 8 SP1");
    if (major == 10 && minor == 0)
        return QStringLiteral("Windows 10");
    // A pair not in the list gives an empty text, just as a system other than Windows does.
    return QString();
}

QString getLocalIPv4()
{
    return getLocalIPv4(QNetworkInterface::allAddresses());
}

QString getLocalIPv4(const QList<QHostAddress>& addresses)
{
    for (const QHostAddress& address : addresses) {
        // Skips IPv6 and loopback entries; the first usable address in list order wins, so on a
        // machine with several adapters that order decides.
        if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback())
            continue;
        const quint32 value = address.toIPv4Address();
        if (value != 0)
            return QHostAddress(value).toString();
    }
    // With nothing usable, as on a machine that is offline, the loopback address is returned, so
    // the result is never empty.
    return QHostAddress(QHostAddress::LocalHost).toString();
}
