// The page classes in a real engine: their addresses with and without the
// local companion service, their own commands, the order dialog, and the
// failure notice of a page that does not load.
#include "ApiServiceBase.h"
#include "CLoadingWnd.h"
#include "CPhpDialog.h"
#include "CTKSWebMainWindow.h"
#include "CTKSWebNavigationMenu.h"
#include "DesktopTools.h"
#include "EventMessageReceiver.h"
#include "FakeLogin.h"
#include "FakeRestServer.h"
#include "HVAdsBrowser.h"
#include "HVConfiger.h"
#include "HVDocumentBrowser.h"
#include "HVLoginInfo.h"
#include "HVMineBrowser.h"
#include "HVNewsBrowser.h"
#include "HVOrganize.h"
#include "HVOrganizeOrderBrowser.h"
#include "HVUnifiedToolsFrame.h"
#include "HVWebDialog.h"
#include "HVWebDlgBrowser.h"
#include "HvPaths.h"
#include "LocalServer.h"
#include "PageCommandFixture.h"
#include "RegistrationOutcome.h"
#include "SessionData.h"
#include "TestHome.h"
#include "WebTestPage.h"

#include <QDir>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Gives a test the frame's own way in: a command line as the page sends it.
template <class Page> class Commanded : public Page
{
public:
    using Page::Page;
    // Runs the command directly, with no page loaded, so what it does at once can be checked on
    // the next line. The call needs this-> because the base class depends on the template
    // parameter.
    void command(const QString& line) { this->onJsCommandLine(line); }
};

using Events = QList<QPair<uint, QString>>;

// Wraps a result in the form of a successful service answer; a retCode of 500 stands for failure
// in these tests.
QVariant ok(const QVariant& result)
{
    return QVariantMap { { "retCode", "200" }, { "result", result } };
}

// A page that reports itself loaded and records what the client calls.
QByteArray bundlePage()
{
    // Each stub puts its own prefix before the argument and stores the text twice over: in
    // window.__calls, which pageCalls reads, and in a "recorded" command, which a CommandLog sees.
    // The prefix tells which function the client called.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><script>"
           "function send(o){window.cpp.JS_COMMUNICATION(JSON.stringify(o));}"
           "window.__calls=[];"
           "function record(v){window.__calls.push(v);send({type:'recorded',params:{value:v}});}"
           "window.jsBundle={"
           "setGroupUser:function(o){record('group:'+JSON.stringify(o));},"
           "openTab:function(s){record('tab:'+s);},"
           "ScreenShotFinish:function(s){record('finish:'+s);},"
           "ScreenShotCancel:function(s){record('cancel:'+s);}};"
           "window.addEventListener('load',function(){send({type:'removeloading'});});"
           "</script></body></html>";
}

QString encoded(const QString& url)
{
    // Expected addresses are brought into the encoded form in which currentUrl returns them, so
    // both sides of a comparison are spelled alike.
    return QUrl(url, QUrl::TolerantMode).toString(QUrl::FullyEncoded);
}

// The user query of the logged-in test user.
constexpr auto kUserQuery = "?channel=PC&appCode=APP&userId=u77&userName=Me%20%26%20Co&userbuid=1001&organId=5"
                            "&organName=Org%205&accessToken=tok%3D1&isBoss=0";

} // namespace

// The log-in, the session and the companion service are shared by the whole process. They are set
// up once, init puts the user back before each case, and the order of the slots matters because Qt
// Test runs them as declared.
class TestPageClasses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void addressesWithoutLocalService_data();
    void addressesWithoutLocalService();
    void mineCommandsPostEvents_data();
    void mineCommandsPostEvents();
    void mineLoadingSuccess_data();
    void mineLoadingSuccess();
    void updateUserInfoKeepsWhatItIsNotGiven();
    void updateOrganInfoTakesTheStoredName();
    void orderDialogShowsTheOrderPage();
    void documentPageIgnoresCommands();
    void failedLoadShowsTheFailureNotice();
    void newsGroupSendsMembersOnce();
    void newsListThenLatestNews();
    void newsCheckEndsWithThePage();
    void newsReadBeforeIsNotNews_data();
    void newsReadBeforeIsNotNews();
    void screenshotAnswersThePage_data();
    void screenshotAnswersThePage();
    void navigationMenuOpensRoutes();
    void webDialogAddresses_data();
    void webDialogAddresses();
    void perfectOrganInfoRefreshesAndCloses();
    // Last: the companion service, once started, runs for the whole process.
    void addressesWithLocalService_data();
    void addressesWithLocalService();

private:
    Events appEvents() const;
    // Loads the recording page into the frame and waits until it is ready.
    void openBundlePage(HVBrowserFrame* frame, const QString& name);
    // What the client called in the recording page, in order.
    static QStringList pageCalls(HVBrowserFrame* frame);

    TestHome m_home;
    FakeRestServer m_server;
    SendingIm* m_im = nullptr;
    // Created at the end of initTestCase, so events of the log-in are not recorded, and emptied
    // before each case.
    std::unique_ptr<QSignalSpy> m_events;
    QString m_base;
};

