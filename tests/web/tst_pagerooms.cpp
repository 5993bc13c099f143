// The room commands of pages against a real prosody: what the server and a
// second account see when a page joins, fills and leaves a room.
#include "ApiServiceBase.h"
#include "ChatMessage.h"
#include "ChatSession.h"
#include "DefaultPersistenceService.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVLoginInfo.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "IHVCodec.h"
#include "IImAccountService.h"
#include "ImTestConfig.h"
#include "JsOperations.h"
#include "PageCommandFixture.h"
#include "ProsodyRooms.h"
#include "ProsodyServer.h"
#include "SessionData.h"
#include "TestHome.h"
#include "XmppProbe.h"

#include <QtTest>

namespace {

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// Bodies "<id>|<businessType>|<text>|<linkNo>", enough to see notices.
class NoticeCodec final : public IHVCodec
{
public:
    // Called for outgoing messages. The text isn't escaped, so one holding a bar splits into more
    // than four parts when it is decoded.
    QString Encode(HVMessage message) override
    {
        const ChatMessage chat(message);
        return QStringList { message.getID(), chat.getBusinessType(), chat.getText(), chat.getLinkNo() }.join('|');
    }
    // Takes the id out of the body so that tests can look a message up by it: "before|x|y|z" gets
    // the id "before". A body without exactly four parts keeps the id the message came with, but
    // its whole body is stored either way.
    void Decode(HVMessage& message, QString body) override
    {
        const QStringList parts = body.split(QLatin1Char('|'));
        if (parts.size() == 4)
            message.setID(parts.at(0));
        message.setBody(body);
    }
    void DecodePubSub(HVMessage&, QHash<QString, QVariant>) override { }
};

// Registers a contact whose nick and abbr later show up joined in notices, as "Bob-BB" for nick
// Bob and abbr BB.
void addUser(const QString& buid, int ext, int organ, const QString& nick, const QString& abbr)
{
    HVUser user;
    user.setID(buid);
    user.setExtID(ext);
    user.setNick(nick);
    user.setOrgId(QString::number(organ));
    user.setOrgsName(abbr);
    ctx()->OnAddUser(user);
}

} // namespace

// Qt Test runs the slots in the order they are declared, and the quit test relies on that: it
// leaves the room the join test made.
class TestPageRooms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void joinNewRoomWithNotice();
    void quitLeavesTheRoom();

private:
    QString roomJid(const QString& room) const { return room + QLatin1Char('@') + m_prosody.mucDomain(); }
    void bobSays(const QString& to, const QString& type, const QString& body);
    // The room's affiliations as the server holds them: "user=affiliation,..".
    QString affiliations(const QString& room);

    TestHome m_home;
    ProsodyServer m_prosody { ProsodyRooms::options() };
    FakeRestServer m_server;
    std::unique_ptr<XmppProbe> m_bob;
    // Set by joinNewRoomWithNotice and read by quitLeavesTheRoom; empty until the join test has
    // run.
    QString m_room;
};

void TestPageRooms::initTestCase()
{
    QVERIFY2(ProsodyRooms::startPeers(m_prosody, m_home, m_server), qPrintable(m_prosody.lastError()));
    // Gives REST calls without a reply of their own a "200" with a null result.
    m_server.setDefaultReply(FakeRestServer::json(QVariantMap { { "retCode", "200" }, { "result", QVariant() } }));
    HVPlatform::instance()->setLoginTimings(0, 20);
    HVPlatform::instance()->init(new LoginOnly, new DefaultPersistenceService, new NoticeCodec);

    ProsodyRooms::setMe();
    QVERIFY(ProsodyRooms::logIn());
    // Both names must be known before the join, as its notice is checked for them.
    addUser(QStringLiteral("1001"), 11, 7, QStringLiteral("Li"), QStringLiteral("ABC"));
    addUser(QStringLiteral("2002"), 3, 12, QStringLiteral("Bob"), QStringLiteral("BB"));

    m_bob = ProsodyRooms::connectBob(m_prosody);
    QVERIFY(m_bob);
}

void TestPageRooms::cleanupTestCase()
{
    // Lets queued page commands finish while the platform still exists, before uninit.
    JsOperations::instance()->waitForQueued();
    HVPlatform::instance()->uninit();
    XmppProbe::release(m_bob);
}

void TestPageRooms::bobSays(const QString& to, const QString& type, const QString& body)
{
    const std::string target = to.toStdString();
    const std::string kind = type.toStdString();
    const std::string text = body.toStdString();
    // The lambda holds its own copies of the strings, so it doesn't depend on the caller's
    // arguments. gloox deletes the tag after sending it, and the body belongs to its parent tag,
    // so neither is freed here.
    m_bob->post([this, target, kind, text] {
        auto* message = new gloox::Tag("message");
        message->addAttribute("to", target);
        message->addAttribute("type", kind);
        new gloox::Tag(message, "body", text);
        m_bob->client().send(message);
    });
}

