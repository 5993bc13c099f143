// The main window against a fake REST service and a platform logged in with
// fake plug-ins; message boxes and menus are answered as a user would. Its
// web pages are a local page that records the scripts the window runs.
#include "ApiResponseHeader.h"
#include "ApiServiceBase.h"
#include "AppStartup.h"
#include "AttachmentSendQueue.h"
#include "BusinessImplExt.h"
#include "CCardsIntroducePage.h"
#include "CChatViewBase.h"
#include "CDebugMsgDlg.h"
#include "CHVRichEdit.h"
#include "CMsgChatPage.h"
#include "CHVMessageBox.h"
#include "CPushButtonOnlineState.h"
#include "CTKSAboutWnd.h"
#include "CTKSMainMenu.h"
#include "CTKSMainWindow.h"
#include "CTKSWebMainWindow.h"
#include "DesktopTools.h"
#include "ClassLogInfo.h"
#include "EventMessageReceiver.h"
#include "FakeLogin.h"
#include "FakePlugins.h"
#include "FakeRestServer.h"
#include "HVAvatar.h"
#include "HVCodecImpl.h"
#include "HVConfiger.h"
#include "HVEventMessage.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVMineBrowser.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVSessionListManager.h"
#include "HVUnifiedToolsFrame.h"
#include "HVUser.h"
#include "HvPaths.h"
#include "IContextService.h"
#include "LoggerView.h"
#include "MessageBoxGate.h"
#include "MsgChatViewForm.h"
#include "PHPUpdater_wfn.h"
#include "QtImageViewer.h"
#include "QIconMenuButton.h"
#include "QIconPushButton.h"
#include "SessionData.h"
#include "TestHome.h"
#include "UserFiles.h"
#include "WebEngine.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QTextEdit>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

// logViewerGetsMaskedLines writes through these two categories and expects the viewer to show the
// api line in one view and the gloox lines in others, so the category names are part of that test.
Q_LOGGING_CATEGORY(lcTestApi, "api")
Q_LOGGING_CATEGORY(lcTestGloox, "gloox")

namespace {

// Returns the param object of a recorded request body. A body that is not a JSON object, or has no
// param, gives an empty map; a missing key then reads as an invalid QVariant, whose toInt is 0.
QVariantMap paramOf(const FakeRestServer::Recorded& recorded)
{
    return QJsonDocument::fromJson(recorded.request.body).object().value("param").toObject().toVariantMap();
}

// Builds a menu entry whose name equals its code. The link is the key under which the window's
// button is found later.
AppMenu menuEntry(const QString& code, const QString& link, int mode = 0, const QString& toolsLink = QString())
{
    AppMenu entry;
    entry.code = code;
    entry.name = code;
    entry.pcLink = link;
    entry.mode = mode;
    entry.toolsPcLink = toolsLink;
    return entry;
}

// Answers the program's modal message boxes and menus while a call runs:
// records each box's text, ticks its check box when asked, and clicks the
// next scripted button (the positive one when none is scripted).
class UserAtScreen : public QObject
{
public:
    // One entry per box in order of appearance. Tests compare the whole list, so a box nobody
    // expected fails them as well.
    QStringList boxTexts;
    // Object names of the buttons to click, used up from the front, one per message box.
    QStringList buttons;
    bool tickCheckBox = false;
    // Texts and position of the menu seen last; a later menu overwrites both.
    QStringList menuEntries;
    QRect menuGeometry;
    // Text of the entry to pick. A text that matches no entry closes the menu with Escape.
    QString menuChoice;
    // Gets modal windows that are not message boxes. It is called again on each timer tick while
    // such a window stays open, so it has to close the window itself.
    std::function<void(QWidget*)> otherDialog;
    // Looks at each message box before it is answered.
    std::function<void(QWidget*)> beforeAnswer;

    UserAtScreen()
    {
        // The timer also fires inside the nested event loop of a modal box or menu, which is how a
        // call that blocks the test still gets its answer. Create the object before that call; its
        // timer stops when it goes out of scope.
        connect(&m_timer, &QTimer::timeout, this, &UserAtScreen::look);
        m_timer.start(10);
    }

private:
    void look()
    {
        // Popups are looked for first, because a menu may be open while a modal window is active
        // too, and the menu has to close before anything else can go on.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menuGeometry = menu->geometry();
            menuEntries.clear();
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                menuEntries << action->text();
                if (action->text() == menuChoice)
                    chosen = action;
            }
            if (chosen)
                menu->setActiveAction(chosen);
            // Return triggers the entry highlighted just above; Escape closes the menu without
            // triggering one.
            QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // The label's object name tells the program's message boxes from other modal windows.
        auto* text = modal->findChild<QLabel*>(QStringLiteral("msgBox_text"));
        if (!text) {
            if (otherDialog)
                otherDialog(modal);
            return;
        }
        boxTexts << text->text();
        if (beforeAnswer)
            beforeAnswer(modal);
        // Ticked before the click, since the click closes the box and its state is read from
        // there.
        if (tickCheckBox)
            if (auto* check = modal->findChild<QCheckBox*>(QStringLiteral("msgChcekBox_question")))
                check->setChecked(true);
        // Tries the scripted button, then Ok, then Yes. With buttons holding only
        // msgBox_btnCancel, the first box is cancelled and a second one gets Ok. A scripted name
        // the box does not have is used up all the same.
        QPushButton* button = nullptr;
        if (!buttons.isEmpty())
            button = modal->findChild<QPushButton*>(buttons.takeFirst());
        if (!button)
            button = modal->findChild<QPushButton*>(QStringLiteral("msgBox_btnOk"));
        if (!button)
            button = modal->findChild<QPushButton*>(QStringLiteral("msgBox_btnYes"));
        // Leaves here when none of the names was found; the click would otherwise go through a
        // null pointer.
        QVERIFY(button);
        button->click();
    }

    QTimer m_timer;
};

// Reports "removeloading" once loaded and appends every call of its bundle
// to the title, so the test reads what the window asked of the page.
const char kRecordingPage[] = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title></title></head><body><script>"
    "function rec(s){document.title=document.title+'|'+s;}"
    "window.jsBundle={openTab:function(s){rec('openTab:'+s);},"
    "openMineMenu:function(s){rec('openMineMenu:'+s);},"
    "gotoMineRoute:function(r){rec('gotoMineRoute:'+(typeof r==='string'?r:JSON.stringify(r)));},"
    "reload:function(){rec('reload');}};"
    "window.addEventListener('load',function(){"
    "window.cpp.JS_COMMUNICATION(JSON.stringify({type:'removeloading',params:{}}));});"
    "</script></body></html>";

// Splits the page title back into calls: "|openTab:custom|reload" gives an empty piece,
// openTab:custom and reload, and the empty piece is dropped. A recorded text must therefore not
// contain the separator itself. A frame without a page gives an empty list.
QStringList recorded(HVBrowserFrame* frame)
{
    QStringList calls = frame->webPage() ? frame->webPage()->title().split(QLatin1Char('|')) : QStringList();
    calls.removeAll(QString());
    return calls;
}

} // namespace

// All tests share one login and two fake servers set up in initTestCase, while each gets its own
// main window. Session data, configuration, message-box gate and restart arguments are
// process-wide, so init and cleanup put them back. A test that needs another menu, membership or
// staff flag from the start sets it before its first call of window().
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void defaultMenuOpensOnMessages();
    void titleNamesTheUser_data();
    void titleNamesTheUser();
    void routesRunInTheirPages();
    void menuClicksSwitchPages();
    void menuWithoutMessagesStaysOnMine();
    void menuIconsDownloadIntoTheIconFolder();
    void doubleClickOpensLatestUnread();
    void updateRestartsWithTicket();
    void appEvents_data();
    void appEvents();
    void restartEvent_data();
    void restartEvent();
    void signedInElsewhereRestartsIntoLogin();
    void code300RestartsOnce();
    void expiredLoginOpensTheLoginWindowOnce();
    void logoutAfterTheLoginExpiredAsksOnly();
    void replyCodesShownOrNot_data();
    void replyCodesShownOrNot();
    void debugDialogShowsMaskedTexts();
    void pushGradeRule_data();
    void pushGradeRule();
    void pushSignOffRule_data();
    void pushSignOffRule();
    void workStatusMenu_data();
    void workStatusMenu();
    void failedWorkStatusChangesNothing();
    void membershipLock_data();
    void membershipLock();
    void smartLayoutDocksToolsWindow();
    void imageViewerKeepsInsideWhileToolsShow();
    void titleBarsActOnTheirWindows();
    void dragStopsAtScreenTop();
    void hotKeysThroughFilter();
    void hotKeyInPageActsOnce();
    void avatarCardFollowsClicks();
    void exitConfirmation();
    void exitOpensNoBox();
    void sideAndTitleBarsKeepTheirLook();
    void staffAlwaysAskedOnExit();
    void aboutBoxVersionText_data();
    void aboutBoxVersionText();
    void logViewerGetsMaskedLines();
    void noLogViewerWithoutDevTools();

private:
    // Takes further lines for the [General] section; each has to end with a line break.
    void useConfig(const QByteArray& extra);
    CTKSMainWindow* window();
    QIconMenuButton* button(const QString& link);
    QStringList launched() const { return m_launched; }

    TestHome m_home;
    // m_server answers the service calls, m_pages delivers the web page. Keeping them apart leaves
    // page loads out of the request counts.
    FakeRestServer m_server;
    FakeRestServer m_pages;
    // Arguments of each program start the window asked for, joined by blanks; no process is really
    // started.
    QStringList m_launched;
    // Exit codes the window asked for. The tests expect a single 0 for one exit, however many
    // events led to it.
    QList<int> m_exits;
};