void TestPageClasses::initTestCase()
{
    // The server starts first because its address goes into the settings below.
    QVERIFY(m_server.start());
    // A path without a reply of its own gets this failing answer, so background requests a test
    // did not plan for bring no data into the session.
    m_server.setDefaultReply(FakeRestServer::raw(R"({"retCode":"500","result":{}})", "application/json"));
    useFakePeers(m_home, m_server);
    HVConfiger::instance()->setToolsHost(m_server.baseUrl() + QStringLiteral("/web/index"));
    m_base = HVConfiger::instance()->getBusinessBaseUrl();
    // The tools host was set with the path /web/index, yet the business base has to come out as
    // the bare server address; the expected addresses are built on it.
    QCOMPARE(m_base, m_server.baseUrl());
    HVPlatform::instance()->setImServiceFactory([this] {
        m_im = new SendingIm;
        return m_im;
    });
    QVERIFY(logInWithPlugins(new FakeBusiness, new FakePersistence, new MarkingCodec));

    // User 1001 is put into the context before GetMySelf is asked for the logged-in user, whose
    // record then supplies the values of kUserQuery.
    pageTestContext()->OnAddUser(makeUser(QStringLiteral("1001"), 1, QStringLiteral("Me"), QStringLiteral("5")));
    HVUser* me = pageTestContext()->GetMySelf();
    QVERIFY(me);
    // The name and the token hold characters with a meaning in a query. In kUserQuery the name
    // appears as Me%20%26%20Co and the token as tok%3D1; a bare & would start a new parameter.
    me->setName(QStringLiteral("Me & Co"));
    me->setExtendParam(QStringLiteral("userId"), QStringLiteral("u77"), QStringLiteral("business"));
    me->setExtendParam(QStringLiteral("accessToken"), QStringLiteral("tok=1"), QStringLiteral("business"));
    // Shows up as moduleVisible=7 in the address of the mine page. init does not set it again, so
    // a case that changes it must put it back.
    me->setExtendParam(QStringLiteral("friendLimit"), QStringLiteral("7"), QStringLiteral("business"));

    m_events = std::make_unique<QSignalSpy>(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived);
}

void TestPageClasses::init()
{
    // Commands of earlier cases rewrite the user; every case starts from the same one.
    HVUser* me = pageTestContext()->GetMySelf();
    // The name is restored because updateUserInfo overwrites it, and the addresses built from it
    // would otherwise depend on which cases ran before.
    me->setName(QStringLiteral("Me & Co"));
    me->setOrgName(QStringLiteral("Org 5"));
    me->setExtendParam(QStringLiteral("userId"), QStringLiteral("u77"), QStringLiteral("business"));
    me->setExtendParam(QStringLiteral("accessToken"), QStringLiteral("tok=1"), QStringLiteral("business"));
    // The session keeps its own record next to the user in the context. The cases on user and
    // organisation updates check that its ids, 1001 and 5, survive.
    UserInfo user;
    user.buID = QStringLiteral("1001");
    user.organID = 5;
    user.organName = QStringLiteral("Org 5");
    user.nickName = QStringLiteral("Me");
    user.bindPhone = QStringLiteral("13800001001");
    user.userName = QStringLiteral("me");
    SessionData::setUserInfo(user);
    setRegistrationOutcome(0);
    SessionData::setVipInfo(VipInfoExt());
    // Cleared last, so nothing the lines above set off counts for the case.
    m_events->clear();
    m_server.clearRequests();
}

void TestPageClasses::cleanupTestCase()
{
    stopLocalServer();
    HVPlatform::instance()->uninit();
}

// Reduces the recorded signals to pairs of type and text in the order they came. Types outside
// 1001 to 1026 are left out, so other traffic on the shared receiver does not disturb the exact
// comparisons.
Events TestPageClasses::appEvents() const
{
    Events out;
    for (const QList<QVariant>& args : *m_events) {
        const uint type = args.at(0).toUInt();
        if (type >= 1001 && type <= 1026)
            out << qMakePair(type, args.at(1).value<HVEventMessage>().getInfoString());
    }
    return out;
}

void TestPageClasses::addressesWithoutLocalService_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("tail");
    const QString query = QString::fromLatin1(kUserQuery);
    // The mine page adds moduleVisible to the common user query, the ads page the dialog flag, and
    // the news page nothing.
    QTest::newRow("mine") << "mine" << "/mine/view/companymessage" + query + "&moduleVisible=7";
    QTest::newRow("news") << "news" << "/news/view/index" + query;
    QTest::newRow("ads") << "ads" << "/tools/common/index" + query + "&isDialog=1";
}

void TestPageClasses::addressesWithoutLocalService()
{
    QFETCH(QString, page);
    QFETCH(QString, tail);
    // Holds only while the companion service has not run yet, which is why the cases that start it
    // come last.
    QVERIFY(!localServiceStarted());
    std::unique_ptr<HVBrowserFrame> frame;
    if (page == QLatin1String("mine"))
        frame = std::make_unique<HVMineBrowser>();
    else if (page == QLatin1String("news"))
        frame = std::make_unique<HVNewsBrowser>();
    else
        frame = std::make_unique<HVAdsBrowser>();
    // Read right after construction: the constructor already sets the address, and no page has to
    // load for it.
    QCOMPARE(frame->currentUrl(), encoded(m_base + tail));
}

void TestPageClasses::mineCommandsPostEvents_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<Events>("events");
    // pay_success gives an event without text and logout one with the text 1. Command names are
    // matched by letter case, so Logout counts as unknown and posts nothing.
    QTest::newRow("pay_success") << R"({"type":"pay_success","params":{"x":1}})" << Events { { 1021u, QString() } };
    QTest::newRow("logout") << R"({"type":"logout"})" << Events { { 1018u, QStringLiteral("1") } };
    QTest::newRow("other letter case") << R"({"type":"Logout"})" << Events {};
    QTest::newRow("unknown") << R"({"type":"somethingElse"})" << Events {};
}

void TestPageClasses::mineCommandsPostEvents()
{
    QFETCH(QString, line);
    QFETCH(Events, events);
    Commanded<HVMineBrowser> mine;
    // This signal hands a command on to the owner of the frame, so a count of 0 means that the
    // page kept it.
    QSignalSpy passedOn(&mine, &HVBrowserFrame::jsCommnad);
    mine.command(line);
    QCOMPARE(appEvents(), events);
    // The mine page keeps what it does not know to itself.
    QCOMPARE(passedOn.count(), 0);
}

