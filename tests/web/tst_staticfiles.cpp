// The static-file handler serves its folder and nothing outside it.
#include "StaticFileHandler.h"
#include "TestHome.h"

#include <QFile>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

// The handler is tested at two levels over one folder tree built in initTestCase(): resolve() asks
// it directly which file a URL path maps to, and servedOverHttp() sends real requests through a
// CivetServer. Qt Test runs initTestCase() once before the other slots, and pairs a slot named x
// with the rows of x_data(). Members are destroyed in reverse order of declaration, so the server
// goes first, then the handler it points to, then the files.
class TestStaticFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resolve_data();
    void resolve();
    void servedOverHttp_data();
    void servedOverHttp();

private:
    QByteArray get(const QByteArray& target);

    TestHome m_home;
    QString m_folder;
    std::unique_ptr<StaticFileHandler> m_handler;
    std::unique_ptr<CivetServer> m_server;
    quint16 m_port = 0;
};

void TestStaticFiles::initTestCase()
{
    QVERIFY(m_home.writeFile(QStringLiteral("web/app/index.html"), "<p>app</p>"));
    QVERIFY(m_home.writeFile(QStringLiteral("web/app/js/main.js"), "var a;"));
    QVERIFY(m_home.writeFile(QStringLiteral("web/secret.txt"), "secret"));
    QVERIFY(m_home.writeFile(QStringLiteral("outside/other.txt"), "other"));
    m_folder = m_home.filePath(QStringLiteral("web/app"));
    // The first two links lead out of web/app, one through a folder and one straight to a file, so
    // a check of the path text alone would let them through. The third stays inside and must keep
    // working.
    QVERIFY(QFile::link(m_home.filePath(QStringLiteral("outside")), m_folder + QStringLiteral("/out")));
    QVERIFY(QFile::link(m_home.filePath(QStringLiteral("web/secret.txt")), m_folder + QStringLiteral("/secret-link.txt")));
    QVERIFY(QFile::link(m_folder + QStringLiteral("/index.html"), m_folder + QStringLiteral("/home.html")));
    m_handler = std::make_unique<StaticFileHandler>(m_folder);

    // Port 0 makes the system pick a free port, so parallel runs do not collide. The real number
    // is read back below. The nullptr ends the option list.
    const char* options[] = { "listening_ports", "127.0.0.1:0", "num_threads", "2", nullptr };
    m_server = std::make_unique<CivetServer>(options);
    // The server gets a plain pointer, and m_handler keeps the ownership.
    m_server->addHandler("/static", m_handler.get());
    const std::vector<int> ports = m_server->getListeningPorts();
    QVERIFY(!ports.empty());
    m_port = quint16(ports.front());
}

void TestStaticFiles::resolve_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file"); // relative to the folder; empty when refused
    QTest::newRow("file") << "/static/index.html"
                          << "index.html";
    QTest::newRow("sub-folder") << "/static/js/main.js"
                                << "js/main.js";
    QTest::newRow("double slash") << "/static//js//main.js"
                                  << "js/main.js";
    // The answer is the link's target, not home.html, because resolve() returns a canonical path.
    QTest::newRow("link inside") << "/static/home.html"
                                 << "index.html";
    // With one prefix removed this names static/index.html inside the folder, which does not
    // exist. Stripping the prefix repeatedly would wrongly find index.html.
    QTest::newRow("only one prefix removed") << "/static/static/index.html"
                                             << "";
    QTest::newRow("parent") << "/static/../secret.txt"
                            << "";
    QTest::newRow("parent deeper") << "/static/js/../../secret.txt"
                                   << "";
    // This path would end at the existing index.html inside the folder and is still refused: a
    // parent step is rejected wherever it leads.
    QTest::newRow("parent inside") << "/static/js/../index.html"
                                   << "";
    QTest::newRow("encoded parent") << "/static/%2e%2e/secret.txt"
                                    << "";
    QTest::newRow("encoded slash") << "/static/..%2fsecret.txt"
                                   << "";
    // One decoding turns %252e into %2e, and a second would turn that into a dot.
    QTest::newRow("twice encoded") << "/static/%252e%252e/secret.txt"
                                   << "";
    QTest::newRow("backslash") << "/static/..\\secret.txt"
                               << "";
    QTest::newRow("absolute") << QStringLiteral("/static/") + QDir::rootPath() + QStringLiteral("etc/passwd") << "";
    QTest::newRow("folder link out") << "/static/out/other.txt"
                                     << "";
    QTest::newRow("file link out") << "/static/secret-link.txt"
                                   << "";
    QTest::newRow("folder itself") << "/static/"
                                   << "";
    QTest::newRow("sub-folder itself") << "/static/js"
                                       << "";
    QTest::newRow("missing") << "/static/none.html"
                             << "";
    // The path starts with the characters of /static, but the prefix has to end at a slash.
    QTest::newRow("other prefix") << "/staticx/index.html"
                                  << "";
    QTest::newRow("not ours") << "/index.html"
                              << "";
}

void TestStaticFiles::resolve()
{
    QFETCH(QString, path);
    QFETCH(QString, file);
    // canonicalFilePath() also resolves links in the path of the home folder itself, so both sides
    // compare in the same form.
    const QString expected = file.isEmpty() ? QString() : QFileInfo(m_folder + QLatin1Char('/') + file).canonicalFilePath();
    QCOMPARE(m_handler->resolve(path), expected);
}

// Writes the request by hand so that the target reaches the server exactly as given; an HTTP
// client might tidy up the parent steps first. Returns an empty array when no connection is made,
// which the caller's check for a status line catches.
QByteArray TestStaticFiles::get(const QByteArray& target)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    if (!socket.waitForConnected(10000))
        return QByteArray();
    socket.write("GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    // Picks up bytes that arrived together with the close, after which the loop no longer runs.
    answer += socket.readAll();
    return answer;
}

void TestStaticFiles::servedOverHttp_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body"); // empty: must not be served
    QTest::newRow("file") << QByteArray("/static/index.html") << QByteArray("<p>app</p>");
    QTest::newRow("parent") << QByteArray("/static/../secret.txt") << QByteArray();
    QTest::newRow("encoded parent") << QByteArray("/static/%2e%2e/secret.txt") << QByteArray();
    QTest::newRow("encoded slash") << QByteArray("/static/..%2fsecret.txt") << QByteArray();
    QTest::newRow("link out") << QByteArray("/static/secret-link.txt") << QByteArray();
}

void TestStaticFiles::servedOverHttp()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    const QByteArray answer = get(target);
    QVERIFY(answer.startsWith("HTTP/1."));
    if (body.isEmpty()) {
        // The whole answer is searched, headers included, so an error page that repeated a target
        // containing "secret" would fail as well.
        QVERIFY2(!answer.contains("secret") && !answer.contains(" 200 "), answer.constData());
    } else {
        QVERIFY2(answer.contains(" 200 "), answer.constData());
        QVERIFY(answer.endsWith(body));
    }
}

QTEST_GUILESS_MAIN(TestStaticFiles)
#include "tst_staticfiles.moc"
