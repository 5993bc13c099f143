#include "ApiServiceBase.h"
#include "BusinessImplExt.h"
#include "ChatMessage.h"
#include "EventMessageReceiver.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVEventMessage.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "RosterProvider.h"
#include "TestHome.h"

#include <QJsonDocument>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

namespace {

constexpr auto kMe = "me1";
constexpr int kPoolWait = 60000;

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

HVMessage message(const QString& id, const QString& sessionId, const QString& sender, unsigned int type)
{
    HVMessage msg;
    msg.setID(id);
    msg.setSessionId(sessionId);
    msg.setSenderId(sender);
    msg.setType(type);
    return msg;
}

HVSession* addRoom(const QString& id)
{
    HVSession session;
    session.setID(id);
    session.setName(id);
    session.setType(HV_SESSION_ROOM);
    return ctx()->OnAddSession(session);
}

} // namespace

class TestBusinessImpl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void filterMessage_data();
    void filterMessage();
    void readReceiptsUpdateReadList();
    void sessionDetailLoadsOffTheAddingThread();
    void senderOfAddedMessageIsLookedUp();
    void aPeersLinesCostAFewLookUps();
    void madeUpIdsCostTheirSenderAFewLookUps();
    void configurationOnlyOncePerProcess();
    void sessionListFiltersByName();

private:
    TestHome m_home;
    FakeRestServer m_server;
    BusinessImplExt* m_business = nullptr;
    QSemaphore m_gate;
};

void TestBusinessImpl::initTestCase()
{
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    QVERIFY(m_home.writeFile("config/jztwfn.sys", "[General]\n"));
    HVConfiger::instance()->init(m_home.filePath("config/jztwfn.sys"));
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    m_server.setDefaultReply(FakeRestServer::json(QVariantMap { { "retCode", "500" } }));
    m_business = new BusinessImplExt;
    HVPlatform::instance()->init(m_business, nullptr, nullptr);
    ctx()->GetMySelf()->setID(QString::fromLatin1(kMe));
}

void TestBusinessImpl::init()
{
    m_server.clearRequests();
}

void TestBusinessImpl::cleanupTestCase()
{
    // A room added last still has its detail asked of a slow peer when the
    // cases end. That task talks to the peer and logs through the test's
    // logger, which both go once this returns: it ends first.
    m_server.setDefaultReply(
        FakeRestServer::delayed(300, FakeRestServer::json(QVariantMap { { "retCode", "500" } })));
    m_server.clearRequests();
    addRoom(QStringLiteral("jzt_1_last"));
    QTRY_VERIFY(m_server.requestCount("/ctx/tks2/rms002") > 0);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kPoolWait));
}

void TestBusinessImpl::filterMessage_data()
{
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<uint>("type");
    QTest::addColumn<int>("subtype"); // -1: none given
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("shown");

    const QString me = QString::fromLatin1(kMe);
    QTest::newRow("id of no known form") << "room-1"
                                         << "b" << 1u << -1 << false << true;
    QTest::newRow("prefix in capitals") << "JZT_1_x"
                                        << "b" << 1u << -1 << false << true;
    QTest::newRow("text in a group chat") << "jzt_1_x"
                                          << "b" << 1u << -1 << true << true;
    QTest::newRow("own notice in a project room") << "hctprojectroom_p1" << me << 12u << 0 << false << true;
    QTest::newRow("other's notice in a project room") << "hctprojectroom_p1"
                                                      << "b" << 12u << 0 << true << true;
    QTest::newRow("own text in a project room") << "hctprojectroom_p1" << me << 1u << -1 << true << true;
    QTest::newRow("notice to all, mine") << "jzt_1_x" << me << 12u << 0 << true << true;
    QTest::newRow("notice to all, other's") << "jzt_1_x"
                                            << "b" << 12u << 0 << true << true;
    QTest::newRow("notice to own, mine") << "jzt_1_x" << me << 12u << 1 << true << true;
    QTest::newRow("notice to own, other's") << "jzt_1_x"
                                            << "b" << 12u << 1 << true << false;
    QTest::newRow("notice to other, mine") << "organ_0_1_2_3_4" << me << 12u << 2 << true << false;
    QTest::newRow("notice to other, other's") << "organ_0_1_2_3_4"
                                              << "b" << 12u << 2 << true << true;
    QTest::newRow("notice to none") << "jzt_1_x"
                                    << "b" << 12u << 3 << true << false;
    QTest::newRow("notice without audience") << "jzt_1_x"
                                             << "b" << 12u << -1 << true << false;
}