void TestPageClasses::mineLoadingSuccess_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QList<uint>>("events");
    const QString trial = QStringLiteral("您的试用版会员已到期，请认证后重试！");
    const QString renew = QStringLiteral("您的会员已到期，请续费后重试！");
    // An outcome other than 0 decides alone: 2 posts event 1022 and 1 posts nothing, whatever the
    // membership says. With outcome 0, the status and grade choose the warning and the event.
    QTest::newRow("registered and accepted") << 2 << 2 << "10" << QString() << QList<uint> { 1022 };
    QTest::newRow("registered, dismissed") << 1 << 2 << "10" << QString() << QList<uint> {};
    // Grade 30 passes without a warning in status 1 but gets the renewal text in status 2, so
    // neither value decides by itself.
    QTest::newRow("status 1 grade 30") << 0 << 1 << "30" << QString() << QList<uint> { 1022 };
    QTest::newRow("status 1 grade 10") << 0 << 1 << "10" << trial << QList<uint> { 1022 };
    QTest::newRow("status 1 grade 20") << 0 << 1 << "20" << renew << QList<uint> { 1022 };
    QTest::newRow("status 2 grade 30") << 0 << 2 << "30" << renew << QList<uint> { 1022 };
    QTest::newRow("status 3") << 0 << 3 << "20" << QString() << QList<uint> { 1022 };
    // Status 0 shows no warning. Grade 10 leads to event 1026 in place of 1022, and grade 20 to no
    // event.
    QTest::newRow("status 0 grade 10") << 0 << 0 << "10" << QString() << QList<uint> { 1026 };
    // 010 has to count as grade 10, which a plain comparison of the texts would not give.
    QTest::newRow("status 0 grade 010") << 0 << 0 << "010" << QString() << QList<uint> { 1026 };
    QTest::newRow("status 0 grade 20") << 0 << 0 << "20" << QString() << QList<uint> {};
}

void TestPageClasses::mineLoadingSuccess()
{
    QFETCH(int, outcome);
    QFETCH(int, status);
    QFETCH(QString, grade);
    QFETCH(QString, box);
    QFETCH(QList<uint>, events);
    // Outcome and membership must be in place before the command, which reads them as it runs.
    setRegistrationOutcome(outcome);
    VipInfoExt vip;
    vip.status = status;
    vip.grade = grade;
    SessionData::setVipInfo(vip);

    // The warning is modal; its text is noted and the box closed, and the
    // event must come only after it closed.
    QStringList boxes;
    QList<uint> eventsWhileBoxOpen;
    // The command does not return while the box is open. The timer is set up beforehand and fires
    // inside the event loop of the box, looking every 50 ms for a modal window to read and close.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            const QList<QLabel*> labels = modal->findChildren<QLabel*>();
            for (QLabel* label : labels)
                boxes << label->text();
            // Takes the events posted up to this moment; any found here would have come before the
            // user closed the warning.
            for (const auto& event : appEvents())
                eventsWhileBoxOpen << event.first;
            modal->close();
        }
    });
    closer.start(50);

    Commanded<HVMineBrowser> mine;
    mine.command(QStringLiteral(R"({"type":"mineLoadingSuccess"})"));
    closer.stop();
    QList<uint> posted;
    for (const auto& event : appEvents())
        posted << event.first;
    QCOMPARE(posted, events);
    // Where a warning is expected, one label must carry exactly its text; the box may hold other
    // labels as well.
    QCOMPARE(boxes.contains(box), !box.isEmpty());
    QVERIFY(eventsWhileBoxOpen.isEmpty());
}

void TestPageClasses::updateUserInfoKeepsWhatItIsNotGiven()
{
    Commanded<HVMineBrowser> mine;
    // The command names just the nickname, so each other field checked below must still have its
    // value from init.
    mine.command(QStringLiteral(R"({"type":"updateUserInfo","params":{"nickName":"Neu"}})"));
    const UserInfo stored = SessionData::getUserInfo();
    QCOMPARE(stored.nickName, QStringLiteral("Neu"));
    QCOMPARE(stored.bindPhone, QStringLiteral("13800001001"));
    QCOMPARE(stored.userName, QStringLiteral("me"));
    QCOMPARE(stored.buID, QStringLiteral("1001"));
    QCOMPARE(stored.organID, 5);
    // The new nickname goes to the user in the context as well as to the session, and there it
    // becomes both nick and name.
    QCOMPARE(pageTestContext()->GetUser(QStringLiteral("1001"))->getNick(), QStringLiteral("Neu"));
    // The name the user's messages carry from now on.
    QCOMPARE(pageTestContext()->GetUser(QStringLiteral("1001"))->getName(), QStringLiteral("Neu"));
    QVERIFY(appEvents().isEmpty());
}

void TestPageClasses::updateOrganInfoTakesTheStoredName()
{
    // Organisation 5 gets a new name in the context alone. The session still says Org 5, so the
    // new name found later can have come only from the context.
    HVOrganize organ;
    organ.setID(QStringLiteral("5"));
    organ.setName(QStringLiteral("Renamed Org"));
    pageTestContext()->OnAddOrg(organ);

    Commanded<HVMineBrowser> mine;
    // The ids in the command are foreign on purpose: 99 and x must not replace the session's own 5
    // and 1001.
    mine.command(QStringLiteral(R"({"type":"updateOrganInfo","params":{"organID":99,"buID":"x"}})"));
    const UserInfo stored = SessionData::getUserInfo();
    QCOMPARE(stored.organName, QStringLiteral("Renamed Org"));
    QCOMPARE(stored.organID, 5);
    QCOMPARE(stored.buID, QStringLiteral("1001"));
    // The organisation is asked for again in the background.
    QVERIFY(m_server.waitForRequests(QStringLiteral("/ctx/tks2/oum202"), 1, 20000));
    // The request carries the user's own organisation, 5, and not the 99 named by the page.
    QCOMPARE(m_server.lastRequest(QStringLiteral("/ctx/tks2/oum202"))
                 .map()
                 .value(QStringLiteral("param"))
                 .toMap()
                 .value(QStringLiteral("queryOrganId"))
                 .toInt(),
        5);
}

