// The bridge commands of any page and the mine page's profile command, with
// the platform logged in against fakes.
#include "ApiService.h"
#include "CPhpDialog.h"
#include "ApiServiceBase.h"
#include "ChatMessage.h"
#include "ChatSession.h"
#include "EventMessageReceiver.h"
#include "EventUpdateUI.h"
#include "FakeLogin.h"
#include "FakePlugins.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVEventMessage.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVMineBrowser.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "JsOperations.h"
#include "PageCommandFixture.h"
#include "ProgramWindows.h"
#include "SessionData.h"
#include "TestHome.h"
#include "WebEngine.h"
#include "WebTestPage.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMutex>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

IContextService* ctx()
{
    return pageTestContext();
}

} // namespace

// Drives the bridge by posting JSON text as a page would, or by calling dispatch directly, and
// then looks at what reached the fake messenger, the fake server, the page's callback or the
// screen. Login, roster and the eight listed sessions are built once and shared by all tests, so a
// test that changes shared data must put it back or use ids of its own.
class TestPageCommands : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before the tests, init before each test and each data row,
    // and cleanupTestCase once at the end. If initTestCase fails, the tests are not run, so they
    // may rely on everything it sets up.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void sendChatMessageDecodesBody_data();
    void sendChatMessageDecodesBody();
    void sendChatMessageRefusals_data();
    void sendChatMessageRefusals();
    void queuedMessagesKeepOrder();
    void getSessionsFiltersByType_data();
    void getSessionsFiltersByType();
    void getSessionsEntries();
    void getSessionsWithoutCallbackName();
    void mineUpdatesProfile();
    void joinExistingRoomAddsOnlyNewMembers();
    void joinRefusedForUnknownMember_data();
    void joinRefusedForUnknownMember();
    void joinNewRoomQuietlyAsksServer_data();
    void joinNewRoomQuietlyAsksServer();
    void pageDrivesTheClientEndToEnd();
    void openurlShowsThePageDialog_data();
    void openurlShowsThePageDialog();
    void activeMainWindowRestoresAMinimisedWindow();

private:
    HVSession* addSession(const QString& id);
    // The page's recorded callback values after the frame is ready.
    std::unique_ptr<HVBrowserFrame> readyFrame(std::unique_ptr<CommandLog>& log);
    QStringList sessionIdsOf(const QString& answer) const;

    TestHome m_home;
    FakeRestServer m_server;
    // Set by the factory that initTestCase installs, when the platform asks for its messenger. It
    // is null until then, and init uses it without a check.
    SendingIm* m_im = nullptr;
    QString m_page;
    // Owns the views that the session provider hands out as raw pointers. Their order matters:
    // initTestCase reaches them by index, and the getSessions tests expect answers in this order.
    std::vector<std::unique_ptr<ChatSession>> m_views;
};

void TestPageCommands::initTestCase()
{
    QVERIFY(m_server.start());
    // Any request without a reply of its own gets this refusal, well formed as JSON, so a test
    // that needs a successful answer has to set one for its path.
    m_server.setDefaultReply(FakeRestServer::raw(R"({"retCode":"500","result":{}})", "application/json"));
    useFakePeers(m_home, m_server);
    // The factory has to be in place before the login below, or m_im would not point to the
    // messenger that the platform works with.
    HVPlatform::instance()->setImServiceFactory([this] {
        m_im = new SendingIm;
        return m_im;
    });
    QVERIFY(logInWithPlugins(new FakeBusiness, new FakePersistence, new MarkingCodec));

    // 1001 is the logged-in user, of organisation 5, and 2002 is a known person of organisation 9.
    // Later checks depend on these values, for instance "Li-O9、Me-O5" in the join notice and "Org
    // 9" in the session entries.
    ctx()->OnAddUser(makeUser(QStringLiteral("1001"), 1, QStringLiteral("Me"), QStringLiteral("5")));
    ctx()->OnAddUser(makeUser(QStringLiteral("2002"), 2002, QStringLiteral("Li"), QStringLiteral("9")));
    // The session data must name the same user and organisation as the roster entry for 1001.
    // Organisation 5 is also what sets organ_0_mine, a colleague, apart from organ_0_other.
    UserInfo me;
    me.buID = QStringLiteral("1001");
    me.organID = 5;
    SessionData::setUserInfo(me);

    QVERIFY(m_home.writeFile(QStringLiteral("pages/page.html"), recordingPage("page")));
    m_page = m_home.filePath(QStringLiteral("pages/page.html"));

    // One session for each kind of id that the type filter has to tell apart. Adding or moving an
    // id shifts the indexes used below and the lists expected by getSessionsFiltersByType.
    const QStringList ids { QStringLiteral("jzt_1_a"), QStringLiteral("organ_0_mine"), QStringLiteral("organ_0_other"),
        QStringLiteral("union_u"), QStringLiteral("jzt_4_g"), QStringLiteral("jzt_0_s"), QStringLiteral("jzt_3_k_b"),
        QStringLiteral("hctprojectroom_p") };
    for (const QString& id : ids)
        m_views.push_back(std::make_unique<ChatSession>(addSession(id)));
    // The two organ_0 sessions differ in their organisation: 5 is the user's own and is expected
    // under type 7, while 9 is foreign and is expected under type 1.
    m_views[1]->setOrganId(QStringLiteral("5"));
    m_views[2]->setOrganId(QStringLiteral("9"));
    m_views[2]->setUserId(QStringLiteral("2002"));
    m_views[3]->setUserId(QStringLiteral("777")); // unknown to the roster
    // The list is built anew from m_views at each call and keeps its order. The lambda holds this,
    // so cleanupTestCase has to remove it before the test object goes away.
    JsOperations::setSessionProvider([this] {
        QList<ChatSession*> sessions;
        for (const auto& view : m_views)
            sessions << view.get();
        return sessions;
    });
}