void TestBusinessImpl::filterMessage()
{
    QFETCH(QString, sessionId);
    QFETCH(QString, sender);
    QFETCH(uint, type);
    QFETCH(int, subtype);
    QFETCH(bool, kept);
    QFETCH(bool, shown);

    ChatMessage msg(message(QStringLiteral("f1"), sessionId, sender, type));
    if (subtype >= 0)
        msg.setSubtype(subtype);
    QCOMPARE(m_business->FilterMessage(&msg), kept);
    if (kept)
        QCOMPARE(msg.getIsShow(), shown);
}

void TestBusinessImpl::readReceiptsUpdateReadList()
{
    const QString room = QStringLiteral("jzt_1_receipts");
    addRoom(room);
    HVMessage sent = message(QStringLiteral("m1"), room, QString::fromLatin1(kMe), 1);
    sent.setRoommates(QStringLiteral("me1,b,c"));
    ctx()->OnAddMessage(sent, false);
    HVMessage* stored = ctx()->GetHVMessage(room, QStringLiteral("m1"));
    QVERIFY(stored);
    QVERIFY(stored->readmates().isEmpty());

    QSignalSpy events(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived);
    const auto receipt = [&](const QString& id, const QString& from, const QString& key) {
        ChatMessage r(message(id, room, from, 16));
        r.setContentParam(QStringLiteral("msgKey"), key);
        ctx()->OnAddMessage(r, true);
        // Never stored itself.
        QVERIFY(!ctx()->GetHVMessage(room, id));
    };

    receipt(QStringLiteral("r1"), QStringLiteral("b"), QStringLiteral("m1"));
    QCOMPARE(stored->readmates(), QStringLiteral(",b"));
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.at(0).at(0).toUInt(), 1013u);
    const HVEventMessage posted = events.at(0).at(1).value<HVEventMessage>();
    QCOMPARE(posted.getID(), room);
    QCOMPARE(posted.getInfoString(), QStringLiteral("m1"));

    // The same reader again, a reader outside the room, a message not held.
    receipt(QStringLiteral("r2"), QStringLiteral("b"), QStringLiteral("m1"));
    receipt(QStringLiteral("r3"), QStringLiteral("x"), QStringLiteral("m1"));
    receipt(QStringLiteral("r4"), QStringLiteral("c"), QStringLiteral("gone"));
    QCOMPARE(stored->readmates(), QStringLiteral(",b"));
    QCOMPARE(events.size(), 1);

    receipt(QStringLiteral("r5"), QStringLiteral("c"), QStringLiteral("m1"));
    QCOMPARE(stored->readmates(), QStringLiteral(",b,c"));
    QCOMPARE(events.size(), 2);
}

void TestBusinessImpl::sessionDetailLoadsOffTheAddingThread()
{
    // The service holds every reply until the gate opens: a detail load on
    // the adding thread would keep OnAddSession from returning.
    m_server.setHandler([this](const FakeRestServer::Recorded&) {
        m_gate.tryAcquire(1, 20000);
        return FakeRestServer::json(QVariantMap { { "retCode", "500" } });
    });
    HVSession single;
    single.setID(QStringLiteral("organ_0_9_8_7_6"));
    QVERIFY(ctx()->OnAddSession(single));
    QTRY_VERIFY(!m_server.requests().isEmpty());
    m_gate.release(1000);
    m_server.setHandler(nullptr);
}

