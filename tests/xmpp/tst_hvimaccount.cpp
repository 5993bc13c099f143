// The XMPP account against a real prosody: verified TLS, the connection
// events, heartbeat, reconnection, sign-in elsewhere, carbons and its logs;
// against fake servers: no login without TLS or by the old non-SASL way, and
// a peer that goes away mid-write.
#include "FakeXmppServer.h"
#include "HVClient.h"
#include "HVConfiger.h"
#include "HVContextEvent.h"
#include "HVEventMessage.h"
#include "HVImAccount.h"
#include "ImTestConfig.h"
#include "PooledWakeUps.h"
#include "ProsodyServer.h"
#include "TestHome.h"
#include "XmppProbe.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTcpSocket>
#include <QThreadPool>
#include <QtTest>

#include <gloox/carbons.h>
#include <gloox/messagehandler.h>

#include <atomic>
#include <csignal>
#include <memory>

#include <poll.h>

namespace {

// Connections, TLS and reconnection rounds with a real server: a limit that
// holds on a loaded machine and in a sanitizer build; it only ends a hang.
constexpr int kWait = 60000;

// A fake server on loopback speaking TLS with certificates of its own and
// taking any PLAIN login, set as the server accounts dial; `more` brings the
// rest of its options.
struct TlsLoginServer
{
    QTemporaryDir dir;
    TestCertificates certs;
    std::unique_ptr<FakeXmppServer> server;
    QString error;

    bool start(const QString& domain, FakeXmppServer::Options more = {})
    {
        if (!TestCertificates::generate(dir.path(), { domain }, &certs)) {
            error = certs.error;
            return false;
        }
        more.domain = domain;
        more.certFile = certs.certFile;
        more.keyFile = certs.keyFile;
        more.mechanisms = QStringList { QStringLiteral("PLAIN") };
        more.acceptLogin = true;
        server = std::make_unique<FakeXmppServer>(more);
        if (!server->startServer()) {
            error = QStringLiteral("the fake server did not start");
            return false;
        }
        HVConfiger::instance()->setImServer(server->domain(), QStringLiteral("127.0.0.1"), server->port());
        return true;
    }
};

struct LogLine
{
    QString category;
    QString text;
    qint64 at = 0; // ms on g_clock, when written (on the writing thread)
};

QElapsedTimer g_clock;

QMutex g_logMutex;
QVector<LogLine> g_log;

void captureLog(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    QMutexLocker lock(&g_logMutex);
    g_log.append({ QString::fromUtf8(context.category ? context.category : "default"), text, g_clock.elapsed() });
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
    void asksForTheRoomListBeforeItsPresence();
    void refusesProsodyWithoutTls();
    void refusesPlainWithoutStartTls();
    void refusesOldLogin_data();
    void refusesOldLogin();
    void droppedPeerIsAnErrorNotAKill();
    void aStreamCutInsideAStanzaLeavesTheNextReadable();
    void aSessionNotResumedIsReplacedByAFreshOne_data();
    void aSessionNotResumedIsReplacedByAFreshOne();
    void queuedWorkRunsAtOnce();
    void quietStreamSleeps();
    void acknowledgesHandledStanzas();
    void keepsFewStanzasUnacknowledged();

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
    g_clock.start();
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
    // Tests against other servers point the configuration elsewhere.
    HVConfiger::instance()->setImServer(m_prosody.domain(), m_prosody.host(), m_prosody.port());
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
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, kWait);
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

