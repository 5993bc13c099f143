// The name on a line is the one it was sent with: a rename reaches the lines
// sent after it only, on the writer's screen and on the reader's, live and
// once the lines are read back from the store.
#include "ApiServiceBase.h"
#include "BubbleFixture.h"
#include "BusinessImplExt.h"
#include "DefaultPersistenceService.h"
#include "FakeRestServer.h"
#include "HVCodecImpl.h"
#include "HVConfiger.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "MyChatViewModelAccess.h"
#include "TestHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {

constexpr auto kMe = "1001";
constexpr auto kPeer = "2002";
constexpr unsigned long long kStart = 1765600000000ULL;

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

void setName(const char* id, const QString& name)
{
    HVUser* user = ctx()->GetUser(QString::fromLatin1(id));
    user->setName(name);
    user->setNick(name);
}

} // namespace

class TestSenderNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void oldLinesKeepTheirName_data();
    void oldLinesKeepTheirName();

private:
    // A line as the chat view sends it: the user's own, no sender fields.
    void send(const QString& room, const QString& id);
    // A line of the peer's as it arrives; an empty nick: a body without its
    // sender fields.
    void receive(const QString& room, const QString& id, const QString& nick);

    TestHome m_home;
    FakeRestServer m_server;
    DefaultPersistenceService* m_store = nullptr;
    HVCodecImpl* m_codec = nullptr;
    unsigned long long m_time = kStart;
};

void TestSenderNames::initTestCase()
{
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    m_server.setDefaultReply(FakeRestServer::json(QVariantMap { { "retCode", "500" } }));
    m_store = new DefaultPersistenceService;
    m_codec = new HVCodecImpl;
    HVPlatform::instance()->init(new BusinessImplExt, m_store, m_codec);
    HVUser* me = ctx()->GetMySelf();
    me->setID(QString::fromLatin1(kMe));
    me->setOrgsName(QStringLiteral("江南"));
    HVUser peer;
    peer.setID(QString::fromLatin1(kPeer));
    peer.setOrgsName(QStringLiteral("华东"));
    ctx()->OnAddUser(peer);
}

void TestSenderNames::cleanupTestCase()
{
    // Sessions added here ask for their details on the pool.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
}

void TestSenderNames::send(const QString& room, const QString& id)
{
    HVMessage line;
    line.setID(QString::fromLatin1(kMe) + QLatin1Char('_') + id);
    line.setSessionId(room);
    line.setSenderId(QString::fromLatin1(kMe));
    line.setType(1);
    line.setTime(++m_time);
    line.setBody(id);
    ctx()->OnAddMessage(line, true);
}

void TestSenderNames::receive(const QString& room, const QString& id, const QString& nick)
{
    QJsonObject body { { "sendMsgKey", QString::fromLatin1(kPeer) + QLatin1Char('_') + id }, { "type", "text" },
        { "content", QJsonObject { { "text", id } } } };
    if (!nick.isEmpty())
        body.insert("user", QJsonObject { { "nick", nick }, { "organAbbr", "华东" } });
    HVMessage line;
    line.setSenderId(QString::fromLatin1(kPeer));
    m_codec->Decode(line, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
    QCOMPARE(line.getID(), QString::fromLatin1(kPeer) + QLatin1Char('_') + id);
    line.setSessionId(room);
    line.setTime(++m_time);
    ctx()->OnAddMessage(line, true);
}

void TestSenderNames::oldLinesKeepTheirName_data()
{
    QTest::addColumn<bool>("reloaded");
    QTest::newRow("live") << false;
    QTest::newRow("read back from the store") << true;
}

void TestSenderNames::oldLinesKeepTheirName()
{
    QFETCH(bool, reloaded);
    const QString room = QStringLiteral("jzt_1_names%1").arg(int(reloaded));
    setName(kMe, QStringLiteral("王芳"));
    setName(kPeer, QStringLiteral("张伟"));
    send(room, QStringLiteral("w1"));
    receive(room, QStringLiteral("r1"), QStringLiteral("张伟"));
    receive(room, QStringLiteral("r2"), QString());

    // Both take a new name, as the mine page and a member list bring it.
    setName(kMe, QStringLiteral("王经理"));
    setName(kPeer, QStringLiteral("张经理"));
    send(room, QStringLiteral("w2"));
    receive(room, QStringLiteral("r3"), QStringLiteral("张经理"));
    receive(room, QStringLiteral("r4"), QString());

    HVSession stored;
    stored.setID(room);
    std::unique_ptr<MyChatViewModelAccess> access;
    if (reloaded) {
        stored.batchMessage(m_store->LoadMessages(room, 0));
        QCOMPARE(stored.getMsgList().size(), 6);
        access = std::make_unique<MyChatViewModelAccess>(&stored);
    } else {
        access = std::make_unique<MyChatViewModelAccess>(room);
    }
    const QList<QPair<QString, QString>> lines { { "1001_w1", "王芳" }, { "2002_r1", "张伟" }, { "2002_r2", "张伟" },
        { "1001_w2", "王经理" }, { "2002_r3", "张经理" }, { "2002_r4", "张经理" } };
    for (const auto& line : lines) {
        FixedTalk item(nullptr, line.first.startsWith(QLatin1String(kMe)), QSize(10, 10));
        item.getMsgID() = line.first;
        QCOMPARE(qMakePair(line.first, access->getNickName(&item)), line);
        const QString organ = line.first.startsWith(QLatin1String(kMe)) ? QStringLiteral("江南") : QStringLiteral("华东");
        QCOMPARE(access->getOrganName(&item), organ);
    }
}

QTEST_MAIN(TestSenderNames)
#include "tst_sendernames.moc"