void TestMainWindow::initTestCase()
{
    qputenv("QUORVEL_HOME", m_home.path().toUtf8());
    QVERIFY(m_server.start());
    QVERIFY(m_pages.start());
    // The reply for any path without one of its own, so whichever address the window loads, it
    // gets the recording page.
    m_pages.setDefaultReply(FakeRestServer::raw(kRecordingPage, "text/html; charset=utf-8"));
    // Calls a test does not script succeed with an empty result.
    m_server.setDefaultReply(FakeRestServer::raw(R"({"retCode":"200","result":{}})", "application/json"));
    ApiServiceBase::RetryInterval = 0;
    useConfig(QByteArray());
    HVConfiger::instance()->setImServer("im.quorvel.test", "127.0.0.1", 5222);
    HVPlatform::instance()->setImServiceFactory([] { return new FakeImService; });
    QVERIFY(logInWithPlugins(new FakeBusiness, new FakePersistence, new HVCodecImpl));
    // The content updater's loop has no part in these tests.
    PHPUpdater_wfn::instance()->requestStop();
    // Stands between the window and the system: the arguments are noted and true reports a
    // successful start, so the window carries on as after a real restart.
    CTKSMainWindow::setProgramLauncher([this](const QString&, const QStringList& args) {
        m_launched << args.join(QLatin1Char(' '));
        return true;
    });
    // Noting the code instead of leaving an event loop lets a test go on after the window asked to
    // exit and check what else happened.
    CTKSMainWindow::setLoopExit([this](int code) { m_exits << code; });
}

void TestMainWindow::useConfig(const QByteArray& extra)
{
    // Whatever is appended behind /# belongs to the URL fragment, which is not part of the HTTP
    // request. Routes and parameters therefore do not change the path the page server sees.
    const QByteArray tools = "ToolsHost=" + m_pages.baseUrl().toUtf8() + "/#\n";
    QVERIFY(m_home.writeFile(QStringLiteral("config/jztwfn.sys"), "[General]\n" + tools + extra));
    HVConfiger::instance()->init(m_home.filePath(QStringLiteral("config/jztwfn.sys")));
    // This base address is why the tests look for paths such as /ctx/tks2/oum110.
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
}

// Empties what the tests compare by count or as a whole list, and gives the session the default
// menu, no membership and an ordinary user. Replies set with setReply are not reset here; a test
// that changes one puts it back itself.
void TestMainWindow::init()
{
    m_server.clearRequests();
    m_launched.clear();
    m_exits.clear();
    g_restartArgs.clear();
    // An exit closes this gate, as exitOpensNoBox checks. Left closed, it would keep the boxes of
    // later tests from showing.
    setMessageBoxesClosed(false);
    SessionData::setAppMenuRoot(BusinessImplExt::defaultAppMenu());
    SessionData::setVipInfo(VipInfoExt());
    SessionData::setCustomerService(false);
    UserInfo user;
    user.bindPhone = QStringLiteral("13800000001");
    user.organID = 7;
    SessionData::setUserInfo(user);
    // exitConfirmation and staffAlwaysAskedOnExit store their answer to the exit question in this
    // file. Removing it makes each test start from a window that asks.
    QFile::remove(m_home.filePath(QStringLiteral("config.ini")));
}

// The window goes first, so nothing starts new work while the pool runs empty. The plain
// configuration comes back last, because some tests add ClientType or DevTools.
void TestMainWindow::cleanup()
{
    CTKSMainWindow::releaseInstance();
    // A call still running here would otherwise reach the server after the next init had cleared
    // the recorded requests, and spoil that test's counts.
    QThreadPool::globalInstance()->waitForDone();
    useConfig(QByteArray());
}

void TestMainWindow::cleanupTestCase()
{
    HVPlatform::instance()->uninit();
}

// Builds the window on a test's first call and returns the same one until releaseInstance.
// exitConfirmation uses this to play a second program start.
CTKSMainWindow* TestMainWindow::window()
{
    return CTKSMainWindow::instance();
}

// Gives null when the current menu has no button for the link. Callers use the result directly, so
// the link has to be in the menu the window was built with.
QIconMenuButton* TestMainWindow::button(const QString& link)
{
    return qobject_cast<QIconMenuButton*>(window()->buttonsByLink().value(link));
}

void TestMainWindow::defaultMenuOpensOnMessages()
{
    CTKSMainWindow* w = window();
    QCOMPARE(w->size(), QSize(850, 720));
    // The expected links stand in alphabetical order, not in the order of the menu.
    QCOMPARE(w->buttonsByLink().keys(),
        (QStringList { "b_findSaler", "logistics_sendindex", "tkBusinees", "tkMine", "tkMsg", "valuation_index" }));
    QVERIFY(button("tkMsg")->isChecked());
    // Index 0 is the message page and index 1 the personal page; the tests below check page
    // switches by these numbers.
    QCOMPARE(w->stackedWidgetMainOption()->currentIndex(), 0);
    QVERIFY(button("tkMine")->isCheckable());
    QVERIFY(!button("tkBusinees")->isCheckable());
    // The object name is the menu code, the same 5001 that menuClicksSwitchPages finds in the
    // click report for this button.
    QCOMPARE(button("tkMsg")->objectName(), QStringLiteral("5001"));
    QVERIFY(!w->webMainWindow()->isVisible());
    QCOMPARE(g_webMainWindow, w->webMainWindow());
    // The tools window's bar acts for that window and stays out of the list
    // the main window maximises.
    QVERIFY(w->webMainWindow()->mainMenu()->isAttached());
    QVERIFY(!CTKSMainMenu::titleBars().contains(w->webMainWindow()->mainMenu()));
    QVERIFY(CTKSMainMenu::titleBars().contains(w->controlMenu()));
}

void TestMainWindow::titleNamesTheUser_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::newRow("staff and organisation") << 0 << "王芳-华东汽配";
    QTest::newRow("organisation mode 1: staff alone") << 1 << "王芳";
}

// The title bar names the signed-in user as the login reply's user record
// does, not as the employee record beside it.
void TestMainWindow::titleNamesTheUser()
{
    QFETCH(int, mode);
    QFETCH(QString, title);
    const LoginRespBody before = SessionData::getLoginResp();
    // Puts the shared login reply back even when a comparison fails, since a failed QCOMPARE
    // returns from the function at once.
    const auto restore = qScopeGuard([&before] { SessionData::setLoginResp(before); });
    LoginRespBody login = before;
    login.user.staffName = QStringLiteral("王芳");
    // Differs from the name in the user record on purpose: a title taken from the wrong record
    // would not match either row.
    login.organEmployee.staffName = QStringLiteral("王芳（员工）");
    login.organ.organName = QStringLiteral("华东汽配");
    login.organ.mode = mode;
    SessionData::setLoginResp(login);

    CTKSMainWindow* w = window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QLabel* label = w->controlMenu()->labelTitle();
    QCOMPARE(label->text(), title);
    QVERIFY(label->isVisible());
}

// Follows the calls into both web pages: first routes for the tools page, then routes for the
// personal page, then the same with a locked membership. The recorded lists keep growing through
// the test, so each expected count builds on the one before.
void TestMainWindow::routesRunInTheirPages()
{
    CTKSMainWindow* w = window();
    w->show();
    HVMineBrowser* mine = w->pageMinePage();
    HVUnifiedToolsFrame* tools = w->webMainWindow()->webToolsPage();
    // Both pages load on their own time and report when they are ready; the long limit covers the
    // start of the web engine.
    QTRY_VERIFY_WITH_TIMEOUT(mine->isPageReady() && tools->isPageReady(), 60000);
    QVERIFY(tools->currentUrl().contains(QLatin1String("&pzeUserType=0&showPze=")));

    // A menu entry with a mode opens its tools link; others their page code.
    button("valuation_index")->click();
    button("b_findSaler")->click();
    // The pair 1 and 89 is what the appEvents row for 1017 calls Alt+Y, 89 being the code of the
    // letter Y. It opens the third route expected below.
    w->onHotKey(1, 89);
    QTRY_COMPARE(recorded(tools),
        (QStringList { R"(openTab:{"param":{},"type":"valuation_index"})", R"(openTab:{"param":{},"type":"b_findSaler"})",
            R"(openTab:{"param":{},"type":"t_enterprisesetup"})" }));
    HVEventMessage route;
    // The event carries a finished script, not a route name, so the page records exactly the
    // argument written here.
    route.setInfoString(QStringLiteral("window.jsBundle.openTab('custom');"));
    EventMessageReceiver::instance()->sendEvent(AppEventOpenWebRoute, route);
    QTRY_COMPARE(recorded(tools).size(), 4);
    QCOMPARE(recorded(tools).last(), QStringLiteral("openTab:custom"));

    w->jumpToMyVip();
    w->openMyIntegral();
    w->openWordManage(3);
    w->openPersonalMode();
    QTRY_COMPARE(recorded(mine),
        (QStringList { "openMineMenu:mine_personage", "openMineMenu:mine_myintegral",
            R"(gotoMineRoute:{"name":"mine_wordmanage","params":{"activename":3}})",
            R"(gotoMineRoute:{"param":{"isMode":"1"},"type":"mine_personage"})" }));
    // Opening a personal route also brings the personal page to the front.
    QCOMPARE(w->stackedWidgetMainOption()->currentIndex(), 1);

    // A locked membership turns every page switch into the personal page.
    VipInfoExt vip;
    // Status 2 is the expired membership of membershipLock_data. It is stored without any event,
    // so the window takes notice at the next page switch.
    vip.status = 2;
    SessionData::setVipInfo(vip);
    button("tkMsg")->click();
    // Four calls were recorded before the click; the message page asked for turned into a fifth
    // call here.
    QTRY_COMPARE(recorded(mine).size(), 5);
    QCOMPARE(recorded(mine).last(), QStringLiteral("openMineMenu:mine_personage"));
    QCOMPARE(w->stackedWidgetMainOption()->currentIndex(), 1);
    QVERIFY(!w->frameMenus()->isEnabled());

    // The tools page's own commands reach the window through app events;
    // while locked the personal page opens first.
    tools->webPage()->runJavaScript(
        QStringLiteral("window.cpp.JS_COMMUNICATION(JSON.stringify({type:'myintegral',params:{}}));"));
    // One command adds two calls, from five to seven: the personal page that the lock forces, then
    // the route asked for. mid(5) skips the calls checked earlier.
    QTRY_COMPARE(recorded(mine).size(), 7);
    QCOMPARE(recorded(mine).mid(5), (QStringList { "openMineMenu:mine_personage", "openMineMenu:mine_myintegral" }));
}