void TestPageClasses::orderDialogShowsTheOrderPage()
{
    Commanded<HVOrganizeOrderBrowser> orders;
    // This frame has no page of its own to show; its work is to open the dialog on command.
    QVERIFY(orders.currentUrl().isEmpty());
    // The order number holds a space and an ampersand, so SN 1&x must appear as SN%201%26x in the
    // address below.
    orders.command(QStringLiteral(R"({"type":"openOrderDialog","params":{"type":"2","orderuniqsn":"SN 1&x"}})"));
    // A QPointer turns null when its object is destroyed, which is how the end of the test sees
    // that the dialog was deleted and not just hidden.
    QPointer<CPhpDialog> dialog = orders.orderDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->windowTitle().endsWith(QStringLiteral("-订单")));
    QCOMPARE(dialog->minimumSize(), QSize(1124, 700));
    auto* page = dialog->findChild<HVBrowserFrame*>();
    QVERIFY(page);
    // Its own query: no boss flag, no single group; every value encoded.
    QCOMPARE(page->currentUrl(),
        encoded(m_base
            + "/account/view/orderdetail?channel=PC&appCode=APP&userId=u77&userName=Me%20%26%20Co&userbuid=1001"
              "&organId=5&organName=Org%205&accessToken=tok%3D1&isDialog=1&orderuniqsn=SN%201%26x&type=2"));
    // The page's "closewindow" closes (and so deletes) the dialog.
    emit page->closeBrowser();
    // Waits with the event loop turning, since the deletion need not happen within the signal
    // itself.
    QTRY_VERIFY(!dialog);
}

void TestPageClasses::documentPageIgnoresCommands()
{
    Commanded<HVDocumentBrowser> document;
    QSignalSpy passedOn(&document, &HVBrowserFrame::jsCommnad);
    document.command(QStringLiteral(R"({"type":"anything","params":{}})"));
    QCOMPARE(passedOn.count(), 0);
    // No address of its own either: the frame stays empty until it is given a document.
    QVERIFY(document.currentUrl().isEmpty());
}

void TestPageClasses::failedLoadShowsTheFailureNotice()
{
    // Just the path for now; the file is written later under the same name, so the reload asks for
    // exactly the address that failed.
    const QString missing = m_home.filePath(QStringLiteral("pages/later.html"));
    HVBrowserFrame frame;
    // Attached before the first load, so the page's report after the reload cannot be missed.
    CommandLog log(&frame);
    frame.resize(400, 300);
    frame.show();
    frame.loadUrl(missing, false);

    CLoadingWnd* overlay = nullptr;
    // The overlay is searched anew on each try, as it may not exist until the load has failed; the
    // assignment keeps the pointer for the checks that follow.
    QTRY_VERIFY_WITH_TIMEOUT((overlay = frame.findChild<CLoadingWnd*>()) && overlay->isVisible(), 30000);
    QCOMPARE(overlay->loadingState(), int(CLoadingWnd::Failed));
    QCOMPARE(overlay->geometry(), frame.rect());
    // Labels that are not visible are skipped, so the texts are those the user sees in the failed
    // state.
    QStringList texts;
    for (QLabel* label : overlay->findChildren<QLabel*>())
        if (label->isVisible())
            texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("好尴尬！")));
    QVERIFY(texts.contains(QStringLiteral("页面加载失败，请尝试")));

    // The page is there now: the notice's reload link loads it.
    QVERIFY(m_home.writeFile(QStringLiteral("pages/later.html"), recordingPage("later")));
    QPushButton* reload = overlay->findChild<QPushButton*>(QStringLiteral("pushButtonReload"));
    QVERIFY(reload && reload->isVisible());
    reload->click();
    // Waits for the page's own report first, which proves that the file was loaded and not merely
    // that the notice went away.
    QVERIFY(log.waitFor(QStringLiteral("pageup"), 30000) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(!overlay->isVisible(), 20000);

    // The overlay is hidden by now but must still follow the size of the frame, so that it covers
    // the page when it is shown again.
    frame.resize(500, 350);
    QCOMPARE(overlay->geometry(), frame.rect());
}

// Writes the recording page under the test's own folder, loads it and waits until the frame counts
// as ready; before that, its scripts may not be there to call.
void TestPageClasses::openBundlePage(HVBrowserFrame* frame, const QString& name)
{
    const QString file = QStringLiteral("pages/%1.html").arg(name);
    QVERIFY(m_home.writeFile(file, bundlePage()));
    frame->resize(300, 200);
    frame->loadRawUrl(m_home.filePath(file));
    QTRY_VERIFY_WITH_TIMEOUT(frame->isPageReady(), 30000);
}

QStringList TestPageClasses::pageCalls(HVBrowserFrame* frame)
{
    // Outlives a late answer.
    auto answer = std::make_shared<QPair<bool, QStringList>>();
    // The script's result comes back later through the event loop, so the loop below turns it for
    // up to 20 seconds. The callback shares ownership of the answer. Without a result in time the
    // list stays empty.
    frame->webPage()->runJavaScript(QStringLiteral("window.__calls || []"),
        [answer](const QVariant& calls) { *answer = qMakePair(true, calls.toStringList()); });
    QElapsedTimer waited;
    waited.start();
    while (!answer->first && waited.elapsed() < 20000)
        QTest::qWait(20);
    return answer->second;
}