    // The connection and heartbeat loops last as long as the stream: they
    // keep off the global pool, whose threads short tasks need.
    QTRY_COMPARE_WITH_TIMEOUT(countLines(QStringLiteral("启动心跳检测")), 1, kWait);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kWait));
    QVERIFY(account->isConnected());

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
    QTRY_VERIFY_WITH_TIMEOUT(countLines(QStringLiteral("第3次尝试连接")) == 1, kWait);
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
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, kWait);

    QVERIFY2(m_prosody.restart(), qPrintable(m_prosody.lastError()));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, (QList<uint> { 7, 9, 8 }), kWait);
    QVERIFY(account->isConnected());
    QVERIFY(countLines(QStringLiteral("连接已经断开, error code"), QStringLiteral("im连接断开")) >= 1);
    // The new attempt waits for the reconnect delay after the stream ended
    // (timed by the log: the events wait for the main thread, busy restarting).
    qint64 lost = -1;
    qint64 back = -1;
    int logins = 0;
    for (const LogLine& line : logLines()) {
        if (lost < 0 && line.text.contains(QStringLiteral("连接已经断开")))
            lost = line.at;
        else if (lost >= 0 && back < 0 && line.text.contains(QStringLiteral("IM连接成功")))
            back = line.at;
        // SASL successes the server sent: one per stream that logged in.
        logins += line.category == QLatin1String("gloox") && line.text.startsWith(QLatin1String("<success"));
    }
    QVERIFY2(lost >= 0 && back >= 0, qPrintable(QStringLiteral("%1 %2").arg(lost).arg(back)));
    QVERIFY2(back - lost >= 1400, qPrintable(QString::number(back - lost)));
    QCOMPARE(countLines(QStringLiteral("启动连接线程")), 1);
    // The first stream after the restart that logs in is kept: the client
    // does not close it itself (gloox error 17) and log in again.
    QCOMPARE(countLines(QStringLiteral("连接已经断开, error code %1").arg(int(gloox::ConnUserDisconnected))), 0);
    QCOMPARE(logins, 2);
    // Stream management is still on for the new stream.
    const auto smEnabled = [] {
        int n = 0;
        for (const LogLine& line : logLines())
            n += line.category == QLatin1String("gloox") && line.text.startsWith(QLatin1String("<enabled"))
                && line.text.contains(QLatin1String("urn:xmpp:sm:3"));
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(smEnabled() >= 2, kWait);
}

void TestHVImAccount::answeredPingsKeepTheStream()
{
    auto account = makeAccount("bob", "pw|b#2");
    account->setHeartbeatInterval(100);
    account->connect();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(pingsSent(logLines()) >= 8, kWait);
    QVERIFY(account->isConnected());
    QCOMPARE(countLines(QStringLiteral("心跳超时")), 0);
    // Pings go to the account's own address.
    QVERIFY(countLines(QStringLiteral("to='%1'").arg(m_prosody.jid("bob")), QStringLiteral("gloox")) >= 8);
    QCoreApplication::processEvents();
    QCOMPARE(m_recorder->types, QList<uint> { 7 });
    // Each beat also asks the server to acknowledge what it got (XEP-0198):
    // gloox keeps a copy of every sent stanza until the server acknowledges
    // it, and the server only does so when asked.
    const auto unacknowledged = [&] {
        gloox::TagList queue = account->getClient()->sendQueue();
        const int n = int(queue.size());
        for (gloox::Tag* tag : queue)
            delete tag;
        return n;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(unacknowledged() <= 3, qPrintable(QString::number(unacknowledged())), kWait);
}

void TestHVImAccount::unansweredPingsCloseTheStream()
{
    auto account = makeAccount("silent1", "pw|s#4");
    account->setHeartbeatInterval(150);
    account->setMaxMissedPings(3);
    account->connect();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, (QList<uint> { 7, 9, 8 }), kWait);
    QVERIFY(countLines(QStringLiteral("心跳超时，将断开连接进行重连"), QStringLiteral("im心跳超时")) >= 1);

    // The first stream carried four pings: the fourth unanswered one closes it.
    QVector<LogLine> firstStream;
    for (const LogLine& line : logLines()) {
        if (line.text.contains(QStringLiteral("连接已经断开")))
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
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, kWait);

    {
        XmppProbe other(m_prosody, "carol", "pw|c#3", QStringLiteral("tkpc"));
        other.start();
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, (QList<uint> { 7, 9, 10 }), kWait);
        // The connection thread ends instead of knocking the other client off.
        QTRY_VERIFY_WITH_TIMEOUT(!account->isActive(), kWait);
        QVERIFY(other.m_connected);
        QCOMPARE(countLines(QStringLiteral("次尝试连接")), 1);
        QVERIFY(!account->isConnected());

        // Only an explicit connect signs in again.
        account->connect();
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, (QList<uint> { 7, 9, 10, 8 }), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(other.m_ended, kWait);
    }
    QVERIFY(account->isConnected());
}

void TestHVImAccount::enablesCarbons()
{
    CarbonRecorder carbons; // outlives the account's connection thread
    auto account = makeAccount("alice", "pw|a#1");
    account->getClient()->registerMessageHandler(&carbons);
    account->connect();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, kWait);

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
        kWait);

    XmppProbe aliceElsewhere(m_prosody, "alice", "pw|a#1", QStringLiteral("mobile"));
    XmppProbe bob(m_prosody, "bob", "pw|b#2");
    aliceElsewhere.start();
    bob.start();
    QTRY_VERIFY_WITH_TIMEOUT(aliceElsewhere.m_connected && bob.m_connected, kWait);
    bob.sendChat(m_prosody.jid("alice") + "/mobile", QStringLiteral("to the phone"));
    QTRY_COMPARE_WITH_TIMEOUT(aliceElsewhere.messages().size(), 1, kWait);
    // The account's message managers take the copy; the stream log shows it came.
    QTRY_VERIFY_WITH_TIMEOUT(
        countLines(QStringLiteral("<received xmlns='urn:xmpp:carbons:2'"), QStringLiteral("gloox")) >= 1, kWait);
}

