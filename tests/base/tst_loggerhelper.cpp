/*
 * Checks the logger from a Qt logging call through to the text in the log file. Each test gets its
 * own home folder, starts the logger with a configuration or without one, logs some lines and
 * reads the file back after a flush. The logger is global state, so it is shut down after each
 * test, before the home it writes to is released. Tests that look for missing text also look for
 * text that must be there, since an unreadable file would read as empty.
 */
#include "LogManager.h"
#include "LoggerHelper.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QtTest>

// Only "quiet" is named in the test configuration; "api" falls under the general level.
Q_LOGGING_CATEGORY(lcApi, "api")
Q_LOGGING_CATEGORY(lcQuiet, "quiet")

namespace {

QString readAll(const QString& path)
{
    // Lines may not have reached the file yet, so they are flushed before it is read.
    LoggerHelper::flush();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestLoggerHelper : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init and cleanup around every test function.
    void init();
    void cleanup();
    void writesLinesWithLevelCategoryAndThread();
    void honoursCategoryLevels();
    void dropsIgnoredTexts();
    void masksSecrets();
    void neverWritesASecret();
    void suffixRenamesTheFile();
    void missingConfigGivesDefaults();
    void logFilesArePrivate();

private:
    std::unique_ptr<TestHome> m_home;
    // Stands outside the slots section, because QtTest would run a private slot as a test of its
    // own.
    void initWithConfig();
};

void TestLoggerHelper::init()
{
    m_home = std::make_unique<TestHome>();
}

void TestLoggerHelper::cleanup()
{
    // The logger must let go of its file before the home is released.
    LoggerHelper::shutdown();
    m_home.reset();
}

void TestLoggerHelper::initWithConfig()
{
    // The text also exercises the parser: a full-line comment, a comment after a value that must
    // not become part of the level, and a relative file name that is resolved against the home.
    QVERIFY(m_home->writeFile("config/hv4_logs.conf", "# test logging\n"
                                                       "[log]\n"
                                                       "file = logs/client.log\n"
                                                       "level = debug ; everything\n"
                                                       "[categories]\n"
                                                       "quiet = warning\n"));
    QVERIFY(LoggerHelper::initialize(m_home->filePath("config/hv4_logs.conf")));
    QCOMPARE(LoggerHelper::logFilePath(), m_home->filePath("logs/client.log"));
}

void TestLoggerHelper::writesLinesWithLevelCategoryAndThread()
{
    initWithConfig();
    qCDebug(lcApi) << "api request(0.1s)";
    const QString text = readAll(LoggerHelper::logFilePath());
    // The multiline option lets ^ and $ match at each line, so other log lines around this one do
    // not matter. The bracketed hexadecimal field is the thread.
    QVERIFY2(text.contains(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[DEBUG\] \[api\] \[[0-9a-f]+\] api request\(0\.1s\)$)",
                                              QRegularExpression::MultilineOption)),
             qPrintable(text));
}

void TestLoggerHelper::honoursCategoryLevels()
{
    initWithConfig();
    // The general level is debug but "quiet" is set to warning, so this line is dropped while the
    // same level passes for "api".
    qCDebug(lcQuiet) << "quiet-debug";
    qCWarning(lcQuiet) << "quiet-warning";
    qCDebug(lcApi) << "api-debug";
    const QString text = readAll(LoggerHelper::logFilePath());
    QVERIFY(!text.contains("quiet-debug"));
    QVERIFY(text.contains("quiet-warning"));
    QVERIFY(text.contains("api-debug"));
}

void TestLoggerHelper::dropsIgnoredTexts()
{
    initWithConfig();
    LogManager::addIgnoreLogText("libpng warning: iCCP: known incorrect sRGB profile");
    qWarning() << "libpng warning: iCCP: known incorrect sRGB profile";
    // A second warning shows that the filter goes by text and does not drop the whole level.
    qWarning() << "kept line";
    const QString text = readAll(LoggerHelper::logFilePath());
    QVERIFY(!text.contains("iCCP"));
    QVERIFY(text.contains("kept line"));
}

void TestLoggerHelper::masksSecrets()
{
    initWithConfig();
    qCDebug(lcApi).noquote() << R"(PARAMETS-{"param":{"account":"lee","passWord":"hunter2"},"accessToken":"tok-9"})";
    const QString text = readAll(LoggerHelper::logFilePath());
    // Values under harmless keys must survive, or the log would lose its use.
    QVERIFY(text.contains(R"("account":"lee")"));
    QVERIFY(!text.contains("hunter2"));
    QVERIFY(!text.contains("tok-9"));
}