void TestBusinessImpl::senderOfAddedMessageIsLookedUp()
{
    m_server.setReply("/ctx/tks2/oum114",
        FakeRestServer::json(QVariantMap { { "retCode", "200" },
            { "result",
                QVariantMap { { "userId", 61 }, { "buId", "b61" }, { "organId", 3 }, { "organAbbr", "O3" },
                    { "nickName", "n61" } } } }));
    const QString room = QStringLiteral("jzt_1_lookup");
    addRoom(room);
    m_server.clearRequests();

    HVMessage own = message(QStringLiteral("l1"), room, QString::fromLatin1(kMe), 1);
    own.setExtendParam(QStringLiteral("userId"), QStringLiteral("61"), QStringLiteral("business"));
    ctx()->OnAddMessage(own, false);
    HVMessage other = message(QStringLiteral("l2"), room, QStringLiteral("b61"), 1);
    other.setExtendParam(QStringLiteral("userId"), QStringLiteral("61"), QStringLiteral("business"));
    ctx()->OnAddMessage(other, false);
    // Only the other's message asks (detail loads of other sessions may ask for
    // other users, and this peer answers every question with user 61, so the
    // user alone does not show that the question was asked).
    const auto asked = [this] {
        int n = 0;
        for (const FakeRestServer::Recorded& r : m_server.requests("/ctx/tks2/oum114"))
            n += QJsonDocument::fromJson(r.request.body).object().value("param").toObject().value("queryUserId").toInt()
                == 61;
        return n;
    };
    QTRY_COMPARE(asked(), 1);
    QTRY_VERIFY(RosterProvider::instance()->findUserById(61));
    QCOMPARE(RosterProvider::instance()->findUserById(61)->getID(), QStringLiteral("b61"));
    QCOMPARE(asked(), 1);
}

void TestBusinessImpl::aPeersLinesCostAFewLookUps()
{
    // This peer knows nobody: every look-up is answered "unknown".
    const QString room = QStringLiteral("jzt_1_costly");
    addRoom(room);
    HVUser known;
    known.setID(QStringLiteral("b88"));
    known.setExtID(88);
    known.setNick(QStringLiteral("old"));
    ctx()->OnAddUser(known);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kPoolWait));
    m_server.clearRequests();
    const auto asked = [this](const QString& key, const QString& value) {
        int n = 0;
        for (const FakeRestServer::Recorded& r : m_server.requests("/ctx/tks2/oum114"))
            n += QJsonDocument::fromJson(r.request.body).object().value("param").toObject().value(key).toVariant().toString()
                == value;
        return n;
    };

    // 2,000 lines, each under a name of its own.
    for (int i = 0; i < 2000; ++i) {
        HVMessage line = message(QStringLiteral("named%1").arg(i), room, QStringLiteral("b88"), 1);
        line.setExtendParam(QStringLiteral("nick"), QStringLiteral("n%1").arg(i), QStringLiteral("business"));
        ctx()->OnAddMessage(line, false);
    }
    // 500 lines claiming a user id the service does not know.
    for (int i = 0; i < 500; ++i) {
        HVMessage line = message(QStringLiteral("claimed%1").arg(i), room, QStringLiteral("b89"), 1);
        line.setExtendParam(QStringLiteral("userId"), QStringLiteral("777"), QStringLiteral("business"));
        ctx()->OnAddMessage(line, false);
    }
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kPoolWait));
    QCOMPARE(asked(QStringLiteral("buId"), QStringLiteral("b88")), 1);
    QCOMPARE(asked(QStringLiteral("queryUserId"), QStringLiteral("777")), 1);
}