void TestPageCommands::init()
{
    // Without this, a count such as sent().size() == 1 would include messages left by the test or
    // data row before.
    m_im->clear();
    m_server.clearRequests();
}

void TestPageCommands::cleanupTestCase()
{
    // The provider goes first because it points into this object. Commands still queued are then
    // finished while the platform is up, and only after that is the platform taken down.
    JsOperations::setSessionProvider(nullptr);
    JsOperations::instance()->waitForQueued();
    HVPlatform::instance()->uninit();
}

// Every session gets the same room type, so the kinds that getSessions tells apart cannot come
// from this field. A session added here is seen by getSessions only if it is also wrapped in
// m_views; the rooms made by the join tests are not.
HVSession* TestPageCommands::addSession(const QString& id)
{
    HVSession session;
    session.setID(id);
    session.setType(HV_SESSION_ROOM);
    return ctx()->OnAddSession(session);
}

// Returns a frame that has loaded the recording page and counts as ready, and fills log with the
// recorder attached to it. The tests that post commands through a frame start here.
std::unique_ptr<HVBrowserFrame> TestPageCommands::readyFrame(std::unique_ptr<CommandLog>& log)
{
    auto frame = std::make_unique<HVBrowserFrame>();
    // The recorder is attached before loading starts, so that the page's first message, pageup,
    // cannot be missed.
    log = std::make_unique<CommandLog>(frame.get());
    frame->loadUrl(m_page, false);
    // QVERIFY and QTRY_VERIFY leave the enclosing function with a plain return, which does not
    // compile in a function that returns a value; hence the lambda. A failure inside it marks the
    // test as failed, but the frame is still returned and the caller goes on.
    [&] {
        QVERIFY(log->waitFor(QStringLiteral("pageup")) >= 0);
        // Loading alone does not make the frame ready here: the page first reports pageup, then
        // sends removeloading, and only then is isPageReady awaited.
        pageSendsText(frame.get(), QStringLiteral(R"({"type":"removeloading"})"));
        QTRY_VERIFY(frame->isPageReady());
    }();
    return frame;
}

// Keeps the order of the answer. Text that is not a JSON array gives an empty list, and an entry
// without sessionId gives an empty string.
QStringList TestPageCommands::sessionIdsOf(const QString& answer) const
{
    QStringList ids;
    const QJsonArray entries = QJsonDocument::fromJson(answer.toUtf8()).array();
    for (const QJsonValue& entry : entries)
        ids << entry.toObject().value(QStringLiteral("sessionId")).toString();
    return ids;
}

void TestPageCommands::sendChatMessageDecodesBody_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("sender");
    // The body is itself JSON inside a string. It must arrive as the plain text {"k":1}, with the
    // escaping removed and no further change.
    QTest::newRow("text body, me as sender") << R"({"roomId":"jzt_1_a","msg":"{\"k\":1}"})"
                                             << R"({"k":1})"
                                             << "1001";
    // A body given as an object is turned into compact JSON text. Qt keeps object keys sorted, so
    // b before a in the command becomes a before b in the expected text.
    QTest::newRow("object body") << R"({"roomId":"jzt_1_a","msg":{"b":"x'y","a":2}})"
                                 << R"({"a":2,"b":"x'y"})"
                                 << "1001";
    QTest::newRow("array body, me named as sender") << R"({"roomId":"jzt_1_a","msg":[1,"2"],"senderId":"1001"})"
                                                    << R"([1,"2"])"
                                                    << "1001";
}

