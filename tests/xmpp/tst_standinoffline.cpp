// The stand-in's offline store against a real prosody: lines kept for a user
// who is away go out in parts at the next login, in order, each with its delay
// stamp, and once; a login that ends midway leaves the lines it was not sent,
// and lines kept meanwhile, for the next; lines kept before the chat server
// restarts come out after it; the answer to a request sent right after the
// login's presence comes after the last of them, as from prosody's own
// handler.
#include "ProsodyServer.h"
#include "XmppProbe.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <gloox/carbons.h>
#include <gloox/iqhandler.h>

#include <atomic>
#include <memory>

namespace {

QString lineText(int n)
{
    return QStringLiteral("line-%1").arg(n, 4, 10, QLatin1Char('0'));
}

QStringList bodiesOf(const XmppProbe& probe)
{
    QStringList bodies;
    for (const ProbeMessage& m : probe.messages())
        bodies << m.body;
    return bodies;
}

// Enables carbons as soon as the login's presence is out and notes how many
// lines had come when the answer did.
class CarbonsProbe final : public XmppProbe, public gloox::IqHandler
{
public:
    using XmppProbe::XmppProbe;
    // The client's thread calls in here: it ends first.
    ~CarbonsProbe() override { stop(); }

    void onConnect() override
    {
        XmppProbe::onConnect();
        gloox::IQ iq(gloox::IQ::Set, gloox::JID(), client().getID());
        iq.addExtension(new gloox::Carbons(gloox::Carbons::Enable));
        client().send(iq, this, 1);
    }
    bool handleIq(const gloox::IQ&) override { return false; }
    void handleIqID(const gloox::IQ&, int) override { linesBeforeAnswer = messages().size(); }

    std::atomic<int> linesBeforeAnswer { -1 };
};

} // namespace

class TestStandinOffline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void linesComeOnceInOrderWithStamps();
    void aLoginEndedMidwayLeavesTheRest();
    void linesKeptBeforeARestartComeAfterIt();
    void theCarbonsAnswerFollowsTheKeptLines();

private:
    // The lines kept for alice in the store's file.
    int keptInFile() const;
    std::unique_ptr<XmppProbe> connect(const QString& user, const QString& resource);
    // bob sends lines first..last-1 to alice, who is away, and waits until
    // the store holds all of them.
    void keepForAlice(XmppProbe& bob, int first, int last, int alreadyKept = 0);
    // A login of alice that takes what comes until a line from bob, sent once
    // her store has been emptied, shows that all it kept has come before it.
    QStringList aliceLogsIn(const QString& resource);

    ProsodyServer m_prosody { [] {
        ProsodyServer::Options o;
        o.fixtureModules = QStringList { QStringLiteral("standinoffline") };
        o.pluginPaths = QStringList { QStringLiteral(STANDIN_MODULE_DIR) };
        // Small parts: a backlog of a few hundred lines takes many turns of
        // the server's loop.
        o.extraGlobal = QStringLiteral("standin_offline_part = 3");
        return o;
    }() };
};

void TestStandinOffline::initTestCase()
{
    QVERIFY(m_prosody.registerUser("alice", "pw-a") && m_prosody.registerUser("bob", "pw-b"));
    QVERIFY2(m_prosody.start(), qPrintable(m_prosody.lastError()));
}

int TestStandinOffline::keptInFile() const
{
    const QDir data(QDir(m_prosody.folder()).filePath(QStringLiteral("data")));
    const QString host = m_prosody.domain().replace(QLatin1Char('.'), QLatin1String("%2e"));
    QFile file(data.filePath(host + QStringLiteral("/offline/alice.list")));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().count("item(");
}

std::unique_ptr<XmppProbe> TestStandinOffline::connect(const QString& user, const QString& resource)
{
    auto probe = std::make_unique<XmppProbe>(m_prosody, user, QStringLiteral("pw-") + user.left(1), resource);
    probe->start();
    return probe;
}

void TestStandinOffline::keepForAlice(XmppProbe& bob, int first, int last, int alreadyKept)
{
    for (int n = first; n < last; ++n)
        bob.sendChat(m_prosody.jid(QStringLiteral("alice")), lineText(n));
    QTRY_COMPARE_WITH_TIMEOUT(keptInFile(), alreadyKept + last - first, 30000);
}

QStringList TestStandinOffline::aliceLogsIn(const QString& resource)
{
    std::unique_ptr<XmppProbe> alice = connect(QStringLiteral("alice"), resource);
    std::unique_ptr<XmppProbe> bob = connect(QStringLiteral("bob"), resource);
    if (!QTest::qWaitFor([&] { return alice->m_connected && bob->m_connected; }, 15000))
        return { QStringLiteral("not connected") };
    // The store is emptied once the last part has been written; bob's line,
    // sent after that, follows them on alice's stream.
    if (!QTest::qWaitFor([&] { return keptInFile() == 0; }, 30000))
        return { QStringLiteral("store not emptied") };
    const QString marker = QStringLiteral("online-") + resource;
    bob->sendChat(m_prosody.jid(QStringLiteral("alice")) + QStringLiteral("/") + resource, marker);
    if (!QTest::qWaitFor([&] { return alice->hasBody(marker); }, 15000))
        return { QStringLiteral("no line from bob") };
    QStringList bodies = bodiesOf(*alice);
    bodies.removeAll(marker);
    return bodies;
}

