// Every page command of the bridge, answered to a recording page instead of a
// browser, with the platform logged in against fakes and the desktop (boxes,
// file choosers, windows) replaced by a recorder.
#include "ApiServiceBase.h"
#include "ChatMessage.h"
#include "ChatSession.h"
#include "EventMessageReceiver.h"
#include "ExcelHelper.h"
#include "FakeLogin.h"
#include "FakeOssServer.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVEventMessage.h"
#include "HVLoginInfo.h"
#include "HVOssInterface.h"
#include "HvPaths.h"
#include "JsOperations.h"
#include "PageCommandFixture.h"
#include "SessionData.h"
#include "TestHome.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QScreen>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

namespace {

IContextService* ctx()
{
    return pageTestContext();
}

// Wraps a result in the service's success envelope. The retCode is the text "200"; paths without a
// reply of their own get the default set in initTestCase, which carries "500" and an empty result.
FakeRestServer::Reply ok(const QVariant& result)
{
    return FakeRestServer::json(QVariantMap { { "retCode", "200" }, { "result", result } });
}

// Text that is no JSON object gives an empty map instead of an error, so a typing mistake in a
// row's params reaches the command as missing parameters.
QVariantMap json(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

// What the commands asked of the desktop.
struct DesktopLog
{
    // One entry per message box, as title|text. Tests compare the whole list, so an unexpected
    // extra box fails them too.
    QStringList informs;
    // File choosers are kept as caption|path|filter and folder choosers as caption|folder, in the
    // order they were opened.
    QStringList choosers;
    QStringList opened;
    QStringList dialogs;
    // One entry per history window, as room id|day|title.
    QStringList histories;
    int activations = 0;
    // What the next open or save chooser returns. Left empty it plays a user who cancels.
    QString nextFile;
    QString nextFolder;
    // The folder the bridge is told is the desktop. It is set up once in initTestCase and has to
    // survive the reset in init().
    QString desktopFolder;
};

// Captures the messages of one logging category while it lives.
class LogCapture
{
public:
    // Qt takes a plain function as message handler, so handle() finds its object through s_self.
    // That allows one live capture at a time; a second one would take over the pointer and clear
    // it when it ends.
    explicit LogCapture(const char* category)
        : m_category(category)
    {
        s_self = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        // The old handler goes back before s_self is cleared, and handle() still tests the pointer
        // for null in case a message arrives in between.
        qInstallMessageHandler(m_previous);
        s_self = nullptr;
    }
    QStringList messages;

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        // The category must match exactly, and a message can come without one. Messages of other
        // categories are not passed on to m_previous, so they are missing from the test output
        // while a capture lives.
        if (s_self && context.category && QLatin1String(context.category) == QLatin1String(s_self->m_category))
            s_self->messages << text;
    }
    static inline LogCapture* s_self = nullptr;
    // Kept as a bare pointer, so the text has to outlive the capture; a string literal does.
    const char* m_category;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// One login and one set of fakes serve the whole run: initTestCase builds them and init() empties
// their records before each test or data row. Rooms put into the context are not removed in
// between, so a test that needs a fresh room takes an id of its own. Qt Test runs the slots in the
// order they are declared here, which is why the position of the last one matters.
class TestJsOperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void commandNamesAreExact_data();
    void commandNamesAreExact();
    void queuedCommandsRunInArrivalOrder();
    void sendChatMessageSpeaksForMeOnly_data();
    void sendChatMessageSpeaksForMeOnly();
    void joinSplitsTheUserId_data();
    void joinSplitsTheUserId();
    void joinNewRoomGetsMeAndTheMembers();
    void createChatRoom_data();
    void createChatRoom();
    void createChatRoomRefusals_data();
    void createChatRoomRefusals();
    void quitChatRoom_data();
    void quitChatRoom();
    void createChatRoomId_data();
    void createChatRoomId();
    void navigationEvents_data();
    void navigationEvents();
    void activeMainWindowAsksTheDesktop();
    void openurl_data();
    void openurl();
    void getUserInfoHidesSecrets();
    void writeLogMasksSecrets();
    void readClipboard_data();
    void readClipboard();
    void readExcel_data();
    void readExcel();
    void downloadDoc_data();
    void downloadDoc();
    void openDoc_data();
    void openDoc();
    void uploadFile_data();
    void uploadFile();
    void uploadReadsTheFileChecked();
    void uploadKeepsOutEveryEditionsData_data();
    void uploadKeepsOutEveryEditionsData();
    void uploadKeepsOutTheOtherHomesData_data();
    void uploadKeepsOutTheOtherHomesData();
    void getChatRoomMembers();
    void memberAndHistoryRefusals_data();
    void memberAndHistoryRefusals();
    void showChatHistory_data();
    void showChatHistory();
    void openServiceChatSession();
    void closedPageGetsNoLateAnswer_data();
    void closedPageGetsNoLateAnswer();
    // Last: the bridge stays stopped for the rest of the process.
    void stopDropsQueuedCommands();

private:
    // Puts a room straight into the context, past the bridge, and returns the stored object, so a
    // test can look at its members after a command has run.
    HVSession* addRoom(const QString& id, const QStringList& members = {});
    // Runs one command for a fresh page and waits for the queue.
    void run(const QString& name, const QVariantMap& params, RecordingPage& page);
    // The application events received since init(), reduced to the types from 1001 to 1026.
    QList<QPair<uint, HVEventMessage>> appEvents() const;

    TestHome m_home;
    // Lies under the home folder as it is when the test object is constructed, so main() has to
    // set HOME before that. Files here count as the user's own, while m_home plays the program's
    // data folder.
    QTemporaryDir m_outside { QDir::homePath() + QStringLiteral("/outside-XXXXXX") };
    FakeRestServer m_server;
    FakeOssServer m_oss;
    // Filled by the factory lambda in initTestCase when the platform asks for its IM service.
    // init() uses it without a check, so the login must have created the service by then.
    SendingIm* m_im = nullptr;
    // Kept to count stored deletions. init() does not reset it, so tests compare counts before and
    // after a command.
    FakePersistence* m_persistence = nullptr;
    // The recorder lambdas hold copies of this pointer. Reset the object it points to, as init()
    // does; putting a new pointer here would leave the lambdas writing to the old log.
    std::shared_ptr<DesktopLog> m_desktop = std::make_shared<DesktopLog>();
    // A spy needs its sender when it is constructed, so it is made at the end of initTestCase
    // instead of with the other members.
    std::unique_ptr<QSignalSpy> m_events;
};

// The order counts: the servers start before anything is given their addresses, and the IM factory
// is in place before the login that uses it. A failed QVERIFY here makes Qt Test skip the test
// functions.
void TestJsOperations::initTestCase()
{
    QVERIFY(m_server.start());
    QVERIFY(m_oss.start());
    // Any REST path a test has not set up answers with a refusal instead of leaving the request
    // open. openServiceChatSession replaces this for the two paths it needs.
    m_server.setDefaultReply(FakeRestServer::raw(R"({"retCode":"500","result":{}})", "application/json"));
    useFakePeers(m_home, m_server);
    // The service is made when the platform calls this, and its address is noted on the way so the
    // tests can read what was sent.
    HVPlatform::instance()->setImServiceFactory([this] {
        m_im = new SendingIm;
        return m_im;
    });
    m_persistence = new FakePersistence;
    QVERIFY(logInWithPlugins(new FakeBusiness, m_persistence, new MarkingCodec));

    // These values come back in getChatRoomMembers: buId "1001", numeric userId 1, nick "Me" and
    // organId "5".
    HVUser me = makeUser(QStringLiteral("1001"), 1, QStringLiteral("Me"), QStringLiteral("5"));
    ctx()->OnAddUser(me);
    // The user's file folder is named after the phone.
    ctx()->GetMySelf()->setPhone(QStringLiteral("13800001001"));
    ctx()->OnAddUser(makeUser(QStringLiteral("2002"), 2002, QStringLiteral("Li"), QStringLiteral("9")));
    // A sub-account: the store keeps it under its main user 3003.
    ctx()->OnAddUser(makeUser(QStringLiteral("3003a7"), 3003, QStringLiteral("Wu"), QStringLiteral("4")));
    // Describes the same user as the context does, 1001 in organisation 5, so the session data and
    // the context agree on who is logged in.
    UserInfo user;
    user.buID = QStringLiteral("1001");
    user.organID = 5;
    SessionData::setUserInfo(user);

    QVERIFY(HVOssInterface::GetInstance()->InitOss(
        m_oss.endpoint(), m_oss.accessKeyId(), m_oss.accessKeySecret(), m_oss.bucket(), QString()));
    // The same number as the phone set on the user above. openDoc expects its files below
    // rec/files/13800001001/doc, so the two have to stay equal.
    HVOssInterface::GetInstance()->setUserPhoneSource([] { return QStringLiteral("13800001001"); });

    QVERIFY(m_outside.isValid());
    m_desktop->desktopFolder = m_outside.filePath(QStringLiteral("desk"));
    QDir().mkpath(m_desktop->desktopFolder);
    // The lambdas capture this copy and not the test object, so the log stays valid for as long as
    // the bridge holds the desktop.
    auto log = m_desktop;
    JsOperations::Desktop desktop;
    desktop.inform = [log](QWidget*, const QString& title, const QString& text) {
        log->informs << title + QLatin1Char('|') + text;
    };
    // nextFile is read when the chooser is called, not now, so a test sets it just before its
    // command runs.
    desktop.chooseOpenFile = [log](QWidget*, const QString& caption, const QString& path, const QString& filter) {
        log->choosers << QStringList { caption, path, filter }.join(QLatin1Char('|'));
        return log->nextFile;
    };
    // Open and save share one recorder, so in the log they differ by caption, for example 导入数据
    // when importing a sheet and 另存为 when saving a document.
    desktop.chooseSaveFile = desktop.chooseOpenFile;
    desktop.chooseFolder = [log](QWidget*, const QString& caption, const QString& folder) {
        log->choosers << caption + QLatin1Char('|') + folder;
        return log->nextFolder;
    };
    desktop.desktopFolder = [log] { return log->desktopFolder; };
    desktop.openDocument = [log](const QString& path) { log->opened << path; };
    desktop.runPageDialog = [log](const QString& url, const QSize& size, bool print, bool frameless) {
        log->dialogs << QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(url)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(int(print))
                            .arg(int(frameless));
    };
    // A day that does not exist, such as 2024-02-30, is written as the word "invalid". Its date
    // text would be empty and could be mistaken for a day that was not passed at all.
    desktop.showHistory = [log](const QString& id, const QDate& day, const QString& title) {
        log->histories << QStringList { id, day.isValid() ? day.toString(Qt::ISODate) : "invalid", title }.join('|');
    };
    desktop.activateMainWindow = [log] { ++log->activations; };
    // From here until cleanupTestCase the bridge's boxes, choosers and windows end in the log, so
    // no test waits for a person to click.
    JsOperations::setDesktop(desktop);

    // Made after the login, so the events of the setup are not recorded.
    m_events = std::make_unique<QSignalSpy>(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived);
}

// The wait comes before the clearing. Work left over from the previous test would otherwise write
// into the records of the next one.
void TestJsOperations::init()
{
    JsOperations::instance()->waitForQueued();
    // A second round covers what was queued while the first one was still waiting.
    JsOperations::instance()->waitForQueued();
    m_im->clear();
    m_server.clearRequests();
    m_oss.clearRequests();
    m_events->clear();
    // The assignment below empties the whole log, so the one lasting setting is carried across it.
    const QString desk = m_desktop->desktopFolder;
    *m_desktop = DesktopLog();
    m_desktop->desktopFolder = desk;
    // uploadFile and readClipboard have rows with nothing on the clipboard; text left by an
    // earlier row would change their outcome.
    QGuiApplication::clipboard()->clear();
}

// The queue is drained while the recorder is still in place. With the program's defaults back, a
// late command could open a real dialog and hold up the run.
void TestJsOperations::cleanupTestCase()
{
    JsOperations::instance()->waitForQueued();
    JsOperations::setDesktop(JsOperations::Desktop::programDefaults());
    HVPlatform::instance()->uninit();
}

// Members are added to the object returned by OnAddSession, not to the local one, so they belong
// to the room the context knows. This leaves no entry in m_im->calls(), and tests can compare that
// list with the calls of their command alone.
HVSession* TestJsOperations::addRoom(const QString& id, const QStringList& members)
{
    HVSession session;
    session.setID(id);
    session.setType(HV_SESSION_ROOM);
    HVSession* stored = ctx()->OnAddSession(session);
    for (const QString& member : members)
        stored->addUser(member);
    return stored;
}

// The page stays alive during the whole call. Tests that need it gone before the answer, or need
// to look before the queue is done, call dispatch() themselves.
void TestJsOperations::run(const QString& name, const QVariantMap& params, RecordingPage& page)
{
    JsOperations::instance()->dispatch(name, params, &page);
    // Also waits for the answers of background tasks.
    JsOperations::instance()->waitForQueued();
}

QList<QPair<uint, HVEventMessage>> TestJsOperations::appEvents() const
{
    QList<QPair<uint, HVEventMessage>> out;
    for (const QList<QVariant>& args : *m_events) {
        const uint type = args.at(0).toUInt();
        // Both ends belong to the range: 1001, the message page, is kept and so is 1026. Other
        // events may pass through the receiver, and counting them would upset the tests that
        // expect exactly one.
        if (type >= 1001 && type <= 1026)
            out << qMakePair(type, args.at(1).value<HVEventMessage>());
    }
    return out;
}

void TestJsOperations::commandNamesAreExact_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    // The spelling is part of the interface to the pages, odd cases included:
    // refreshofflineclientlist and openurl are written in lower case, the others in camel case.
    const QStringList names { "joinChatRoom", "readClipboard", "openBusinessPage", "openMinePage",
        "openTagManagementPage", "openSingleSession", "createChatRoomId", "createChatRoom", "quitChatRoom",
        "sendChatMessage", "readExcel", "refreshFriends", "writeLog", "getSessions", "getChatRoomMembers",
        "getUserInfo", "showChatHistory", "downloadDoc", "openDoc", "openServiceChatSession",
        "refreshofflineclientlist", "showOfflineList", "activeMainWindow", "openurl", "uploadFile" };
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << name << true;
    // Names close to real ones but in another case, such as JoinChatRoom and openURL, must not be
    // found, and neither must an empty name or one that does not exist.
    for (const char* name : { "JoinChatRoom", "getsessions", "openURL", "refreshOfflineClientList", "", "closewindow" })
        QTest::newRow(name) << QString::fromLatin1(name) << false;
}