void TestPageCommands::sendChatMessageDecodesBody()
{
    QFETCH(QString, params);
    QFETCH(QString, body);
    QFETCH(QString, sender);
    std::unique_ptr<CommandLog> log;
    auto frame = readyFrame(log);
    pageSendsText(frame.get(), QStringLiteral(R"({"type":"sendChatMessage","params":%1})").arg(params));
    // The command is handled asynchronously, so the check polls until the message shows up in the
    // fake.
    QTRY_COMPARE(m_im->sent().size(), 1);
    const auto sent = m_im->sent().first();
    QCOMPARE(sent.first, QStringLiteral("jzt_1_a"));
    // The prefix must stand before the page's text, so a body that skipped the decoding step would
    // fail here even if its content were right.
    QCOMPARE(sent.second.getBody(), QStringLiteral("decoded:") + body);
    QCOMPARE(sent.second.getType(), 1u);
    QCOMPARE(sent.second.getSessionId(), QStringLiteral("jzt_1_a"));
    QCOMPARE(sent.second.getSenderId(), sender);
    // Only the start of the message id is fixed: the room id and an underscore. The remainder is
    // left open.
    QVERIFY(sent.second.getID().startsWith(QStringLiteral("jzt_1_a_")));
    // The bridge's command never reaches the frame's subscribers.
    QVERIFY(!log->types().contains(QStringLiteral("sendChatMessage")));
}

// Each row spoils one thing only: the room is missing or unknown, the body is missing, or the
// sender is unknown or somebody else. A refusal can therefore be traced to that one cause.
void TestPageCommands::sendChatMessageRefusals_data()
{
    QTest::addColumn<QString>("params");
    QTest::newRow("no room") << R"({"msg":"x"})";
    QTest::newRow("unknown room") << R"({"roomId":"jzt_1_none","msg":"x"})";
    QTest::newRow("no body") << R"({"roomId":"jzt_1_a"})";
    QTest::newRow("unknown sender") << R"({"roomId":"jzt_1_a","msg":"x","senderId":"9999"})";
    // A page speaks for the logged-in user only, not for a known colleague.
    QTest::newRow("another user as sender") << R"({"roomId":"jzt_1_a","msg":"x","senderId":"2002"})";
}

void TestPageCommands::sendChatMessageRefusals()
{
    QFETCH(QString, params);
    // Every refusal shows a box; closing boxes as they come keeps the test going.
    int boxes = 0;
    QTimer closer;
    // A modal box blocks its caller but keeps the event loop running, so a timer can still fire,
    // count the box and close it. When no box is open, the tick does nothing.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++boxes;
            modal->close();
        }
    });
    closer.start(50);

    std::unique_ptr<CommandLog> log;
    auto frame = readyFrame(log);
    pageSendsText(frame.get(), QStringLiteral(R"({"type":"sendChatMessage","params":%1})").arg(params));
    // The first wait shows that the refusal was reported. The queue is then drained, so that a
    // message sent in spite of the box would already be in the list when it is checked for
    // emptiness.
    QTRY_COMPARE_WITH_TIMEOUT(boxes, 1, 20000);
    JsOperations::instance()->waitForQueued();
    QVERIFY(m_im->sent().isEmpty());
}