void TestPageClasses::newsGroupSendsMembersOnce()
{
    HVNewsBrowser news;
    openBundlePage(&news, QStringLiteral("news"));
    // Commands are handled in order: once the time shows, the commands sent
    // before it have been handled and their scripts handed to the page.
    int marker = 100;
    // Each call uses a new number, 101, then 102, then 103, so the time left by an earlier call
    // cannot end the wait too soon.
    const auto handled = [&] {
        ++marker;
        pageSendsText(&news, QStringLiteral(R"({"type":"updateNewsTime","params":{"updateTime":%1}})").arg(marker));
        QElapsedTimer waited;
        waited.start();
        while (HVNewsBrowser::lastNewsTime() != marker && waited.elapsed() < 20000)
            QTest::qWait(20);
        return HVNewsBrowser::lastNewsTime() == marker;
    };
    FriendInfo first;
    // Holds both kinds of quotes and a closing script tag, which would end a script string or
    // block if put in as it stands. The name read back from the page must equal it.
    first.name = QStringLiteral("O'Brien \"x\" </script>");
    FriendInfo second;
    second.name = QStringLiteral("Li");

    // Asked before any group was set: nothing to send.
    pageSendsText(&news, QStringLiteral(R"({"type":"newsGroup"})"));
    QVERIFY(handled());
    // Group 0 is no group.
    news.setGroupUsers(0, { first, second });
    pageSendsText(&news, QStringLiteral(R"({"type":"newsGroup"})"));
    QVERIFY(handled());
    // An empty list proves something only because handled has returned: the page has had its
    // answer by then, if there was one.
    QVERIFY(pageCalls(&news).isEmpty());

    news.setGroupUsers(7, { first, second });
    pageSendsText(&news, QStringLiteral(R"({"type":"newsGroup"})"));
    QTRY_COMPARE_WITH_TIMEOUT(pageCalls(&news).size(), 1, 20000);
    const QString sent = pageCalls(&news).constFirst();
    QVERIFY(sent.startsWith(QStringLiteral("group:")));
    // Cuts off "group:", six characters, and reads the rest as JSON.
    const QVariantMap group = QJsonDocument::fromJson(sent.mid(6).toUtf8()).toVariant().toMap();
    QCOMPARE(group.value(QStringLiteral("groupID")).toInt(), 7);
    const QVariantList members = group.value(QStringLiteral("groupMembers")).toList();
    QCOMPARE(members.size(), 2);
    QCOMPARE(members.at(0).toMap().value(QStringLiteral("name")).toString(), first.name);
    // Sent once: the members are gone after that.
    pageSendsText(&news, QStringLiteral(R"({"type":"newsGroup"})"));
    QVERIFY(handled());
    // Still 1 after the second request: the members went out with the first.
    QCOMPARE(pageCalls(&news).size(), 1);
}

void TestPageClasses::newsListThenLatestNews()
{
    // Two listed items, of which the newer has the time 1700; that number is what the check has to
    // start from.
    m_server.setReply(QStringLiteral("/ctx/tks2/oas008"),
        FakeRestServer::json(ok(QVariantMap { { "organActivitys",
            QVariantList { QVariantMap { { "title", "First" }, { "updateTime", 1700 } },
                QVariantMap { { "title", "Older" }, { "updateTime", 1600 } } } } })));
    m_server.setReply(QStringLiteral("/ctx/tks2/oas016"),
        FakeRestServer::json(ok(QVariantMap { { "hasNewMsg", 3 }, { "now", 1800 }, { "title", "Fresh news" } })));
    auto news = std::make_unique<HVNewsBrowser>();
    // Created before the list is asked for, so that the announcement cannot slip past.
    QSignalSpy latest(news.get(), &HVNewsBrowser::sgLatestNews);
    news->loadNewsList();
    QVERIFY(latest.wait(30000));
    QCOMPARE(latest.constFirst().at(0).toInt(), 3);
    // The check asked for news after the newest listed one.
    QCOMPARE(m_server.requests(QStringLiteral("/ctx/tks2/oas008")).size(), 1);
    const QVariantMap asked = m_server.lastRequest(QStringLiteral("/ctx/tks2/oas016")).map();
    // The check starts from the newest time in the list, 1700, and not from that of the second
    // item, 1600.
    QCOMPARE(asked.value(QStringLiteral("param")).toMap().value(QStringLiteral("time")).toInt(), 1700);
    // The answer's "now" becomes the new last time, from which later checks go on.
    QCOMPARE(HVNewsBrowser::lastNewsTime(), 1800);
    QCOMPARE(SessionData::getLatestNews().title, QStringLiteral("Fresh news"));
    // One check goes on running for this page; the last line of the test waits for it to end.
    QCOMPARE(HVNewsBrowser::runningPolls(), 1);
    // The page's own report moves the time too.
    QVERIFY(waitForPageLoaded(news.get(), QStringLiteral("/news/view/index")));
    // Sent by the page itself, so the page must have loaded first, which the line above waits for.
    pageSendsText(news.get(), QStringLiteral(R"({"type":"updateNewsTime","params":{"updateTime":1900}})"));
    QTRY_COMPARE_WITH_TIMEOUT(HVNewsBrowser::lastNewsTime(), 1900, 20000);
    news.reset();
    // Waiting a minute for the next check, it ends at once with the page.
    QTRY_COMPARE_WITH_TIMEOUT(HVNewsBrowser::runningPolls(), 0, 20000);
}