void TestJsOperations::commandNamesAreExact()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QCOMPARE(JsOperations::instance()->hasCommand(name), known);
}

// Sends four commands without waiting in between and reads their order from the IM calls. Each
// depends on the state the earlier ones left, so a changed order would change the list.
void TestJsOperations::queuedCommandsRunInArrivalOrder()
{
    addRoom(QStringLiteral("jzt_1_order"), { QStringLiteral("1001") });
    RecordingPage page;
    auto* bridge = JsOperations::instance();
    bridge->dispatch("joinChatRoom", json(R"({"roomId":"jzt_1_order","buids":["2002"]})"), &page);
    bridge->dispatch("sendChatMessage", json(R"({"roomId":"jzt_1_order","msg":"hello"})"), &page);
    bridge->dispatch("createChatRoom", json(R"({"roomId":"jzt_1_order","targetUID":"3003"})"), &page);
    bridge->dispatch("quitChatRoom", json(R"({"roomId":"jzt_1_order"})"), &page);
    bridge->waitForQueued();
    // joinChatRoom adds 2002 and modifies the room, sendChatMessage sends, createChatRoom finds
    // the room and modifies it for 3003, and quitChatRoom sends a notice before it quits: five
    // calls for four commands.
    QCOMPARE(m_im->calls(),
        (QStringList {
            "modify:jzt_1_order", "send:jzt_1_order", "modify:jzt_1_order", "send:jzt_1_order", "quit:jzt_1_order" }));
    // The page sent just "hello". The mark in front is added on the way to the IM service, and
    // sendChatMessageSpeaksForMeOnly expects the same mark on a message that is an object.
    QCOMPARE(m_im->sent().at(0).second.getBody(), QStringLiteral("decoded:hello"));
}

void TestJsOperations::sendChatMessageSpeaksForMeOnly_data()
{
    QTest::addColumn<QString>("senderId");
    QTest::addColumn<bool>("sent");
    // An empty text stands for a senderId that is left out of the parameters altogether.
    QTest::newRow("no sender") << "" << true;
    QTest::newRow("me") << "1001" << true;
    // Being in the context is not enough: 2002 is a user the client knows, yet a page may not send
    // in that name.
    QTest::newRow("a known colleague") << "2002" << false;
    QTest::newRow("nobody") << "9999" << false;
}

void TestJsOperations::sendChatMessageSpeaksForMeOnly()
{
    QFETCH(QString, senderId);
    QFETCH(bool, sent);
    addRoom(QStringLiteral("jzt_1_send"));
    RecordingPage page;
    // The message is an object here, and it has to go out as compact JSON text, {"k":1}.
    QVariantMap params = json(R"({"roomId":"jzt_1_send","msg":{"k":1}})");
    if (!senderId.isEmpty())
        params.insert(QStringLiteral("senderId"), senderId);
    run("sendChatMessage", params, page);
    // The flag serves as the expected count: true asks for exactly one message, false for none.
    QCOMPARE(m_im->sent().size(), int(sent));
    if (sent) {
        // The sender is filled in with the logged-in user even when the page named nobody.
        QCOMPARE(m_im->sent().first().second.getSenderId(), QStringLiteral("1001"));
        QCOMPARE(m_im->sent().first().second.getBody(), QStringLiteral(R"(decoded:{"k":1})"));
        QVERIFY(m_desktop->informs.isEmpty());
    } else {
        QCOMPARE(m_desktop->informs, QStringList { QStringLiteral("错误提示|php 发送消息参数senderId不合理") });
    }
}

// A user id needs a number in front. 2002a45 is accepted and stays whole as a member id, 2002
// works without a suffix, while a45 and xyz add nobody.
void TestJsOperations::joinSplitsTheUserId_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("number and suffix") << "2002a45" << QStringList { "2002a45" };
    QTest::newRow("suffix only") << "a45" << QStringList();
    QTest::newRow("number only") << "2002" << QStringList { "2002" };
    QTest::newRow("not a number") << "xyz" << QStringList();
}

void TestJsOperations::joinSplitsTheUserId()
{
    QFETCH(QString, uid);
    QFETCH(QStringList, added);
    // The row's name becomes part of the room id, with its spaces removed: "suffix only" gives
    // jzt_1_splitsuffixonly. Each row thus begins with a room that holds 1001 alone.
    const QString roomId = QStringLiteral("jzt_1_split%1").arg(QTest::currentDataTag()).remove(QLatin1Char(' '));
    HVSession* room = addRoom(roomId, { QStringLiteral("1001") });
    RecordingPage page;
    QVariantMap params { { "roomId", roomId }, { "uid", uid } };
    run("joinChatRoom", params, page);
    // The new member goes behind those already there. An unusable id leaves the list as it was
    // and, as the next checks show, is passed over without any box.
    QCOMPARE(room->members(), QStringList { QStringLiteral("1001") } + added);
    QVERIFY(m_desktop->informs.isEmpty());
    QVERIFY(page.log()->boxes.isEmpty());
    // A room that did not change is not sent to the IM service either.
    QCOMPARE(m_im->modified().size(), added.isEmpty() ? 0 : 1);
}