void TestPageCommands::queuedMessagesKeepOrder()
{
    std::unique_ptr<CommandLog> log;
    auto frame = readyFrame(log);
    // All five commands are posted without waiting in between, so they can pile up in the queue.
    // Their params also hold a type of their own, x, which must not be taken for the command's
    // type.
    for (int i = 0; i < 5; ++i)
        pageSendsText(frame.get(),
            QStringLiteral(R"({"type":"sendChatMessage","params":{"roomId":"jzt_1_a","msg":"m%1","type":"x"}})")
                .arg(i));
    QTRY_COMPARE(m_im->sent().size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(m_im->sent().at(i).second.getBody(), QStringLiteral("decoded:m%1").arg(i));
}

void TestPageCommands::getSessionsFiltersByType_data()
{
    QTest::addColumn<QString>("types");
    QTest::addColumn<QStringList>("ids");
    const QStringList all { "jzt_1_a", "organ_0_mine", "organ_0_other", "union_u", "jzt_4_g", "jzt_0_s", "jzt_3_k_b",
        "hctprojectroom_p" };
    // The types text is pasted right after the callback, comma included: ,"types":[3] gives
    // {"callback":"record","types":[3]}. An empty text leaves the key out altogether, which must
    // mean the same as an empty list: no filter.
    QTest::newRow("missing") << "" << all;
    QTest::newRow("empty") << R"(,"types":[])" << all;
    // Type 6 alone lets every session through, including hctprojectroom_p, which none of the
    // narrower rows expects.
    QTest::newRow("every kind") << R"(,"types":[6])" << all;
    QTest::newRow("group chats") << R"(,"types":[3])" << QStringList { "jzt_1_a", "jzt_3_k_b" };
    QTest::newRow("other organisations") << R"(,"types":[1])" << QStringList { "organ_0_other" };
    // The number is given as a string here and must work like the plain number 7.
    QTest::newRow("colleagues") << R"(,"types":["7"])" << QStringList { "organ_0_mine" };
    // The answer follows the order of the sessions, not of the types: organ_0_mine, type 7, comes
    // before organ_0_other, type 1, although 1 is asked for first.
    QTest::newRow("both organisation kinds") << R"(,"types":[1,7])" << QStringList { "organ_0_mine", "organ_0_other" };
    QTest::newRow("services and unions") << R"(,"types":[2,4,5])" << QStringList { "union_u", "jzt_4_g", "jzt_0_s" };
    // A type that matches nothing gives an empty answer, not the full list that an empty filter
    // gives. The callback must still be called, since the test waits for one recorded value.
    QTest::newRow("no such type") << R"(,"types":[8])" << QStringList();
}

void TestPageCommands::getSessionsFiltersByType()
{
    QFETCH(QString, types);
    QFETCH(QStringList, ids);
    std::unique_ptr<CommandLog> log;
    auto frame = readyFrame(log);
    pageSendsText(frame.get(), QStringLiteral(R"({"type":"getSessions","params":{"callback":"record"%1}})").arg(types));
    QTRY_COMPARE(log->recorded().size(), 1);
    QCOMPARE(sessionIdsOf(log->recorded().first()), ids);
}

void TestPageCommands::getSessionsEntries()
{
    std::unique_ptr<CommandLog> log;
    auto frame = readyFrame(log);
    // These types bring in one entry of each shape checked below: organ_0_other by type 1, union_u
    // by type 2, and the two group chats by type 3.
    pageSendsText(
        frame.get(), QStringLiteral(R"({"type":"getSessions","params":{"callback":"record","types":[1,2,3]}})"));
    QTRY_COMPARE(log->recorded().size(), 1);
    QMap<QString, QJsonObject> entries;
    // Keyed by session id, so the checks do not depend on the order of the answer. An id that is
    // absent yields an empty object, and the value checks then fail.
    for (const QJsonValue& value : QJsonDocument::fromJson(log->recorded().first().toUtf8()).array())
        entries.insert(value.toObject().value(QStringLiteral("sessionId")).toString(), value.toObject());

    // The peer's id was set on the session itself, while nickname and organisation come from the
    // roster entry of user 2002. A session with a single peer carries no avatar key; the groups
    // below do.
    const QJsonObject peer = entries.value(QStringLiteral("organ_0_other"));
    QCOMPARE(peer.value(QStringLiteral("targetUID")).toString(), QStringLiteral("2002"));
    QCOMPARE(peer.value(QStringLiteral("targetNick")).toString(), QStringLiteral("Li"));
    QCOMPARE(peer.value(QStringLiteral("targetOName")).toString(), QStringLiteral("Org 9"));
    QCOMPARE(peer.value(QStringLiteral("targetOID")).toString(), QStringLiteral("9"));
    QCOMPARE(peer.value(QStringLiteral("targetBuId")).toString(), QStringLiteral("2002"));
    QVERIFY(!peer.contains(QStringLiteral("avatar")));

    // An unknown peer keeps the session's own keys only.
    const QJsonObject unknown = entries.value(QStringLiteral("union_u"));
    QCOMPARE(unknown.value(QStringLiteral("targetUID")).toString(), QStringLiteral("777"));
    QVERIFY(unknown.contains(QStringLiteral("title")));
    QVERIFY(unknown.contains(QStringLiteral("union")));
    QVERIFY(!unknown.contains(QStringLiteral("targetNick")));
    QVERIFY(!unknown.contains(QStringLiteral("targetBuId")));

    for (const QString& group : { QStringLiteral("jzt_1_a"), QStringLiteral("jzt_3_k_b") })
        QVERIFY(entries.value(group)
                    .value(QStringLiteral("avatar"))
                    .toString()
                    .startsWith(QStringLiteral("data:image/jpg;base64,")));
}

void TestPageCommands::getSessionsWithoutCallbackName()
{
    std::unique_ptr<CommandLog> log;
    auto frame = readyFrame(log);
    // A callback that is not a function name is never run as script.
    pageSendsText(frame.get(), QStringLiteral(R"({"type":"getSessions","params":{"callback":"record('x');record"}})"));
    // The proper call comes second. Had the first callback been run as script, record('x') would
    // have stored a value too, and the count or the leading bracket checked below would be wrong.
    pageSendsText(frame.get(), QStringLiteral(R"({"type":"getSessions","params":{"callback":"record"}})"));
    QTRY_COMPARE(log->recorded().size(), 1);
    // The checks below show that nothing came late: pool work is finished first, then a marker
    // makes the trip through the page, and only then is the count read again.
    QThreadPool::globalInstance()->waitForDone();
    pageSendsText(frame.get(), QStringLiteral(R"({"type":"marker"})"));
    QVERIFY(log->waitFor(QStringLiteral("marker")) >= 0);
    QCOMPARE(log->recorded().size(), 1);
    QVERIFY(log->recorded().first().startsWith(QLatin1Char('[')));
}

void TestPageCommands::mineUpdatesProfile()
{
    HVMineBrowser mine;
    // The spy exists before the page is loaded, so it also catches a signal that comes at once. It
    // collects signals over the whole test, and each wait below needs a further one.
    QSignalSpy updated(EventUpdateUI::instance(), &EventUpdateUI::UpdateUI);
    mine.loadRawUrl(m_page);
    QVERIFY(waitForPageLoaded(&mine, QStringLiteral("page.html")));

    pageSendsText(&mine, QStringLiteral(R"({"type":"updateUserInfo","params":{"nickName":"New Me"}})"));
    QVERIFY(updated.wait(20000));
    QCOMPARE(updated.first().first().toString(), QStringLiteral("1001"));
    HVUser* me = ctx()->GetUser(QStringLiteral("1001"));
    QCOMPARE(me->getNick(), QStringLiteral("New Me"));
    QCOMPARE(SessionData::getUserInfo().nickName, QStringLiteral("New Me"));
    // The command had no phone, so the stored number must still be empty: a key that is missing
    // changes nothing. The second command shows the same for the nickname.
    QCOMPARE(SessionData::getUserInfo().bindPhone, QString());

    pageSendsText(
        &mine, QStringLiteral(R"({"type":"updateUserInfo","params":{"phone":"13800000000","account":"acc"}})"));
    QVERIFY(updated.wait(20000));
    QCOMPARE(me->getNick(), QStringLiteral("New Me"));
    QCOMPARE(SessionData::getUserInfo().bindPhone, QStringLiteral("13800000000"));
    QCOMPARE(SessionData::getUserInfo().userName, QStringLiteral("acc"));

    // A new picture: the cache's path becomes the avatar and is announced.
    QList<QString> avatarEvents;
    // The connection ends when scope is destroyed. As scope is declared after avatarEvents, the
    // handler is gone before the list it writes to.
    QObject scope;
    connect(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived, &scope,
        [&](uint type, HVEventMessage msg) {
            if (type == 1020)
                avatarEvents << msg.getInfoString();
        });
    // The page only says that the avatar has changed and sends no path. The path in the event and
    // the one stored on the user must therefore be the same value, found by the client.
    pageSendsText(&mine, QStringLiteral(R"({"type":"updateUserInfo","params":{"avatar":true}})"));
    QVERIFY(updated.wait(20000));
    QCOMPARE(avatarEvents.size(), 1);
    QVERIFY(!avatarEvents.first().isEmpty());
    QCOMPARE(me->getAvatar(), avatarEvents.first());

    // The roster is shared: joinNewRoomQuietlyAsksServer runs later and expects "Me-O5" in its
    // notice, so the old nickname has to be put back.
    me->setNick(QStringLiteral("Me"));
}

void TestPageCommands::joinExistingRoomAddsOnlyNewMembers()
{
    HVSession* room = addSession(QStringLiteral("jzt_1_join"));
    // The user is already a member, so of the two people named in the command only 2002 is new.
    room->addUser(QStringLiteral("1001"));
    std::unique_ptr<CommandLog> log;
    auto frame = readyFrame(log);

    pageSendsText(frame.get(),
        QStringLiteral(R"({"type":"joinChatRoom","params":{"roomId":"jzt_1_join","uid":"2002a45",)"
                       R"("buids":["1001"],"topic":"x'y","callback":"cb","browser":"b","type":"t"}})"));
    QTRY_COMPARE(m_im->modified(), QStringList { QStringLiteral("jzt_1_join") });
    // The user id's suffix follows an id that has none of its own.
    QCOMPARE(room->members(), (QStringList { QStringLiteral("1001"), QStringLiteral("2002a45") }));
    // The group under which the room keeps the page's own parameters. The same key can be looked
    // up under other groups, so each check has to name it.
    const QString business = QStringLiteral("business");
    QCOMPARE(room->getExtendParam(QStringLiteral("topic"), business).toString(), QStringLiteral("x'y"));
    QCOMPARE(room->getExtendParam(QStringLiteral("callback"), business).toString(), QStringLiteral("cb"));
    // The bridge's own keys stay out of the room.
    QVERIFY(!room->getExtendParam(QStringLiteral("type"), business).isValid());
    QVERIFY(!room->getExtendParam(QStringLiteral("browser"), business).isValid());
    QVERIFY(!room->getExtendParam(QStringLiteral("roomId"), business).isValid());
    QVERIFY(!room->getExtendParam(QStringLiteral("uid"), business).isValid());

    // Only members already in the room: nothing to write, no notice.
    m_im->clear();
    // The command names just 1001, who is already in the room, and asks for a notice. Neither a
    // member change nor a notice may follow.
    pageSendsText(frame.get(),
        QStringLiteral(R"({"type":"joinChatRoom","params":{"roomId":"jzt_1_join","buids":["1001"],"notice":1}})"));
    // Proves that nothing happened without waiting for a fixed time. Commands keep their order, so
    // once this message has arrived the join before it has been handled, and a notice would have
    // made the count two.
    pageSendsText(
        frame.get(), QStringLiteral(R"({"type":"sendChatMessage","params":{"roomId":"jzt_1_join","msg":"after"}})"));
    QTRY_COMPARE(m_im->sent().size(), 1);
    QCOMPARE(m_im->sent().first().second.getBody(), QStringLiteral("decoded:after"));
    QVERIFY(m_im->modified().isEmpty());
}

void TestPageCommands::joinRefusedForUnknownMember_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("box");
    // The first two ids are valid, yet the join is refused as a whole: no member is added before
    // the whole list has been checked. Each row gives the exact text of the box, including the
    // rejected value.
    QTest::newRow("third buid unknown") << R"({"roomId":"jzt_1_join2","buids":["1001","2002","4711"]})"
                                        << "加入聊天室失败: 不合理的参数buid 4711";
    QTest::newRow("uid unknown") << R"({"roomId":"jzt_1_join2","uid":"4711","buids":["2002"]})"
                                 << "加入聊天室获取失败: 不合理的参数uid 4711";
    QTest::newRow("no room") << R"({"buids":["2002"]})"
                             << "加入聊天室获取失败: 缺少参数roomId";
    // The id has no prefix that tells its kind, so no session can be created from it. The box
    // names the id.
    QTest::newRow("room without kind") << R"({"roomId":"plain","buids":["2002"]})"
                                       << "php 创建会话参数roomId:plain不合理";
}

void TestPageCommands::joinRefusedForUnknownMember()
{
    QFETCH(QString, params);
    QFETCH(QString, box);
    // The room outlives a data row, so it is created for the first row and found again for the
    // others. It must stay empty throughout.
    HVSession* room = ChatSession::findSession(QStringLiteral("jzt_1_join2"));
    if (!room)
        room = addSession(QStringLiteral("jzt_1_join2"));
    QStringList boxes;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // The box may hold several labels, so the text of each one is gathered before it is
            // closed. The test then looks for the expected text anywhere in the list.
            const QList<QLabel*> labels = modal->findChildren<QLabel*>();
            for (QLabel* label : labels)
                boxes << label->text();
            modal->close();
        }
    });
    closer.start(50);

    std::unique_ptr<CommandLog> log;
    auto frame = readyFrame(log);
    pageSendsText(frame.get(), QStringLiteral(R"({"type":"joinChatRoom","params":%1})").arg(params));
    QTRY_VERIFY_WITH_TIMEOUT(boxes.contains(box), 20000);
    JsOperations::instance()->waitForQueued();
    QVERIFY(room->members().isEmpty());
    QVERIFY(m_im->modified().isEmpty());
}