void TestPageClasses::newsCheckEndsWithThePage()
{
    m_server.setReply(QStringLiteral("/ctx/tks2/oas008"), FakeRestServer::json(ok(QVariantMap())));
    // The two seconds of delay leave room to destroy the page while the request is still on its
    // way.
    m_server.setReply(QStringLiteral("/ctx/tks2/oas016"),
        FakeRestServer::delayed(2000,
            FakeRestServer::json(ok(QVariantMap { { "hasNewMsg", 1 }, { "now", 2500 }, { "title", "Too late" } }))));
    LatestNews before;
    // A mark in the session: it would be overwritten by Too late if the answer were still taken.
    before.title = QStringLiteral("kept");
    SessionData::setLatestNews(before);
    auto news = std::make_unique<HVNewsBrowser>();
    news->loadNewsList();
    // An empty list starts the check from now.
    // Waits turning the event loop: the list's answer arrives through it.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QStringLiteral("/ctx/tks2/oas016")) >= 1, 30000);
    // With nothing listed there is no newest item, so the current time is used. The ten minutes of
    // tolerance allow for slow runs.
    QVERIFY(qAbs(HVNewsBrowser::lastNewsTime() - QDateTime::currentSecsSinceEpoch()) < 600);
    news.reset();
    // The answer in flight arrives after the page is gone: nothing is kept
    // and nothing is announced.
    QTRY_COMPARE_WITH_TIMEOUT(HVNewsBrowser::runningPolls(), 0, 30000);
    QCoreApplication::processEvents();
    QCOMPARE(SessionData::getLatestNews().title, QStringLiteral("kept"));
    // 2500 is the "now" of the late answer, which must not become the last time once the page is
    // gone.
    QVERIFY(HVNewsBrowser::lastNewsTime() != 2500);
}

void TestPageClasses::newsReadBeforeIsNotNews_data()
{
    QTest::addColumn<qint64>("readTime");
    QTest::addColumn<int>("asked");
    // The later of the two times wins: 0 and 1500 both lose to the listed 1700, while 2600 beats
    // it.
    QTest::newRow("never read") << qint64(0) << 1700;
    QTest::newRow("read before the newest listed") << qint64(1500) << 1700;
    QTest::newRow("read after it") << qint64(2600) << 2600;
}

void TestPageClasses::newsReadBeforeIsNotNews()
{
    QFETCH(qint64, readTime);
    QFETCH(int, asked);
    m_server.clearRequests();
    m_server.setReply(QStringLiteral("/ctx/tks2/oas008"),
        FakeRestServer::json(ok(QVariantMap {
            { "organActivitys", QVariantList { QVariantMap { { "title", "First" }, { "updateTime", 1700 } } } } })));
    m_server.setReply(QStringLiteral("/ctx/tks2/oas016"),
        FakeRestServer::json(ok(QVariantMap { { "hasNewMsg", 0 }, { "now", 2700 } })));
    auto news = std::make_unique<HVNewsBrowser>();
    // Set before the list is loaded, because the first check takes its starting time from it.
    news->setReadTime(readTime);
    news->loadNewsList();
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QStringLiteral("/ctx/tks2/oas016")) >= 1, 30000);
    // The check asks only for news after what the user read in an earlier run.
    const QVariantMap request = m_server.lastRequest(QStringLiteral("/ctx/tks2/oas016")).map();
    QCOMPARE(request.value(QStringLiteral("param")).toMap().value(QStringLiteral("time")).toInt(), asked);
    // The last time is expected to be the one asked for, not the 2700 in the answer, which reports
    // no new message.
    QCOMPARE(HVNewsBrowser::lastNewsTime(), qint64(asked));
    news.reset();
    QTRY_COMPARE_WITH_TIMEOUT(HVNewsBrowser::runningPolls(), 0, 30000);
}

void TestPageClasses::screenshotAnswersThePage_data()
{
    QTest::addColumn<bool>("captured");
    QTest::addColumn<bool>("hide");
    QTest::newRow("picture") << true << false;
    QTest::newRow("picture, windows hidden") << true << true;
    QTest::newRow("cancelled") << false << false;
    QTest::newRow("cancelled, windows hidden") << false << true;
}

void TestPageClasses::screenshotAnswersThePage()
{
    QFETCH(bool, captured);
    QFETCH(bool, hide);
    CTKSWebMainWindow window;
    // Points the global at this local window for the length of the capture; it is set back to null
    // before the window goes out of scope.
    g_webMainWindow = &window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    HVUnifiedToolsFrame* tools = window.webToolsPage();
    CommandLog log(tools);
    openBundlePage(tools, QStringLiteral("tools"));

    bool visibleDuringCapture = true;
    // Stands in for the real screen capture. It notes whether the window can be seen at that
    // moment and returns null for a cancelled capture.
    setScreenCapturer([&]() -> std::shared_ptr<QPixmap> {
        visibleDuringCapture = window.isVisible();
        if (!captured)
            return nullptr;
        // Small and of one known colour. PNG keeps pixels exactly, so size and colour can be
        // compared without tolerance after the way through the page.
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(QColor(200, 10, 20));
        return std::make_shared<QPixmap>(QPixmap::fromImage(image));
    });
    pageSendsText(tools, QStringLiteral(R"({"type":"ScreenShotStart","params":{"isHide":%1}})")
                             .arg(hide ? QStringLiteral("true") : QStringLiteral("false")));
    QTRY_COMPARE_WITH_TIMEOUT(log.recorded().size(), 1, 30000);
    // The capturer refers to locals of this function, so it is taken out before they go.
    setScreenCapturer(nullptr);
    g_webMainWindow = nullptr;

    // The window must be hidden during the capture exactly when the page asked for it.
    QCOMPARE(visibleDuringCapture, !hide);
    // Visible again in every case, also after a cancelled capture.
    QVERIFY(window.isVisible());
    const QString answer = log.recorded().constFirst();
    if (!captured) {
        // A cancelled capture calls the page's other function, with an empty object and no
        // picture.
        QCOMPARE(answer, QStringLiteral("cancel:{}"));
        return;
    }
    QVERIFY(answer.startsWith(QStringLiteral("finish:")));
    // Cuts off "finish:", seven characters; the rest is an object whose value is the picture as a
    // data address.
    const QString url = QJsonDocument::fromJson(answer.mid(7).toUtf8()).object().value(QStringLiteral("value")).toString();
    const QString prefix = QStringLiteral("data:image/png;base64,");
    QVERIFY(url.startsWith(prefix));
    QImage image;
    QVERIFY(image.loadFromData(QByteArray::fromBase64(url.mid(prefix.size()).toLatin1()), "PNG"));
    QCOMPARE(image.size(), QSize(4, 3));
    QCOMPARE(image.pixelColor(1, 1), QColor(200, 10, 20));
}

