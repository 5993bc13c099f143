// The name on a line is the one it was sent with: a rename reaches the lines
// sent after it only, on the writer's screen and on the reader's, live and
// once the lines are read back from the store.
#include "ApiServiceBase.h"
#include "BubbleFixture.h"
#include "BusinessImplExt.h"
#include "ChatSession.h"
#include "EventUpdateUI.h"
#include "DefaultPersistenceService.h"
#include "FakeRestServer.h"
#include "HVCodecImpl.h"
#include "HVConfiger.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVSessionListManager.h"
#include "HVUser.h"
#include "IContextService.h"
#include "MyChatViewModelAccess.h"
#include "TestHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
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
    void aNewNameOnALineReachesThePerson();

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
    // What the program lists its sessions by once logged in.
    ctx()->DefineList(QStringLiteral("Session"), new HVSessionListManager);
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

void TestSenderNames::aNewNameOnALineReachesThePerson()
{
    // A chat of mine with the peer, named after him, its details loaded.
    setName(kPeer, QStringLiteral("李娜"));
    ctx()->GetUser(QString::fromLatin1(kPeer))->setBelongingtoEnterprise(true);
    const QString chatId = QStringLiteral("organ_0_12_7_2_11");
    HVSession fresh;
    fresh.setID(chatId);
    fresh.setType(HV_SESSION_ROOM);
    fresh.setName(QStringLiteral("李娜-华东"));
    ChatSession(&fresh).setDetailLoaded(true);
    HVSession* chat = ctx()->OnAddSession(fresh);
    QVERIFY(chat);
    ChatSession(chat).setBuid(QString::fromLatin1(kPeer));
    ChatSession(chat).setNick(QStringLiteral("李娜"));

    const QString userInfo = QStringLiteral("/ctx/tks2/oum114");
    m_server.setReply(userInfo,
        FakeRestServer::json(QVariantMap { { "retCode", "200" },
            { "result",
                QVariantMap { { "userId", 2 }, { "buId", kPeer }, { "organId", 12 }, { "organAbbr", "华东" },
                    { "nickName", "娜姐" }, { "mode", 0 } } } }));
    m_server.clearRequests();
    QSignalSpy repaints(EventUpdateUI::instance(), &EventUpdateUI::UpdateUI);

    // Her first line under the new name: the row's title, the avatar's
    // letter and the pickers, all read from her record and the chat's name,
    // follow.
    receive(chatId, QStringLiteral("n1"), QStringLiteral("娜姐"));
    QTRY_COMPARE(chat->getName(), QStringLiteral("娜姐-华东"));
    HVUser* peer = ctx()->GetUser(QString::fromLatin1(kPeer));
    QCOMPARE(peer->getNick(), QStringLiteral("娜姐"));
    QCOMPARE(ChatSession(chat).getNick(), QStringLiteral("娜姐"));
    QCOMPARE(ChatSession(chat).getDisplayName(), QStringLiteral("娜姐-华东"));
    QVERIFY(repaints.contains({ QString::fromLatin1(kPeer) }));
    QCOMPARE(m_server.requestCount(userInfo), 1);

    // Lines of history sent under the old name ask nothing: she was asked
    // about a moment ago, and her name stays.
    receive(chatId, QStringLiteral("n0"), QStringLiteral("李娜"));
    receive(chatId, QStringLiteral("n00"), QStringLiteral("李娜"));
    receive(chatId, QStringLiteral("n2"), QStringLiteral("娜姐"));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCoreApplication::processEvents();
    QCOMPARE(m_server.requestCount(userInfo), 1);
    QCOMPARE(peer->getNick(), QStringLiteral("娜姐"));
    QCOMPARE(chat->getName(), QStringLiteral("娜姐-华东"));
    // Each line keeps the name it came with.
    QCOMPARE(ChatSession::findMessage(chatId, QString::fromLatin1(kPeer) + QStringLiteral("_n0"))
                 ->getExtendParam(QStringLiteral("nick"), QStringLiteral("business"))
                 .toString(),
        QStringLiteral("李娜"));
}

QTEST_MAIN(TestSenderNames)
#include "tst_sendernames.moc"