void TestMainWindow::menuClicksSwitchPages()
{
    CTKSMainWindow* w = window();
    w->show();
    button("tkMine")->click();
    QCOMPARE(w->stackedWidgetMainOption()->currentIndex(), 1);
    QVERIFY(button("tkMine")->isChecked());
    QVERIFY(!button("tkMsg")->isChecked());
    button("tkMsg")->click();
    QCOMPARE(w->stackedWidgetMainOption()->currentIndex(), 0);
    // A web route opens the tools window and leaves the page alone.
    button("b_findSaler")->click();
    // The tools window is a window of its own, so it opens without touching the current page of
    // the main window.
    QVERIFY(w->webMainWindow()->isVisible());
    QCOMPARE(w->stackedWidgetMainOption()->currentIndex(), 0);
    // Each click is reported with its menu code.
    QVERIFY(m_server.waitForRequests("/ctx/tks2/sys107", 3));
    QStringList codes;
    for (const FakeRestServer::Recorded& sent : m_server.requests("/ctx/tks2/sys107")) {
        const QVariantMap op = paramOf(sent).value("userOperator").toMap();
        QCOMPARE(op.value("bindPhone").toString(), QStringLiteral("13800000001"));
        QCOMPARE(op.value("operatorType").toInt(), 1);
        codes << op.value("modelID").toString();
    }
    // The reports may arrive in another order than the clicks, so the codes are compared sorted.
    codes.sort();
    QCOMPARE(codes, (QStringList { "1019", "5001", "5005" }));
    // First showing places the tools window beside the main window's x.
    QCOMPARE(w->webMainWindow()->width(), 1000);
    // With the main window at x 100, the tools window opens at 180,30: 80 to the right, and at a
    // fixed height whatever the main window's y.
    QCOMPARE(w->webMainWindow()->pos(), QPoint(w->x() + 80, 30));
}

void TestMainWindow::menuWithoutMessagesStaysOnMine()
{
    AppMenuRoot menu;
    // No tkMsg entry, so the window cannot open on the message page. It falls back to the personal
    // page but does not check that button, since nobody clicked it.
    menu.pcLeft << menuEntry("5005", "tkMine") << menuEntry("9", "tkFriends");
    SessionData::setAppMenuRoot(menu);
    CTKSMainWindow* w = window();
    QCOMPARE(w->stackedWidgetMainOption()->currentIndex(), 1);
    QVERIFY(!button("tkMine")->isChecked());
    // Friends has a button but no page.
    button("tkFriends")->click();
    QVERIFY(button("tkFriends")->isChecked());
    QCOMPARE(w->stackedWidgetMainOption()->currentIndex(), 1);
}

void TestMainWindow::menuIconsDownloadIntoTheIconFolder()
{
    HVPlatform::instance()->getContextService()->GetMySelf()->setPhone(QStringLiteral("13800000001"));
    AppMenuRoot menu;
    AppMenu good = menuEntry("7001", "x_route");
    good.pcIcon = QStringLiteral("http://127.0.0.1:1/icons/a.png");
    AppMenu plain = menuEntry("7002", "y_route");
    plain.pcIcon = QStringLiteral("http://127.0.0.1:1/icons/noext");
    AppMenu evil = menuEntry("../7003", "z_route");
    evil.pcIcon = QStringLiteral("http://127.0.0.1:1/icons/c.png");
    menu.pcLeft << good << plain << evil;
    SessionData::setAppMenuRoot(menu);
    const QString folder = getUserFileDir(QStringLiteral("menuIcon"));
    QVERIFY(!folder.isEmpty());
    CTKSMainWindow* w = window();

    HVOssInterface* oss = HVOssInterface::GetInstance();
    // Gives the address queued for a local file, or an empty text when no download was started for
    // it; the second case is what the refused code is tested with.
    const auto urlOf = [oss](const QString& path) {
        const auto task = oss->getTaskItem(path);
        return task ? task->info.url : QString();
    };
    QCOMPARE(urlOf(folder + "/7001_nor.png"), QStringLiteral("http://127.0.0.1:1/icons/a_un.png"));
    QCOMPARE(urlOf(folder + "/7001_hover.png"), QStringLiteral("http://127.0.0.1:1/icons/a.png"));
    QCOMPARE(urlOf(folder + "/7002_nor.png"), QStringLiteral("http://127.0.0.1:1/icons/noext"));
    // A code that would leave the folder downloads nothing.
    QCOMPARE(urlOf(folder + "/../7003_nor.png"), QString());
    QVERIFY(!QFileInfo::exists(folder + "/../7003_nor.png"));

    // Icons come only from finished downloads of this folder.
    QImage icon(30, 30, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    QVERIFY(icon.save(folder + "/7001_nor.png"));
    QVERIFY(icon.save(folder + "/7001_hover.png"));
    HVFileInfo finished;
    finished.local_path = folder + "/7001_nor.png";
    // Both files already lie on disk, so only the result code makes the difference: 4294967295,
    // the largest 32-bit value, leaves the icon empty and 200 shows it.
    w->OnDownloadMenuIconFinished(finished, 4294967295u);
    QVERIFY(button("x_route")->iconLabel()->pixmap(Qt::ReturnByValue).isNull());
    w->OnDownloadMenuIconFinished(finished, 200);
    // Decoded off the GUI thread: shown once ready.
    QTRY_VERIFY(!button("x_route")->iconLabel()->pixmap(Qt::ReturnByValue).isNull());
    // The finished file belongs to code 7001, so the button of 7002 must stay without an icon.
    QVERIFY(button("y_route")->iconLabel()->pixmap(Qt::ReturnByValue).isNull());
    // The phone number was set on the user of the shared login, so it is cleared again for the
    // tests that follow.
    HVPlatform::instance()->getContextService()->GetMySelf()->setPhone(QString());
}

void TestMainWindow::doubleClickOpensLatestUnread()
{
    IContextService* context = HVPlatform::instance()->getContextService();
    context->DefineList(QStringLiteral("Session"), new HVSessionListManager);
    const auto addSession = [context](const QString& id, unsigned unread, unsigned long long lastTime) {
        HVSession session;
        session.setID(id);
        session.setType(HV_SESSION_ROOM);
        session.setInc(unread);
        session.setLastTime(lastTime);
        // The store stamps new sessions; the times under test are set after.
        HVSession* stored = context->OnAddSession(session);
        QVERIFY(stored);
        stored->setInc(unread);
        stored->setLastTime(lastTime);
    };
    CTKSMainWindow* w = window();
    QStringList opened;
    // Notes the session of each request to show the message page, which is how the window tells
    // the outside what the double click chose.
    connect(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived, w,
        [&opened](uint type, HVEventMessage msg) {
            if (type == AppEventShowMessagePage)
                opened << msg.getID();
        });
    addSession(QStringLiteral("read-late"), 0, 900);
    addSession(QStringLiteral("timeless"), 5, 0);
    w->OnMsgDoubleClick();
    // Neither session qualifies: read-late has nothing unread, and timeless has unread messages
    // but a last time of 0.
    QCOMPARE(opened, QStringList());

    addSession(QStringLiteral("unread-early"), 2, 100);
    addSession(QStringLiteral("unread-late"), 1, 300);
    addSession(QStringLiteral("unread-late-too"), 1, 300);
    w->OnMsgDoubleClick();
    // Of the three candidates the time 300 beats 100. Two sessions share 300, and the one added
    // first is opened, so an equal time must not replace a choice already made.
    QCOMPARE(opened, QStringList { QStringLiteral("unread-late") });
    QCOMPARE(w->stackedWidgetMainOption()->currentIndex(), 0);
    // The sessions live in the shared login's context, not in the window, so releasing the window
    // would leave them for later tests.
    for (const char* id : { "read-late", "timeless", "unread-early", "unread-late", "unread-late-too" })
        context->OnDeleteSession(context->GetSession(id));
}

void TestMainWindow::updateRestartsWithTicket()
{
    SessionData::setAccessToken(QStringLiteral("token-after-update"));
    CTKSMainWindow* w = window();
    UserAtScreen user;
    // False means the update brought nothing new: no box, no restart.
    w->onPhpUpdateFinished(false);
    QCOMPARE(user.boxTexts, QStringList());
    QVERIFY(g_restartArgs.isEmpty());
    w->onPhpUpdateFinished(true);
    QCOMPARE(user.boxTexts, QStringList { QStringLiteral("系统有更新，需要重新登录！") });
    QCOMPARE(m_exits, QList<int> { 0 });
    // The token travels in a private ticket, never on the command line.
    QVERIFY(!g_restartArgs.join(' ').contains(QLatin1String("token-after-update")));
    // Reads the ticket from the arguments the way the restarted program would, which shows that
    // the token still arrives although it is not among them.
    const RestartTicket ticket = readRestartTicket(g_restartArgs);
    QVERIFY(ticket.present);
    QCOMPARE(ticket.token, QStringLiteral("token-after-update"));
    QCOMPARE(ticket.account, QStringLiteral("1001"));
}

// One row per event number. The test starts on the personal page, so an expected page of 1 covers
// both events that lead there and events that change nothing.
void TestMainWindow::appEvents_data()
{
    QTest::addColumn<uint>("type");
    QTest::addColumn<uint>("option");
    QTest::addColumn<QString>("info");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("toolsShown");
    QTest::addColumn<int>("badge");

    QTest::newRow("1001 message page") << 1001u << 0u << QString() << 0 << false << 0;
    QTest::newRow("1004 unread count") << 1004u << 0u << QStringLiteral("12") << 1 << false << 12;
    QTest::newRow("1006 web route") << 1006u << 0u << QStringLiteral("window.x();") << 1 << true << 0;
    QTest::newRow("1007 mine route") << 1007u << 0u << QString() << 1 << false << 0;
    QTest::newRow("1016 no friends button") << 1016u << 0u << QString() << 1 << false << 0;
    // option is the modifier and info the key code: 1 with 89 is Alt+Y and opens the tools window,
    // 2 with 89 is Ctrl+Y and does nothing.
    QTest::newRow("1017 Alt+Y in a page") << 1017u << 1u << QStringLiteral("89") << 1 << true << 0;
    QTest::newRow("1017 Ctrl+Y in a page") << 1017u << 2u << QStringLiteral("89") << 1 << false << 0;
    QTest::newRow("1022 personal info") << 1022u << 0u << QString() << 1 << false << 0;
    QTest::newRow("1023 personal mode") << 1023u << 0u << QString() << 1 << false << 0;
    QTest::newRow("1024 word manage") << 1024u << 0u << QStringLiteral("2") << 1 << false << 0;
    QTest::newRow("1003 unused") << 1003u << 0u << QString() << 1 << false << 0;
}

void TestMainWindow::appEvents()
{
    QFETCH(uint, type);
    QFETCH(uint, option);
    QFETCH(QString, info);
    QFETCH(int, page);
    QFETCH(bool, toolsShown);
    QFETCH(int, badge);

    CTKSMainWindow* w = window();
    // Starting away from the message page makes the switch of event 1001 visible; from page 0 it
    // would pass without doing anything.
    w->selectMenu(QStringLiteral("tkMine"));
    QCOMPARE(w->stackedWidgetMainOption()->currentIndex(), 1);
    HVEventMessage msg;
    msg.setOptionEnum(option);
    msg.setInfoString(info);
    EventMessageReceiver::instance()->sendEvent(type, msg);
    QCOMPARE(w->stackedWidgetMainOption()->currentIndex(), page);
    QCOMPARE(button("tkMsg")->isChecked(), page == 0);
    QCOMPARE(w->webMainWindow()->isVisible(), toolsShown);
    QCOMPARE(button("tkMsg")->GetMsgNum(), badge);
    QVERIFY(g_restartArgs.isEmpty());
}

void TestMainWindow::restartEvent_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<int>("signOffs");
    // The info text of the event decides: "1" signs off at the service before the restart, "0"
    // goes without.
    QTest::newRow("without sign-off") << QStringLiteral("0") << 0;
    QTest::newRow("with sign-off") << QStringLiteral("1") << 1;
}