void TestJsOperations::joinNewRoomGetsMeAndTheMembers()
{
    RecordingPage page;
    run("joinChatRoom",
        json(R"({"roomId":"jzt_1_fresh","uid":"2002","buids":["3003a7"],"goto":1,"topic":"t","browser":"b"})"), page);
    HVSession* room = ChatSession::findSession(QStringLiteral("jzt_1_fresh"));
    QVERIFY(room);
    // The order shows how the list is built: first uid, then the entries of buids, and the
    // logged-in user last, who was not named by the page.
    QCOMPARE(room->members(), (QStringList { "2002", "3003a7", "1001" }));
    // The room was unknown, so the first call has to create it, where joining a stored room
    // modifies it.
    QCOMPARE(m_im->calls().first(), QStringLiteral("create:jzt_1_fresh"));
    const QString business = QStringLiteral("business");
    QCOMPARE(room->getExtendParam(QStringLiteral("topic"), business).toString(), QStringLiteral("t"));
    // Parameters the command itself uses stay out of the room's business data; others, like topic,
    // are stored there. The key "type" is checked although the page did not send it.
    for (const char* key : { "type", "browser", "roomId", "uid", "buids", "goto" })
        QVERIFY2(!room->getExtendParam(QLatin1String(key), business).isValid(), key);
    // The message page opens on the new room.
    const auto events = appEvents();
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().first, 1001u);
    QCOMPARE(events.first().second.getID(), QStringLiteral("jzt_1_fresh"));
}

void TestJsOperations::createChatRoom_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new room") << false;
    QTest::newRow("existing room") << true;
}

void TestJsOperations::createChatRoom()
{
    QFETCH(bool, existing);
    const QString roomId = existing ? QStringLiteral("jzt_1_made1") : QStringLiteral("jzt_1_made0");
    // The existing room starts out hidden, so the check further down proves that creating it again
    // brings it back into view. The flag is set through a temporary wrapper and lands in the
    // stored session.
    if (existing)
        ChatSession(addRoom(roomId, { QStringLiteral("1001") })).setIsHidden(true);
    RecordingPage page;
    QVariantMap params { { "roomId", roomId }, { "targetUID", "2002a45" }, { "goto", 1 }, { "topic", "t" } };
    run("createChatRoom", params, page);

    HVSession* room = ChatSession::findSession(roomId);
    QVERIFY(room);
    // The target keeps its suffix: the member is 2002a45 and not 2002.
    QVERIFY(room->members().contains(QStringLiteral("2002a45")));
    QVERIFY(room->members().contains(QStringLiteral("1001")));
    // A new wrapper around the stored session, so the flag is read from the room and not from an
    // object the test used before.
    const ChatSession view(room);
    QVERIFY(!view.getIsHidden());
    QCOMPARE(room->getExtendParam(QStringLiteral("topic"), QStringLiteral("business")).toString(), QStringLiteral("t"));
    QVERIFY(!room->getExtendParam(QStringLiteral("targetUID"), QStringLiteral("business")).isValid());
    // Exactly one call: a stored room is modified and an unknown one created, never both for the
    // same command.
    QCOMPARE(
        m_im->calls(), QStringList { (existing ? QStringLiteral("modify:") : QStringLiteral("create:")) + roomId });
    QCOMPARE(appEvents().size(), 1);
    QCOMPARE(appEvents().first().second.getID(), roomId);
}

// Each row lacks one thing the command needs, and the box names it. A roomId must also have a
// usable form: "plain" is refused while ids like jzt_1_none pass that check.
void TestJsOperations::createChatRoomRefusals_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("box");
    QTest::newRow("no room") << R"({"targetUID":"2002"})"
                             << "php 创建会话缺少参数roomId";
    QTest::newRow("room without kind") << R"({"roomId":"plain","targetUID":"2002"})"
                                       << "php 创建会话参数roomId:plain不合理";
    QTest::newRow("no target") << R"({"roomId":"jzt_1_none"})"
                               << "php 创建会话缺少参数targetUID";
}

void TestJsOperations::createChatRoomRefusals()
{
    QFETCH(QString, params);
    QFETCH(QString, box);
    RecordingPage page;
    run("createChatRoom", json(params), page);
    QCOMPARE(m_desktop->informs, QStringList { QStringLiteral("错误提示|") + box });
    // The parameters are judged before anything is done, so a refusal leaves no IM call behind.
    QVERIFY(m_im->calls().isEmpty());
    // Matters for the row without a target: its room id is valid, and the room must still not be
    // left in the store.
    QVERIFY(!ChatSession::findSession(QStringLiteral("jzt_1_none")));
}

void TestJsOperations::quitChatRoom_data()
{
    QTest::addColumn<bool>("known");
    QTest::newRow("stored room") << true;
    QTest::newRow("room the client does not hold") << false;
}

void TestJsOperations::quitChatRoom()
{
    QFETCH(bool, known);
    // Gives jzt_1_quit1 for the stored room and jzt_1_quit0 for the unknown one, so the rows do
    // not meet in the context.
    const QString roomId = QStringLiteral("jzt_1_quit%1").arg(int(known));
    if (known)
        addRoom(roomId, { QStringLiteral("1001") });
    // Counts in the fake store add up over the run, so the count before the command is the base
    // for the comparison at the end.
    const int deletes = m_persistence->count(QStringLiteral("delete:") + roomId);
    RecordingPage page;
    run("quitChatRoom", QVariantMap { { "roomId", roomId } }, page);
    if (!known) {
        // Without a stored room there is no notice to send, but the IM service is still told to
        // quit.
        QCOMPARE(m_im->calls(), QStringList { QStringLiteral("quit:") + roomId });
        return;
    }
    // The notice has to go out before the quit.
    QCOMPARE(m_im->calls(), (QStringList { QStringLiteral("send:") + roomId, QStringLiteral("quit:") + roomId }));
    const ChatMessage notice(m_im->sent().first().second);
    // The notice tells the room who left: the logged-in user is both its sender and the member it
    // names in the link number.
    QCOMPARE(notice.getType(), 12u);
    QCOMPARE(notice.getBusinessType(), QStringLiteral("muc_removemember"));
    QCOMPARE(notice.getLinkNo(), QStringLiteral("1001"));
    QCOMPARE(notice.getSenderId(), QStringLiteral("1001"));
    QCOMPARE(m_persistence->count(QStringLiteral("delete:") + roomId), deletes + 1);
}

// A count may come as number or text, and a missing one means 1. Values out of range are pulled in
// instead of refused: -1 gives no ids and 100000 gives kMaxRoomIds.
void TestJsOperations::createChatRoomId_data()
{
    QTest::addColumn<QVariant>("count");
    QTest::addColumn<int>("ids");
    QTest::newRow("three") << QVariant(3) << 3;
    QTest::newRow("as text") << QVariant("2") << 2;
    QTest::newRow("missing counts as one") << QVariant() << 1;
    QTest::newRow("negative") << QVariant(-1) << 0;
    QTest::newRow("capped") << QVariant(100000) << JsOperations::kMaxRoomIds;
}

void TestJsOperations::createChatRoomId()
{
    QFETCH(QVariant, count);
    QFETCH(int, ids);
    RecordingPage page;
    QVariantMap params { { "callback", "cb" } };
    // An invalid QVariant leaves the parameter out, which is not the same as sending an empty one.
    if (count.isValid())
        params.insert(QStringLiteral("count"), count);
    // Dispatched directly because run() would wait, and the next check needs the moment before the
    // answer is there.
    JsOperations::instance()->dispatch("createChatRoomId", params, &page);
    // The ids are made off the GUI thread: nothing is answered at once.
    QVERIFY(page.log()->scripts.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(page.log()->scripts.size(), 1, 60000);
    const QStringList args = callArguments("cb", page.log()->scripts.first());
    QCOMPARE(args.size(), 1);
    const QJsonArray answer = QJsonDocument::fromJson(args.first().toUtf8()).array();
    // A set swallows repeats, so a single duplicate id makes its size smaller than the number
    // asked for.
    QSet<QString> distinct;
    for (const QJsonValue& id : answer)
        distinct.insert(id.toString());
    QCOMPARE(answer.size(), ids);
    QCOMPARE(distinct.size(), ids);
    // Text that does not parse also gives an array of size 0, so the empty answer is compared
    // literally.
    if (ids == 0)
        QCOMPARE(args.first(), QStringLiteral("[]"));
}

// These commands answer with an event instead of a script for the calling page. The event carries
// the script, with the callback already filled in, for the page that is to be shown.
void TestJsOperations::navigationEvents_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("params");
    QTest::addColumn<uint>("event");
    QTest::addColumn<QString>("argument"); // what the callback receives; "" for no script
    QTest::newRow("business page, object") << "openBusinessPage"
                                           << R"({"callback":"show","params":{"id":7}})" << 1006u << R"({"id":7})";
    // Apostrophe, double quotes and backslash have to survive being written into a script, and the
    // %1 would be replaced if the text were used as a format.
    QTest::newRow("business page, quotes kept")
        << "openBusinessPage"
        << R"({"callback":"show","params":{"t":"it's \"x\" \\ %1"}})" << 1006u << R"({"t":"it's \"x\" \\ %1"})";
    // The two pages differ for params that are plain text: the business page's callback receives
    // an empty text, the mine page below receives xyz unchanged.
    QTest::newRow("business page, plain text") << "openBusinessPage"
                                               << R"({"callback":"show","params":"xyz"})" << 1006u << "";
    QTest::newRow("mine page, plain text") << "openMinePage"
                                           << R"({"callback":"show","params":"xyz"})" << 1007u << "xyz";
    QTest::newRow("mine page, array") << "openMinePage"
                                      << R"({"callback":"show","params":[1,"a"]})" << 1007u << R"([1,"a"])";
    QTest::newRow("tag management") << "openTagManagementPage"
                                    << "{}" << 1010u << "";
    QTest::newRow("refresh friends") << "refreshFriends"
                                     << "{}" << 1012u << "";
    QTest::newRow("refresh offline clients") << "refreshofflineclientlist"
                                             << "{}" << 1015u << "";
    QTest::newRow("offline list") << "showOfflineList"
                                  << "{}" << 1016u << "";
}