void TestPageCommands::joinNewRoomQuietlyAsksServer_data()
{
    // Both rows send the same kind of command. They differ in whether the server can name the
    // room's members, which decides who counts as new in the notice.
    QTest::addColumn<bool>("serverAnswers");
    QTest::addColumn<QString>("noticeText");
    QTest::newRow("detail fails") << false << "Li-O9、Me-O5 加入聊天";
    // The server already lists 2002: only I am new.
    QTest::newRow("detail answers") << true << "Me-O5 加入聊天";
}

void TestPageCommands::joinNewRoomQuietlyAsksServer()
{
    QFETCH(bool, serverAnswers);
    QFETCH(QString, noticeText);
    // Gives each row a room of its own, jzt_2_new0 or jzt_2_new1. With a shared id the second row
    // would find the room made by the first and not be a new room at all.
    const QString roomId = QStringLiteral("jzt_2_new%1").arg(int(serverAnswers));
    const QString detailPath = QStringLiteral("/ctx/tks2/rms002");
    if (serverAnswers) {
        // The server names 3003 and 2002 as members. 3003 is found nowhere else in the command or
        // the roster, so its presence in the room later shows that this answer was used.
        m_server.setReply(detailPath,
            FakeRestServer::json(QVariantMap { { "retCode", "200" },
                { "result",
                    QVariantMap { { "list",
                        QVariantList { QVariantMap { { "buId", "3003" }, { "isDomains", 1 } },
                            QVariantMap { { "buId", "2002" }, { "isDomains", 0 } } } } } } }));
    } else {
        m_server.setReply(detailPath, FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "errMsg", "down" } }));
    }
    // Quietly means that the server's answer, good or bad, is not passed on through this signal.
    // The count is checked once the notice has been sent, when the request is over.
    QSignalSpy broadcast(ApiService::instance(), &ApiService::setReturnMessage);
    std::unique_ptr<CommandLog> log;
    auto frame = readyFrame(log);

    pageSendsText(frame.get(),
        QStringLiteral(R"({"type":"joinChatRoom","params":{"roomId":"%1","buids":["2002"],"notice":1}})").arg(roomId));
    QTRY_COMPARE_WITH_TIMEOUT(m_im->sent().size(), 1, 20000);
    // One request per join is enough, also when the answer is a failure: it is not repeated.
    QCOMPARE(m_server.requests(detailPath).size(), 1);
    QCOMPARE(broadcast.count(), 0);

    HVSession* room = ChatSession::findSession(roomId);
    QVERIFY(room);
    // The user and the invited person end up in the room in both rows, so a failed request does
    // not stop the join.
    QVERIFY(room->members().contains(QStringLiteral("2002")));
    QVERIFY(room->members().contains(QStringLiteral("1001")));
    QCOMPARE(room->members().contains(QStringLiteral("3003")), serverAnswers);

    // Wrapped as a ChatMessage to read the notice's business type, subtype and text from the
    // message that was sent.
    const ChatMessage notice(m_im->sent().first().second);
    QCOMPARE(m_im->sent().first().first, roomId);
    QCOMPARE(notice.getType(), 12u);
    QVERIFY(notice.getID().startsWith(roomId + QLatin1Char('_')));
    QCOMPARE(notice.getBusinessType(), QStringLiteral("muc_addmember"));
    QCOMPARE(notice.getSubtype(), 0);
    QCOMPARE(notice.getText(), noticeText);
}