void TestPageClasses::navigationMenuOpensRoutes()
{
    const auto entry = [](const char* name, const char* link, int mode, const char* toolsLink) {
        AppMenu menu;
        menu.name = QString::fromUtf8(name);
        menu.pcLink = QString::fromLatin1(link);
        menu.mode = mode;
        menu.toolsPcLink = QString::fromLatin1(toolsLink);
        return menu;
    };
    AppMenuRoot root;
    // Entries of the main window's own pages stay out.
    root.pcLeft << entry("消息", "tkMsg", 0, "") << entry("找商家", "b_findSaler", 2, "b_findSaler")
                << entry("查配件", "valuation_index", 2, "valuation_index");
    root.tops << entry("询价", "t_commoninquiry", 0, "") << entry("订单", "t_account", 0, "");
    SessionData::setAppMenuRoot(root);

    CTKSWebMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    HVUnifiedToolsFrame* tools = window.webToolsPage();
    CommandLog log(tools);
    openBundlePage(tools, QStringLiteral("routes"));
    auto* open = window.findChild<QPushButton*>(QStringLiteral("pushButtonWebNavigation"));
    QVERIFY(open);
    // The routes stand in the same order as the names, left entries first and top entries after
    // them, so one index serves both.
    const QStringList routes { "b_findSaler", "valuation_index", "t_commoninquiry", "t_account" };
    const QStringList names { "找商家", "查配件", "询价", "订单" };
    for (int i = 0; i < routes.size(); ++i) {
        // Opened anew in each round, because picking an entry closes the menu.
        QTest::mouseClick(open, Qt::LeftButton);
        CTKSWebNavigationMenu* menu = window.navigationMenu();
        QTRY_VERIFY(menu->isVisible());
        // Two groups of a heading and two entries: 41 + 2 * 28 + 4 * 32 = 225. With the left-out
        // entry it would be 257.
        QCOMPARE(menu->size(), QSize(104, 225));
        QAbstractButton* pick = nullptr;
        for (QAbstractButton* button : menu->findChildren<QAbstractButton*>())
            if (button->text() == names.at(i))
                pick = button;
        QVERIFY(pick);
        QTest::mouseClick(pick, Qt::LeftButton, {}, QPoint(12, pick->height() / 2));
        // The log keeps the calls of earlier rounds, so round i must bring it to i + 1, and a
        // second call for one click would show.
        QTRY_COMPARE(log.recorded().size(), i + 1);
        QCOMPARE(log.recorded().at(i), QStringLiteral(R"(tab:{"param":{},"type":"%1"})").arg(routes.at(i)));
        QTRY_VERIFY(!menu->isVisible());
    }
    // The session outlives this test, so the menu entries are taken out again.
    SessionData::setAppMenuRoot(AppMenuRoot());
}

void TestPageClasses::webDialogAddresses_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("title");
    // Mode 0 opens the organisation page with the full user query. Mode 1 has neither path nor
    // user and adds just the dialog flag to the base address.
    QTest::newRow("organisation") << 0 << "/mine/view/companymessage" + QString::fromLatin1(kUserQuery) + "&isDialog=1"
                                  << QSize(860, 760) << QStringLiteral("完善企业信息");
    QTest::newRow("bare") << 1 << "&isDialog=1" << QSize(800, 560) << QString();
}

void TestPageClasses::webDialogAddresses()
{
    QFETCH(int, mode);
    QFETCH(QString, tail);
    QFETCH(QSize, size);
    QFETCH(QString, title);
    HVWebDialog dialog(mode, nullptr);
    QCOMPARE(HVWebDialog::pageUrl(mode), m_base + tail);
    // pageUrl gives the address as it was put together, while the frame reports it encoded, hence
    // the two different comparisons.
    QCOMPARE(dialog.webFrame()->currentUrl(), encoded(m_base + tail));
    QCOMPARE(dialog.size(), size);
    // Equal limits: the dialog cannot be resized.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(dialog.findChildren<QLabel*>().size() > 0);
    if (!title.isEmpty()) {
        bool found = false;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            found = found || label->text() == title;
        QVERIFY(found);
    }
    // The page is covered until it reports itself loaded.
    QVERIFY(dialog.overlay());
    QCOMPARE(dialog.overlay()->loadingState(), int(CLoadingWnd::Loading));
}