void TestJsOperations::navigationEvents()
{
    QFETCH(QString, command);
    QFETCH(QString, params);
    QFETCH(uint, event);
    QFETCH(QString, argument);
    RecordingPage page;
    run(command, json(params), page);
    const auto events = appEvents();
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().first, event);
    const QString script = events.first().second.getInfoString();
    // Rows with a callback expect one argument, which may be empty. Rows without one expect no
    // script at all, so the two kinds of "" in the argument column are not the same.
    if (json(params).contains(QStringLiteral("callback")))
        QCOMPARE(callArguments("show", script), QStringList { argument });
    else
        QVERIFY(script.isEmpty());
    // The calling page itself is not answered.
    QVERIFY(page.log()->scripts.isEmpty());
}

void TestJsOperations::activeMainWindowAsksTheDesktop()
{
    RecordingPage page;
    run("activeMainWindow", {}, page);
    QCOMPARE(m_desktop->activations, 1);
}

// The width and height default to 1080 and 720 when left out. A value that is given but unusable,
// such as "x", 0 or -720, cancels the command and does not fall back to the default. Addresses
// need http or https and a host.
void TestJsOperations::openurl_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("dialog"); // "" for none; %1 the size asked for, bounded by the screen
    QTest::addColumn<QSize>("size");
    QTest::newRow("defaults") << R"({"url":"http://127.0.0.1/a"})"
                              << "http://127.0.0.1/a|%1|0|0" << QSize(1080, 720);
    // The height is given as text and is still accepted; frameless is 2, and any such nonzero flag
    // is logged as 1.
    QTest::newRow("size, print, frameless")
        << R"({"url":"https://127.0.0.1/b","width":600,"height":"400","print":1,"frameless":2})"
        << "https://127.0.0.1/b|%1|1|1" << QSize(600, 400);
    QTest::newRow("larger than any screen") << R"({"url":"http://127.0.0.1/c","width":100000,"height":100000})"
                                            << "http://127.0.0.1/c|%1|0|0" << QSize(100000, 100000);
    QTest::newRow("height no number") << R"({"url":"http://127.0.0.1/d","width":600,"height":"x"})"
                                      << "" << QSize();
    QTest::newRow("zero width") << R"({"url":"http://127.0.0.1/d","width":0})"
                                << "" << QSize();
    QTest::newRow("negative height") << R"({"url":"http://127.0.0.1/d","height":-720})"
                                     << "" << QSize();
    QTest::newRow("no url") << R"({"width":600})"
                            << "" << QSize();
    QTest::newRow("local file") << R"({"url":"file:///etc/passwd"})"
                                << "" << QSize();
    // The raw string needs the delimiter x because the address contains a bracket followed by a
    // quote, which would otherwise end it early.
    QTest::newRow("script") << R"x({"url":"javascript:alert(1)"})x"
                            << "" << QSize();
    // Written with slashes and a host and in mixed case, so looking for a host or for the
    // lower-case word alone would not be enough to refuse it.
    QTest::newRow("script in capitals") << R"x({"url":"JavaScript://127.0.0.1/%0aalert(1)"})x"
                                        << "" << QSize();
    QTest::newRow("other scheme") << R"({"url":"ftp://127.0.0.1/x"})"
                                  << "" << QSize();
    QTest::newRow("no host") << R"({"url":"http:///x"})"
                             << "" << QSize();
}

void TestJsOperations::openurl()
{
    QFETCH(QString, params);
    QFETCH(QString, dialog);
    QFETCH(QSize, size);
    RecordingPage page;
    run("openurl", json(params), page);
    if (dialog.isEmpty()) {
        QCOMPARE(m_desktop->dialogs, QStringList());
        return;
    }
    // Each side is limited on its own. With 1024x768 available, the default 1080x720 becomes
    // 1024x720, and 600x400 stays as it is.
    const QSize bounded = size.boundedTo(QGuiApplication::primaryScreen()->availableSize());
    QCOMPARE(m_desktop->dialogs,
        QStringList { dialog.arg(QStringLiteral("%1x%2").arg(bounded.width()).arg(bounded.height())) });
}

void TestJsOperations::getUserInfoHidesSecrets()
{
    LoginRespBody reply;
    reply.userID = 11;
    reply.organID = 5;
    reply.jid = QStringLiteral("1001@im");
    // The hidden values share the word "secret", so one search over the whole script finds any of
    // them, whichever key it is stored under.
    reply.accessToken = QStringLiteral("secret-access");
    reply.imToken = QStringLiteral("secret-im");
    reply.user.passWord = QStringLiteral("secret-pw");
    // The apostrophe checks that the answer is quoted correctly for the script on its way to the
    // page.
    reply.user.userName = QStringLiteral("it's me");
    SessionData::setLoginResp(reply);

    RecordingPage page;
    run("getUserInfo", { { "callback", "cb" } }, page);
    QCOMPARE(page.log()->scripts.size(), 1);
    // Looks at the raw script first. The key checks below would miss a value that was passed on
    // under another name.
    QVERIFY(!page.log()->scripts.first().contains(QLatin1String("secret")));
    const QStringList args = callArguments("cb", page.log()->scripts.first());
    QCOMPARE(args.size(), 1);
    const QJsonObject answer = QJsonDocument::fromJson(args.first().toUtf8()).object();
    QCOMPARE(answer.value("userID").toInt(), 11);
    QCOMPARE(answer.value("jid").toString(), QStringLiteral("1001@im"));
    QCOMPARE(answer.value("user").toObject().value("userName").toString(), QStringLiteral("it's me"));
    QVERIFY(!answer.contains("accessToken"));
    QVERIFY(!answer.contains("imToken"));
    QVERIFY(!answer.value("user").toObject().contains("passWord"));
    QVERIFY(answer.contains("organ"));
}

void TestJsOperations::writeLogMasksSecrets()
{
    // Has to exist before the command runs, and the text must equal the category of the bridge's
    // page log to the letter.
    LogCapture capture("php log:");
    RecordingPage page;
    run("writeLog", { { "step", "paid" }, { "token", "secret-t" } }, page);
    QCOMPARE(capture.messages.size(), 1);
    // The line must still be of use: ordinary values such as "paid" stay readable, and the value
    // of token is left out.
    QVERIFY(capture.messages.first().contains(QLatin1String("paid")));
    QVERIFY(!capture.messages.first().contains(QLatin1String("secret-t")));
}

// The contentType decides what is read, and its case does not matter. When an image is asked for
// and none is there, the answer is empty, not the text that is on the clipboard.
void TestJsOperations::readClipboard_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withImage");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("answer"); // "image" for a PNG data URL of the image
    // Apostrophe, backquotes and ${x} have a meaning in scripts, so they show whether the text
    // arrives as plain data.
    QTest::newRow("text") << "it's `copied` ${x}" << false << ""
                          << "it's `copied` ${x}";
    QTest::newRow("image asked") << "" << true << "IMG"
                                 << "image";
    QTest::newRow("image asked in lower case") << "t" << true << "img"
                                               << "image";
    QTest::newRow("image asked, none there") << "t" << false << "IMG"
                                             << "";
    QTest::newRow("empty clipboard") << "" << false << "text"
                                     << "";
}

void TestJsOperations::readClipboard()
{
    QFETCH(QString, text);
    QFETCH(bool, withImage);
    QFETCH(QString, contentType);
    QFETCH(QString, answer);
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The clipboard takes ownership of this object in setMimeData, so it is not deleted here.
    auto* mime = new QMimeData;
    if (!text.isEmpty())
        mime->setText(text);
    if (withImage)
        mime->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(mime);

    RecordingPage page;
    run("readClipboard", { { "callback", "cb" }, { "contentType", contentType } }, page);
    QCOMPARE(page.log()->scripts.size(), 1);
    const QStringList args = callArguments("cb", page.log()->scripts.first());
    QCOMPARE(args.size(), 1);
    if (answer == QLatin1String("image")) {
        QVERIFY(args.first().startsWith(QStringLiteral("data:image/png;base64,")));
        // The prefix data:image/png;base64, is 22 characters long, and the picture starts right
        // behind it. The odd size of 7 by 5 makes a swapped or scaled image stand out.
        const QImage sent = QImage::fromData(QByteArray::fromBase64(args.first().mid(22).toLatin1()), "PNG");
        QCOMPARE(sent.size(), image.size());
    } else {
        QCOMPARE(args.first(), answer);
    }
    // Reading leaves the user's clipboard as it was.
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->hasImage(), withImage);
}

