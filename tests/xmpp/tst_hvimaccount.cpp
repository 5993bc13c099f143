// The XMPP account against a real prosody: verified TLS, the connection
// events, heartbeat, reconnection, sign-in elsewhere, carbons and its logs.
#include "HVClient.h"
#include "HVConfiger.h"
#include "HVContextEvent.h"
#include "HVEventMessage.h"
#include "HVImAccount.h"
#include "ImTestConfig.h"
#include "ProsodyServer.h"
#include "TestHome.h"
#include "XmppProbe.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRegularExpression>
#include <QtTest>

#include <gloox/carbons.h>
#include <gloox/messagehandler.h>

#include <memory>

namespace {

struct LogLine
{
    QString category;
    QString text;
};

QMutex g_logMutex;
QVector<LogLine> g_log;

void captureLog(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    QMutexLocker lock(&g_logMutex);
    g_log.append({ QString::fromUtf8(context.category ? context.category : "default"), text });
}

QVector<LogLine> logLines()
{
    QMutexLocker lock(&g_logMutex);
    return g_log;
}

int countLines(const QString& needle, const QString& category = QString())
{
    int n = 0;
    for (const LogLine& line : logLines())
        n += line.text.contains(needle) && (category.isEmpty() || line.category == category);
    return n;
}

// Ping requests the client sent, in the order of the log.
int pingsSent(const QVector<LogLine>& lines)
{
    int n = 0;
    for (const LogLine& line : lines)
        n += line.category == QLatin1String("gloox") && line.text.startsWith(QLatin1String("<iq"))
            && line.text.contains(QLatin1String("urn:xmpp:ping"));
    return n;
}

class TestAccount final : public HVImAccount
{
public:
    using HVImAccount::getClient;
    using HVImAccount::HVImAccount;
};

// Records carbon copies reaching the account's client.
class CarbonRecorder final : public gloox::MessageHandler
{
public:
    void handleMessage(const gloox::Message& msg, gloox::MessageSession*) override
    {
        if (const auto* c = msg.findExtension<gloox::Carbons>(gloox::ExtCarbons))
            received += c->type() == gloox::Carbons::Received;
    }
    std::atomic_int received { 0 };
};

} // namespace

class EventRecorder : public QObject
{
    Q_OBJECT
public:
    QList<uint> types;
    QStringList infos;
    QStringList ids;
    QList<qint64> times;
    QStringList platformLog;
    QElapsedTimer clock;

public slots:
    void onEvent(uint type, HVEventMessage msg)
    {
        types << type;
        infos << msg.getInfoString();
        ids << msg.getID();
        times << clock.elapsed();
    }
    void onLog(const QString& text) { platformLog << text; }
};

class TestHVImAccount : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void connectsOnceWithVerifiedTls();
    void refusesServerOfAnotherCa();
    void reconnectsAfterServerRestart();
    void answeredPingsKeepTheStream();
    void unansweredPingsCloseTheStream();
    void signInElsewhereStopsReconnecting();
    void enablesCarbons();

private:
    std::unique_ptr<TestAccount> makeAccount(const QString& user, const QString& password);

    ProsodyServer m_prosody { [] {
        ProsodyServer::Options o;
        o.fixtureDir = QStringLiteral(XMPP_FIXTURE_DIR);
        o.fixtureModules = QStringList { QStringLiteral("swallow_ping") };
        return o;
    }() };
    TestHome m_home;
    bool m_ready = false;
    std::unique_ptr<HVContextEvent> m_events;
    std::unique_ptr<EventRecorder> m_recorder;
    QtMessageHandler m_previousHandler = nullptr;
};

void TestHVImAccount::initTestCase()
{
    m_ready = m_prosody.registerUser("alice", "pw|a#1") && m_prosody.registerUser("bob", "pw|b#2")
        && m_prosody.registerUser("carol", "pw|c#3") && m_prosody.registerUser("silent1", "pw|s#4")
        && m_prosody.start();
    QVERIFY2(m_ready, qPrintable(m_prosody.lastError()));
    // The account takes its CA from the configuration.
    QVERIFY(configureImServer(m_prosody, m_home));
    m_previousHandler = qInstallMessageHandler(captureLog);
}

void TestHVImAccount::cleanupTestCase()
{
    qInstallMessageHandler(m_previousHandler);
}

void TestHVImAccount::init()
{
    {
        QMutexLocker lock(&g_logMutex);
        g_log.clear();
    }
    m_events = std::make_unique<HVContextEvent>();
    m_recorder = std::make_unique<EventRecorder>();
    m_recorder->clock.start();
    m_events->Regist(m_recorder.get(), SLOT(onEvent(uint, HVEventMessage)));
    m_events->RegistPlatFormLog(m_recorder.get(), SLOT(onLog(QString)));
}