void TestPageCommands::pageDrivesTheClientEndToEnd()
{
    std::unique_ptr<CommandLog> log;
    auto frame = readyFrame(log);

    // The script posted for the business page calls its callback with the
    // page's value exactly, quotes, backslashes and template marks included.
    QStringList scripts;
    QObject scope;
    connect(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived, &scope,
        [&](uint type, HVEventMessage msg) {
            if (type == 1006)
                scripts << msg.getInfoString();
        });
    QJsonObject quoted;
    // The string holds both kinds of quotes, a backslash, a backtick, a template mark and a %1,
    // each of which could break a script or a format string if it were pasted in without care.
    quoted.insert(QStringLiteral("t"), QStringLiteral("it's \"q\" \\ ` ${x} %1"));
    const QString value = QString::fromUtf8(QJsonDocument(quoted).toJson(QJsonDocument::Compact));
    // A single arg call does not scan the inserted text again, so the %1 inside the value
    // survives. The same is expected of the code that builds the script.
    pageSendsText(frame.get(),
        QStringLiteral(R"({"type":"openBusinessPage","params":{"callback":"record","params":%1}})").arg(value));
    QTRY_COMPARE_WITH_TIMEOUT(scripts.size(), 1, 20000);
    // The posted script is run by hand in this frame, which takes the part of the business page.
    // The recorded text must equal the compact JSON sent, character for character.
    frame->executeJavaScript(scripts.first());
    QTRY_COMPARE_WITH_TIMEOUT(log->recorded().size(), 1, 20000);
    QCOMPARE(log->recorded().first(), value);

    // The login reply reaches the page without the password.
    LoginRespBody reply;
    reply.userID = 11;
    // Password and token share the word secret, so one search of the answer covers both, whatever
    // key they might appear under.
    reply.user.passWord = QStringLiteral("pw-secret");
    reply.accessToken = QStringLiteral("token-secret");
    SessionData::setLoginResp(reply);
    pageSendsText(frame.get(), QStringLiteral(R"({"type":"getUserInfo","params":{"callback":"record"}})"));
    QTRY_COMPARE_WITH_TIMEOUT(log->recorded().size(), 2, 20000);
    const QJsonObject info = QJsonDocument::fromJson(log->recorded().at(1).toUtf8()).object();
    QCOMPARE(info.value(QStringLiteral("userID")).toInt(), 11);
    QVERIFY(!log->recorded().at(1).contains(QLatin1String("secret")));

    // A frame closed before its answer is ready gets none, and nothing breaks.
    auto closing = std::make_unique<HVBrowserFrame>();
    // Dispatched directly, since this frame never loads a page that could send the command. The
    // frame is destroyed right after, when its command may still be waiting, and the queue is then
    // drained to let the answer find no receiver.
    JsOperations::instance()->dispatch(
        QStringLiteral("createChatRoomId"), QVariantMap { { "count", 2 }, { "callback", "record" } }, closing.get());
    closing.reset();
    JsOperations::instance()->waitForQueued();
    pageSendsText(
        frame.get(), QStringLiteral(R"({"type":"createChatRoomId","params":{"count":2,"callback":"record"}})"));
    // Two values were recorded before, so the living frame's answer is the third. It holds two
    // ids, as many as count asked for.
    QTRY_COMPARE_WITH_TIMEOUT(log->recorded().size(), 3, 20000);
    QCOMPARE(QJsonDocument::fromJson(log->recorded().at(2).toUtf8()).array().size(), 2);
}