// The limit is 10 MB, 10 x 1024 x 1024 = 10485760 bytes. A file of exactly that size passes the
// size check and then fails because it is no workbook; one byte more is refused as too large.
void TestJsOperations::readExcel_data()
{
    QTest::addColumn<QString>("file"); // "" cancels the chooser
    QTest::addColumn<QByteArray>("content"); // "sheet" for a real workbook
    QTest::addColumn<qint64>("size"); // grow the file to this size when > 0
    QTest::addColumn<QString>("box");
    QTest::newRow("cancelled") << "" << QByteArray() << qint64(0) << "";
    QTest::newRow("workbook") << "rows.xlsx" << QByteArray("sheet") << qint64(0) << "";
    QTest::newRow("too large") << "big.xlsx" << QByteArray("PK") << qint64(10485761)
                               << "您的文件过大(超过10M)，建议您分批处理或者删除多余的列！";
    QTest::newRow("exactly the limit, damaged")
        << "limit.xlsx" << QByteArray("PK") << qint64(10485760) << "读取文件出错！";
    QTest::newRow("damaged workbook") << "bad.xlsx" << QByteArray("PK\x03\x04 not a zip") << qint64(0)
                                      << "读取文件出错！";
    QTest::newRow("damaged old workbook")
        << "bad.xls" << QByteArray("\xd0\xcf\x11\xe0 junk") << qint64(0) << "读取文件出错！";
}

void TestJsOperations::readExcel()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(qint64, size);
    QFETCH(QString, box);
    QString path;
    if (!file.isEmpty()) {
        path = m_outside.filePath(file);
        if (content == "sheet") {
            // Two rows, a heading and one line of data. The apostrophe in the first cell of the
            // second row has to come through the script unchanged.
            const ExcelHelper::Sheet sheet { QStringLiteral("s"),
                { { QStringLiteral("name"), QStringLiteral("qty") }, { QStringLiteral("it's"), 2 } } };
            QVERIFY(ExcelHelper::save(path, sheet).ok);
        } else {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(content);
            // Grows the file to the wanted size without writing ten megabytes from memory. The
            // content stays unreadable as a workbook, which the row at the limit counts on.
            if (size > 0)
                QVERIFY(out.resize(size));
        }
    }
    m_desktop->nextFile = path;
    RecordingPage page;
    run("readExcel", { { "callback", "cb" } }, page);
    // The chooser is opened in every row, on the desktop folder, and offers both workbook formats.
    QCOMPARE(m_desktop->choosers,
        QStringList { QStringLiteral("导入数据|%1|表格(*.xls *.xlsx)").arg(m_desktop->desktopFolder) });
    if (!box.isEmpty()) {
        // The file is read in the background, so the box can appear after run() has returned. Once
        // it is there, another wait gives a wrong extra answer time to show up.
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop->informs, QStringList { QStringLiteral("错误提示|") + box }, 30000);
        JsOperations::instance()->waitForQueued();
        QVERIFY(page.log()->scripts.isEmpty());
        return;
    }
    if (file.isEmpty()) {
        // Cancelling is not an error for the page to handle: its callback is not called.
        JsOperations::instance()->waitForQueued();
        QVERIFY(page.log()->scripts.isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(page.log()->scripts.size(), 1, 30000);
    const QStringList args = callArguments("cb", page.log()->scripts.first());
    QCOMPARE(args.size(), 2);
    const QJsonArray rows = QJsonDocument::fromJson(args.at(0).toUtf8()).array();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).toArray().at(0).toString(), QStringLiteral("it's"));
    // The callback gets the rows first and the path of the chosen file second.
    QCOMPARE(args.at(1), path);
    QVERIFY(m_desktop->informs.isEmpty());
}

// One document asks for a file to save as, several ask for a folder. In a folder, the names from
// the page are cut to their last part, and entries that cannot be written are listed in the box
// while the rest are still saved.
void TestJsOperations::downloadDoc_data()
{
    QTest::addColumn<QString>("files");
    QTest::addColumn<QString>("chooser"); // what the chooser was asked, %1 the desktop folder
    QTest::addColumn<QStringList>("written"); // name=content, below the chosen folder
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("existing"); // name=content, in the chosen folder before
    QTest::newRow("one document") << R"([{"fileName":"report.pdf","fileContent":"pdf text"}])"
                                  << "另存为|%1/report.pdf|*.pdf" << QStringList { "saved.pdf=pdf text" }
                                  << "|文档导出完成" << QStringList();
    // Only the last part of the name is proposed, so ../up/report becomes report below the desktop
    // folder. Without a suffix there is no filter, and the entry ends in an empty field.
    QTest::newRow("one document, path in its name")
        << R"([{"fileName":"../up/report","fileContent":"x"}])"
        << "另存为|%1/report|" << QStringList { "saved.pdf=x" } << "|文档导出完成" << QStringList();
    QTest::newRow("two documents")
        << R"([{"fileName":"a.txt","fileContent":"A"},{"fileName":"b.txt","fileUrl":"docs/b.txt"}])"
        << "选择存储位置|%1" << QStringList { "a.txt=A", "b.txt=remote b" } << "|文档导出完成" << QStringList();
    QTest::newRow("names kept inside the folder")
        << R"([{"fileName":"../../escape.txt","fileContent":"E"},{"fileName":"sub\\..\\win.txt","fileContent":"W"}])"
        << "选择存储位置|%1" << QStringList { "escape.txt=E", "win.txt=W" } << "|文档导出完成" << QStringList();
    // Nothing usable is left of ".." and "x/" once the folders are cut off, so both are reported
    // as failed and ok.txt is written all the same.
    QTest::newRow("names that are no file")
        << R"([{"fileName":"..","fileContent":"D"},{"fileName":"x/","fileContent":"S"},{"fileName":"ok.txt","fileContent":"O"}])"
        << "选择存储位置|%1" << QStringList { "ok.txt=O" } << "|文档导出失败：..、x/" << QStringList();
    // An entry without a name is passed over and not reported. The folder chooser still opens
    // because two entries were sent.
    QTest::newRow("first skipped, second saved")
        << R"([{"fileName":"","fileContent":"A"},{"fileName":"b.txt","fileContent":"B"}])"
        << "选择存储位置|%1" << QStringList { "b.txt=B" } << "|文档导出完成" << QStringList();
    QTest::newRow("missing object named")
        << R"([{"fileName":"a.txt","fileContent":"A"},{"fileName":"gone.txt","fileUrl":"docs/gone.txt"}])"
        << "选择存储位置|%1" << QStringList { "a.txt=A" } << "|文档导出失败：gone.txt" << QStringList();
    // With neither content nor address there is nothing to fetch, and the box reports a failure
    // without naming files.
    QTest::newRow("nothing to write") << R"([{"fileName":"a.txt"},{"fileName":"b.txt"}])"
                                      << "选择存储位置|%1" << QStringList() << "|文档导出失败" << QStringList();
    // Names the desktop would hide, run or show reversed.
    QTest::newRow("hidden, launcher, script and reversed names")
        << QString::fromUtf8(R"([{"fileName":".bashrc","fileContent":"1"},{"fileName":".profile","fileContent":"2"},)"
                             R"({"fileName":"app.desktop","fileContent":"3"},{"fileName":"run.SH","fileContent":"4"},)"
                             R"({"fileName":"photo_\u202egpj.exe","fileContent":"5"},{"fileName":"a\u0007b.txt","fileContent":"6"},)"
                             R"({"fileName":"ok.txt","fileContent":"O"}])")
        << "选择存储位置|%1" << QStringList { "ok.txt=O" }
        << QString::fromUtf8("|文档导出失败：.bashrc、.profile、app.desktop、run.SH、photo_\u202egpj.exe、a\u0007b.txt") << QStringList();
    // The unsuitable name is not proposed, so the chooser opens with the name left blank. What the
    // user enters there is used.
    QTest::newRow("one hidden document: the user names it")
        << R"([{"fileName":".bashrc","fileContent":"x"}])"
        << "另存为|%1/|" << QStringList { "saved.pdf=x" } << "|文档导出完成" << QStringList();
    // Existing files are not replaced. The first a.txt finds its name taken and becomes "a
    // (1).txt", the second finds that taken too and becomes "a (2).txt". The number goes before
    // the suffix, or at the end when there is none, as in "c (1)".
    QTest::newRow("taken names get a number")
        << R"([{"fileName":"a.txt","fileContent":"new"},{"fileName":"a.txt","fileContent":"newer"},)"
           R"({"fileName":"b.txt","fileUrl":"docs/b.txt"},{"fileName":"c","fileContent":"C"}])"
        << "选择存储位置|%1"
        << QStringList { "a (1).txt=new", "a (2).txt=newer", "a.txt=old", "b (1).txt=remote b", "b.txt=old b",
               "c (1)=C", "c=old c" }
        << "|文档导出完成"
        << QStringList { "a.txt=old", "b.txt=old b", "c=old c" };
}

