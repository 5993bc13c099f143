/*
 * Checks an HTTP POST client against servers run inside the test process, so no outside network is
 * needed. Each test starts a server or finds a closed port, posts with a time limit, and compares
 * the returned libcurl code, the response text and what the server recorded. The CA file is the
 * one setting shared between tests, because it belongs to the class and not to a client object.
 */
#include "CHttpClient.h"
#include "FakeRestServer.h"
#include "FakeTlsServer.h"
#include "TestCertificates.h"

#include <QTcpServer>
#include <QtTest>

class TestCHttpClient : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after each test function and each data row. The CA path is set through a
    // static call, so without this the certificate test's choice would carry over into the next
    // test.
    void cleanup() { CHttpClient::setCaFile(std::string()); }
    void postsBodyAndHeaders();
    void closedPortGivesNoConnection();
    void stalledReplyTimesOut();
    void doesNotFollowRedirects();
    void verifiesServerCertificate_data();
    void verifiesServerCertificate();
    void errorTexts();
};

void TestCHttpClient::postsBodyAndHeaders()
{
    FakeRestServer server;
    QVERIFY(server.start());
    // The reply has to be registered before the post, because the call blocks until the answer is
    // in.
    server.setReply("/tks2/echo", FakeRestServer::json(QVariantMap{{"success", true}}));

    CHttpClient client;
    std::string response;
    std::string errbuf;
    const CHttpHeader headers{{"Accept", "application/json"}, {"Content-Type", "application/json"}, {"charset", "utf-8"}};
    const int code = client.Post((server.baseUrl() + "/tks2/echo").toStdString(), R"({"k":"询价"})", headers, 5,
                                 response, errbuf);
    // 0 is CURLE_OK: it reports the transfer, not the HTTP status.
    QCOMPARE(code, 0);
    QCOMPARE(QByteArray::fromStdString(response), QByteArray(R"({"success":true})"));
    const auto recorded = server.lastRequest("/tks2/echo");
    QCOMPARE(recorded.request.method, QByteArray("POST"));
    QCOMPARE(recorded.request.header("charset"), QByteArray("utf-8"));
    // Sent as "Accept" and looked up as "accept": header names do not depend on case.
    QCOMPARE(recorded.request.header("accept"), QByteArray("application/json"));
    // The body goes out as UTF-8 bytes in a std::string, and the parsed value shows that they
    // arrive unchanged.
    QCOMPARE(recorded.map().value("k").toString(), QStringLiteral("询价"));
}

void TestCHttpClient::closedPortGivesNoConnection()
{
    quint16 port = 0;
    {
        QTcpServer probe;
        // Port 0 lets the system choose a free port. The probe closes at the end of the block, so
        // the number then names a port nobody listens on.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    CHttpClient client;
    std::string response;
    std::string errbuf;
    const int code = client.Post("http://127.0.0.1:" + std::to_string(port) + "/x", "{}", {}, 5, response, errbuf);
    // 7 is CURLE_COULDNT_CONNECT.
    QCOMPARE(code, 7);
    QVERIFY(!errbuf.empty());
}

void TestCHttpClient::stalledReplyTimesOut()
{
    FakeRestServer server;
    QVERIFY(server.start());
    server.setReply("/slow", FakeRestServer::delayed(20000));
    CHttpClient client;
    std::string response;
    std::string errbuf;
    // The limit is 1 here and the reply is held back far longer, so the call must end with 28,
    // CURLE_OPERATION_TIMEDOUT.
    QCOMPARE(client.Post((server.baseUrl() + "/slow").toStdString(), "{}", {}, 1, response, errbuf), 28);
    QVERIFY(response.empty());
}

void TestCHttpClient::doesNotFollowRedirects()
{
    FakeRestServer server;
    QVERIFY(server.start());
    FakeRestServer::Reply redirect = FakeRestServer::raw("moved");
    redirect.status = 302;
    // The target is on the same server, so a client that followed the redirect would show up in
    // the request count below.
    redirect.headers << qMakePair(QByteArray("Location"), (server.baseUrl() + "/elsewhere").toUtf8());
    server.setReply("/r", redirect);
    CHttpClient client;
    std::string response;
    std::string errbuf;
    // A 302 is a completed transfer: the code is 0 and the redirect's own body is handed back.
    QCOMPARE(client.Post((server.baseUrl() + "/r").toStdString(), "{}", {}, 5, response, errbuf), 0);
    QCOMPARE(QByteArray::fromStdString(response), QByteArray("moved"));
    QCOMPARE(server.requestCount("/elsewhere"), 0);
}

void TestCHttpClient::verifiesServerCertificate_data()
{
    QTest::addColumn<bool>("trustServerCa");
    QTest::addColumn<int>("expected");
    QTest::newRow("configured CA signed it") << true << 0;
    QTest::newRow("unknown signer") << false << 60; // CURLE_PEER_FAILED_VERIFICATION
}

void TestCHttpClient::verifiesServerCertificate()
{
    QFETCH(bool, trustServerCa);
    QFETCH(int, expected);

    QTemporaryDir dir;
    TestCertificates serverCerts;
    TestCertificates otherCerts;
    QVERIFY2(TestCertificates::generate(dir.filePath("server"), {"localhost"}, &serverCerts), qPrintable(serverCerts.error));
    // Both sets are made for localhost, so the host name matches in both rows and only the signer
    // differs.
    QVERIFY2(TestCertificates::generate(dir.filePath("other"), {"localhost"}, &otherCerts), qPrintable(otherCerts.error));

    FakeTlsServer server(serverCerts.certFile, serverCerts.keyFile, R"({"ok":1})");
    QVERIFY(server.startServer());
    CHttpClient::setCaFile((trustServerCa ? serverCerts.caFile : otherCerts.caFile).toStdString());

    CHttpClient client;
    std::string response;
    std::string errbuf;
    const int code = client.Post((server.baseUrl() + "/secure").toStdString(), "{}", {}, 5, response, errbuf);
    QCOMPARE(code, expected);
    // With an unknown signer the handshake must fail before any request is answered, so the count
    // stays 0.
    QCOMPARE(server.answered(), trustServerCa ? 1 : 0);
    if (trustServerCa)
        QCOMPARE(QByteArray::fromStdString(response), QByteArray(R"({"ok":1})"));
}

void TestCHttpClient::errorTexts()
{
    QCOMPARE(QString::fromStdString(CHttpClient::getErrorShowString(7)), QStringLiteral("连接服务器失败"));
    QVERIFY(QString::fromStdString(CHttpClient::getErrorShowString(28)).contains(QStringLiteral("超时")));
    // 6 is CURLE_COULDNT_RESOLVE_HOST, which must not be shown to the user as a timeout.
    QVERIFY(!QString::fromStdString(CHttpClient::getErrorShowString(6)).contains(QStringLiteral("超时")));
    QCOMPARE(CHttpClient::getErrorString(28), std::string("Timeout was reached"));
}

QTEST_GUILESS_MAIN(TestCHttpClient)
#include "tst_chttpclient.moc"