void TestHVImAccount::asksForTheRoomListBeforeItsPresence()
{
    // The server answers the initial presence with every message it kept
    // while the user was away; the user's rooms are asked for ahead of it,
    // so that their list does not wait behind those messages.
    auto account = makeAccount("alice", "pw|a#1");
    account->connect();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, kWait);
    int listAt = -1;
    int presenceAt = -1;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QVector<LogLine> lines = logLines();
            for (int i = 0; i < lines.size() && (listAt < 0 || presenceAt < 0); ++i) {
                const LogLine& line = lines.at(i);
                if (line.category != QLatin1String("gloox"))
                    continue;
                if (listAt < 0 && line.text.startsWith(QLatin1String("<iq")) && line.text.contains(QLatin1String("type='get'"))
                    && line.text.contains(QLatin1String("http://jabber.org/protocol/disco#items")))
                    listAt = i;
                // The initial presence goes to no one in particular.
                if (presenceAt < 0 && line.text.startsWith(QLatin1String("<presence"))
                    && !line.text.contains(QLatin1String(" to=")))
                    presenceAt = i;
            }
            return listAt >= 0 && presenceAt >= 0;
        }(),
        kWait);
    QVERIFY2(listAt < presenceAt, qPrintable(QStringLiteral("room list at line %1, presence at %2").arg(listAt).arg(presenceAt)));

    // Asked once on the stream: the requests queued for when it is up (the
    // room manager's own, the connection's) find it asked. Work posted now
    // runs after them.
    auto drained = std::make_shared<std::atomic_bool>(false);
    account->post([drained] { *drained = true; });
    QTRY_VERIFY_WITH_TIMEOUT(drained->load(), kWait);
    int lists = 0;
    for (const LogLine& line : logLines()) {
        lists += line.category == QLatin1String("gloox") && line.text.startsWith(QLatin1String("<iq"))
            && line.text.contains(QLatin1String("type='get'"))
            && line.text.contains(QLatin1String("http://jabber.org/protocol/disco#items"));
    }
    QCOMPARE(lists, 1);
}

namespace {

// Lines the client wrote to the stream, as the "gloox" log shows them.
bool clientSent(const QString& start)
{
    for (const LogLine& line : logLines())
        if (line.category == QLatin1String("gloox") && line.text.startsWith(start))
            return true;
    return false;
}

} // namespace

void TestHVImAccount::refusesProsodyWithoutTls()
{
    // A server that offers no STARTTLS but takes PLAIN in clear, as one would
    // after a man in the middle stripped it.
    ProsodyServer::Options o;
    o.extraGlobal = QStringLiteral("c2s_require_encryption = false\n"
                                   "allow_unencrypted_plain_auth = true\n"
                                   "modules_disabled = { \"s2s\", \"tls\" }\n");
    ProsodyServer plain(o);
    QVERIFY2(plain.registerUser("alice", "pw|a#1") && plain.start(), qPrintable(plain.lastError()));
    HVConfiger::instance()->setImServer(plain.domain(), plain.host(), plain.port());

    auto account = makeAccount("alice", "pw|a#1");
    account->setReconnectDelay(100);
    account->connect();
    QTRY_VERIFY_WITH_TIMEOUT(countLines(QStringLiteral("第3次尝试连接")) == 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 9 }, kWait);
    QVERIFY(!account->isConnected());
    QVERIFY(countLines(QStringLiteral("offers no TLS"), QStringLiteral("xmpp")) >= 1);
    QVERIFY(!m_recorder->infos.first().isEmpty());
    QVERIFY(!clientSent(QStringLiteral("<auth")));
    QVERIFY(!clientSent(QStringLiteral("<iq")));
    account.reset();
    QVERIFY(!clientSent(QStringLiteral("<auth")));
    QVERIFY2(!plain.logText().contains(QStringLiteral("Authenticated")), qPrintable(plain.logText()));
}