void TestJsOperations::downloadDoc()
{
    QFETCH(QString, files);
    QFETCH(QString, chooser);
    QFETCH(QStringList, written);
    QFETCH(QString, box);
    QFETCH(QStringList, existing);
    QVERIFY(m_oss.putObject(QStringLiteral("docs/b.txt"), "remote b"));
    // The chosen folder lies two levels down, so a name like ../../escape.txt would still land
    // inside root, where the search at the end would find it.
    QTemporaryDir root(m_outside.filePath(QStringLiteral("dl-XXXXXX")));
    const QString folder = root.filePath(QStringLiteral("in/chosen"));
    QVERIFY(QDir().mkpath(folder));
    for (const QString& entry : existing) {
        // Split at the first equals sign; whatever follows it, further equals signs included, is
        // the content.
        QFile file(QDir(folder).filePath(entry.section(QLatin1Char('='), 0, 0)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(entry.section(QLatin1Char('='), 1).toUtf8());
    }
    m_desktop->nextFolder = folder;
    m_desktop->nextFile = folder + QStringLiteral("/saved.pdf");

    // The log is held here as well as by the page, so it can be read independently of the page.
    const std::shared_ptr<PageLog> log = std::make_shared<PageLog>();
    RecordingPage page(log);
    run("downloadDoc", { { "files", QJsonDocument::fromJson(files.toUtf8()).array().toVariantList() } }, page);
    QCOMPARE(m_desktop->choosers, QStringList { chooser.arg(m_desktop->desktopFolder) });
    QTRY_COMPARE_WITH_TIMEOUT(log->boxes.size(), 1, 30000);
    QCOMPARE(log->boxes.first(), box);
    QStringList found;
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Each file found must lie directly in the chosen folder, not above it and not in a folder
        // below.
        QCOMPARE(QFileInfo(file).absolutePath(), folder);
        found << QFileInfo(file).fileName() + QLatin1Char('=') + QString::fromUtf8(file.readAll());
    }
    // The order of a directory walk is not defined. The rows list their files in sorted order,
    // where "a (1).txt" comes before "a.txt" because a space sorts before a dot.
    found.sort();
    QCOMPARE(found, written);
    QVERIFY(m_desktop->informs.isEmpty());
}

void TestJsOperations::openDoc_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("name"); // of the file opened, "*.txt" for a new text; "" for nothing
    QTest::addColumn<QString>("content");
    QTest::newRow("object") << R"({"fileUrl":"docs/b.txt"})"
                            << "b.txt"
                            << "remote b";
    QTest::newRow("text") << R"({"fileContent":"note"})"
                          << "*.txt"
                          << "note";
    QTest::newRow("nothing") << "{}"
                             << ""
                             << "";
    // The last part of the address would become the file's name, and ".." cannot be one.
    QTest::newRow("name that is no file") << R"({"fileUrl":"docs/.."})"
                                          << ""
                                          << "";
    // An older download of that name is not what was asked for.
    QTest::newRow("failed download, older file there") << R"({"fileUrl":"docs/stale.txt"})"
                                                       << ""
                                                       << "";
}

void TestJsOperations::openDoc()
{
    QFETCH(QString, params);
    QFETCH(QString, name);
    QFETCH(QString, content);
    QVERIFY(m_oss.putObject(QStringLiteral("docs/b.txt"), "remote b"));
    // Placed exactly where docs/stale.txt would be downloaded to. That object is not on the
    // server, so opening this file would show the user old content as if it were new.
    QVERIFY(m_home.writeFile(QStringLiteral("rec/files/13800001001/doc/stale.txt"), "older"));
    RecordingPage page;
    run("openDoc", json(params), page);
    if (name.isEmpty()) {
        JsOperations::instance()->waitForQueued();
        QVERIFY(m_desktop->opened.isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->opened.size(), 1, 30000);
    const QFileInfo opened(m_desktop->opened.first());
    QCOMPARE(opened.absolutePath(),
        QFileInfo(m_home.filePath(QStringLiteral("rec/files/13800001001/doc"))).absoluteFilePath());
    // Text content has no name of its own, so the file gets a made-up one and just its suffix can
    // be checked.
    if (name.startsWith(QLatin1Char('*')))
        QCOMPARE(opened.suffix(), QStringLiteral("txt"));
    else
        QCOMPARE(opened.fileName(), name);
    QFile file(opened.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), content);
}

void TestJsOperations::uploadFile_data()
{
    QTest::addColumn<QString>("localPath"); // %1 the outside folder (in the user's home), %2 the program's home
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("clipboard"); // text; "html:" + fragment for HTML
    QTest::addColumn<QString>("asked"); // the file the chooser opened on, "" when not asked
    QTest::addColumn<QString>("picked"); // what the user picks in the chooser, "" cancels
    QTest::addColumn<QString>("answer"); // the key answered, "" for none
    QTest::addColumn<QString>("stored"); // the object uploaded, "" for none
    QTest::addColumn<QString>("box");
    // Turns eight texts into one row by position. The list must hold all eight, since at() stops
    // the program on a missing one.
    const auto row = [](const char* name, const QStringList& values) {
        QTest::newRow(name) << values.at(0) << values.at(1) << values.at(2) << values.at(3) << values.at(4)
                            << values.at(5) << values.at(6) << values.at(7);
    };
    // localPath, key, clipboard, asked, picked, answer, stored, box
    row("picked file", { "%1/up/a.txt", "web/a.txt", "", "%1/up/a.txt", "%1/up/a.txt", "web/a.txt", "web/a.txt", "" });
    // The key already has a suffix and keeps it: web/b.txt stays, although the picked file is
    // b.png.
    row("user picks another",
        { "%1/up/a.txt", "web/b.txt", "", "%1/up/a.txt", "%1/up/b.png", "web/b.txt", "web/b.txt", "" });
    row("user cancels", { "%1/up/a.txt", "web/c.txt", "", "%1/up/a.txt", "", "", "", "" });
    // A file that does not exist is refused before the user is asked, so the chooser does not
    // open.
    row("missing file",
        { "%1/up/none.txt", "web/d.txt", "", "", "", "", "", "php 上传文件localPath:%1/up/none.txt" });
    row("no key", { "%1/up/a.txt", " ", "", "", "%1/up/a.txt", "", "", "php 上传文件url: " });
    // A key may not contain steps out of its folder. Like the other unusable keys, it is refused
    // before the chooser opens.
    row("key leaving its folder",
        { "%1/up/a.txt", "web/../../x", "", "", "%1/up/a.txt", "", "", "php 上传文件url:web/../../x" });
    row("address of another host as key", { "%1/up/a.txt", "http://127.0.0.1:9/x", "", "", "%1/up/a.txt", "", "",
                                              "php 上传文件url:http://127.0.0.1:9/x" });
    // The colon is percent-encoded, so the key is judged in its decoded form as well.
    row("encoded address as key", { "%1/up/a.txt", "https%3A//127.0.0.1/x", "", "", "%1/up/a.txt", "", "",
                                      "php 上传文件url:https%3A//127.0.0.1/x" });
    // The chooser opens and the user picks the file, and it is still refused: the choice does not
    // lift the rule for the program's own data.
    row("program data", { "%2/config/secret.key", "web/e", "", "%2/config/secret.key", "%2/config/secret.key", "",
                            "", "php 上传文件localPath:%2/config/secret.key" });
    row("hidden folder", { "%1/.secret/k.txt", "web/f", "", "%1/.secret/k.txt", "%1/.secret/k.txt", "", "",
                             "php 上传文件localPath:%1/.secret/k.txt" });
    row("hidden file", { "%1/up/.netrc", "web/f2", "", "%1/up/.netrc", "%1/up/.netrc", "", "",
                           "php 上传文件localPath:%1/up/.netrc" });
    row("file outside the home", { "%2/elsewhere.txt", "web/f3", "", "%2/elsewhere.txt", "%2/elsewhere.txt", "", "",
                                     "php 上传文件localPath:%2/elsewhere.txt" });
    // Links are judged by where they lead. This one lies in an allowed folder and points to the
    // program's key file.
    row("link into program data", { "%1/up/link.txt", "web/g", "", "%1/up/link.txt", "%1/up/link.txt", "", "",
                                      "php 上传文件localPath:%1/up/link.txt" });
    row("link out of the home", { "%1/up/out.txt", "web/g2", "", "%1/up/out.txt", "%1/up/out.txt", "", "",
                                    "php 上传文件localPath:%1/up/out.txt" });
    // The image is already stored, so its key is answered straight away, with no chooser and no
    // upload. The word in localPath is accepted with a capital letter as well as without.
    row("chat image on the clipboard",
        { "Clipboard", "web/h", "OSS_OBJ:message/1001_1_0001.png", "", "", "message/1001_1_0001.png", "", "" });
    // A page can put a file's address on the clipboard itself: the user still chooses.
    row("file URL on the clipboard",
        { "clipboard", "web/i", "file://%1/up/b.png", "%1/up/b.png", "%1/up/b.png", "web/i.png", "web/i.png", "" });
    row("file URL on the clipboard, user cancels",
        { "clipboard", "web/i2", "file://%1/up/b.png", "%1/up/b.png", "", "", "", "" });
    // The key has no suffix, so it takes that of the file the user picked: a.txt makes web/i3.txt,
    // although the clipboard named b.png.
    row("file URL on the clipboard, user picks another",
        { "clipboard", "web/i3", "file://%1/up/b.png", "%1/up/b.png", "%1/up/a.txt", "web/i3.txt", "web/i3.txt",
            "" });
    row("image element on the clipboard", { "clipboard", "web/j", "html:<p><img src=\"file://%1/up/b.png\"></p>",
                                              "%1/up/b.png", "%1/up/b.png", "web/j.png", "web/j.png", "" });
    row("hidden file on the clipboard", { "clipboard", "web/k", "file://%1/.secret/k.txt", "%1/.secret/k.txt",
                                            "%1/.secret/k.txt", "", "", "php 上传文件localPath:%1/.secret/k.txt" });
    row("nothing on the clipboard", { "clipboard", "web/l", "", "", "", "", "", "剪贴板中没有文件web/l" });
}