void TestHVImAccount::cleanup()
{
    if (QTest::currentTestFailed()) {
        for (const LogLine& line : logLines())
            fprintf(stderr, "[%s] %s\n", qPrintable(line.category), qPrintable(line.text.left(300)));
    }
    m_events.reset();
    m_recorder.reset();
}

std::unique_ptr<TestAccount> TestHVImAccount::makeAccount(const QString& user, const QString& password)
{
    auto account = std::make_unique<TestAccount>(user, password, m_events.get());
    account->setReconnectDelay(300);
    return account;
}

void TestHVImAccount::connectsOnceWithVerifiedTls()
{
    auto account = makeAccount("alice", "pw|a#1");
    QVERIFY(!account->isActive());
    account->connect();
    account->connect(); // the running connection thread makes it a no-op
    QVERIFY(account->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, 15000);
    QVERIFY(account->isConnected());
    QCOMPARE(m_recorder->infos.first(), QStringLiteral("未知错误"));
    QCOMPARE(m_recorder->ids.first(), QString());

    QCOMPARE(QString::fromStdString(account->getClient()->jid().full()), m_prosody.jid("alice") + "/tkpc");
    QCOMPARE(countLines(QStringLiteral("次尝试连接")), 1);
    QCOMPARE(countLines(QStringLiteral("启动连接线程")), 1);
    QVERIFY(countLines(QStringLiteral(" resource bind :"), QStringLiteral("xmpp")) >= 1);

    const QString settings = QStringLiteral("username=alice,pwd=***,domain=%1,server=127.0.0.1,port=%2")
                                 .arg(m_prosody.domain())
                                 .arg(m_prosody.port());
    QTRY_VERIFY(m_recorder->platformLog.contains(settings));
    QVERIFY(m_recorder->platformLog.contains(QStringLiteral("IM连接成功。(HVImAccount::onConnect,398)")));

    // The stream went through the "gloox" category, SASL payloads masked.
    QVERIFY(countLines(QStringLiteral("<stream:stream"), QStringLiteral("gloox")) >= 1);
    int authLines = 0;
    for (const LogLine& line : logLines()) {
        if (line.category == QLatin1String("gloox")
            && (line.text.contains(QLatin1String("<auth")) || line.text.contains(QLatin1String("<response")))) {
            ++authLines;
            QVERIFY2(line.text.contains(QLatin1String("***")), qPrintable(line.text));
        }
    }
    QVERIFY(authLines >= 1);

    // Destroying a connected account closes the stream quietly.
    account.reset();
    QVERIFY(m_recorder->platformLog.contains(QStringLiteral("CLIENT RELEASED")));
    QCOMPARE(countLines(QStringLiteral("连接已经断开")), 0);
    QCOMPARE(countLines(QStringLiteral("退出连接线程")), 1);
    QCoreApplication::processEvents();
    QCOMPARE(m_recorder->types, QList<uint> { 7 });

    for (const LogLine& line : logLines())
        QVERIFY2(!line.text.contains(QLatin1String("pw|a#1")), qPrintable(line.text));
    for (const QString& line : qAsConst(m_recorder->platformLog))
        QVERIFY2(!line.contains(QLatin1String("pw|a#1")), qPrintable(line));
}

void TestHVImAccount::refusesServerOfAnotherCa()
{
    QTemporaryDir other;
    TestCertificates foreign;
    QVERIFY2(TestCertificates::generate(other.path(), { m_prosody.domain() }, &foreign), qPrintable(foreign.error));

    auto account = makeAccount("alice", "pw|a#1");
    account->setCaFiles({ foreign.caFile });
    account->setReconnectDelay(100);
    account->connect();
    // It keeps trying, and every attempt is refused.
    QTRY_VERIFY_WITH_TIMEOUT(countLines(QStringLiteral("第3次尝试连接")) == 1, 15000);
    QVERIFY(countLines(QStringLiteral("server certificate refused"), QStringLiteral("xmpp")) >= 2);
    QVERIFY(!account->isConnected());
    QVERIFY(account->isActive());
    QCoreApplication::processEvents();
    QVERIFY(m_recorder->types.isEmpty());
    QCOMPARE(countLines(QStringLiteral("<auth")), 0);
    account.reset();
    QCOMPARE(countLines(QStringLiteral("退出连接线程")), 1);
}

void TestHVImAccount::reconnectsAfterServerRestart()
{
    auto account = makeAccount("alice", "pw|a#1");
    account->setReconnectDelay(1500);
    account->connect();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, 15000);

    QVERIFY2(m_prosody.restart(), qPrintable(m_prosody.lastError()));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, (QList<uint> { 7, 9, 8 }), 20000);
    QVERIFY(account->isConnected());
    QVERIFY(countLines(QStringLiteral("连接已经断开, error code"), QStringLiteral("im连接断开")) >= 1);
    // The new attempt waits for the reconnect delay after the stream ended.
    const qint64 gap = m_recorder->times.at(2) - m_recorder->times.at(1);
    QVERIFY2(gap >= 1400, qPrintable(QString::number(gap)));
    QCOMPARE(countLines(QStringLiteral("启动连接线程")), 1);
}