void TestPageCommands::openurlShowsThePageDialog_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("print");
    QTest::addColumn<bool>("titleBar");
    // %1 stands for the fake server's address, filled in by the test. Without any options the
    // dialog is 1080 by 720 with a title bar and no print bar.
    QTest::newRow("defaults") << R"({"url":"%1/page/a"})" << QSize(1080, 720) << false << true;
    // Height is given as a string and the switches as 1, so values of either form have to be
    // understood.
    QTest::newRow("size, print, frameless")
        << R"({"url":"%1/page/b","width":600,"height":"400","print":1,"frameless":1})" << QSize(600, 400) << true
        << false;
}

// The program's own dialog, not a recorder: the command returns only once
// the dialog is closed.
void TestPageCommands::openurlShowsThePageDialog()
{
    QFETCH(QString, params);
    QFETCH(QSize, size);
    QFETCH(bool, print);
    QFETCH(bool, titleBar);
    // Puts the program's own windows behind the commands, so that openurl opens a real dialog that
    // can be found among the top-level widgets.
    JsOperations::setDesktop(JsOperations::Desktop::programDefaults());
    const QString url = QStringLiteral("%1/page/%2").arg(m_server.baseUrl(), print ? "b" : "a");

    // The dialog is gone by the time the checks run, so the timer copies what it sees while the
    // dialog is open.
    struct Seen
    {
        bool found = false;
        QSize minimum;
        bool printBar = false;
        bool titleBar = false;
        bool modal = false;
        QString address;
    } seen;
    QTimer closer;
    closer.setInterval(20);
    connect(&closer, &QTimer::timeout, &closer, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CPhpDialog*>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            auto* frame = qobject_cast<HVBrowserFrame*>(dialog->browser());
            seen.found = true;
            seen.minimum = dialog->minimumSize();
            seen.printBar = dialog->findChild<QFrame*>(QStringLiteral("frameMenu"))->isVisible();
            seen.titleBar = dialog->findChild<QFrame*>(QStringLiteral("dialogbase_titleBackground"))->isVisible();
            seen.modal = QApplication::activeModalWidget() == dialog;
            seen.address = frame ? frame->currentUrl() : QString();
            // The timer is stopped before the dialog closes, so no further tick can look at a
            // dialog that is on its way out.
            closer.stop();
            dialog->close();
        }
    });
    closer.start();
    // Must live until waitForQueued returns, because the queued command was given its address.
    RecordingPage page;
    JsOperations::instance()->dispatch(QStringLiteral("openurl"),
        QJsonDocument::fromJson(params.arg(m_server.baseUrl()).toUtf8()).toVariant().toMap(), &page);
    JsOperations::instance()->waitForQueued();
    closer.stop();

    QVERIFY(seen.found);
    // The requested size is limited to the usable screen area. On a screen with 1024 by 700 free,
    // the default of 1080 by 720 becomes 1024 by 700.
    QCOMPARE(seen.minimum, size.boundedTo(QGuiApplication::primaryScreen()->availableSize()));
    QCOMPARE(seen.printBar, print);
    QCOMPARE(seen.titleBar, titleBar);
    QVERIFY(seen.modal);
    QCOMPARE(seen.address, url);
    // Closed means gone: the dialog deletes itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The deferred deletion was carried out by hand just before, as no event loop is running here
    // to do it. No dialog of this class may be left after that.
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<CPhpDialog*>(widget));
}