// Bob asks with a chat message "#affiliations#<room>" and waits for a body that starts with the
// same words plus a closing "#". That last "#" keeps a longer room id with the same beginning from
// matching. What follows it is returned.
QString TestPageRooms::affiliations(const QString& room)
{
    const QString prefix = QStringLiteral("#affiliations#%1#").arg(room);
    // Taken before the question goes out, so an answer to an earlier call isn't mistaken for this
    // one.
    const int from = m_bob->messages().size();
    bobSays(m_prosody.jid("1001"), QStringLiteral("chat"), QStringLiteral("#affiliations#") + room);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        const QVector<ProbeMessage> got = m_bob->messages();
        for (int i = from; i < got.size(); ++i) {
            if (got.at(i).body.startsWith(prefix))
                return got.at(i).body.mid(prefix.size());
        }
        QTest::qWait(20);
    }
    // Holds neither "1001=" nor "2002=", so a caller's check fails and prints this text.
    return QStringLiteral("no answer");
}

void TestPageRooms::joinNewRoomWithNotice()
{
    m_room = ChatSession::newSessionId(ChatSessionGroup, QString());
    RecordingPage page;
    JsOperations::instance()->dispatch(QStringLiteral("joinChatRoom"),
        QVariantMap { { "roomId", m_room }, { "buids", QVariantList { "2002" } }, { "notice", 1 } }, &page);
    QTRY_VERIFY_WITH_TIMEOUT(ChatSession::findSession(m_room), 15000);
    // The server holds the room with me and the page's member.
    const QString held = affiliations(m_room);
    QVERIFY2(held.contains(QStringLiteral("1001=")) && held.contains(QStringLiteral("2002=")), qPrintable(held));
    // The order counts here: the page named only 2002, and the own account 1001 comes after it.
    QCOMPARE(ChatSession::findSession(m_room)->members(), (QStringList { "2002", "1001" }));

    // Bob sees the join notice, live or from the room's history.
    ProsodyRooms::enterRoom(*m_bob, roomJid(m_room));
    // The bars are the codec's separators: the id stands before the first, and an empty or filled
    // linkNo follows the last.
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody(QStringLiteral("|muc_addmember|Bob-BB、Li-ABC 加入聊天|")), 15000);
    JsOperations::instance()->waitForQueued();
    QVERIFY(page.log()->boxes.isEmpty());
}

void TestPageRooms::quitLeavesTheRoom()
{
    QVERIFY(!m_room.isEmpty());
    // Bob is in when the room's messages reach the client.
    bobSays(roomJid(m_room), QStringLiteral("groupchat"), QStringLiteral("before|x|y|z"));
    // Shows that room messages do arrive before the quit; without it, their absence later would
    // prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage(m_room, QStringLiteral("before")), 15000);

    RecordingPage page;
    JsOperations::instance()->dispatch(QStringLiteral("quitChatRoom"), QVariantMap { { "roomId", m_room } }, &page);
    JsOperations::instance()->waitForQueued();
    // The text is empty here, hence the two bars in a row, and linkNo carries the id of the one
    // who left.
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->hasBody(QStringLiteral("|muc_removemember||1001")), 15000);

    // Out of the room: once the leave has gone through, bob's room messages
    // no longer reach the client while his direct messages after them do.
    bool left = false;
    // Each round sends a room message and then a direct one. Once the direct one is in, a missing
    // room message counts as not delivered. If late0 still arrives, the loop waits 100 ms and
    // tries late1 and after1; new ids are needed because late0 stays findable.
    for (int i = 0; i < 50 && !left; ++i) {
        const QString late = QStringLiteral("late%1").arg(i);
        const QString after = QStringLiteral("after%1").arg(i);
        bobSays(roomJid(m_room), QStringLiteral("groupchat"), late + QStringLiteral("|x|y|z"));
        bobSays(m_prosody.jid("1001"), QStringLiteral("chat"), after + QStringLiteral("|x|y|z"));
        // Direct messages are looked up under the sender's id, 2002, and room messages under the
        // room id.
        QTRY_VERIFY_WITH_TIMEOUT(ctx()->GetHVMessage(QStringLiteral("2002"), after), 15000);
        left = !ctx()->GetHVMessage(m_room, late);
        if (!left)
            QTest::qWait(100);
    }
    QVERIFY(left);
}

int main(int argc, char** argv)
{
    // Must exist before the tests run, since their timed waits process events, and being declared
    // first it outlives the test object.
    QApplication app(argc, argv);
    TestPageRooms test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagerooms.moc"