void TestLoggerHelper::neverWritesASecret()
{
    initWithConfig();
    // Every secret below contains "S3CRET"; each line ends with a marker that must arrive.
    const QVariantMap login{{"account", "lee"}, {"passWord", "S3CRET-1"},
                            {"param", QVariantMap{{"smsCode", "S3CRET-2"}, {"imToken", QVariantList{"S3CRET-3"}}}}};
    // Printed with quotes here and without them in the next line, so the masking meets the same
    // nested map in two spellings.
    qCDebug(lcApi) << login << "m1";
    qCDebug(lcApi).noquote() << login << "m2";
    // A list under a secret key has to go as a whole; masking just the first element would leave
    // S3CRET-5.
    qCDebug(lcApi) << QVariantMap{{"token", QVariantList{"S3CRET-4", "S3CRET-5"}}} << "m3";
    qCDebug(lcApi) << QVariantHash{{"accessKeySecret", "S3CRET-6"}} << "m4";
    qCDebug(lcApi) << QJsonObject::fromVariantMap(login) << "m5";
    // The inner key "v" is harmless by itself; its value is secret because of the key above it.
    qCDebug(lcApi) << QJsonObject{{"securityToken", QJsonObject{{"v", "S3CRET-7"}}}} << "m6";
    // A map with a fixed value type prints its values without the QVariant(...) wrapper, so this
    // is another form to recognise.
    qCDebug(lcApi) << QMap<QString, QString>{{"Authorization", "OSS LTAI:S3CRET-8"}} << "m7";
    // The value has two words, and both must go without taking the marker after them.
    qCInfo(lcApi).noquote() << "Authorization: OSS LTAI:S3CRET-9" << "m8";
    qCInfo(lcApi).noquote() << "GET http://b.oss.example/k?OSSAccessKeyId=S3CRET-10&Expires=1&Signature=S3CRET-11"
                               "&security-token=S3CRET-12 m9";
    qCInfo(lcApi).noquote() << "x-oss-security-token: S3CRET-13" << "m10";
    // Three kinds of pair: a bare value after a colon, single quotes with spaces around the equals
    // sign, and double quotes around a value that itself holds a space.
    qCInfo(lcApi) << "token: S3CRET-14 vcode = 'S3CRET-15' pwd = \"S3CRET-16 17\" m11";
    qCInfo(lcApi).noquote() << "<iq><query xmlns='jabber:iq:auth'><password>S3CRET-18</password></query></iq>"
                               "<sasl:auth mechanism='PLAIN'>S3CRET-19</sasl:auth> m12";
    // Here the keys follow a bracket, a quote and a slash instead of a space.
    qCInfo(lcApi).noquote() << "[password=S3CRET-20] \"token=S3CRET-21\" /pwd=S3CRET-22 m13";

    const QString text = readAll(LoggerHelper::logFilePath());
    // A marker that is missing would mean that a line was dropped or that a mask ran on past its
    // value.
    for (int i = 1; i <= 13; ++i)
        QVERIFY2(text.contains(QStringLiteral(" m%1").arg(i)), qPrintable(QStringLiteral("m%1").arg(i)));
    // Searches for the common prefix in the whole log, so even part of a secret makes the test
    // fail.
    QVERIFY2(!text.contains(QLatin1String("S3CRET"), Qt::CaseInsensitive), qPrintable(text));
}

void TestLoggerHelper::suffixRenamesTheFile()
{
    initWithConfig();
    qInfo() << "before login";
    LoggerHelper::setLogFileSuffix(QStringLiteral("李雷"));
    qInfo() << "after login";
    // The suffix goes between base name and extension: client.log becomes client_李雷.log.
    const QString renamed = m_home->filePath(QStringLiteral("logs/client_李雷.log"));
    QCOMPARE(LoggerHelper::logFilePath(), renamed);
    QVERIFY(!QFile::exists(m_home->filePath("logs/client.log")));
    const QString text = readAll(renamed);
    // The earlier line has to move along with the file, not stay behind or be lost.
    QVERIFY(text.contains("before login"));
    QVERIFY(text.contains("after login"));

    // A second login replaces the suffix; path characters never leave the folder.
    LoggerHelper::setLogFileSuffix(QStringLiteral("../../evil"));
    QCOMPARE(QFileInfo(LoggerHelper::logFilePath()).absolutePath(), m_home->filePath("logs"));
    QVERIFY(QFileInfo(LoggerHelper::logFilePath()).fileName().startsWith("client_"));
}

void TestLoggerHelper::missingConfigGivesDefaults()
{
    // A missing configuration is no error, and the next check shows that none is written in its
    // place.
    QVERIFY(LoggerHelper::initialize(m_home->filePath("config/hv4_logs.conf")));
    QVERIFY(!QFile::exists(m_home->filePath("config/hv4_logs.conf")));
    QCOMPARE(LoggerHelper::logFilePath(), m_home->filePath("logs/quorvel.log"));
    // Without a configuration debug lines are dropped and info lines are kept.
    qCDebug(lcApi) << "debug is below the default level";
    qInfo() << "info line";
    const QString text = readAll(LoggerHelper::logFilePath());
    QVERIFY(!text.contains("debug is below"));
    QVERIFY(text.contains("info line"));
}

void TestLoggerHelper::logFilesArePrivate()
{
    // Small files: rotation makes new ones, and those must be private too.
    QVERIFY(m_home->writeFile("config/hv4_logs.conf", "[log]\n"
                                                       "file = logs/client.log\n"
                                                       "maxFileSize = 300\n"
                                                       "maxFiles = 2\n"));
    QVERIFY(LoggerHelper::initialize(m_home->filePath("config/hv4_logs.conf")));
    // Each line has 23 characters of time stamp and about as many of text, so twenty lines go well
    // past the limit of 300.
    for (int i = 0; i < 20; ++i)
        qInfo() << "line of message history" << i;
    // Renaming comes after rotation, so the renamed file and the one in use afterwards are checked
    // too.
    LoggerHelper::setLogFileSuffix(QStringLiteral("lilei"));
    qInfo() << "after login";
    LoggerHelper::flush();
    QCOMPARE(TestHome::unixMode(m_home->filePath("logs")), 0700);
    const QFileInfoList files = QDir(m_home->filePath("logs")).entryInfoList(QDir::Files);
    // Proves that rotation took place; with a single file the loop below would say nothing about
    // rotated ones.
    QVERIFY(files.size() >= 2);
    for (const QFileInfo& file : files)
        QVERIFY2(TestHome::unixMode(file.absoluteFilePath()) == 0600, qPrintable(file.fileName()));
}

QTEST_GUILESS_MAIN(TestLoggerHelper)
#include "tst_loggerhelper.moc"