void TestHVImAccount::answeredPingsKeepTheStream()
{
    auto account = makeAccount("bob", "pw|b#2");
    account->setHeartbeatInterval(100);
    account->connect();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(pingsSent(logLines()) >= 8, 10000);
    QVERIFY(account->isConnected());
    QCOMPARE(countLines(QStringLiteral("心跳超时")), 0);
    // Pings go to the account's own address.
    QVERIFY(countLines(QStringLiteral("to='%1'").arg(m_prosody.jid("bob")), QStringLiteral("gloox")) >= 8);
    QCoreApplication::processEvents();
    QCOMPARE(m_recorder->types, QList<uint> { 7 });
}

void TestHVImAccount::unansweredPingsCloseTheStream()
{
    auto account = makeAccount("silent1", "pw|s#4");
    account->setHeartbeatInterval(150);
    account->setMaxMissedPings(3);
    account->connect();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, (QList<uint> { 7, 9, 8 }), 15000);
    QVERIFY(countLines(QStringLiteral("心跳超时，将断开连接进行重连"), QStringLiteral("im心跳超时")) >= 1);

    // The first stream carried four pings: the fourth unanswered one closes it.
    QVector<LogLine> firstStream;
    for (const LogLine& line : logLines()) {
        if (line.text.contains(QLatin1String("连接已经断开")))
            break;
        firstStream << line;
    }
    QCOMPARE(pingsSent(firstStream), 4);
    QVERIFY(countLines(QStringLiteral("连接已经断开, error code %1").arg(int(gloox::ConnUserDisconnected))) >= 1);
}

void TestHVImAccount::signInElsewhereStopsReconnecting()
{
    auto account = makeAccount("carol", "pw|c#3");
    account->connect();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, 15000);

    {
        XmppProbe other(m_prosody, "carol", "pw|c#3", QStringLiteral("tkpc"));
        other.start();
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, (QList<uint> { 7, 9, 10 }), 15000);
        // The connection thread ends instead of knocking the other client off.
        QTRY_VERIFY_WITH_TIMEOUT(!account->isActive(), 5000);
        QVERIFY(other.m_connected);
        QCOMPARE(countLines(QStringLiteral("次尝试连接")), 1);
        QVERIFY(!account->isConnected());

        // Only an explicit connect signs in again.
        account->connect();
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, (QList<uint> { 7, 9, 10, 8 }), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(other.m_ended, 10000);
    }
    QVERIFY(account->isConnected());
}

void TestHVImAccount::enablesCarbons()
{
    CarbonRecorder carbons; // outlives the account's connection thread
    auto account = makeAccount("alice", "pw|a#1");
    account->getClient()->registerMessageHandler(&carbons);
    account->connect();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, 15000);

    // Wait for the server's answer to the enable request.
    QString enableId;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            static const QRegularExpression idPattern(QStringLiteral("id='([^']+)'"));
            for (const LogLine& line : logLines()) {
                if (line.category != QLatin1String("gloox"))
                    continue;
                if (enableId.isEmpty() && line.text.startsWith(QLatin1String("<iq"))
                    && line.text.contains(QLatin1String("<enable xmlns='urn:xmpp:carbons:2'"))) {
                    enableId = idPattern.match(line.text).captured(1);
                } else if (!enableId.isEmpty() && line.text.contains(QLatin1String("type='result'"))
                    && line.text.contains(QStringLiteral("id='%1'").arg(enableId))) {
                    return true;
                }
            }
            return false;
        }(),
        10000);

    XmppProbe aliceElsewhere(m_prosody, "alice", "pw|a#1", QStringLiteral("mobile"));
    XmppProbe bob(m_prosody, "bob", "pw|b#2");
    aliceElsewhere.start();
    bob.start();
    QTRY_VERIFY_WITH_TIMEOUT(aliceElsewhere.m_connected && bob.m_connected, 15000);
    bob.sendChat(m_prosody.jid("alice") + "/mobile", QStringLiteral("to the phone"));
    QTRY_COMPARE_WITH_TIMEOUT(aliceElsewhere.messages().size(), 1, 10000);
    // The account's message managers take the copy; the stream log shows it came.
    QTRY_VERIFY_WITH_TIMEOUT(countLines(QStringLiteral("<received xmlns='urn:xmpp:carbons:2'"), QStringLiteral("gloox")) >= 1,
                             10000);
}

QTEST_GUILESS_MAIN(TestHVImAccount)
#include "tst_hvimaccount.moc"
