/*
 * Checks a configuration object that keeps part of its values in an INI file and part in memory.
 * Tests that need the file create a TestHome, ask HvPaths for the path and call init, while the
 * others skip init and work in memory alone. Some getters return a stored value as it is, and
 * others derive one: a display name from the client type, domain forms from the IM base domain, a
 * base address from the tools host. The last tests cover the hand-over of the IM server values
 * between threads and the shared instance.
 */
#include "HVConfiger.h"
#include "HvPaths.h"
#include "TestHome.h"

#include <QFile>
#include <QSettings>
#include <QTest>
#include <QThread>

namespace {

// A fresh configuration per case; the process-wide one keeps its cache.
class Configer : public HVConfiger
{
public:
    Configer() = default;
};

} // namespace

class tst_HVConfiger : public QObject
{
    Q_OBJECT

private slots:
    void missingFileIsCreated();
    void readsExistingFile();
    void clientType_data();
    void clientType();
    void devTools_data();
    void devTools();
    void domainForms_data();
    void domainForms();
    void businessBaseUrl_data();
    void businessBaseUrl();
    void businessBaseUrlIsCached();
    void settersWriteTheFile();
    void memoryOnlyValues();
    void imValuesVisibleOnceReady();
    void instanceIsOne();
};

void tst_HVConfiger::missingFileIsCreated()
{
    TestHome home;
    const QString path = HvPaths::path(QLatin1String(HVConfiger::kConfigFile));
    // Shows that the file is absent beforehand, so its existence after init is the work of init.
    QVERIFY(!QFile::exists(path));
    Configer cfg;
    cfg.init(path);
    QVERIFY(QFile::exists(path));
    QVERIFY(cfg.getApiUrl().isEmpty());
    QVERIFY(cfg.getImHost().isEmpty());
    // No IM server yet: the IM start-up must keep waiting.
    QVERIFY(!cfg.isImConfigReady());

    QSettings file(path, QSettings::IniFormat);
    // contains() is needed here because value() gives an empty result both for a key with no text
    // and for a missing key. init writes ApiUrl and AutoUpdateUrl with empty values but leaves
    // ToolsHost out.
    QVERIFY(file.contains(QStringLiteral("ApiUrl")));
    QVERIFY(file.contains(QStringLiteral("AutoUpdateUrl")));
    QVERIFY(!file.contains(QStringLiteral("ToolsHost")));
    QVERIFY(file.value(QStringLiteral("ApiUrl")).toString().isEmpty());

    cfg.setImServer(QStringLiteral("im.example"), QStringLiteral("127.0.0.1"), 5222);
    QVERIFY(cfg.isImConfigReady());
    QCOMPARE(cfg.getImPort(), 5222u);
    // The host is the second argument. The first is the base domain from which getDomain and its
    // relatives are built.
    QCOMPARE(cfg.getImHost(), QStringLiteral("127.0.0.1"));
}

void tst_HVConfiger::readsExistingFile()
{
    TestHome home;
    // The file must be in place before init, which would otherwise create one with empty
    // addresses. QSettings reads keys in the [General] section without a group prefix, so ApiUrl
    // is found by that name alone.
    QVERIFY(home.writeFile(QStringLiteral("config/jztwfn.sys"),
        "[General]\nApiUrl=http://127.0.0.1:8080/tks2/\nAutoUpdateUrl=http://127.0.0.1/up\n"
        "ToolsHost=http://127.0.0.1:9000/tools/index\nSingleGroup=g7\nAboutUrl=http://about\n"
        "HelpUrl=http://help\nedition=3\n"));
    Configer cfg;
    cfg.init(HvPaths::path(QStringLiteral("config/jztwfn.sys")));
    QCOMPARE(cfg.getApiUrl(), QStringLiteral("http://127.0.0.1:8080/tks2/"));
    QCOMPARE(cfg.getAutoUpdateUrl(), QStringLiteral("http://127.0.0.1/up"));
    QCOMPARE(cfg.getToolsHost(), QStringLiteral("http://127.0.0.1:9000/tools/index"));
    QCOMPARE(cfg.getSingleGroup(), QStringLiteral("g7"));
    // Both addresses are in the file, yet the getters stay empty: init does not load them. They
    // become visible through their setters, as settersWriteTheFile shows.
    QVERIFY(cfg.getAboutUrl().isEmpty());
    QVERIFY(cfg.getHelpUrl().isEmpty());
    // getValue can read a key that has no getter of its own. It returns text, and an absent key
    // gives an empty string.
    QCOMPARE(cfg.getValue(QStringLiteral("edition")), QStringLiteral("3"));
    QVERIFY(cfg.getValue(QStringLiteral("jztproxy")).isEmpty());
    // The base domain comes from setImServer, not from this file, so the IM configuration is not
    // ready either.
    QVERIFY(cfg.getBaseDomain().isEmpty());
    QVERIFY(!cfg.isImConfigReady());
}