void TestMainWindow::restartEvent()
{
    QFETCH(QString, info);
    QFETCH(int, signOffs);
    window();
    HVEventMessage msg;
    msg.setInfoString(info);
    EventMessageReceiver::instance()->sendEvent(AppEventRestart, msg);
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum110"), signOffs);
    // Looks at the last two arguments alone, so whatever the restart passes in front of them does
    // not matter here.
    QCOMPARE(g_restartArgs.mid(g_restartArgs.size() - 2), (QStringList { "skip_update", "logout" }));
    QCOMPARE(m_exits, QList<int> { 0 });
    // An ordinary sign-off carries no work status; staffAlwaysAskedOnExit checks the one that
    // does.
    if (signOffs)
        QVERIFY(!paramOf(m_server.lastRequest("/ctx/tks2/oum110")).contains("workStatus"));
}

void TestMainWindow::signedInElsewhereRestartsIntoLogin()
{
    window();
    UserAtScreen user;
    HVEventMessage msg;
    EventMessageReceiver::instance()->sendEvent(10, msg);
    QCOMPARE(user.boxTexts, QStringList { QStringLiteral("您的账号在其他电脑上登录，您将退出系统！") });
    QCOMPARE(g_restartArgs.last(), QStringLiteral("logout"));
    QCOMPARE(m_exits, QList<int> { 0 });
    // A count of zero means something only after the pool has run empty; before that a sign-off
    // might still be on its way.
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum110"), 0);
}

void TestMainWindow::code300RestartsOnce()
{
    CTKSMainWindow* w = window();
    UserAtScreen user;
    ApiResponseHeader reply;
    reply.setReturnCode(QStringLiteral("300"));
    reply.setReturnMsg(QStringLiteral("登录已失效"));
    // Several calls can be refused at the same time, so the same reply is handed over twice. The
    // second must add no box, no launch and no exit.
    w->onAppRemoteLogin(reply);
    w->onAppRemoteLogin(reply);
    QCOMPARE(user.boxTexts, QStringList { QStringLiteral("登录已失效") });
    QCOMPARE(m_launched.size(), 1);
    QCOMPARE(m_exits, QList<int> { 0 });
    // Same arguments as now, no sign-off and no restart list of its own.
    QCOMPARE(m_launched.first(), QCoreApplication::arguments().mid(1).join(QLatin1Char(' ')));
    QVERIFY(g_restartArgs.isEmpty());
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum110"), 0);
}

// Plays a refused login from the first reply to the next login. The parts are the box and its
// keys, the closed chat connection, the marks on unsent messages, the restart into the login
// window, and a typed line that survives. It ends the shared login, so it has to log in again
// before it finishes.
void TestMainWindow::expiredLoginOpensTheLoginWindowOnce()
{
    // Own lines still waiting for their receipt, one confirmed, one of another.
    IContextService* context = HVPlatform::instance()->getContextService();
    context->DefineList(QStringLiteral("Session"), new HVSessionListManager);
    const QString roomId = QStringLiteral("expired-room");
    HVSession room;
    room.setID(roomId);
    room.setType(HV_SESSION_ROOM);
    QVERIFY(context->OnAddSession(room));
    const QString me = context->GetMySelf()->getID();
    // Stores a message with a given sender and status in the room. Its id doubles as its text, and
    // the lookup makes sure the later status checks find it.
    const auto addLine = [&](const QString& id, const QString& sender, HVMessage::SendStatus status) {
        HVMessage line;
        line.setID(id);
        line.setSessionId(roomId);
        line.setSenderId(sender);
        line.setBody(id);
        line.setTime(1000);
        line.setSendStatus(status);
        context->OnAddMessage(line, false);
        QVERIFY(context->GetHVMessage(roomId, id));
    };
    addLine(QStringLiteral("waiting"), me, HVMessage::Sending);
    addLine(QStringLiteral("confirmed"), me, HVMessage::Sent);
    addLine(QStringLiteral("theirs"), me + QLatin1Char('9'), HVMessage::Sending);
    // An attachment still uploading, which the next login's queue takes up.
    addLine(QStringLiteral("uploading"), me, HVMessage::Sending);
    // Being in this queue is all that separates uploading from waiting: both are own messages in
    // the state Sending, yet only the one outside the queue may be marked as failed.
    AttachmentSendQueue::instance()->add(*context->GetHVMessage(roomId, QStringLiteral("uploading")));

    CTKSMainWindow* w = window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->refreshOnlineState();
    // Fixes the starting point, so that the offline text read while the box shows is a real
    // change.
    QCOMPARE(w->pushButtonOnlineState()->text(), QStringLiteral("在线"));
    // Two conversations open, one with a line typed and not sent.
    const QString kept = QStringLiteral("还没发出去的一句");
    auto* typedIn = new CChatViewBase(w->pageMsgPage(), roomId);
    auto* blank = new CChatViewBase(w->pageMsgPage(), QStringLiteral("expired-blank"));
    w->pageMsgPage()->stack()->addWidget(typedIn);
    w->pageMsgPage()->stack()->addWidget(blank);
    typedIn->form()->textEditSendMsg->setPlainText(kept);
    // Blanks alone do not count as a typed line; the last check expects nothing to be kept for
    // this conversation.
    blank->form()->textEditSendMsg->setPlainText(QStringLiteral("   "));
    UserAtScreen user;
    // Filled by a zero timer that is queued before the refusal is handed over. It fires in the
    // box's own event loop, so it reads the state while the question is still open.
    QString stateWhileAsked;
    user.buttons << QStringLiteral("msgBox_btnOk");
    // A Return meant for the input lands on the box: the box stays. It
    // comes up over the middle of the window.
    QRect boxGeometry;
    bool keysLeftItOpen = false;
    // Runs just before the box is answered. No button may have the focus or be a default button,
    // because either would let a key meant for the chat input close the box.
    user.beforeAnswer = [&](QWidget* box) {
        boxGeometry = box->frameGeometry();
        for (QPushButton* button : box->findChildren<QPushButton*>())
            QVERIFY2(!button->hasFocus() && !button->isDefault() && !button->autoDefault(),
                qPrintable(button->objectName()));
        QWidget* focus = QApplication::focusWidget();
        // The keys go to the box and to the widget holding the focus; without a focus widget the
        // box gets them twice.
        for (QWidget* target : { box, focus ? focus : box }) {
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
            QTest::keyClick(target, Qt::Key_Space);
        }
        // Lets a close that the keys may have queued take effect before the box is checked.
        QCoreApplication::processEvents();
        keysLeftItOpen = box->isVisible() && QApplication::activeModalWidget() == box;
    };
    ApiResponseHeader reply;
    reply.setReturnCode(QStringLiteral("401"));
    reply.setReturnMsg(QStringLiteral("登录已失效，请重新登录"));
    // Every call of the lost login is refused alike.
    QTimer::singleShot(0, w, [w, &stateWhileAsked] { stateWhileAsked = w->pushButtonOnlineState()->text(); });
    w->onAppRemoteLogin(reply);
    w->onAppRemoteLogin(reply);
    QCOMPARE(user.boxTexts, QStringList { QStringLiteral("登录已失效，请重新登录") });
    QVERIFY(keysLeftItOpen);
    // Halving an odd and an even size can put two exact centres one pixel apart, hence the
    // tolerance. The long message prints both rectangles, since positions depend on the window
    // system.
    QVERIFY2(qAbs(boxGeometry.center().x() - w->frameGeometry().center().x()) <= 1
            && qAbs(boxGeometry.center().y() - w->frameGeometry().center().y()) <= 1,
        qPrintable(QStringLiteral("box %1,%2 %3x%4 in window %5,%6 %7x%8")
                       .arg(boxGeometry.x())
                       .arg(boxGeometry.y())
                       .arg(boxGeometry.width())
                       .arg(boxGeometry.height())
                       .arg(w->frameGeometry().x())
                       .arg(w->frameGeometry().y())
                       .arg(w->frameGeometry().width())
                       .arg(w->frameGeometry().height())));
    // While the box showed, the chat connection was already gone.
    QCOMPARE(stateWhileAsked, QStringLiteral("离线"));
    // The refused login takes the chat account service with it, so there is nothing left to send
    // or receive through.
    QVERIFY(!HVPlatform::instance()->getImAccountService());
    // What waited for a receipt is failed, to be sent again from its mark.
    QCOMPARE(context->GetHVMessage(roomId, QStringLiteral("waiting"))->getSendStatus(), uint(HVMessage::SendFailed));
    QCOMPARE(context->GetHVMessage(roomId, QStringLiteral("confirmed"))->getSendStatus(), uint(HVMessage::Sent));
    QCOMPARE(context->GetHVMessage(roomId, QStringLiteral("theirs"))->getSendStatus(), uint(HVMessage::Sending));
    // Still Sending, because the upload queue keeps this message and goes on with it after the
    // next login.
    QCOMPARE(context->GetHVMessage(roomId, QStringLiteral("uploading"))->getSendStatus(), uint(HVMessage::Sending));
    // The login window next, without a sign-off the service would refuse.
    QCOMPARE(m_exits, QList<int> { 0 });
    QCOMPARE(g_restartArgs.mid(g_restartArgs.size() - 2), (QStringList { "skip_update", "logout" }));
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum110"), 0);
    QVERIFY(m_launched.isEmpty());

    // The later tests' login.
    HVLoginInfo info;
    // The same account 1001 that updateRestartsWithTicket expects in its ticket.
    info.setID(QStringLiteral("1001"));
    info.setLoginModel(2);
    info.setPassword(QStringLiteral("pw"));
    HVPlatform::instance()->DoLogin(info);
    // Waits until the service exists, is active and the login is no longer under way; a later test
    // that started sooner could meet a login still in progress.
    QTRY_VERIFY_WITH_TIMEOUT(HVPlatform::instance()->getImAccountService()
            && HVPlatform::instance()->getImAccountService()->IsActive() && !HVPlatform::instance()->isLogining(),
        30000);
    // The typed line is back in its conversation's input after that login;
    // the blank one left nothing.
    CChatViewBase reopened(nullptr, roomId);
    // A new view for the same room, without a parent, so the text can only come from what was kept
    // and not from the earlier input field.
    QCOMPARE(reopened.form()->textEditSendMsg->toPlainText(), kept);
    CChatViewBase reopenedBlank(nullptr, QStringLiteral("expired-blank"));
    QVERIFY(reopenedBlank.form()->textEditSendMsg->toPlainText().isEmpty());
}