void TestBusinessImpl::madeUpIdsCostTheirSenderAFewLookUps()
{
    const QString room = QStringLiteral("jzt_1_madeup");
    addRoom(room);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kPoolWait));
    // This peer answers every question with user 63: the made-up ids stay unknown.
    m_server.setReply("/ctx/tks2/oum114",
        FakeRestServer::json(QVariantMap { { "retCode", "200" },
            { "result",
                QVariantMap { { "userId", 63 }, { "buId", "b63" }, { "organId", 3 }, { "organAbbr", "O3" },
                    { "nickName", "n63" } } } }));
    m_server.clearRequests();
    const auto askedIds = [this] {
        QSet<int> ids;
        for (const FakeRestServer::Recorded& r : m_server.requests("/ctx/tks2/oum114"))
            ids << QJsonDocument::fromJson(r.request.body).object().value("param").toObject().value("queryUserId").toInt();
        return ids;
    };

    // 5,000 lines of one peer, each claiming an id of its own.
    for (int i = 0; i < 5000; ++i) {
        HVMessage line = message(QStringLiteral("madeup%1").arg(i), room, QStringLiteral("b90"), 1);
        line.setExtendParam(QStringLiteral("userId"), QString::number(100000 + i), QStringLiteral("business"));
        ctx()->OnAddMessage(line, false);
    }
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kPoolWait));
    QVERIFY2(m_server.requestCount("/ctx/tks2/oum114") <= RosterProvider::kLookupsPerSender,
        qPrintable(QString::number(m_server.requestCount("/ctx/tks2/oum114"))));

    // A real user who writes next is still looked up.
    m_server.setReply("/ctx/tks2/oum114",
        FakeRestServer::json(QVariantMap { { "retCode", "200" },
            { "result",
                QVariantMap { { "userId", 64 }, { "buId", "b64" }, { "organId", 3 }, { "organAbbr", "O3" },
                    { "nickName", "n64" } } } }));
    HVMessage real = message(QStringLiteral("real1"), room, QStringLiteral("b64"), 1);
    real.setExtendParam(QStringLiteral("userId"), QStringLiteral("64"), QStringLiteral("business"));
    ctx()->OnAddMessage(real, false);
    QTRY_VERIFY(askedIds().contains(64));
    QTRY_VERIFY(RosterProvider::instance()->findUserById(64));
}

void TestBusinessImpl::configurationOnlyOncePerProcess()
{
    m_server.setReplies("/ctx/tks2/sys002",
        { FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "busy" } }),
            FakeRestServer::json(QVariantMap { { "retCode", "200" },
                { "result",
                    QVariantMap { { "csTelephone", "400" },
                        { "im",
                            QVariantMap { { "imDomain", "d.test" }, { "imIp", "127.0.0.1" }, { "imPcPort", "x" } } },
                        { "oss", QVariantMap { { "endpoint", "127.0.0.1:9" } } } } } }) });
    QString error;
    QVERIFY(!m_business->LoadAppConfig(error));
    QCOMPARE(error, QStringLiteral("busy"));
    error.clear();
    QVERIFY(m_business->LoadAppConfig(error));
    QVERIFY(error.isEmpty());
    QCOMPARE(HVConfiger::instance()->getBaseDomain(), QStringLiteral("d.test"));
    QVERIFY(m_business->LoadAppConfig(error));
    QCOMPARE(m_server.requestCount("/ctx/tks2/sys002"), 2);
}

void TestBusinessImpl::sessionListFiltersByName()
{
    m_business->DefineLists();
    HVSession* alpha = addRoom(QStringLiteral("jzt_1_alpha"));
    alpha->setName(QStringLiteral("Alpha parts"));
    HVSession* beta = addRoom(QStringLiteral("jzt_1_beta"));
    beta->setName(QStringLiteral("Beta parts"));
    const QList<void*> all = ctx()->GetSpecificList(QStringLiteral("Session"));
    QVERIFY(all.contains(alpha) && all.contains(beta));

    ctx()->FilterSpecificList(QStringLiteral("Session"), { { QStringLiteral("FilterKeys"), QStringLiteral("Alpha") } });
    QCOMPARE(ctx()->GetSpecificFilterList(QStringLiteral("Session")), QList<void*> { alpha });
    ctx()->FilterSpecificList(QStringLiteral("Session"), { { QStringLiteral("FilterKeys"), QString() } });
    QVERIFY(ctx()->GetSpecificFilterList(QStringLiteral("Session")).isEmpty());
}

QTEST_GUILESS_MAIN(TestBusinessImpl)
#include "tst_businessimpl.moc"