void tst_HVConfiger::clientType_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("name");
    // An empty line leaves a file with just the [General] header, which is the case of a missing
    // key.
    QTest::newRow("missing") << QByteArray() << QStringLiteral("测试");
    QTest::newRow("0") << QByteArray("ClientType=0\n") << QStringLiteral("测试");
    QTest::newRow("1") << QByteArray("ClientType=1\n") << QStringLiteral("试运行");
    // Type 2 is known but has an empty name, unlike unknown values, which fall back.
    QTest::newRow("2") << QByteArray("ClientType=2\n") << QString();
    QTest::newRow("3") << QByteArray("ClientType=3\n") << QStringLiteral("开发");
    // A number outside the known types and text that is not a number both end up with the name
    // used for type 0.
    QTest::newRow("7") << QByteArray("ClientType=7\n") << QStringLiteral("测试");
    QTest::newRow("not a number") << QByteArray("ClientType=abc\n") << QStringLiteral("测试");
}

void tst_HVConfiger::clientType()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, name);
    TestHome home;
    QVERIFY(home.writeFile(QStringLiteral("config/jztwfn.sys"), "[General]\n" + line));
    Configer cfg;
    cfg.init(HvPaths::path(QStringLiteral("config/jztwfn.sys")));
    QCOMPARE(cfg.getClientType(), name);
}

void tst_HVConfiger::devTools_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("true") << QByteArray("true") << false;
    // The quotes keep the leading space, which QSettings would strip from an unquoted value. The
    // text must therefore equal "1" exactly, without trimming.
    QTest::newRow("space 1") << QByteArray("\" 1\"") << false;
    // Produces the line "DevTools=", so the key is present but its value is empty.
    QTest::newRow("empty") << QByteArray() << false;
}

void tst_HVConfiger::devTools()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, enabled);
    TestHome home;
    QVERIFY(home.writeFile(QStringLiteral("config/jztwfn.sys"), "[General]\nDevTools=" + value + "\n"));
    Configer cfg;
    cfg.init(HvPaths::path(QStringLiteral("config/jztwfn.sys")));
    QCOMPARE(cfg.enableDevTools(), enabled);
}

void tst_HVConfiger::domainForms_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("forms");
    // The order is fixed by the checks in domainForms: getDomain, getDomainSub, getMucDomain,
    // getMucBaseDomain.
    QTest::newRow("domain") << QStringLiteral("im.example.com")
                            << QStringList { QStringLiteral("@im.example.com"), QStringLiteral("@im.example.com/tkpc"),
                                   QStringLiteral("@muc.im.example.com"), QStringLiteral("muc.im.example.com") };
    // Prefixes and suffixes are added even to an empty base, so the results are never empty. A
    // caller cannot use them to find out whether a server has been set.
    QTest::newRow("empty") << QString()
                           << QStringList { QStringLiteral("@"), QStringLiteral("@/tkpc"), QStringLiteral("@muc."),
                                  QStringLiteral("muc.") };
}

void tst_HVConfiger::domainForms()
{
    QFETCH(QString, base);
    QFETCH(QStringList, forms);
    // init is not called, because the domain forms depend on setImServer alone.
    Configer cfg;
    cfg.setImServer(base, QString(), 0);
    QCOMPARE(cfg.getDomain(), forms.at(0));
    QCOMPARE(cfg.getDomainSub(), forms.at(1));
    QCOMPARE(cfg.getMucDomain(), forms.at(2));
    QCOMPARE(cfg.getMucBaseDomain(), forms.at(3));
}

void tst_HVConfiger::businessBaseUrl_data()
{
    QTest::addColumn<QString>("toolsHost");
    QTest::addColumn<QString>("expected");
    // With a '#' in the address, the base runs up to and including the first one. The path before
    // it is kept, and "/route#x" is dropped.
    QTest::newRow("hash") << QStringLiteral("http://127.0.0.1:9000/web/#/route#x")
                          << QStringLiteral("http://127.0.0.1:9000/web/#");
    // Without a '#', the base ends before the slash that opens the path, so "/web/index.html" is
    // cut off and the port stays.
    QTest::newRow("path") << QStringLiteral("http://127.0.0.1:9000/web/index.html")
                          << QStringLiteral("http://127.0.0.1:9000");
    // The slashes of the scheme must not end the base. Here they are at positions 6 and 7, and the
    // nine-character address comes back whole.
    QTest::newRow("no slash from 10") << QStringLiteral("https://h") << QStringLiteral("https://h");
    QTest::newRow("host only") << QStringLiteral("http://tools.example") << QStringLiteral("http://tools.example");
    QTest::newRow("empty") << QString() << QString();
}

void tst_HVConfiger::businessBaseUrl()
{
    QFETCH(QString, toolsHost);
    QFETCH(QString, expected);
    Configer cfg;
    cfg.setToolsHost(toolsHost);
    QCOMPARE(cfg.getBusinessBaseUrl(), expected);
}