void TestMainWindow::logoutAfterTheLoginExpiredAsksOnly()
{
    // The service has forgotten the login: it refuses the sign-off too.
    m_server.setReply("/ctx/tks2/oum110",
        FakeRestServer::json(QVariantMap { { "retCode", "401" }, { "retMsg", QStringLiteral("登录已失效，请重新登录") } }));
    CTKSMainWindow* w = window();
    UserAtScreen user;
    w->on_logout();
    QTRY_COMPARE(m_server.requestCount("/ctx/tks2/oum110"), 1);
    // The refusal has come back and been handled.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // Only the question that starts the logout. The text of the 401 reply must not show up as a
    // second box while the program is already leaving.
    QCOMPARE(user.boxTexts, QStringList { QStringLiteral("是否注销当前账号？") });
    QCOMPARE(m_exits, QList<int> { 0 });
    QCOMPARE(g_restartArgs.mid(g_restartArgs.size() - 2), (QStringList { "skip_update", "logout" }));
    // init clears the recorded requests but not the replies, so the refusal would stay in force
    // for later tests.
    m_server.setReply("/ctx/tks2/oum110", FakeRestServer::json(QVariantMap { { "retCode", "200" } }));
}

void TestMainWindow::replyCodesShownOrNot_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("shown");
    QTest::newRow("success") << "200" << "ok" << false;
    QTest::newRow("OMB- prefix") << "OMB-001" << "x" << false;
    QTest::newRow("OGS- prefix") << "OGS-17" << "x" << false;
    QTest::newRow("SYS-212") << "SYS-212" << "x" << false;
    // SYS-212 has to match as a whole, so SYS-2120 is shown. OMB- and OGS- match as beginnings, so
    // OMB-001 and OGS-17 stay silent.
    QTest::newRow("longer than SYS-212") << "SYS-2120" << "x" << true;
    QTest::newRow("1001") << "1001" << "x" << false;
    // The same code 500 as in the next row; without a message there is nothing to show.
    QTest::newRow("no message") << "500" << "" << false;
    QTest::newRow("other failure") << "500" << "出错了" << true;
}

void TestMainWindow::replyCodesShownOrNot()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(bool, shown);
    CTKSMainWindow* w = window();
    UserAtScreen user;
    ApiResponseHeader reply;
    reply.setReturnCode(code);
    reply.setReturnMsg(message);
    w->onAppRemoteLogin(reply);
    QCOMPARE(user.boxTexts, shown ? QStringList { message } : QStringList());
}

void TestMainWindow::debugDialogShowsMaskedTexts()
{
    // ClientType 3 is the development build of aboutBoxVersionText_data. There a failed call opens
    // the debug dialog instead of a message box.
    useConfig("ClientType=3\n");
    CTKSMainWindow* w = window();
    UserAtScreen user;
    QStringList fields;
    // Reached because the dialog has no msgBox_text label. The three texts are read first, then
    // reject ends the dialog; three collected fields in total show that it came up once.
    user.otherDialog = [&fields](QWidget* modal) {
        auto* dialog = qobject_cast<CDebugMsgDlg*>(modal);
        QVERIFY(dialog);
        fields << dialog->lineEditUrl()->text() << dialog->textEditInParam()->toPlainText()
               << dialog->textEditOutParam()->toPlainText();
        dialog->reject();
    };
    ApiResponseHeader reply;
    reply.setReturnCode(QStringLiteral("500"));
    reply.setReturnMsg(QStringLiteral("出错了"));
    reply.setErrorMsg(QStringLiteral("NullPointer"));
    reply.setUrl(QStringLiteral("http://127.0.0.1/tks2/oum101"));
    reply.setPost(QStringLiteral(R"({"param":{"userName":"zhang","passWord":"secret-pw"},"accessToken":"tok-123"})"));
    reply.setResp(QStringLiteral(R"({"retCode":"500","result":{"imToken":"im-456"}})"));
    w->onAppRemoteLogin(reply);
    QCOMPARE(user.boxTexts, QStringList());
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields.at(0), QStringLiteral("http://127.0.0.1/tks2/oum101"));
    // The user name stays readable, so masking replaces the secret values and not the whole
    // request.
    QVERIFY(fields.at(1).contains(QLatin1String("zhang")));
    for (const char* secret : { "secret-pw", "tok-123", "im-456" })
        QVERIFY2(!fields.join(' ').contains(QLatin1String(secret)), secret);
}

// A restart follows when the grade in the push differs from the stored one. A push without a grade
// counts as an empty grade: against a stored 30 it differs, against nothing stored it does not.
void TestMainWindow::pushGradeRule_data()
{
    QTest::addColumn<QString>("storedGrade");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("same grade") << "30" << QVariantMap { { "grade", "30" } } << false;
    QTest::newRow("other grade") << "30" << QVariantMap { { "grade", "20" } } << true;
    QTest::newRow("no grade, stored one") << "30" << QVariantMap() << true;
    QTest::newRow("no grade, none stored") << "" << QVariantMap() << false;
}

void TestMainWindow::pushGradeRule()
{
    QFETCH(QString, storedGrade);
    QFETCH(QVariantMap, params);
    QFETCH(bool, restarts);
    VipInfoExt vip;
    vip.grade = storedGrade;
    SessionData::setVipInfo(vip);
    CTKSMainWindow* w = window();
    UserAtScreen user;
    PushMessage push;
    push.busiType = QStringLiteral("6004");
    push.noticeType = 300;
    push.content = QStringLiteral("会员等级已变更");
    push.params = params;
    w->on_pushMessage(push);
    QCOMPARE(user.boxTexts, restarts ? QStringList { push.content } : QStringList());
    QCOMPARE(m_launched.size(), restarts ? 1 : 0);
    QCOMPARE(m_exits.size(), restarts ? 1 : 0);
    // The restart signs off first. The count is read without waiting, so the request has to have
    // been sent by the time on_pushMessage returns.
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum110"), restarts ? 1 : 0);
}