void TestPageClasses::perfectOrganInfoRefreshesAndCloses()
{
    QVariantMap organ { { "id", 5 }, { "organName", "Full Org" }, { "logoPath", "logo/organ/5" }, { "isPerfect", 1 },
        { "isCertified", 1 }, { "organTypes", "2,3" } };
    // The service's record names other ids: the session keeps its own.
    QVariantMap user { { "id", 444 }, { "buID", "9999" }, { "organID", 77 }, { "nickName", "Fresh" } };
    QVariantMap body { { "user", user }, { "organ", organ }, { "accessToken", "tok2" }, { "imToken", "im2" },
        { "organEmployee", QVariantMap { { "isZpay", 1 } } }, { "mbInfoExt", QVariantMap { { "grade", "30" } } } };
    // The replies are used in turn: the first refresh gets a failure, the second the full record,
    // so one dialog goes through both outcomes.
    m_server.setReplies(QStringLiteral("/ctx/tks2/oum109"),
        { FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "busy" } }),
            FakeRestServer::json(ok(body)) });

    HVWebDialog dialog(0, nullptr);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    HVWebDlgBrowser* page = dialog.webFrame();
    openBundlePage(page, QStringLiteral("organ"));
    // Loaded: the overlay is done.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.overlay()->loadingState(), int(CLoadingWnd::Loaded), 20000);

    // The page sends foreign ids along with a new nickname and token. The nickname and token are
    // to be taken, the ids not.
    const QString command = QStringLiteral(
        R"({"type":"perfectOrganInfo","params":{"user":{"buID":"evil","organID":99,"id":5,"nickName":"Page"},"accessToken":"tok1"}})");
    pageSendsText(page, command);
    // The request is awaited first, because isRefreshing may still be false before the refresh
    // begins, and the next wait would then end too early.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QStringLiteral("/ctx/tks2/oum109")) >= 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isRefreshing(), 30000);
    // The failed refresh keeps the dialog open with the page's record.
    QCOMPARE(SessionData::getAccessToken(), QStringLiteral("tok1"));
    // Not accepted, so the user can try again from the same page, which the second command does.
    QCOMPARE(accepted.count(), 0);
    UserInfo stored = SessionData::getUserInfo();
    QCOMPARE(stored.nickName, QStringLiteral("Page"));
    QCOMPARE(stored.buID, QStringLiteral("1001"));
    QCOMPARE(stored.organID, 5);

    pageSendsText(page, command);
    QTRY_COMPARE_WITH_TIMEOUT(accepted.count(), 1, 30000);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    stored = SessionData::getUserInfo();
    // The service's record now replaces the nickname from the page, while its ids, 9999 and 77,
    // are left out just as the page's were.
    QCOMPARE(stored.nickName, QStringLiteral("Fresh"));
    QCOMPARE(stored.buID, QStringLiteral("1001"));
    QCOMPARE(stored.organID, 5);
    // The service's token, tok2, replaces the tok1 that the page had sent.
    QCOMPARE(SessionData::getAccessToken(), QStringLiteral("tok2"));
    QCOMPARE(SessionData::getOrganInfo().organName, QStringLiteral("Full Org"));
    QCOMPARE(SessionData::getVipInfo().grade, QStringLiteral("30"));
    HVUser* me = pageTestContext()->GetMySelf();
    QCOMPARE(me->getID(), QStringLiteral("1001"));
    // The rest of the answer is kept with the user under the client's own names: isPerfect as
    // organPerfect and organTypes as organType.
    QCOMPARE(me->getExtendParam(QStringLiteral("imToken"), QStringLiteral("business")).toString(), QStringLiteral("im2"));
    QCOMPARE(me->getExtendParam(QStringLiteral("organPerfect"), QStringLiteral("business")).toInt(), 1);
    QCOMPARE(me->getExtendParam(QStringLiteral("organType"), QStringLiteral("business")).toString(),
        QStringLiteral("2,3"));
    QCOMPARE(me->getExtendParam(QStringLiteral("isZpay"), QStringLiteral("business")).toInt(), 1);
}

void TestPageClasses::addressesWithLocalService_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("tail");
    const QString query = QString::fromLatin1(kUserQuery);
    QTest::newRow("mine") << "mine" << "/static/jzt/dist/mine.html" + query + "&moduleVisible=7";
    // With the service running, news, ads and order put their route behind a # in a local page,
    // while mine takes the query directly after mine.html.
    QTest::newRow("news") << "news" << "/static/jzt/dist/news.html#/news/view/index" + query;
    QTest::newRow("ads") << "ads" << "/static/jzt/dist/unl.html#/tools/common/index" + query + "&isDialog=1";
    QTest::newRow("order") << "order"
                           << "/static/jzt/dist/unl.html#/account/view/orderdetail?channel=PC&appCode=APP&userId=u77"
                              "&userName=Me%20%26%20Co&userbuid=1001&organId=5&organName=Org%205&accessToken=tok%3D1"
                              "&isDialog=1&orderuniqsn=A1&type=1";
}

void TestPageClasses::addressesWithLocalService()
{
    QFETCH(QString, page);
    QFETCH(QString, tail);
    // The first row starts the service and the later rows find it running, as it lasts for the
    // whole process.
    if (!localServiceStarted()) {
        // A stand-in companion service: a program that only waits, in the
        // test's own folder, never beside the programs other tests run.
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("companion"))));
        setLocalServerFolder(m_home.filePath(QStringLiteral("companion")));
        // Asked after the folder is set, so that the path points into the test's own folder.
        const QString program = localServerProgramPath();
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // exec makes the waiting program take the place of the shell, so the process that was
        // started is the one that sleeps, with no child left when it is stopped.
        script.write("#!/bin/sh\nexec sleep 600\n");
        // Closed before the start, so the text is on disk; a system may also refuse to run a file
        // still open for writing.
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        startLocalServer();
        QVERIFY(localServiceStarted());
    }
    if (page == QLatin1String("order")) {
        // The order address comes from a static function, so neither a frame nor a dialog is
        // needed. It is compared as it stands, with its values already encoded.
        QCOMPARE(HVOrganizeOrderBrowser::orderUrl(QStringLiteral("1"), QStringLiteral("A1")), m_base + tail);
        return;
    }
    std::unique_ptr<HVBrowserFrame> frame;
    if (page == QLatin1String("mine"))
        frame = std::make_unique<HVMineBrowser>();
    else if (page == QLatin1String("news"))
        frame = std::make_unique<HVNewsBrowser>();
    else
        frame = std::make_unique<HVAdsBrowser>();
    // The same three pages as in the test without the service; what differs is the path that their
    // constructors choose.
    QCOMPARE(frame->currentUrl(), encoded(m_base + tail));
}

QTEST_MAIN(TestPageClasses)
#include "tst_pageclasses.moc"