void tst_HVConfiger::businessBaseUrlIsCached()
{
    Configer cfg;
    cfg.setToolsHost(QStringLiteral("http://a.example:1/x"));
    // An empty host is ignored, so the earlier one stays in force.
    cfg.setToolsHost(QString());
    QCOMPARE(cfg.getToolsHost(), QStringLiteral("http://a.example:1/x"));
    QCOMPARE(cfg.getBusinessBaseUrl(), QStringLiteral("http://a.example:1"));
    cfg.setToolsHost(QStringLiteral("http://b.example:2/y"));
    QCOMPARE(cfg.getToolsHost(), QStringLiteral("http://b.example:2/y"));
    // The new host shows up in getToolsHost, but the base address already returned does not follow
    // it. Code that needs the base of another host must set that host before the base is first
    // asked for.
    QCOMPARE(cfg.getBusinessBaseUrl(), QStringLiteral("http://a.example:1"));
}

void tst_HVConfiger::settersWriteTheFile()
{
    TestHome home;
    const QString path = HvPaths::path(QStringLiteral("config/jztwfn.sys"));
    {
        // The inner block destroys the configuration before the file is read. QSettings may hold
        // writes back until it is synced or destroyed.
        Configer cfg;
        cfg.init(path);
        cfg.setApiUrl(QStringLiteral("http://127.0.0.1/api/"));
        cfg.setAutoUpdateUrl(QStringLiteral("http://127.0.0.1/up"));
        cfg.setAboutUrl(QStringLiteral("http://127.0.0.1/about"));
        cfg.setHelpUrl(QStringLiteral("http://127.0.0.1/help"));
        // The setter takes the stored code and the getter returns the name derived from it: "1"
        // goes into the file and 试运行 comes out.
        cfg.setClientType(QStringLiteral("1"));
        cfg.setToolsHost(QStringLiteral("http://127.0.0.1/tools"));
        QCOMPARE(cfg.getClientType(), QStringLiteral("试运行"));
        QCOMPARE(cfg.getAboutUrl(), QStringLiteral("http://127.0.0.1/about"));
    }
    QSettings file(path, QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("ApiUrl")).toString(), QStringLiteral("http://127.0.0.1/api/"));
    QCOMPARE(file.value(QStringLiteral("AutoUpdateUrl")).toString(), QStringLiteral("http://127.0.0.1/up"));
    QCOMPARE(file.value(QStringLiteral("AboutUrl")).toString(), QStringLiteral("http://127.0.0.1/about"));
    QCOMPARE(file.value(QStringLiteral("HelpUrl")).toString(), QStringLiteral("http://127.0.0.1/help"));
    QCOMPARE(file.value(QStringLiteral("ClientType")).toString(), QStringLiteral("1"));
    // setToolsHost changes only the value in memory, unlike the other setters called above.
    QVERIFY(!file.contains(QStringLiteral("ToolsHost")));
}

void tst_HVConfiger::memoryOnlyValues()
{
    Configer cfg;
    // The starting values before any setter: version 0 and debug mode off.
    QCOMPARE(cfg.getVersionCode(), 0);
    QVERIFY(!cfg.debugMode());
    cfg.setAppKey(QStringLiteral("key"));
    cfg.setAppSlogan(QStringLiteral("slogan"));
    cfg.setSingleGroup(QStringLiteral("g"));
    cfg.setVersionCode(42);
    cfg.setDebugMode(true);
    QCOMPARE(cfg.getAppKey(), QStringLiteral("key"));
    QCOMPARE(cfg.getAppSlogan(), QStringLiteral("slogan"));
    QCOMPARE(cfg.getSingleGroup(), QStringLiteral("g"));
    QCOMPARE(cfg.getVersionCode(), 42);
    QVERIFY(cfg.debugMode());
    // Without a settings object there is nothing to read.
    QVERIFY(cfg.getValue(QStringLiteral("ApiUrl")).isEmpty());
}

void tst_HVConfiger::imValuesVisibleOnceReady()
{
    // The IM start-up polls the flag on a pool thread while the login thread
    // sets the server: once ready, the values must be there.
    Configer cfg;
    QString seenHost;
    unsigned seenPort = 0;
    // Captures the locals by reference, so they must stay alive until the thread has been joined.
    QThread* poller = QThread::create([&] {
        // The values are read once the flag is seen. If setImServer raised the flag before storing
        // them, this loop could end with an empty host or port 0.
        while (!cfg.isImConfigReady())
            QThread::yieldCurrentThread();
        seenHost = cfg.getImHost();
        seenPort = cfg.getImPort();
    });
    poller->start();
    cfg.setImServer(QStringLiteral("im.example"), QStringLiteral("127.0.0.1"), 5222);
    // After the join, the main thread can read seenHost and seenPort without a lock.
    QVERIFY(poller->wait(10000));
    delete poller;
    QCOMPARE(seenHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(seenPort, 5222u);
}

void tst_HVConfiger::instanceIsOne()
{
    HVConfiger* first = HVConfiger::instance();
    QVERIFY(first);
    QCOMPARE(HVConfiger::instance(), first);
}

QTEST_GUILESS_MAIN(tst_HVConfiger)
#include "tst_hvconfiger.moc"