void TestMainWindow::pushSignOffRule_data()
{
    QTest::addColumn<int>("isMain");
    QTest::addColumn<bool>("delayed");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("sub-account") << 0 << false << true;
    QTest::newRow("main account") << 1 << false << false;
    // Only a sub-account with a push received live restarts. A push that was stored while the user
    // was offline reports something already past, so it must not end the session that has just
    // begun.
    QTest::newRow("sub-account, offline-stored") << 0 << true << false;
}

void TestMainWindow::pushSignOffRule()
{
    QFETCH(int, isMain);
    QFETCH(bool, delayed);
    QFETCH(bool, restarts);
    UserInfo user = SessionData::getUserInfo();
    user.isMain = isMain;
    SessionData::setUserInfo(user);
    CTKSMainWindow* w = window();
    HVMessage source;
    // The delay mark sits on the chat message that brought the push, which is why the push is tied
    // to a message here.
    source.setDelay(delayed);
    PushMessage push;
    push.busiType = QStringLiteral("6001");
    push.noticeType = 300;
    push.setMessage(&source);
    w->on_pushMessage(push);
    QCOMPARE(m_launched.size(), restarts ? 1 : 0);
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum110"), restarts ? 1 : 0);
}

void TestMainWindow::workStatusMenu_data()
{
    QTest::addColumn<bool>("staff");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");
    // The number 2 has two names: staff see it as 挂起, everyone else as 离开. The shown text
    // therefore depends on the staff flag as well as on the status.
    QTest::newRow("staff hangs up") << true << QStringList { "在线", "挂起" } << "挂起" << 2 << "挂起";
    QTest::newRow("others are busy") << false << QStringList { "在线", "离开", "忙碌" } << "忙碌" << 3 << "忙碌";
    QTest::newRow("others leave") << false << QStringList { "在线", "离开", "忙碌" } << "离开" << 2 << "离开";
}

void TestMainWindow::workStatusMenu()
{
    QFETCH(bool, staff);
    QFETCH(QStringList, entries);
    QFETCH(QString, choice);
    QFETCH(int, status);
    QFETCH(QString, shown);
    // Set before window(), because the first work status and the menu entries both follow from
    // this flag.
    SessionData::setCustomerService(staff);
    CTKSMainWindow* w = window();
    w->show();
    // Staff start away, everyone else online.
    QCOMPARE(SessionData::getUserInfo().workStatus, staff ? 2 : 1);
    QVERIFY(w->pushButtonOnlineState()->isEnabled());
    UserAtScreen user;
    user.menuChoice = choice;
    // The click blocks until the menu closes; the UserAtScreen timer picks the entry in the
    // meantime.
    w->pushButtonOnlineState()->click();
    QCOMPARE(user.menuEntries, entries);
    // Below the button, never left of the window.
    QVERIFY2(user.menuGeometry.left() >= w->frameGeometry().left(),
             qPrintable(QStringLiteral("%1 < %2").arg(user.menuGeometry.left()).arg(w->frameGeometry().left())));
    QVERIFY(user.menuGeometry.top() > w->pushButtonOnlineState()->mapToGlobal(QPoint(0, 0)).y());
    QVERIFY(m_server.waitForRequests("/ctx/tks2/oum111", 1));
    // The stored status changes once the service has confirmed it, so this waits for the reply and
    // not just for the request.
    QTRY_COMPARE(SessionData::getUserInfo().workStatus, status);
    QCOMPARE(paramOf(m_server.lastRequest("/ctx/tks2/oum111")).value("workStatus").toInt(), status);
    QCOMPARE(w->pushButtonOnlineState()->text(), shown);
}

void TestMainWindow::failedWorkStatusChangesNothing()
{
    m_server.setReply("/ctx/tks2/oum111",
        FakeRestServer::raw(R"({"retCode":"500","retMsg":"失败","result":{}})", "application/json"));
    CTKSMainWindow* w = window();
    UserAtScreen user;
    // The entry that would set status 3, as the row for busy shows; the refused call has to leave
    // the status at 1.
    w->onOnlineBusyClicked();
    QVERIFY(m_server.waitForRequests("/ctx/tks2/oum111", 1));
    // First the worker has to finish, then its reply has to be delivered to this thread. Without
    // both steps the status check could pass before the failure had been handled.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(SessionData::getUserInfo().workStatus, 1);
    m_server.setReply("/ctx/tks2/oum111", FakeRestServer::raw(R"({"retCode":"200","result":{}})", "application/json"));
}

// No membership at all leaves the window open, and so does an active one of grade 30. An expired
// membership locks even with grade 30, and an active one with another grade locks too.
void TestMainWindow::membershipLock_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("grade");
    QTest::addColumn<bool>("locked");
    QTest::newRow("no membership") << 0 << "" << false;
    QTest::newRow("expired") << 2 << "30" << true;
    QTest::newRow("active, grade 30") << 1 << "30" << false;
    QTest::newRow("active, other grade") << 1 << "20" << true;
}

void TestMainWindow::membershipLock()
{
    QFETCH(int, status);
    QFETCH(QString, grade);
    QFETCH(bool, locked);
    CTKSMainWindow* w = window();
    const QVariantMap vip { { "status", status }, { "grade", grade } };
    m_server.setReply("/ctx/tks2/mbq001",
        FakeRestServer::json(QVariantMap { { "retCode", "200" }, { "result", QVariantMap { { "mbInfoExt", vip } } } }));
    EventMessageReceiver::instance()->sendEvent(AppEventRefreshVipInfo, HVEventMessage());
    QTRY_COMPARE(SessionData::getVipInfo().status, status);
    QTRY_COMPARE(button("tkMsg")->isEnabled(), !locked);
    for (const QString& link : w->buttonsByLink().keys())
        QCOMPARE(button(link)->isEnabled(), !locked || link == QLatin1String("tkMine"));
    // While locked every page switch lands on the personal page.
    w->onMenuChange(QStringLiteral("tkMsg"), QVariantMap());
    QCOMPARE(w->stackedWidgetMainOption()->currentIndex(), locked ? 1 : 0);
    QCOMPARE(button("tkMine")->isChecked(), locked);

    // Lifting the lock enables everything again.
    m_server.setReply("/ctx/tks2/mbq001", FakeRestServer::json(QVariantMap { { "retCode", "200" },
                                              { "result", QVariantMap { { "mbInfoExt", QVariantMap() } } } }));
    // The reply now has an empty membership record, which counts as none and so removes the lock.
    w->reloadVipInfo();
    QTRY_VERIFY(button("tkMsg")->isEnabled());
    QVERIFY(w->frameMenus()->isEnabled());
    m_server.setReply("/ctx/tks2/mbq001", FakeRestServer::raw(R"({"retCode":"200","result":{}})", "application/json"));
}

void TestMainWindow::smartLayoutDocksToolsWindow()
{
    CTKSMainWindow* w = window();
    w->show();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Taken before the layout changes anything; the last part of the test compares against it.
    const QRect before = w->geometry();
    w->showWebMainWindow();
    w->smartLayout();
    QVERIFY(w->isSmartLayoutOn());
    QCOMPARE(w->geometry(), QRect(0, 0, 850, area.height()));
    // On a screen 1920 wide, 1070 is left beside the main window and the tools window starts at
    // 850. On one 1600 wide only 750 is left, so the minimum of 1000 applies: it starts at 600 and
    // covers 250 of the main window.
    const int toolsWidth = qMax(area.width() - 850, 1000);
    QCOMPARE(w->webMainWindow()->geometry(), QRect(area.width() - toolsWidth, 0, toolsWidth, area.height()));
    // A second smart layout keeps the first saved geometry.
    w->smartLayout();
    // Restoring while the tools window shows keeps the layout.
    w->restoreWindow();
    QVERIFY(w->isSmartLayoutOn());
    // Collapsing the tools window gives the main window its place back.
    w->webMainWindow()->on_pushButtonWebToolsHide_clicked();
    QVERIFY(!w->isSmartLayoutOn());
    QCOMPARE(w->geometry(), before);
    // The size limit is back as well. The full-height layout has to lift it on any screen higher
    // than 720.
    QCOMPARE(w->maximumSize(), QSize(850, 720));
}

void TestMainWindow::imageViewerKeepsInsideWhileToolsShow()
{
    CTKSMainWindow* w = window();
    w->show();
    w->showWebMainWindow();
    showImageViewer(QStringList(), 0);
    // While the tools window shows, the viewer keeps 10 pixels inside the main window on each
    // side: 850 by 720 leaves 830 by 700.
    QCOMPARE(imageViewer()->availableRect(), w->geometry().adjusted(10, 10, -10, -10));
    // Without the tools window the viewer has the whole screen again.
    w->webMainWindow()->on_pushButtonWebToolsHide_clicked();
    showImageViewer(QStringList(), 0);
    const QRect whole = imageViewer()->availableRect();
    // The reset gives the viewer's own default area, which serves as the yardstick for the value
    // read just before.
    imageViewer()->resetAvailableRect();
    QCOMPARE(whole, imageViewer()->availableRect());
    QVERIFY(whole != w->geometry().adjusted(10, 10, -10, -10));
    // The viewer is shared by the whole program and not owned by the window, so releasing the
    // window would not remove it.
    destroyImageViewer();
}