void TestHVImAccount::refusesPlainWithoutStartTls()
{
    FakeXmppServer::Options o;
    o.mechanisms = QStringList { QStringLiteral("PLAIN") };
    FakeXmppServer server(o);
    QVERIFY(server.startServer());
    HVConfiger::instance()->setImServer(server.domain(), QStringLiteral("127.0.0.1"), server.port());

    auto account = makeAccount("alice", "pw|a#1");
    account->setReconnectDelay(100);
    account->connect();
    QTRY_VERIFY_WITH_TIMEOUT(server.connections() >= 2, kWait);
    const QByteArray received = server.received();
    QVERIFY2(received.contains("<stream:stream"), received.constData());
    QVERIFY2(!received.contains("<auth"), received.constData());
    QVERIFY2(!received.contains("<password"), received.constData());
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 9 }, kWait);
    QVERIFY(countLines(QStringLiteral("offers no TLS"), QStringLiteral("xmpp")) >= 1);
    account.reset();
    QVERIFY(!server.received().contains("<auth"));
}

void TestHVImAccount::refusesOldLogin_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("iqAuth");
    QTest::newRow("iq-auth only, no TLS") << false << true;
    QTest::newRow("iq-auth only, over TLS") << true << true;
    // gloox takes a stream without any feature for an old-login server.
    QTest::newRow("no features, over TLS") << true << false;
}

void TestHVImAccount::refusesOldLogin()
{
    QFETCH(bool, tls);
    QFETCH(bool, iqAuth);
    QTemporaryDir dir;
    TestCertificates certs;
    QVERIFY2(TestCertificates::generate(dir.path(), { m_prosody.domain() }, &certs), qPrintable(certs.error));
    FakeXmppServer::Options o;
    o.domain = m_prosody.domain();
    if (tls) {
        o.certFile = certs.certFile;
        o.keyFile = certs.keyFile;
    }
    o.iqAuth = iqAuth;
    FakeXmppServer server(o);
    QVERIFY(server.startServer());
    HVConfiger::instance()->setImServer(server.domain(), QStringLiteral("127.0.0.1"), server.port());

    auto account = makeAccount("alice", "pw|a#1");
    account->setCaFiles({ certs.caFile });
    account->setReconnectDelay(100);
    account->connect();
    QTRY_VERIFY_WITH_TIMEOUT(server.connections() >= 2, kWait);
    if (tls)
        QTRY_VERIFY_WITH_TIMEOUT(server.tlsStreams() >= 2, kWait);
    const QByteArray received = server.received();
    QVERIFY2(received.contains("<stream:stream"), received.constData());
    QVERIFY2(!received.contains("jabber:iq:auth"), received.constData());
    QVERIFY2(!received.contains("<password"), received.constData());
    QVERIFY2(!received.contains("<auth"), received.constData());
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 9 }, kWait);
    QVERIFY(countLines(tls ? QStringLiteral("offers no SASL") : QStringLiteral("offers no TLS"), QStringLiteral("xmpp")) >= 1);
    account.reset();
    QVERIFY(!server.received().contains("jabber:iq:auth"));
    for (const LogLine& line : logLines())
        QVERIFY2(!line.text.contains(QLatin1String("pw|a#1")), qPrintable(line.text));
}

void TestHVImAccount::droppedPeerIsAnErrorNotAKill()
{
    TlsLoginServer tls;
    QVERIFY2(tls.start(m_prosody.domain()), qPrintable(tls.error));
    FakeXmppServer& server = *tls.server;
    // Qt's own sockets ignore SIGPIPE once, on their first write: let that
    // happen now (the fake server writes with Qt) so that it cannot hide what
    // the account does.
    {
        QTcpSocket warmUp;
        warmUp.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(warmUp.waitForConnected(5000));
        warmUp.write("<?xml version='1.0'?><stream:stream to='quorvel.test' version='1.0'>");
        QVERIFY(warmUp.waitForReadyRead(5000));
    }

    // gloox writes with send(..., 0): a write to a peer that has gone raises
    // SIGPIPE, whose default action ends the process.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    struct sigaction before {};
    QCOMPARE(sigaction(SIGPIPE, &byDefault, &before), 0);

    auto account = makeAccount("alice", "pw|a#1");
    account->setCaFiles({ tls.certs.caFile });

    account->connect();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, kWait);
    // The connection thread writes to a peer that has closed: the first write
    // draws a reset, the next meets the broken pipe.
    std::atomic_bool entered { false };
    QSemaphore peerGone;
    std::atomic_bool wrote { false };
    HVClient* client = account->getClient();
    account->post([&] {
        entered = true;
        peerGone.acquire();
        client->whitespacePing();
        // The closed peer answers the first write with a reset.
        pollfd reset { client->socketDescriptor(), 0, 0 };
        if (reset.fd >= 0)
            ::poll(&reset, 1, 5000);
        client->whitespacePing();
        client->whitespacePing();
        wrote = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(entered.load(), kWait);
    server.closeConnections();
    peerGone.release();
    // Without the account's ignoring SIGPIPE the process ends here.
    QTRY_VERIFY_WITH_TIMEOUT(wrote.load(), kWait);
    // Lost (and then, after the reconnect delay, connected again).
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->types.size() >= 2, kWait);
    QCOMPARE(m_recorder->types.at(1), 9u);
    account.reset();
    struct sigaction now {};
    QCOMPARE(sigaction(SIGPIPE, nullptr, &now), 0);
    QVERIFY(now.sa_handler == SIG_IGN);
    sigaction(SIGPIPE, &before, nullptr);
}

