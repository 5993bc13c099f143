// Notices the client sends into a session itself.
#include "ApiServiceBase.h"
#include "ChatMessage.h"
#include "ChatNotices.h"
#include "FakeLogin.h"
#include "FakePlugins.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVLoginInfo.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "IContextService.h"
#include "PushMessage.h"
#include "TestHome.h"

#include <QtTest>

namespace {

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// The session's stored messages with that text.
QList<HVMessage*> withText(HVSession* session, const QString& text)
{
    // The list holds the same pointers that session->getMsgList() hands out, so the tests read
    // messages through them and delete nothing.
    QList<HVMessage*> found;
    for (HVMessage* message : session->getMsgList())
        if (ChatMessage(*message).getText() == text)
            found << message;
    return found;
}

// Stands in for the IM connection by recording. Each call to SendIMMessage appends the session id
// and the message to sent and passes nothing on, so a test can tell a notice that goes out from
// one that is only stored.
class SendingIm : public FakeImService
{
public:
    QList<QPair<QString, HVMessage>> sent;
    void SendIMMessage(const QString& sessionId, HVMessage message) override { sent << qMakePair(sessionId, message); }
};

} // namespace

// All tests share one logged-in platform and the room jzt_1_room from initTestCase(). init()
// empties only the record of sent messages; notices stored in a room stay there for the tests
// after it, so each test has to look for a text or id of its own.
class TestChatNotices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void noticeSentNotStored_data();
    void noticeSentNotStored();
    void unknownSessionSendsNothing();
    void linkText();
    void localNoticeStored_data();
    void localNoticeStored();
    void joinNoticeOnlyForKnownRoom();

private:
    TestHome m_home;
    FakeRestServer m_server;
    // Filled in by the factory set in initTestCase(). init() uses it without a null check, so the
    // login must have built the service before the first test runs.
    SendingIm* m_im = nullptr;
};

void TestChatNotices::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.setDefaultReply(FakeRestServer::raw(R"({"retCode":"200","result":{}})", "application/json"));
    useFakePeers(m_home, m_server);
    // Set before the login, so that the platform has it when it needs an IM service. The lambda
    // keeps the pointer because the tests read the recorder later.
    HVPlatform::instance()->setImServiceFactory([this] {
        m_im = new SendingIm;
        return m_im;
    });
    QVERIFY(logInWithPlugins(new FakeBusiness, new FakePersistence, new FakeCodec));

    HVSession room;
    room.setID(QStringLiteral("jzt_1_room"));
    room.setType(HV_SESSION_ROOM);
    QVERIFY(ctx()->OnAddSession(room));
}

void TestChatNotices::cleanupTestCase()
{
    HVPlatform::instance()->uninit();
}

void TestChatNotices::init()
{
    // Runs before every data row too, so a size of 1 or an empty list speaks of the current row
    // alone.
    m_im->sent.clear();
}

void TestChatNotices::noticeSentNotStored_data()
{
    QTest::addColumn<int>("subtype");
    QTest::addColumn<int>("stored");
    QTest::newRow("all") << 0 << 0;
    QTest::newRow("own") << 1 << 1;
    QTest::newRow("none") << 3 << 3;
}

void TestChatNotices::noticeSentNotStored()
{
    QFETCH(int, subtype);
    QFETCH(int, stored);
    // Read before the call, so a notice stamped during it cannot carry an earlier time.
    const quint64 before = QDateTime::currentMSecsSinceEpoch();
    sendNoticeMessage(QStringLiteral("敏感词提示"), subtype, QStringLiteral("jzt_1_room"));
    QCOMPARE(m_im->sent.size(), 1);
    QCOMPARE(m_im->sent.first().first, QStringLiteral("jzt_1_room"));
    const ChatMessage notice(m_im->sent.first().second);
    QCOMPARE(notice.getType(), 12u);
    QCOMPARE(notice.getSessionId(), QStringLiteral("jzt_1_room"));
    QCOMPARE(notice.getSenderId(), QStringLiteral("1001"));
    QVERIFY(notice.getID().startsWith(QStringLiteral("1001_")));
    // The prefix "1001_" alone has five characters, so a longer id proves that something follows
    // it.
    QVERIFY(notice.getID().size() > 5);
    QVERIFY(notice.getTime() >= before);
    QCOMPARE(notice.getSubtype(), stored);
    QCOMPARE(notice.getText(), QStringLiteral("敏感词提示"));
    // The id that was just sent is not found in the room: this kind of notice goes out without
    // leaving a local copy.
    QVERIFY(!ctx()->GetSession(QStringLiteral("jzt_1_room"))->getMessage(notice.getID()));
}