void TestMainWindow::titleBarsActOnTheirWindows()
{
    CTKSMainWindow* w = window();
    w->show();
    w->showWebMainWindow();
    CTKSWebMainWindow* tools = w->webMainWindow();
    CTKSMainMenu* bar = tools->mainMenu();
    const QRect normal = tools->geometry();

    bar->pushButtonRestoreMax()->click();
    // The tools window fills the available screen area, while the main window's state stays as it
    // was: an attached bar acts on its own window.
    QCOMPARE(tools->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
    QVERIFY(!(w->windowState() & Qt::WindowMaximized));
    QCOMPARE(bar->pushButtonRestoreMax()->toolTip(), QStringLiteral("还原"));
    // The main window's bar did not follow: it is not in the list.
    QVERIFY(!w->controlMenu()->pushButtonRestoreMax()->isChecked());
    bar->pushButtonRestoreMax()->click();
    QCOMPARE(tools->geometry(), normal);

    // Smart layout always asks the main window.
    bar->pushButtonSmartLayout()->click();
    QVERIFY(w->isSmartLayoutOn());
    w->webMainWindow()->on_pushButtonWebToolsHide_clicked();

    // The help entry of an attached bar does nothing; the main bar reports it.
    bar->on_pushButtonHelp_clicked();
    w->controlMenu()->on_pushButtonHelp_clicked();
    QVERIFY(m_server.waitForRequests("/ctx/tks2/sys107", 1));
    QThreadPool::globalInstance()->waitForDone();
    // Two help clicks but a single report. Waiting for the pool first makes sure that a second one
    // would have been counted.
    QCOMPARE(m_server.requestCount("/ctx/tks2/sys107"), 1);
    QCOMPARE(paramOf(m_server.lastRequest("/ctx/tks2/sys107")).value("userOperator").toMap().value("operatorType").toInt(),
        4);

    w->controlMenu()->pushButtonMin()->click();
    QVERIFY(w->windowState() & Qt::WindowMinimized);
    QVERIFY(!(tools->windowState() & Qt::WindowMinimized));
}

void TestMainWindow::dragStopsAtScreenTop()
{
    CTKSMainWindow* w = window();
    w->show();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A known place with room above, so that the pull below goes well past the top edge.
    w->move(area.left() + 100, area.top() + 100);
    QWidget* bar = w->frameMainOption();
    const QPoint grip(25, 400);
    const QPoint start = bar->mapToGlobal(grip);
    QMouseEvent press(QEvent::MouseButtonPress, grip, start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QVERIFY(w->isDragging());
    const QPoint up = start + QPoint(30, -1000);
    // A move names no button of its own; the left button appears only among those held down, as in
    // a real drag.
    QMouseEvent move(QEvent::MouseMove, bar->mapFromGlobal(up), up, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    // The pointer moved by 30 and -1000. The x follows in full, from 100 to 130 beside the left
    // edge, while the y would be 900 above the screen and stops at its top.
    QCOMPARE(w->pos(), QPoint(area.left() + 130, area.top()));
    QMouseEvent release(QEvent::MouseButtonRelease, grip, up, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    QVERIFY(!w->isDragging());

    // No drag while maximised, and none from the mine page.
    w->maximizeWindow();
    // Sends the first press again at the same spot, so the maximised state is what makes the
    // difference.
    QApplication::sendEvent(bar, &press);
    QVERIFY(!w->isDragging());
    w->restoreWindow();
    QMouseEvent pagePress(QEvent::MouseButtonPress, QPoint(5, 5), w->pageMinePage()->mapToGlobal(QPoint(5, 5)),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->pageMinePage(), &pagePress);
    QVERIFY(!w->isDragging());
}

void TestMainWindow::hotKeysThroughFilter()
{
    CTKSMainWindow* w = window();
    w->show();
    // A key press in any window of the program reaches the filter.
    QWidget other;
    auto* edit = new QLineEdit(&other);
    other.show();
    QApplication::setActiveWindow(&other);
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);

    QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(!w->webMainWindow()->isVisible());
    // An extra Shift does not stop the Alt key combination, while Ctrl in place of Alt does
    // nothing.
    QTest::keyClick(edit, Qt::Key_Y, Qt::AltModifier | Qt::ShiftModifier);
    QVERIFY(w->webMainWindow()->isVisible());
    // Hidden again, so that the next key press has something to show.
    w->webMainWindow()->hide();
    QTest::keyClick(edit, Qt::Key_Y, Qt::AltModifier);
    QVERIFY(w->webMainWindow()->isVisible());

    w->minimizeWindow();
    QVERIFY(w->windowState() & Qt::WindowMinimized);
    QTest::keyClick(edit, Qt::Key_H, Qt::AltModifier);
    QVERIFY(!(w->windowState() & Qt::WindowMinimized));
}

// A key pressed inside the web page can reach the window on more than one way: through the
// program's key filter and back from the page. The test counts the routes the page records and
// expects a single press to open the setup once.
void TestMainWindow::hotKeyInPageActsOnce()
{
    CTKSMainWindow* w = window();
    w->show();
    CTKSWebMainWindow* tools = w->webMainWindow();
    tools->show();
    HVUnifiedToolsFrame* page = tools->webToolsPage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isPageReady(), 60000);
    auto* view = page->findChild<QWebEngineView*>();
    QVERIFY(view);
    // The web view passes keyboard input to an inner widget, its focus proxy, which exists only
    // after the page has been set up. Keys sent to the view itself would not reach the page.
    QTRY_VERIFY_WITH_TIMEOUT(view->focusProxy(), 20000);
    // Read from the page itself: the engine's copy of the title may lag.
    const auto openedSetup = [page] {
        // Returns how often the setup route is in the title and whether the marker route has
        // arrived.
        QString title;
        bool answered = false;
        page->webPage()->runJavaScript(QStringLiteral("document.title"), [&](const QVariant& value) {
            title = value.toString();
            answered = true;
        });
        QElapsedTimer timer;
        timer.start();
        // runJavaScript answers later through the event loop, so events have to keep running while
        // the test waits.
        while (!answered && timer.elapsed() < 20000)
            QTest::qWait(20);
        return qMakePair(title.count(QStringLiteral(R"(openTab:{"param":{},"type":"t_enterprisesetup"})")),
            title.contains(QLatin1String("openTab:marker")));
    };
    // The count before the key press; the final check looks at the difference alone.
    const int before = openedSetup().first;

    QApplication::setActiveWindow(tools);
    view->focusProxy()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), view->focusProxy());
    QSignalSpy events(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived);
    const auto pageKeys = [&events] {
        int count = 0;
        for (const QList<QVariant>& event : events)
            count += event.at(0).toUInt() == AppEventOpenEnterpriseSetup;
        return count;
    };
    QTest::keyClick(view->focusProxy(), Qt::Key_Y, Qt::AltModifier);
    // The page hands the key back on its own time; a route sent after that
    // arrives after anything the press caused.
    QTRY_COMPARE_WITH_TIMEOUT(pageKeys(), 1, 20000);
    HVEventMessage marker;
    marker.setInfoString(QStringLiteral("window.jsBundle.openTab('marker');"));
    EventMessageReceiver::instance()->sendEvent(AppEventOpenWebRoute, marker);
    QTRY_VERIFY_WITH_TIMEOUT(openedSetup().second, 20000);
    // The marker was sent after the key event and has been seen, so a second opening caused by the
    // same press would be in the title by now.
    QCOMPARE(openedSetup().first - before, 1);
}