void TestPageCommands::activeMainWindowRestoresAMinimisedWindow()
{
    JsOperations::setDesktop(JsOperations::Desktop::programDefaults());
    QWidget window;
    window.resize(400, 300);
    g_pMainWindow = &window;
    // The global points to a local window, so it has to be cleared on every way out, also when a
    // check fails and returns early. The guard is declared after the window and therefore runs
    // before it is destroyed.
    const auto restore = qScopeGuard([] { g_pMainWindow = nullptr; });
    window.showMinimized();
    // Some platforms do not expose a minimised window, in which case the wait runs out and the
    // state alone decides. The next line then insists on the minimised state, without which the
    // test would prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&window) || window.isMinimized());
    QVERIFY(window.isMinimized());

    RecordingPage page;
    JsOperations::instance()->dispatch(QStringLiteral("activeMainWindow"), QVariantMap(), &page);
    JsOperations::instance()->waitForQueued();
    // The window system may restore the window with a delay, so the state is polled. Visible and
    // exposed are checked as well, since a hidden window would also count as not minimised.
    QTRY_VERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

// Written out instead of using QTEST_MAIN because the engine has to be started before QApplication
// exists and shut down after the last test, while the application object is still alive. The
// result of qExec is kept until then and becomes the exit code.
int main(int argc, char** argv)
{
    initializeCef();
    QApplication app(argc, argv);
    TestPageCommands test;
    const int result = QTest::qExec(&test, argc, argv);
    shutdownCef();
    return result;
}

#include "tst_pagecommands.moc"
