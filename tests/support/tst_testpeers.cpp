// The test peers themselves: the REST fake answers and records, prosody takes
// TLS clients verified against its test CA and routes their messages.
#include "FakeRestServer.h"
#include "ProsodyServer.h"

#include <QTcpServer>
#include <QtTest>

#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/message.h>
#include <gloox/messagehandler.h>
#include <gloox/tlsdefault.h>

#include <atomic>
#include <thread>

namespace {

// A bare gloox client with its receive loop on a thread of its own.
class GlooxProbe final : public gloox::ConnectionListener, public gloox::MessageHandler
{
public:
    // Signs in under the resource "probe", so a message meant for this client goes to the user's
    // JID followed by "/probe".
    GlooxProbe(const ProsodyServer& server, const QString& user, const QString& password, const QString& caFile)
        : m_client(gloox::JID((server.jid(user) + QStringLiteral("/probe")).toStdString()), password.toStdString())
    {
        m_client.setServer(server.host().toStdString());
        m_client.setPort(server.port());
        m_client.registerConnectionListener(this);
        m_client.registerMessageHandler(this);
        // gloox drops CA lists set on the client; the TLS object must carry them.
        auto* tls = new gloox::TLSDefault(&m_client, server.domain().toStdString(), gloox::TLSDefault::VerifyingClient);
        tls->init();
        tls->setCACerts({caFile.toStdString()});
        m_client.setEncryptionImpl(tls);
    }

    ~GlooxProbe() override
    {
        // The order matters: the receive thread uses m_client, so it is told to stop and joined
        // before the client is disconnected and destroyed. A probe that was never started has no
        // thread to join.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        m_client.disconnect();
    }

    void start()
    {
        // connect(false) returns without waiting for the session, and the recv() loop then carries
        // the handshake on. m_ended is set on each way out, a failed connect included, so a test
        // waiting for the end does not hang on an early failure.
        m_thread = std::thread([this] {
            if (!m_client.connect(false)) {
                m_ended = true;
                return;
            }
            while (!m_stop && !m_ended) {
                // The timeout is in microseconds: 50000 is 50 ms, which bounds how long an idle
                // loop takes to notice m_stop.
                if (m_client.recv(50000) != gloox::ConnNoError)
                    break;
            }
            m_ended = true;
        });
    }

    void send(const QString& to, const QString& body)
    {
        gloox::Message message(gloox::Message::Chat, gloox::JID(to.toStdString()), body.toStdString());
        m_client.send(message);
    }

    void onConnect() override { m_connected = true; }
    void onDisconnect(gloox::ConnectionError) override { m_ended = true; }
    bool onTLSConnect(const gloox::CertInfo& info) override
    {
        // Kept before the decision, so that a test can ask why a certificate was refused.
        // Returning false makes gloox give up the connection.
        m_tlsStatus = info.status;
        return info.status == gloox::CertOk;
    }
    void handleMessage(const gloox::Message& message, gloox::MessageSession*) override
    {
        if (!message.body().empty())
            m_lastBody = QString::fromStdString(message.body());
        m_received = true;
    }

    std::atomic_bool m_connected{false};
    std::atomic_bool m_ended{false};
    std::atomic_bool m_received{false};
    // -1 until onTLSConnect() has run, then the status flags gloox found for the server's
    // certificate.
    std::atomic_int m_tlsStatus{-1};
    QString m_lastBody; // written before m_received is set

private:
    gloox::Client m_client;
    std::thread m_thread;
    std::atomic_bool m_stop{false};
};

} // namespace

// The slots that need an ordinary server share m_prosody through ensureProsody(). The test of the
// taken port makes its own, because it stops and restarts it.
class TestTestPeers : public QObject
{
    Q_OBJECT

private slots:
    void restServerScriptsAndRecords();
    void prosodyRoutesVerifiedClients();
    void prosodyRefusesWrongCa();
    void prosodyMovesOffATakenPort();

private:
    ProsodyServer m_prosody;
    bool m_prosodyReady = false;
    bool ensureProsody();
};