void TestMainWindow::avatarCardFollowsClicks()
{
    CTKSMainWindow* w = window();
    w->show();
    QWidget* bar = w->frameMainOption();
    const QPoint onAvatar = w->labelAvter()->geometry().center();
    // Sends one left-button event to the side bar. On release the button is no longer among those
    // held down, as Qt reports it for a real mouse.
    const auto click = [bar](QEvent::Type type, const QPoint& at) {
        QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    click(QEvent::MouseButtonPress, onAvatar);
    // A press on the avatar neither starts a drag nor opens the card; the card waits for the
    // release.
    QVERIFY(!w->isDragging());
    QVERIFY(!w->cardPopup());
    click(QEvent::MouseButtonRelease, onAvatar);
    QVERIFY(w->cardPopup() && w->cardPopup()->isVisible());
    // The card's top left corner sits at the point of the click.
    QCOMPARE(w->cardPopup()->geometry(), QRect(bar->mapToGlobal(onAvatar), QSize(248, 150)));
    // Pressing the avatar again hides the card; releasing shows the same one.
    CCardsIntroducePage* card = w->cardPopup();
    click(QEvent::MouseButtonPress, onAvatar);
    QVERIFY(!card->isVisible());
    click(QEvent::MouseButtonRelease, onAvatar);
    QCOMPARE(w->cardPopup(), card);
    QVERIFY(card->isVisible());
}

void TestMainWindow::exitConfirmation()
{
    CTKSMainWindow* w = window();
    w->show();
    {
        // Cancel keeps the window.
        UserAtScreen user;
        // Each part has its own UserAtScreen in its own block, so no two timers compete for one
        // box.
        user.buttons = QStringList { "msgBox_btnCancel" };
        QVERIFY(!w->close());
        QCOMPARE(user.boxTexts, QStringList { QStringLiteral("确认退出？") });
        QVERIFY(w->isVisible());
        QVERIFY(m_exits.isEmpty());
    }
    w->showWebMainWindow();
    {
        UserAtScreen user;
        // Ticking the box while confirming is what writes the 0 read from config.ini below.
        user.tickCheckBox = true;
        QVERIFY(w->close());
        QCOMPARE(user.boxTexts, QStringList { QStringLiteral("确认退出？") });
    }
    // The tools window has to go with the main window; left open, it would outlive an exit the
    // user confirmed.
    QVERIFY(!w->webMainWindow()->isVisible());
    QCOMPARE(m_exits, QList<int> { 0 });
    QSettings config(m_home.filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
    QCOMPARE(config.value(QStringLiteral("EXIT/exitAskAgain")).toString(), QStringLiteral("0"));
    QTRY_COMPARE(m_server.requestCount("/ctx/tks2/oum110"), 1);
    // An ordinary user signs off without a work status and without the cs013 upload;
    // staffAlwaysAskedOnExit shows the other case.
    QVERIFY(!paramOf(m_server.lastRequest("/ctx/tks2/oum110")).contains("workStatus"));
    QCOMPARE(m_server.requestCount("/ctx/tks2/cs013"), 0);

    // The next start does not ask.
    CTKSMainWindow::releaseInstance();
    // A newly built window has to learn the answer from the file, as the next program start would.
    w = window();
    w->show();
    UserAtScreen user;
    QVERIFY(w->close());
    QCOMPARE(user.boxTexts, QStringList());
}

void TestMainWindow::exitOpensNoBox()
{
    // The sign-off is refused while the exit waits for it.
    m_server.setReply("/ctx/tks2/oum110",
        FakeRestServer::delayed(50,
            FakeRestServer::json(QVariantMap { { "retCode", "401" }, { "retMsg", QStringLiteral("登录已失效，请重新登录") } })));
    // The 50 millisecond delay set above makes the refusal arrive while the exit is already under
    // way, not before it.
    CTKSMainWindow* w = window();
    w->show();
    UserAtScreen user;
    QVERIFY(w->close());
    QTRY_COMPARE(m_server.requestCount("/ctx/tks2/oum110"), 1);
    // The refusal has come back and been handled.
    QThreadPool::globalInstance()->waitForDone();
    // Gives the refusal time to be delivered to this thread; a box it opened would be recorded by
    // then.
    QTest::qWait(100);
    QCOMPARE(m_exits, QList<int> { 0 });
    // Only the question that confirmed the exit.
    QCOMPARE(user.boxTexts, QStringList { QStringLiteral("确认退出？") });
    QVERIFY(messageBoxesClosed());
    m_server.setReply("/ctx/tks2/oum110", FakeRestServer::json(QVariantMap { { "retCode", "200" } }));
}

void TestMainWindow::sideAndTitleBarsKeepTheirLook()
{
    CTKSMainWindow* w = window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The title bar is white, not the window's own #f9fafc.
    CTKSMainMenu* title = w->controlMenu();
    const QImage bar = title->grab().toImage();
    // Checks a drawn pixel and not the style sheet, so a background that is set but never painted
    // is noticed too.
    QCOMPARE(bar.pixelColor(bar.width() / 3, bar.height() / 2), QColor(Qt::white));
    // The online state's arrow lies inside the 50 pixel side bar.
    CPushButtonOnlineState* state = w->pushButtonOnlineState();
    QFrame* side = w->frameMainOption();
    for (QLabel* part : state->findChildren<QLabel*>()) {
        if (!part->isVisible())
            continue;
        // The part's rectangle is moved into the side bar's coordinates, where contains demands
        // that all of it lies inside.
        const QRect inSide(part->mapTo(side, QPoint(0, 0)), part->size());
        QVERIFY2(side->rect().contains(inSide), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                            .arg(inSide.x())
                                                            .arg(inSide.y())
                                                            .arg(inSide.width())
                                                            .arg(inSide.height())));
    }
    const QRect button(state->mapTo(side, QPoint(0, 0)), state->size());
    QVERIFY(side->rect().contains(button));
}

void TestMainWindow::staffAlwaysAskedOnExit()
{
    // The stored answer that lets exitConfirmation skip the question. For staff it has no effect,
    // as the recorded box shows.
    QVERIFY(CTKSMainWindow::writeConfigValue(QStringLiteral("EXIT"), QStringLiteral("exitAskAgain"), "0"));
    SessionData::setCustomerService(true);
    CTKSMainWindow* w = window();
    w->show();
    UserAtScreen user;
    // This button leaves with the status 2, the one workStatusMenu_data lists as 挂起 for staff, and
    // the sign-off carries it.
    user.buttons = QStringList { "msgBox_btnHangupQuit" };
    QVERIFY(w->close());
    QCOMPARE(user.boxTexts, QStringList { QStringLiteral("确定要退出?") });
    QTRY_COMPARE(m_server.requestCount("/ctx/tks2/oum110"), 1);
    QCOMPARE(paramOf(m_server.lastRequest("/ctx/tks2/oum110")).value("workStatus").toInt(), 2);
    // The quick-reply counters went before the sign-off.
    QTRY_COMPARE(m_server.requestCount("/ctx/tks2/cs013"), 1);
    const QList<FakeRestServer::Recorded> all = m_server.requests();
    // Both positions start at -1 for not found. The final check needs upload to be at least 0 and
    // signOff to be larger, so it also fails when either request is missing.
    int upload = -1;
    int signOff = -1;
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).request.path.endsWith(QLatin1String("cs013")))
            upload = i;
        if (all.at(i).request.path.endsWith(QLatin1String("oum110")))
            signOff = i;
    }
    QVERIFY(upload >= 0 && upload < signOff);
}

// The build kind comes from ClientType in the configuration: 0 is marked as test, 3 as
// development, and 2 carries no mark.
void TestMainWindow::aboutBoxVersionText_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("release") << QByteArray("ClientType=2\n") << QString();
    QTest::newRow("test build") << QByteArray("ClientType=0\n") << QStringLiteral("(测试)");
    QTest::newRow("development build") << QByteArray("ClientType=3\n") << QStringLiteral("(开发)");
}

void TestMainWindow::aboutBoxVersionText()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, suffix);
    useConfig(config);
    const QString name = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("汇言测试"));
    SessionData::setServicePhone(QStringLiteral("400-123"));
    CTKSAboutWnd about;
    QVERIFY(about.labelSoftVer()->text().endsWith(suffix));
    // Something has to stand in front of the suffix; a label holding nothing but the mark would
    // pass the line above.
    QVERIFY(about.labelSoftVer()->text().size() > suffix.size());
    QCOMPARE(about.labelSoftName()->text(), QStringLiteral("汇言测试"));
    // The explanation is a text with the placeholder APP_TITLE. No placeholder may be left, and
    // the program's name has to stand in at least two places.
    QVERIFY(!about.labelExplain()->text().contains(QLatin1String("APP_TITLE")));
    QVERIFY(about.labelExplain()->text().count(QStringLiteral("汇言测试")) >= 2);
    QCOMPARE(about.label7()->text(), QStringLiteral("服务热线400-123"));
    // The display name belongs to the whole application, so later tests need the earlier one back.
    QGuiApplication::setApplicationDisplayName(name);
}

void TestMainWindow::logViewerGetsMaskedLines()
{
    // DevTools=1 is what creates the viewer; noLogViewerWithoutDevTools shows the window without
    // it. It has to be set before the window is built.
    useConfig("DevTools=1\n");
    CTKSMainWindow* w = window();
    LoggerView* view = w->loggerView();
    QVERIFY(view);
    // One api line holding a password, then three gloox lines that have to part ways: the presence
    // stays out of the chat view, the message goes into it, and the pubsub message goes to the
    // notices.
    qCDebug(lcTestApi).noquote() << R"(api request URL-x PARAMETS-{"passWord":"pw-secret"} RESPONSE-{})";
    qCDebug(lcTestGloox).noquote() << "<presence from='a@b'/>";
    qCDebug(lcTestGloox).noquote() << "<message from='a@b' to='c@d'><body>hi</body></message>";
    // Starts with a quotation mark, so the line has to be recognised even when the element does
    // not begin at its first character.
    qCDebug(lcTestGloox).noquote() << "\"<message from='pubsub.tks' to='c@d'><event/></message>";
    // Waits for the line that was written last; the other views are read after it has arrived.
    QTRY_VERIFY(!view->notifyTextEdit()->toPlainText().isEmpty());
    QVERIFY(view->apiTextEdit()->toPlainText().contains(QLatin1String("api request")));
    QVERIFY(!view->apiTextEdit()->toPlainText().contains(QLatin1String("pw-secret")));
    QVERIFY(view->chatTextEdit()->toPlainText().contains(QLatin1String("<body>hi</body>")));
    QVERIFY(!view->chatTextEdit()->toPlainText().contains(QLatin1String("presence")));
    QVERIFY(view->notifyTextEdit()->toPlainText().contains(QLatin1String("pubsub.tks")));
    QVERIFY(!view->chatTextEdit()->toPlainText().contains(QLatin1String("pubsub.tks")));

    w->on_log();
    QVERIFY(view->isVisible());
    view->chatButton()->click();
    QCOMPARE(view->stackedWidget()->currentIndex(), 1);
    view->apiButton()->click();
    QCOMPARE(view->stackedWidget()->currentIndex(), 0);
    // The system menu has the third entry.
    UserAtScreen user;
    // Matches no entry, so the menu is closed with Escape after its texts have been read, and
    // nothing is logged out.
    user.menuChoice = QStringLiteral("none");
    w->on_pushButtonLogout_clicked();
    QCOMPARE(user.menuEntries, (QStringList { "注销", "关于", "日志" }));
}

void TestMainWindow::noLogViewerWithoutDevTools()
{
    CTKSMainWindow* w = window();
    QVERIFY(!w->loggerView());
    QVERIFY(!w->logAppender());
    // There is no viewer to show here, and the call has to return without one.
    w->on_log();
    UserAtScreen user;
    user.menuChoice = QStringLiteral("none");
    w->on_pushButtonLogout_clicked();
    QCOMPARE(user.menuEntries, (QStringList { "注销", "关于" }));
}

// Written out instead of using a Qt Test macro, because the web engine is initialised before
// QApplication exists and shut down after the tests, while the application object is still alive.
int main(int argc, char** argv)
{
    initializeCef();
    QApplication app(argc, argv);
    TestMainWindow test;
    // The number of failed tests, kept until the engine is shut down and then returned as the exit
    // code; 0 means all passed.
    const int result = QTest::qExec(&test, argc, argv);
    shutdownCef();
    return result;
}
#include "tst_mainwindow_x11.moc"