void TestHVImAccount::aStreamCutInsideAStanzaLeavesTheNextReadable()
{
    TlsLoginServer tls;
    QVERIFY2(tls.start(m_prosody.domain()), qPrintable(tls.error));
    FakeXmppServer& server = *tls.server;

    auto account = makeAccount("alice", "pw|a#1");
    account->setCaFiles({ tls.certs.caFile });
    account->connect();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, kWait);
    QCOMPARE(server.connections(), 1);
    // The connection breaks inside an attribute of a stanza.
    server.closeConnections("<message type='chat' from='bob@quorvel.test/tkpc' to='alice@quor");
    // The first attempt after the cut reads the new stream from its header.
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, (QList<uint> { 7, 9, 8 }), kWait);
    QCOMPARE(server.connections(), 2);
    QCOMPARE(countLines(QStringLiteral("parse error"), QStringLiteral("gloox")), 0);
}

void TestHVImAccount::aSessionNotResumedIsReplacedByAFreshOne_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("connections");
    // Refused: the same stream binds a fresh session.
    QTest::newRow("refused") << QByteArray("<failed xmlns='urn:xmpp:sm:3'><item-not-found "
                                           "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></failed>")
                             << 2;
    // Never answered: the stream is given up and the next one binds.
    QTest::newRow("no answer") << QByteArray() << 3;
}

void TestHVImAccount::aSessionNotResumedIsReplacedByAFreshOne()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, connections);
    FakeXmppServer::Options more;
    more.streamManagement = true;
    more.resumeAnswer = answer;
    TlsLoginServer tls;
    QVERIFY2(tls.start(m_prosody.domain(), more), qPrintable(tls.error));
    FakeXmppServer& server = *tls.server;

    auto account = makeAccount("alice", "pw|a#1");
    account->setCaFiles({ tls.certs.caFile });
    account->connect();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, kWait);
    server.closeConnections();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, (QList<uint> { 7, 9, 8 }), kWait);
    QCOMPARE(server.resumeRequests(), 1);
    QCOMPARE(server.binds(), 2);
    QCOMPARE(server.connections(), connections);
}

void TestHVImAccount::quietStreamSleeps()
{
    // Queued work, pings and the release wake the connection thread
    // themselves: on a quiet stream it waits for data, not for a slice of
    // 100 ms that woke it ten times a second.
    auto account = makeAccount("bob", "pw|b#2");
    account->connect();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, kWait);
    std::atomic_bool ran { false };
    account->post([&] { ran = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ran.load(), kWait);
    const qint64 before = pooledWakeUps();
    QTest::qWait(2000);
    const qint64 wakeUps = pooledWakeUps() - before;
    QVERIFY2(wakeUps < 6, qPrintable(QString::number(wakeUps)));
}

