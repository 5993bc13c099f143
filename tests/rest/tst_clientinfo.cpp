/*
 * Checks the map of client details from collectLogInfo and the functions that name a Windows
 * version and choose an IPv4 address. Those two also accept their input as an argument, so the
 * tables give the same result on every machine; only logInfoHoldsTheFiveFields reads the real one.
 */
#include "ClientInfo.h"
#include "ExeFileVersion.h"

#include <QHostAddress>
#include <QOperatingSystemVersion>
#include <QSysInfo>
#include <QTest>

class TestClientInfo : public QObject
{
    Q_OBJECT

private slots:
    void logInfoHoldsTheFiveFields();
    void windowsNames_data();
    void windowsNames();
    void localAddress_data();
    void localAddress();
};

void TestClientInfo::logInfoHoldsTheFiveFields()
{
    const QVariantMap logInfo = collectLogInfo();
    // QMap returns its keys sorted, so the list has to be written in that order; a sixth field
    // would fail too.
    QCOMPARE(logInfo.keys(), (QStringList { "appCode", "appVersion", "ip", "oSType", "oSVersion" }));
    for (const QVariant& value : logInfo)
        QCOMPARE(value.userType(), int(QMetaType::QString));
    QCOMPARE(logInfo.value("appCode").toString(), QStringLiteral("PC"));
    QCOMPARE(logInfo.value("appVersion").toString(), getExeFileVersion());
    QVERIFY(!getExeFileVersion().isEmpty());
    QCOMPARE(logInfo.value("oSType").toString(), QSysInfo::productType());
    QCOMPARE(logInfo.value("oSVersion").toString(), getWindowsVersionName());
    // A QHostAddress is null when the text does not parse, so any valid address passes, the
    // loopback fallback included.
    QVERIFY(!QHostAddress(logInfo.value("ip").toString()).isNull());
}

void TestClientInfo::windowsNames_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("name");

    QTest::newRow("2000") << 5 << 0 << "Windows 2000";
    QTest::newRow("XP") << 5 << 1 << "Windows XP";
    QTest::newRow("2003") << 5 << 2 << "Windows 2003";
    QTest::newRow("Vista") << 6 << 0 << "Windows Vista";
    QTest::newRow("7") << 6 << 1 << "Windows 7";
    QTest::newRow("8") << 6 << 2 << "Windows 8";
    // Version 6.3 is expected as Windows 8 SP1; the row name 8.1 only labels the case.
    QTest::newRow("8.1") << 6 << 3 << "Windows 8 SP1";
    QTest::newRow("10") << 10 << 0 << "Windows 10";
    QTest::newRow("NT 4") << 4 << 0 << "";
    QTest::newRow("unknown") << 11 << 2 << "";
}

void TestClientInfo::windowsNames()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, name);
    QCOMPARE(getWindowsVersionName(QOperatingSystemVersion(QOperatingSystemVersion::Windows, major, minor)), name);
    // Any other system has no Windows release name.
    QCOMPARE(getWindowsVersionName(QOperatingSystemVersion(QOperatingSystemVersion::MacOS, major, minor)), QString());
}

void TestClientInfo::localAddress_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("none") << QStringList() << "127.0.0.1";
    // IPv6 and loopback addresses do not qualify, so the result is the same fallback as for an
    // empty list.
    QTest::newRow("only IPv6 and loopback")
        << QStringList { "::1", "127.0.0.1", "fe80::1", "2001:db8::5" } << "127.0.0.1";
    QTest::newRow("first adapter wins") << QStringList { "127.0.0.1", "10.0.0.5", "192.168.1.9" } << "10.0.0.5";
    QTest::newRow("unspecified skipped") << QStringList { "0.0.0.0", "fe80::1", "172.16.0.2" } << "172.16.0.2";
}

void TestClientInfo::localAddress()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, chosen);
    QList<QHostAddress> list;
    for (const QString& text : qAsConst(addresses))
        list << QHostAddress(text);
    QCOMPARE(getLocalIPv4(list), chosen);
}

QTEST_GUILESS_MAIN(TestClientInfo)
#include "tst_clientinfo.moc"