void TestJsOperations::uploadFile()
{
    QFETCH(QString, localPath);
    QFETCH(QString, key);
    QFETCH(QString, clipboard);
    QFETCH(QString, asked);
    QFETCH(QString, picked);
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    QFETCH(QString, box);
    // The parameter is a copy because replace() changes the text it is called on.
    const auto fill = [this](QString text) {
        return text.replace(QStringLiteral("%1"), m_outside.path()).replace(QStringLiteral("%2"), m_home.path());
    };
    QDir().mkpath(m_outside.filePath(QStringLiteral("up")));
    QDir().mkpath(m_outside.filePath(QStringLiteral(".secret")));
    QVERIFY(m_home.writeFile(QStringLiteral("config/secret.key"), "[General]\n"));
    QVERIFY(m_home.writeFile(QStringLiteral("elsewhere.txt"), "outside the home\n"));
    // Each file contains its own name, so an upload of the wrong file shows up in the comparison
    // at the end.
    for (const char* name : { "up/a.txt", "up/b.png", "up/.netrc", ".secret/k.txt" }) {
        QFile file(m_outside.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("content of ") + name);
    }
    // The folder is shared by the rows, and making a link fails when one of that name is already
    // there.
    QFile::remove(m_outside.filePath(QStringLiteral("up/link.txt")));
    QVERIFY(QFile::link(
        m_home.filePath(QStringLiteral("config/secret.key")), m_outside.filePath(QStringLiteral("up/link.txt"))));
    QFile::remove(m_outside.filePath(QStringLiteral("up/out.txt")));
    QVERIFY(QFile::link(
        m_home.filePath(QStringLiteral("elsewhere.txt")), m_outside.filePath(QStringLiteral("up/out.txt"))));
    if (clipboard.startsWith(QLatin1String("html:"))) {
        auto* mime = new QMimeData;
        mime->setHtml(fill(clipboard.mid(5)));
        QGuiApplication::clipboard()->setMimeData(mime);
    } else if (!clipboard.isEmpty()) {
        QGuiApplication::clipboard()->setText(fill(clipboard));
    }
    m_desktop->nextFile = fill(picked);

    RecordingPage page;
    run("uploadFile", { { "localPath", fill(localPath) }, { "url", key }, { "callback", "cb" } }, page);
    // The page is answered in every row, also after a refusal or a cancel. The callback then
    // receives an empty key, so the page is not left waiting.
    QTRY_COMPARE_WITH_TIMEOUT(page.log()->scripts.size(), 1, 30000);
    QCOMPARE(callArguments("cb", page.log()->scripts.first()), QStringList { answer });
    QCOMPARE(
        m_desktop->informs, box.isEmpty() ? QStringList() : QStringList { QStringLiteral("错误提示|") + fill(box) });
    // A file the page names or put on the clipboard is handed out only
    // through the user's choice.
    QCOMPARE(m_desktop->choosers,
        asked.isEmpty() ? QStringList() : QStringList { QStringLiteral("选择上传文件|%1|").arg(fill(asked)) });
    // Counts requests that write, because a key that was refused must not have reached the store
    // in any form.
    int uploads = 0;
    for (const FakeOssServer::Recorded& request : m_oss.requests())
        uploads += request.method == "PUT" || request.method == "POST";
    if (stored.isEmpty()) {
        QCOMPARE(uploads, 0);
        return;
    }
    // Compared with the picked file, not with the one the page named; the two differ when the user
    // picks another.
    QFile source(fill(picked));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QCOMPARE(m_oss.object(stored), source.readAll());
}

void TestJsOperations::uploadReadsTheFileChecked()
{
    // The link names a file the page may have when it is checked, and a
    // hidden one by the time the upload runs.
    const QString link = m_outside.filePath(QStringLiteral("up/moving.txt"));
    const QString allowed = m_outside.filePath(QStringLiteral("up/allowed.txt"));
    const QString hidden = m_outside.filePath(QStringLiteral(".secret/moved.txt"));
    QDir().mkpath(m_outside.filePath(QStringLiteral("up")));
    QDir().mkpath(m_outside.filePath(QStringLiteral(".secret")));
    for (const auto& [path, text] : { std::make_pair(allowed, QByteArray("the chosen file")),
             std::make_pair(hidden, QByteArray("a hidden file")) }) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QFile::remove(link);
    QVERIFY(QFile::link(allowed, link));
    m_desktop->nextFile = link;

    // The pool is held until the link has moved.
    QThreadPool* pool = QThreadPool::globalInstance();
    // The first semaphore reports that a blocker is running, the second holds it there. Both are
    // captured by reference and have to outlive the blockers.
    QSemaphore started;
    QSemaphore release;
    // As many blockers as the pool has threads, so an upload handed to the pool can be queued but
    // not started.
    const int blockers = pool->maxThreadCount();
    for (int i = 0; i < blockers; ++i) {
        pool->start([&] {
            started.release();
            release.acquire();
        });
    }
    // Goes on once every blocker has a thread. Before that, a free thread could still run the
    // upload too early.
    QVERIFY(started.tryAcquire(blockers, 30000));
    RecordingPage page;
    // The choosing and checking are done by the time this returns; the reading waits for the pool.
    // Moving the link in the next lines falls exactly between the two.
    JsOperations::instance()->dispatch(QStringLiteral("uploadFile"),
        { { "localPath", link }, { "url", "web/moving.txt" }, { "callback", "cb" } }, &page);
    QFile::remove(link);
    QVERIFY(QFile::link(hidden, link));
    release.release(blockers);
    JsOperations::instance()->waitForQueued();

    QTRY_COMPARE_WITH_TIMEOUT(page.log()->scripts.size(), 1, 30000);
    QCOMPARE(callArguments("cb", page.log()->scripts.first()), QStringList { QStringLiteral("web/moving.txt") });
    // The content must be that of the file the link named at the time of the check, so a later
    // change of the link has no effect.
    QCOMPARE(m_oss.object(QStringLiteral("web/moving.txt")), QByteArray("the chosen file"));
}

void TestJsOperations::uploadKeepsOutEveryEditionsData_data()
{
    // Relative to the program's folder; the home is the folder above it.
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("uploadable");
    QTest::newRow("a file of the user's") << "../up-edition.txt" << true;
    QTest::newRow("the program folder's own data") << "config/edition.key" << false;
    QTest::newRow("data of an edition in bin") << "bin/localdb/edition.db" << false;
    QTest::newRow("data of the launcher beside bin") << "../config/edition.key" << false;
}