void TestChatNotices::unknownSessionSendsNothing()
{
    // No session with this id was ever added, so the notice is dropped before it reaches the
    // recorder.
    sendNoticeMessage(QStringLiteral("x"), 0, QStringLiteral("jzt_1_elsewhere"));
    QVERIFY(m_im->sent.isEmpty());
}

void TestChatNotices::linkText()
{
    ChatMessage message;
    setMessageLinkText(message, QStringLiteral("申请加入"));
    QCOMPARE(message.getLocalParam(QStringLiteral("linkText")).toString(), QStringLiteral("申请加入"));
    // The pointer form is used from here on. An empty text leaves the parameter reading as empty,
    // and a null pointer below has to be accepted quietly.
    setMessageLinkText(&message, QString());
    QVERIFY(message.getLocalParam(QStringLiteral("linkText")).toString().isEmpty());
    setMessageLinkText(nullptr, QStringLiteral("ignored"));
}

void TestChatNotices::localNoticeStored_data()
{
    QTest::addColumn<int>("subtype");
    QTest::addColumn<int>("stored");
    QTest::newRow("all") << 0 << 0;
    QTest::newRow("none") << 3 << 3;
}

void TestChatNotices::localNoticeStored()
{
    QFETCH(int, subtype);
    QFETCH(int, stored);
    HVSession* room = ctx()->GetSession(QStringLiteral("jzt_1_room"));
    // Both rows write into the same room and their notices stay there. With the subtype in the
    // text the rows end in 0 and 3, so withText() finds exactly one message for each.
    const QString text = QStringLiteral("你已退出 %1").arg(subtype);
    insertNoticeMessage(text, subtype, QStringLiteral("jzt_1_room"));
    QVERIFY(m_im->sent.isEmpty());
    const QList<HVMessage*> found = withText(room, text);
    QCOMPARE(found.size(), 1);
    const ChatMessage notice(*found.first());
    QCOMPARE(notice.getType(), 12u);
    QCOMPARE(notice.getSenderId(), QStringLiteral("1001"));
    QVERIFY(notice.getID().startsWith(QStringLiteral("1001_")));
    QCOMPARE(notice.getSubtype(), stored);

    // A notice for an unknown session must not bring that session into being.
    insertNoticeMessage(QStringLiteral("x"), 0, QStringLiteral("jzt_1_elsewhere"));
    QVERIFY(!ctx()->GetSession(QStringLiteral("jzt_1_elsewhere")));
}

void TestChatNotices::joinNoticeOnlyForKnownRoom()
{
    PushMessage push;
    push.content = QStringLiteral("王芳 加入了群聊");
    // The target room travels in the push's own parameters, as does the id that later appears as
    // the notice's sender.
    push.params = { { QStringLiteral("roomId"), QStringLiteral("jzt_2_later") }, { QStringLiteral("buId"), QStringLiteral("2002") } };
    insertGroupJoinNotice(push, QStringLiteral("查看"), QStringLiteral("muc_directJoin"));
    QVERIFY(!ctx()->GetSession(QStringLiteral("jzt_2_later")));

    HVSession later;
    later.setID(QStringLiteral("jzt_2_later"));
    later.setType(HV_SESSION_ROOM);
    QVERIFY(ctx()->OnAddSession(later));
    insertGroupJoinNotice(push, QStringLiteral("查看"), QStringLiteral("muc_directJoin"));
    HVSession* room = ctx()->GetSession(QStringLiteral("jzt_2_later"));
    const QList<HVMessage*> found = withText(room, push.content);
    // The same push was handed over twice, but the first time the room did not exist; one match
    // shows that the early notice was not kept back for later.
    QCOMPARE(found.size(), 1);
    const ChatMessage notice(*found.first());
    QCOMPARE(notice.getType(), 12u);
    // Sent by the member who joined, yet numbered as the user's own.
    QCOMPARE(notice.getSenderId(), QStringLiteral("2002"));
    QVERIFY(notice.getID().startsWith(QStringLiteral("1001_")));
    QCOMPARE(notice.getSubtype(), 0);
    QCOMPARE(notice.getBusinessType(), QStringLiteral("muc_directJoin"));
    QCOMPARE(notice.getLocalParam(QStringLiteral("linkText")).toString(), QStringLiteral("查看"));
    QVERIFY(m_im->sent.isEmpty());
}

// Nothing here builds a widget, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestChatNotices)
#include "tst_chatnotices.moc"