void TestHVImAccount::queuedWorkRunsAtOnce()
{
    // A quiet stream and a receive slice far longer than any wait below:
    // queued work (every send) must not wait for the slice to end.
    auto account = makeAccount("bob", "pw|b#2");
    account->setReceiveSlice(10 * 60 * 1000);
    account->connect();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, kWait);
    for (int i = 0; i < 3; ++i) {
        std::atomic_bool ran { false };
        account->post([&] { ran = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ran.load(), kWait);
    }
    // So does a message: it reaches the peer while the account's stream is quiet.
    XmppProbe alice(m_prosody, "alice", "pw|a#1");
    alice.start();
    QTRY_VERIFY_WITH_TIMEOUT(alice.m_connected.load(), kWait);
    HVClient* client = account->getClient();
    const std::string to = (m_prosody.jid("alice") + "/probe").toStdString();
    account->post([client, to] {
        client->send(gloox::Message(gloox::Message::Chat, gloox::JID(to), "queued"));
    });
    QTRY_VERIFY_WITH_TIMEOUT(alice.hasBody(QStringLiteral("queued")), kWait);
    // And a release ends the connection thread at once.
    QElapsedTimer clock;
    clock.start();
    account.reset();
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void TestHVImAccount::acknowledgesHandledStanzas()
{
    // The server asks for the count of handled stanzas (XEP-0198 <r/>) and
    // the account answers with every stanza counted: what it leaves
    // unacknowledged the server delivers again elsewhere when the stream ends.
    const auto lastAnswer = [] {
        static const QRegularExpression pattern(QStringLiteral("^<a xmlns='urn:xmpp:sm:3' h='(\\d+)'"));
        int h = -1;
        for (const LogLine& line : logLines()) {
            const QRegularExpressionMatch match = pattern.match(line.text);
            if (line.category == QLatin1String("gloox") && match.hasMatch())
                h = qMax(h, match.captured(1).toInt());
        }
        return h;
    };
    auto account = makeAccount("carol", "pw|c#3");
    account->connect();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, 15000);

    XmppProbe bob(m_prosody, "bob", "pw|b#2");
    bob.start();
    QTRY_VERIFY_WITH_TIMEOUT(bob.m_connected.load(), 15000);
    const QString to = m_prosody.jid("carol") + QLatin1Char('/') + QLatin1String(HVImAccount::kResource);
    constexpr int kBurst = 40;
    for (int i = 0; i < kBurst; ++i)
        bob.post([&bob, to, i] { bob.sendChat(to, QStringLiteral("burst %1").arg(i)); });
    // The count runs from the stream's start: the burst and the login's own.
    QTRY_VERIFY2_WITH_TIMEOUT(lastAnswer() >= kBurst, qPrintable(QString::number(lastAnswer())), 15000);
    QVERIFY(account->isConnected());
}

void TestHVImAccount::keepsFewStanzasUnacknowledged()
{
    // gloox keeps a copy of every stanza it sent until the server counts it
    // as handled, and the server only does when asked. With no heartbeat to
    // ask, a burst of sends must not leave its copies behind.
    auto account = makeAccount("alice", "pw|a#1");
    account->setHeartbeatInterval(60 * 60 * 1000);
    // Nor the end of a receive slice.
    account->setReceiveSlice(10 * 60 * 1000);
    account->connect();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->types, QList<uint> { 7 }, kWait);
    HVClient* client = account->getClient();
    // To a user who is not online: nothing comes back on the stream.
    const std::string to = m_prosody.jid("silent1").toStdString();
    constexpr int kBurst = 5 * HVClient::kAckRequestEvery;
    const QString ackRequest = QStringLiteral("<r xmlns='urn:xmpp:sm:3'");
    const int requestsBefore = countLines(ackRequest, QStringLiteral("gloox"));
    for (int i = 0; i < kBurst; ++i) {
        account->post([client, to, i] {
            client->send(gloox::Message(gloox::Message::Chat, gloox::JID(to), "burst " + std::to_string(i)));
        });
    }
    // Asked for after the burst went out, before anything else wakes the
    // connection thread.
    QTRY_VERIFY_WITH_TIMEOUT(countLines(ackRequest, QStringLiteral("gloox")) > requestsBefore, kWait);
    // The copies still kept, as the connection thread sees them.
    const auto kept = [&account, client] {
        // Shared: a question still queued when the wait gives up answers later.
        const auto count = std::make_shared<std::atomic_int>(-1);
        account->post([count, client] {
            const gloox::TagList copies = client->sendQueue();
            for (gloox::Tag* tag : copies)
                delete tag;
            *count = int(copies.size());
        });
        if (!QTest::qWaitFor([&count] { return count->load() >= 0; }, kWait))
            return -1;
        return count->load();
    };
    QElapsedTimer waited;
    waited.start();
    int left = kept();
    while (left > HVClient::kAckRequestEvery && waited.elapsed() < kWait) {
        QTest::qWait(50);
        left = kept();
    }
    QVERIFY2(left >= 0 && left <= HVClient::kAckRequestEvery, qPrintable(QString::number(left)));
    QVERIFY(account->isConnected());
}

QTEST_GUILESS_MAIN(TestHVImAccount)
#include "tst_hvimaccount.moc"