void TestJsOperations::uploadKeepsOutEveryEditionsData()
{
    QFETCH(QString, file);
    QFETCH(bool, uploadable);
    const QString program = QCoreApplication::applicationDirPath();
    // The launcher's data lies beside a folder called bin. When the tests run from another folder,
    // the row would describe a layout that does not exist.
    if (file.startsWith(QLatin1String("../config")) && QFileInfo(program).fileName() != QLatin1String("bin"))
        QSKIP("the tests do not run from a bin folder");
    // This process keeps its data under the test's home; the others use
    // the program's folder and the launcher's.
    const QString path = QDir::cleanPath(QDir(program).filePath(file));
    const QString top = QDir::cleanPath(program + QStringLiteral("/.."));
    const QByteArray home = qgetenv("HOME");
    // QVERIFY and QCOMPARE leave the function at once when they fail. The cleanup sits in a
    // destructor so that HOME is put back on those paths too.
    struct Restore
    {
        QByteArray home;
        QString path;
        QString top;
        ~Restore()
        {
            qputenv("HOME", home);
            QFile::remove(path);
            // Only the folders made here, when empty.
            for (QString dir = QFileInfo(path).absolutePath(); dir.startsWith(top + QLatin1Char('/'));
                 dir = QFileInfo(dir).absolutePath()) {
                // rmdir removes empty folders only. For bin/localdb/edition.db the loop climbs
                // from localdb to bin and on towards top, and stops at the first folder that still
                // has something in it.
                if (!QDir().rmdir(dir))
                    break;
            }
        }
    } restore { home, path, top };
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile data(path);
    QVERIFY(data.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    data.write("edition data");
    data.close();
    // Makes the folder above the program the user's home, so the file lies inside it. A refusal
    // then comes from the rule on edition data and not from being outside the home.
    qputenv("HOME", QFile::encodeName(top));
    QCOMPARE(JsOperations::isUploadable(path), uploadable);
}

void TestJsOperations::uploadKeepsOutTheOtherHomesData_data()
{
    // The layout the run script makes: each edition's home beside the
    // other's; this process runs with the first as its base folder.
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("uploadable");
    QTest::newRow("launcher's configuration") << "home" << "home-starter/config/jztwfn.sys" << false;
    QTest::newRow("launcher's message store") << "home" << "home-starter/localdb/13800001001/msg.db" << false;
    QTest::newRow("launcher's received files") << "home" << "home-starter/rec/files/a.txt" << false;
    QTest::newRow("program's configuration") << "home-starter" << "home/config/jztwfn.sys" << false;
    QTest::newRow("program's message store") << "home-starter" << "home/localdb/13800001001/msg.db" << false;
    // The other home as a whole is not closed: a file beside its data folders may be uploaded.
    QTest::newRow("beside the other's data folders") << "home" << "home-starter/notes.txt" << true;
    // The name config alone does not decide. The folder work has neither the settings file nor a
    // localdb, so its files stay the user's own.
    QTest::newRow("a folder named config of the user's") << "home" << "work/config/notes.txt" << true;
}

void TestJsOperations::uploadKeepsOutTheOtherHomesData()
{
    QFETCH(QString, base);
    QFETCH(QString, file);
    QFETCH(bool, uploadable);
    QTemporaryDir top(QDir::homePath() + QStringLiteral("/homes-XXXXXX"));
    QVERIFY(top.isValid());
    const QDir dir(top.path());
    // Both homes get a settings file and a localdb folder, whichever of them the row uses as its
    // base, so each looks like the home of an installed edition.
    for (const char* edition : { "home", "home-starter" }) {
        const QString config = dir.filePath(QLatin1String(edition) + QStringLiteral("/config/jztwfn.sys"));
        QVERIFY(QDir().mkpath(QFileInfo(config).absolutePath()));
        QVERIFY(QDir().mkpath(dir.filePath(QLatin1String(edition) + QStringLiteral("/localdb"))));
        QFile settings(config);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[General]\n");
    }
    const QString path = dir.filePath(file);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile data(path);
    // Appends because two rows name the settings file written just above, and opening it for plain
    // writing would empty it.
    QVERIFY(data.open(QIODevice::WriteOnly | QIODevice::Append));
    data.write("edition data");
    data.close();

    // The variable is read before it is changed and put back by a destructor, so a failed
    // comparison does not move the data folder for the tests that follow.
    const QByteArray previous = qgetenv(HvPaths::kHomeVariable);
    struct Restore
    {
        QByteArray home;
        ~Restore() { qputenv(HvPaths::kHomeVariable, home); }
    } restore { previous };
    qputenv(HvPaths::kHomeVariable, QFile::encodeName(dir.filePath(base)));
    QCOMPARE(JsOperations::isUploadable(path), uploadable);
}

void TestJsOperations::getChatRoomMembers()
{
    // 9999 was not added as a user in initTestCase, so there is a member in the middle of the list
    // for whom nothing can be answered.
    addRoom(QStringLiteral("jzt_1_members"), { "1001", "9999", "3003a7" });
    RecordingPage page;
    run("getChatRoomMembers", { { "roomId", "jzt_1_members" }, { "callback", "cb" } }, page);
    QTRY_COMPARE_WITH_TIMEOUT(page.log()->scripts.size(), 1, 30000);
    const QStringList args = callArguments("cb", page.log()->scripts.first());
    QCOMPARE(args.size(), 1);
    const QJsonArray answer = QJsonDocument::fromJson(args.first().toUtf8()).array();
    // The unknown member is left out; the others keep the room's order.
    QCOMPARE(answer.size(), 2);
    const QJsonObject me = answer.at(0).toObject();
    QCOMPARE(me.value("buId").toString(), QStringLiteral("1001"));
    QCOMPARE(me.value("userId").toInt(), 1);
    // The page receives userId as a number, whereas organId below is text.
    QVERIFY(me.value("userId").isDouble());
    QCOMPARE(me.value("nick").toString(), QStringLiteral("Me"));
    QCOMPARE(me.value("organId").toString(), QStringLiteral("5"));
    QCOMPARE(me.value("organAbbr").toString(), QStringLiteral("O5"));
    QCOMPARE(me.value("organName").toString(), QStringLiteral("Org 5"));
    // A sub-account is answered with its full id, although its main user is 3003.
    QCOMPARE(answer.at(1).toObject().value("buId").toString(), QStringLiteral("3003a7"));
}

void TestJsOperations::memberAndHistoryRefusals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("box");
    QTest::newRow("members without room") << "getChatRoomMembers"
                                          << R"({"callback":"cb"})"
                                          << "获取聊天室成员缺少参数roomId";
    QTest::newRow("members of an unknown room") << "getChatRoomMembers"
                                                << R"({"roomId":"jzt_1_nope","callback":"cb"})"
                                                << "获取聊天室成员失败，无聊天室roomId";
    QTest::newRow("history without room") << "showChatHistory"
                                          << "{}"
                                          << "php 查看聊天记录缺少参数roomId";
    // The command name is still known to the bridge, but calling it just tells the user that it
    // was withdrawn.
    QTest::newRow("withdrawn single session") << "openSingleSession"
                                              << R"({"roomId":"x"})"
                                              << "openSingleSession接口已失效！";
    // An empty list is treated like a missing one, so the user is not asked for a folder with
    // nothing to put in it.
    QTest::newRow("download without files") << "downloadDoc"
                                            << R"({"files":[]})"
                                            << "php 下载文档缺少参数files";
}

void TestJsOperations::memberAndHistoryRefusals()
{
    QFETCH(QString, command);
    QFETCH(QString, params);
    QFETCH(QString, box);
    RecordingPage page;
    run(command, json(params), page);
    QCOMPARE(m_desktop->informs, QStringList { QStringLiteral("错误提示|") + box });
    JsOperations::instance()->waitForQueued();
    // The page is not answered on a refusal, even in the rows that pass a callback; the user's box
    // is the whole reaction.
    QVERIFY(page.log()->scripts.isEmpty());
    QVERIFY(m_desktop->histories.isEmpty());
    QVERIFY(m_desktop->choosers.isEmpty());
}

void TestJsOperations::showChatHistory_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a day") << R"({"roomId":"jzt_1_h","date":"2024-03-05","title":"T"})"
                           << "jzt_1_h|2024-03-05|T";
    // Without a date the window opens on the current day, and a missing title is passed on as
    // empty text.
    QTest::newRow("today") << R"({"roomId":"jzt_1_h"})"
                           << "jzt_1_h|" + QDate::currentDate().toString(Qt::ISODate) + "|";
    // A date that is given but does not exist is not replaced by today; the history window
    // receives it as an invalid day.
    QTest::newRow("no such day") << R"({"roomId":"jzt_1_h","date":"2024-02-30"})"
                                 << "jzt_1_h|invalid|";
}

void TestJsOperations::showChatHistory()
{
    QFETCH(QString, params);
    QFETCH(QString, shown);
    RecordingPage page;
    run("showChatHistory", json(params), page);
    QCOMPARE(m_desktop->histories, QStringList { shown });
}

void TestJsOperations::openServiceChatSession()
{
    // The first path supplies the room of the service chat, the second an empty list. Without them
    // the default refusal would answer and no event would follow.
    m_server.setReply(QStringLiteral("/ctx/tks2/cs001"), ok(QVariantMap { { "roomId", "jzt_0_service" } }));
    m_server.setReply(QStringLiteral("/ctx/tks2/rms002"), ok(QVariantMap { { "list", QVariantList() } }));
    RecordingPage page;
    run("openServiceChatSession", {}, page);
    QTRY_COMPARE_WITH_TIMEOUT(appEvents().size(), 1, 30000);
    QCOMPARE(appEvents().first().first, 1001u);
    QCOMPARE(appEvents().first().second.getID(), QStringLiteral("jzt_0_service"));
}

// The commands here answer after dispatch() has returned: the first three with a script, the last
// with a box.
void TestJsOperations::closedPageGetsNoLateAnswer_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("params");
    QTest::newRow("room ids") << "createChatRoomId"
                              << R"({"count":3,"callback":"cb"})";
    QTest::newRow("sessions") << "getSessions"
                              << R"({"callback":"cb"})";
    QTest::newRow("members") << "getChatRoomMembers"
                             << R"({"roomId":"jzt_1_members","callback":"cb"})";
    QTest::newRow("documents")
        << "downloadDoc"
        << R"({"files":[{"fileName":"a","fileContent":"b"},{"fileName":"c","fileContent":"d"}]})";
}

void TestJsOperations::closedPageGetsNoLateAnswer()
{
    QFETCH(QString, command);
    QFETCH(QString, params);
    addRoom(QStringLiteral("jzt_1_members"), { "1001" });
    QTemporaryDir folder;
    m_desktop->nextFolder = folder.path();
    // The page writes into this log, and it outlives the page, so a late answer would still be
    // visible here.
    const auto log = std::make_shared<PageLog>();
    auto page = std::make_unique<RecordingPage>(log);
    JsOperations::instance()->dispatch(command, json(params), page.get());
    // The page goes away between the command and its answer. The wait that follows gives
    // background work time to finish and to try to reach it.
    page.reset();
    JsOperations::instance()->waitForQueued();
    QVERIFY(log->scripts.isEmpty());
    QVERIFY(log->boxes.isEmpty());
}

void TestJsOperations::stopDropsQueuedCommands()
{
    addRoom(QStringLiteral("jzt_1_stop"));
    RecordingPage page;
    auto* bridge = JsOperations::instance();
    // The first message holds the worker inside the IM service.
    m_im->closeGate();
    for (int i = 0; i < 3; ++i)
        bridge->dispatch(
            "sendChatMessage", { { "roomId", "jzt_1_stop" }, { "msg", QStringLiteral("m%1").arg(i) } }, &page);
    // Waits until the first message has really entered the service. If stop() came earlier, that
    // one would be dropped as well and the count below would be 0.
    QTRY_COMPARE(m_im->gateWaiters(), 1);
    bridge->stop();
    // The gate opens after the stop, so the queue has no chance to move on before it, and before
    // the wait, which could not end while the worker is held.
    m_im->openGate();
    bridge->waitForQueued();
    // The message already under way is finished; m1 and m2 are dropped.
    QCOMPARE(m_im->sent().size(), 1);
    // Direct commands are ignored as well.
    bridge->dispatch("getUserInfo", { { "callback", "cb" } }, &page);
    bridge->dispatch("sendChatMessage", { { "roomId", "jzt_1_stop" }, { "msg", "late" } }, &page);
    bridge->waitForQueued();
    // Delivers anything still posted to this thread, so an answer that was merely late would be
    // seen by the checks.
    QCoreApplication::processEvents();
    QVERIFY(page.log()->scripts.isEmpty());
    QCOMPARE(m_im->sent().size(), 1);
}

// HOME is changed before the application and the test object exist, because m_outside takes its
// place from it when constructed. The temporary home is declared first and so is removed last,
// after the folders inside it.
int main(int argc, char** argv)
{
    // Pages upload only the user's own files: the test's files live in a
    // home of its own.
    QTemporaryDir userHome;
    qputenv("HOME", userHome.path().toUtf8());
    QApplication app(argc, argv);
    TestJsOperations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_jsoperations.moc"