void TestTestPeers::restServerScriptsAndRecords()
{
    FakeRestServer server;
    QVERIFY(server.start());
    // The path is scripted without a leading slash and requested with one below; both must name
    // the same entry.
    server.setReplies("tks2/a", {FakeRestServer::json(QVariantMap{{"n", 1}}), FakeRestServer::json(QVariantMap{{"n", 2}})});

    QNetworkAccessManager nam;
    auto post = [&](const QString& path, const QByteArray& body) {
        QNetworkRequest request(QUrl(server.baseUrl() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = nam.post(request, body);
        // The spy's wait() runs an event loop, which the network access manager needs to send the
        // request and take in the reply.
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(5000);
        const QByteArray out = reply->readAll();
        reply->deleteLater();
        return out;
    };
    QCOMPARE(post("/tks2/a", R"({"x":"y"})"), QByteArray(R"({"n":1})"));
    QCOMPARE(post("/tks2/a", "not json"), QByteArray(R"({"n":2})"));
    QCOMPARE(post("/tks2/a", "{}"), QByteArray(R"({"n":2})")); // the last reply repeats
    QCOMPARE(post("/other", "{}"), QByteArray()); // unscripted: 404, empty

    QCOMPARE(server.requestCount("/tks2/a"), 3);
    const auto first = server.requests("tks2/a").first();
    QCOMPARE(first.request.method, QByteArray("POST"));
    QCOMPARE(first.request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(first.map().value("x").toString(), QStringLiteral("y"));
    // A body that is not JSON is still recorded, with an invalid document in place of parsed data.
    QVERIFY(!server.requests("tks2/a").at(1).json.isValid());
    // One request to this path has already been recorded, so waiting for one succeeds, while
    // waiting for a second has to run out.
    QVERIFY(server.waitForRequests("/other", 1, 10));
    QVERIFY(!server.waitForRequests("/other", 2, 10));
}

// Registers both accounts and then starts the server, once for the tests that share it. After a
// failure the flag stays false, so the next caller tries again.
bool TestTestPeers::ensureProsody()
{
    if (!m_prosodyReady) {
        m_prosodyReady = m_prosody.registerUser("alice", "pw|a#1") && m_prosody.registerUser("bob", "pw|b#2")
                         && m_prosody.start();
        if (!m_prosodyReady)
            qWarning().noquote() << m_prosody.lastError();
    }
    return m_prosodyReady;
}

void TestTestPeers::prosodyRoutesVerifiedClients()
{
    QVERIFY(ensureProsody());
    GlooxProbe alice(m_prosody, "alice", "pw|a#1", m_prosody.caFile());
    GlooxProbe bob(m_prosody, "bob", "pw|b#2", m_prosody.caFile());
    alice.start();
    bob.start();
    QTRY_VERIFY_WITH_TIMEOUT(alice.m_connected && bob.m_connected, 15000);
    QCOMPARE(alice.m_tlsStatus.load(), int(gloox::CertOk));

    // The body mixes Chinese and ASCII and travels as UTF-8 through std::string in both
    // directions, so a wrong conversion on the way shows in the comparison below.
    alice.send(m_prosody.jid("bob") + "/probe", QStringLiteral("询价 hello"));
    QTRY_VERIFY_WITH_TIMEOUT(bob.m_received, 10000);
    QCOMPARE(bob.m_lastBody, QStringLiteral("询价 hello"));
}

void TestTestPeers::prosodyRefusesWrongCa()
{
    QVERIFY(ensureProsody());
    QTemporaryDir other;
    TestCertificates foreign;
    // The foreign CA is made for the same domain, so the signer is what keeps the server's
    // certificate from passing, not the name.
    QVERIFY2(TestCertificates::generate(other.path(), {m_prosody.domain()}, &foreign), qPrintable(foreign.error));

    GlooxProbe mallory(m_prosody, "alice", "pw|a#1", foreign.caFile);
    mallory.start();
    QTRY_VERIFY_WITH_TIMEOUT(mallory.m_ended, 15000);
    QVERIFY(!mallory.m_connected);
    // The status is a set of flags, so the one for an unknown signer is tested by itself; others
    // may be set beside it.
    QVERIFY(mallory.m_tlsStatus.load() & gloox::CertSignerUnknown);
}

void TestTestPeers::prosodyMovesOffATakenPort()
{
    // The port picked for the server is taken before the server binds it:
    // the server must not take the other listener for its own.
    ProsodyServer server;
    QVERIFY2(server.registerUser("alice", "pw|a#1"), qPrintable(server.lastError()));
    QTcpServer squatter;
    // port() already has a value before start(), which lets the listener take exactly the port the
    // server was going to use.
    QVERIFY(squatter.listen(QHostAddress::LocalHost, server.port()));
    QVERIFY2(server.start(), qPrintable(server.lastError()));
    QVERIFY(server.port() != squatter.serverPort());

    {
        // The inner block ends the client's thread and connection before the server is stopped.
        GlooxProbe alice(server, "alice", "pw|a#1", server.caFile());
        alice.start();
        QTRY_VERIFY_WITH_TIMEOUT(alice.m_connected, 15000);
    }

    // A restart keeps the port its clients were set up for.
    server.stop();
    squatter.close();
    // With the server stopped its port is free again, and the listener takes it. This time start()
    // must fail and name the port instead of moving to another one.
    QVERIFY(squatter.listen(QHostAddress::LocalHost, server.port()));
    QVERIFY(!server.start());
    QVERIFY2(server.lastError().contains(QString::number(server.port())), qPrintable(server.lastError()));
}

// No widgets are used, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestTestPeers)
#include "tst_testpeers.moc"