void TestStandinOffline::linesComeOnceInOrderWithStamps()
{
    std::unique_ptr<XmppProbe> bob = connect(QStringLiteral("bob"), QStringLiteral("w1"));
    QTRY_VERIFY_WITH_TIMEOUT(bob->m_connected.load(), 15000);
    keepForAlice(*bob, 0, 40);
    bob.reset();

    std::unique_ptr<XmppProbe> alice = connect(QStringLiteral("alice"), QStringLiteral("r1"));
    QTRY_COMPARE_WITH_TIMEOUT(alice->messages().size(), 40, 30000);
    const QVector<ProbeMessage> got = alice->messages();
    for (int n = 0; n < got.size(); ++n) {
        QCOMPARE(got.at(n).body, lineText(n));
        QVERIFY2(got.at(n).xml.contains(QLatin1String("urn:xmpp:delay")), qPrintable(got.at(n).xml));
    }
    QTRY_COMPARE_WITH_TIMEOUT(keptInFile(), 0, 15000);
    alice.reset();

    QCOMPARE(aliceLogsIn(QStringLiteral("r2")), QStringList());
}

void TestStandinOffline::aLoginEndedMidwayLeavesTheRest()
{
    constexpr int kLines = 600;
    std::unique_ptr<XmppProbe> bob = connect(QStringLiteral("bob"), QStringLiteral("w2"));
    QTRY_VERIFY_WITH_TIMEOUT(bob->m_connected.load(), 15000);
    keepForAlice(*bob, 0, kLines);

    // Her first login ends as soon as the first line is in.
    auto alice = std::make_unique<XmppProbe>(m_prosody, QStringLiteral("alice"), QStringLiteral("pw-a"), QStringLiteral("r3"));
    XmppProbe* first = alice.get();
    alice->onMessage = [first](const gloox::Message&) {
        // Between reads, not inside the parser's call.
        first->post([first] { first->client().disconnect(); });
    };
    alice->start();
    QTRY_VERIFY_WITH_TIMEOUT(alice->m_ended.load(), 30000);
    const QStringList before = bodiesOf(*alice);
    alice.reset();
    QVERIFY(!before.isEmpty());
    for (int n = 0; n < before.size(); ++n)
        QCOMPARE(before.at(n), lineText(n));

    // Kept once she is gone, after what is left.
    bob->sendChat(m_prosody.jid(QStringLiteral("alice")), lineText(kLines));
    bob.reset();

    const QStringList after = aliceLogsIn(QStringLiteral("r4"));
    QVERIFY(!after.isEmpty());
    QCOMPARE(after.last(), lineText(kLines));
    // The rest follows what the ended login was sent (some of which may
    // have been lost on the way), in order, with nothing twice.
    const int resumed = after.first().mid(5).toInt();
    QVERIFY2(resumed >= before.size(), qPrintable(after.first()));
    QVERIFY2(resumed < kLines, "the first login got every line: nothing was cut short");
    for (int n = 0; n < after.size(); ++n)
        QCOMPARE(after.at(n), lineText(resumed + n));
    QTRY_COMPARE_WITH_TIMEOUT(keptInFile(), 0, 15000);
}

void TestStandinOffline::linesKeptBeforeARestartComeAfterIt()
{
    std::unique_ptr<XmppProbe> bob = connect(QStringLiteral("bob"), QStringLiteral("w3"));
    QTRY_VERIFY_WITH_TIMEOUT(bob->m_connected.load(), 15000);
    keepForAlice(*bob, 0, 5);
    bob.reset();
    QVERIFY2(m_prosody.restart(), qPrintable(m_prosody.lastError()));

    // One more after the restart joins those in the file.
    bob = connect(QStringLiteral("bob"), QStringLiteral("w4"));
    QTRY_VERIFY_WITH_TIMEOUT(bob->m_connected.load(), 15000);
    keepForAlice(*bob, 5, 6, 5);
    bob.reset();

    const QStringList lines = aliceLogsIn(QStringLiteral("r5"));
    QStringList expected;
    for (int n = 0; n < 6; ++n)
        expected << lineText(n);
    QCOMPARE(lines, expected);
    QTRY_COMPARE_WITH_TIMEOUT(keptInFile(), 0, 15000);
}

void TestStandinOffline::theCarbonsAnswerFollowsTheKeptLines()
{
    constexpr int kLines = 300;
    std::unique_ptr<XmppProbe> bob = connect(QStringLiteral("bob"), QStringLiteral("w5"));
    QTRY_VERIFY_WITH_TIMEOUT(bob->m_connected.load(), 15000);
    keepForAlice(*bob, 0, kLines);
    bob.reset();

    // A hundred parts: the request is read while the first goes out.
    CarbonsProbe alice(m_prosody, QStringLiteral("alice"), QStringLiteral("pw-a"), QStringLiteral("r6"));
    alice.start();
    QTRY_VERIFY_WITH_TIMEOUT(alice.linesBeforeAnswer.load() >= 0, 30000);
    QCOMPARE(alice.linesBeforeAnswer.load(), kLines);
    QTRY_COMPARE_WITH_TIMEOUT(keptInFile(), 0, 15000);
}

QTEST_GUILESS_MAIN(TestStandinOffline)
#include "tst_standinoffline.moc"
