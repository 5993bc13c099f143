// The engine side of a page against pages served here: which pages the
// bridge answers, readiness after navigation, the context menu,
// downloads, keys, certificates, push forwarding, file opening and an idle
// page's channel, which must not keep waking the program.
#include "CPhpDialog.h"
#include "ClientHandler.h"
#include "EventMessageReceiver.h"
#include "FakeOssServer.h"
#include "FakeRestServer.h"
#include "FakeTlsServer.h"
#include "FileOpener.h"
#include "FileUtils.h"
#include "HVBrowserFrame.h"
#include "HVConfiger.h"
#include "HVOssInterface.h"
#include "HVPageBridge.h"
#include "JsOperations.h"
#include "PushMessageReceiver.h"
#include "TestCertificates.h"
#include "TestHome.h"
#include "WebEngine.h"
#include "WebTestPage.h"
#include "WebTestSite.h"

#include <QAction>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCheckBox>
#include <QDirIterator>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebChannel>
#include <QWebEngineView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Every 1017 event, as (option, info).
struct KeyEvents
{
    // The lambda holds this, so the connection is tied to context: when the struct goes out of
    // scope, context goes with it and a later event can no longer reach a dead list. Events of
    // other types are passed over, which lets a test compare the exact number of entries.
    KeyEvents()
    {
        QObject::connect(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived, &context,
            [this](uint type, HVEventMessage msg) {
                if (type == 1017)
                    events << qMakePair(msg.getOptionEnum(), msg.getInfoString());
            });
    }
    // Receiver object of the connection only; it has no slots of its own. Its lifetime is what
    // ends the subscription.
    QObject context;
    QList<QPair<uint, QString>> events;
};

// Counts the timer events an object gets.
struct TimerWakes final : QObject
{
    // Grows for as long as the filter is installed, so a test reads it after the span it wants to
    // measure.
    int count = 0;
    // Returning false lets the event go on to the watched object, which therefore behaves as it
    // would without the filter. The comparison yields 0 or 1, so events of other kinds add
    // nothing.
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Timer;
        return false;
    }
};

// Right-clicks into the page and returns the menu that pops up, or null when the frame has no web
// view yet or no menu came in time. The menu is left open: the caller closes it, or cleanup does,
// since a popup left over would be taken for the answer to the next call.
QMenu* openContextMenu(HVBrowserFrame* frame)
{
    auto* view = frame->findChild<QWebEngineView*>();
    if (!view)
        return nullptr;
    // A page that has only just been shown may not take input yet: click
    // again until the menu is up.
    QMenu* menu = nullptr;
    // The limits nest: each click gets 2 s to bring up a menu, and new clicks start only within
    // the first 30 s. That makes about fifteen clicks at most, and the last one may run slightly
    // past the 30 s.
    QElapsedTimer timer;
    timer.start();
    while (!menu && timer.elapsed() < 30000) {
        // A new document may come with a new render widget.
        if (QWidget* target = view->focusProxy())
            QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, QPoint(40, 40));
        QElapsedTimer click;
        click.start();
        while (!menu && click.elapsed() < 2000) {
            // The wait runs the event loop, without which neither the click's way through the
            // renderer nor the menu itself could make progress.
            QTest::qWait(20);
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        }
    }
    return menu;
}

// Keeps the menu's order, so comparing with a list checks position and number of the entries as
// well as their wording.
QStringList actionTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    return texts;
}

} // namespace

// QtTest runs the private slots in the order they are declared, initTestCase before them and
// cleanup after each test; a slot ending in _data fills the table for the slot of the same name.
// The servers live through the whole run, so a reply set by one test is still there for the next
// unless that one replaces it.
class TestPageHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void firstInlineCallsArriveInOrder();
    void foreignOriginGetsNoAnswers();
    void crossOriginSubFrameGetsNothing();
    void sameOriginSubFrameAnsweredInItself();
    void navigationAwayDropsScripts();
    void ownNavigationKeepsReadyDocument();
    void contextMenuEntries();
    void reloadReturnsToFirstUrl();
    void downloadOffersDocumentsFolder();
    void onlyHotKeysPostEvents();
    void untrustedCertificateNotLoaded();
    void pushForwardedOnlyWhenOn();
    void openFileAnswers();
    void foreignSitesNeverSeeTheToken_data();
    void foreignSitesNeverSeeTheToken();
    void tokenStaysOffDisk();
    void returningPageGetsItsToken_data();
    void returningPageGetsItsToken();
    void printBarPrints_data();
    void printBarPrints();
    void foreignCommandsLoggedOncePerInterval();
    void idlePageLetsTheChannelSleep();

private:
    // Writes the settings file anew and has HVConfiger read it at once, so a test can switch the
    // developer tools in the middle of its run.
    void writeConfig(bool devTools);

    // Holds the settings file and what single tests put beside it, such as the saved download and
    // the certificates. tokenStaysOffDisk searches it along with the home folder.
    TestHome m_home;
    FakeRestServer m_site;
    FakeRestServer m_foreign;
};

void TestPageHandler::writeConfig(bool devTools)
{
    // The host setting is the site's address followed by "/#", the same form initTestCase reads
    // back through getBusinessBaseUrl. It is what makes m_site the community and leaves m_foreign
    // a stranger, though both are plain local servers.
    QVERIFY(m_home.writeFile(QString::fromLatin1(HVConfiger::kConfigFile),
        "[General]\nToolsHost=" + m_site.baseUrl().toUtf8() + "/#\nDevTools=" + (devTools ? "1" : "0") + "\n"));
    HVConfiger::instance()->init(m_home.filePath(QString::fromLatin1(HVConfiger::kConfigFile)));
}

void TestPageHandler::initTestCase()
{
    // Both servers have to run before the settings are written and the pages are put together,
    // because their base addresses go into both.
    QVERIFY(m_site.start());
    QVERIFY(m_foreign.start());
    writeConfig(false);
    QCOMPARE(HVConfiger::instance()->getBusinessBaseUrl(), m_site.baseUrl() + QStringLiteral("/#"));

    m_site.setReply(QStringLiteral("/page.html"), html(sitePage("site")));
    m_site.setReply(QStringLiteral("/other.html"), html(sitePage("other")));
    m_site.setReply(QStringLiteral("/target.html"), html(sitePage("target")));
    // Both calls stand in the head, before there is a body, so they are made while the document is
    // still being parsed. firstInlineCallsArriveInOrder uses this to show that the bridge is in
    // place before the page's first script.
    m_site.setReply(QStringLiteral("/first.html"),
        html("<!DOCTYPE html><html><head><script>"
             "window.cpp.JS_COMMUNICATION('{\"type\":\"a\"}');"
             "window.cpp.JS_COMMUNICATION('{\"type\":\"b\"}');"
             "</script></head><body></body></html>"));
    // A page of another origin that tries the bridge the way a page of the
    // community would, and reads any answer into its title.
    m_foreign.setReply(QStringLiteral("/evil.html"),
        html("<!DOCTYPE html><html><head><title>evil</title><script>"
             "window.jsBundle={openTab:function(s){document.title='got:'+s;}};"
             "function cb(v){document.title='answer:'+v;}"
             "window.cpp.JS_COMMUNICATION(JSON.stringify({type:'getSessions',params:{callback:'cb'}}));"
             "window.cpp.JS_COMMUNICATION(JSON.stringify({type:'probe'}));"
             "window.cpp.JS_COMMUNICATION(JSON.stringify({type:'removeloading'}));"
             "</script></head><body></body></html>"));
    // The frame sums up what it can see in one string. Without a bridge both typeof tests give
    // "undefined", and reading a property of a parent from another origin throws, which adds
    // "/blocked"; the whole then reads "undefined/undefined/blocked". postMessage is the one way
    // left to hand that to the parent.
    m_foreign.setReply(QStringLiteral("/frame.html"),
        html("<!DOCTYPE html><html><body><script>"
             "var seen=(typeof qt)+'/'+(typeof window.cpp);"
             "try{seen+='/'+(typeof parent.cpp);}catch(e){seen+='/blocked';}"
             "parent.postMessage(seen,'*');</script></body></html>"));
    // The listener comes before the iframe in the page, so it is registered by the time the frame
    // posts its message; the other way round the message could be lost.
    m_site.setReply(QStringLiteral("/framed.html"),
        html(sitePage("framed",
            "<script>window.addEventListener('message',function(e){record('frame:'+e.data);});</script>"
            "<iframe src=\"" + m_foreign.baseUrl().toUtf8() + "/frame.html\"></iframe>")));
    // The attachment header turns a visit to this address into a download instead of a page, and
    // its file name is the one the save dialog should offer. The body is 8 bytes long, the size
    // downloadOffersDocumentsFolder waits for.
    FakeRestServer::Reply file = FakeRestServer::raw("a;b\n1;2\n", "application/octet-stream");
    file.headers << qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"report.csv\""));
    m_site.setReply(QStringLiteral("/files/report"), file);
}

// Runs after a failed test too, where a check has returned early. The choosers and the opener are
// set to lambdas that capture a test's local variables by reference, so they must not stay
// installed once that test is over.
void TestPageHandler::cleanup()
{
    ClientHandler::setSaveChooser({});
    ClientHandler::setPrintChooser({});
    FileOpener::setDesktopOpener({});
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

// Waiting for the second command and then comparing the full list catches a swapped order, a lost
// first call and a doubled one.
void TestPageHandler::firstInlineCallsArriveInOrder()
{
    HVBrowserFrame frame;
    // Attached before the load starts, since the page sends its commands the moment its head is
    // parsed.
    CommandLog log(&frame);
    frame.loadUrl(m_site.baseUrl() + QStringLiteral("/first.html"), false);
    QVERIFY(log.waitFor(QStringLiteral("b")) >= 0);
    QCOMPARE(log.types(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
}

// Looks at two places at once: the bridge's own signal, where the foreign page's commands do
// arrive, and the command log behind it, where they must not. Checking only the log would also
// pass if the page had never managed to call the bridge.
void TestPageHandler::foreignOriginGetsNoAnswers()
{
    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_site.baseUrl() + QStringLiteral("/page.html"), log, true);
    auto* bridge = frame->webPage()->findChild<HVPageBridge*>();
    QVERIFY(bridge);
    QSignalSpy arrived(bridge, &HVPageBridge::commandLine);

    // The community page links to a foreign one, which tries the bridge.
    evaluate(frame.get(), QStringLiteral("location.href=%1").arg(jsStringLiteral(m_foreign.baseUrl() + "/evil.html")));
    // Three is the number of calls evil.html makes: getSessions, probe and removeloading. With all
    // three in, the checks below are about commands that came and were ignored, not about ones
    // still on their way.
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 3, 20000);
    QCOMPARE(frame->webPage()->url().port(), int(m_foreign.port()));
    // Two round trips through the renderer: anything the client would
    // have done with those commands has been done by now.
    evaluate(frame.get(), QStringLiteral("1"));
    evaluate(frame.get(), QStringLiteral("1"));
    QVERIFY(!log->types().contains(QStringLiteral("probe")));
    // The foreign page sent removeloading as well, the command that makes a community page ready
    // in navigationAwayDropsScripts. Coming from here it must have no effect.
    QVERIFY(!frame->isPageReady());

    // Whatever the client asks now never reaches that page.
    frame->executeJavaScript(makeOpenTabScriptForType(QStringLiteral("t_orders")));
    frame->consoleLog(QStringLiteral("secret"));
    evaluate(frame.get(), QStringLiteral("1"));
    // The title is the page's tell-tale: an answer to its callback would turn it into "answer:..."
    // and a call of its openTab into "got:...". Still reading "evil" means that neither function
    // was called.
    QCOMPARE(evaluate(frame.get(), QStringLiteral("document.title")).toString(), QStringLiteral("evil"));
}

// The comparison is with the whole list, so the frame must have reported exactly once and have
// found neither the transport object, nor the bridge, nor a way into its parent.
void TestPageHandler::crossOriginSubFrameGetsNothing()
{
    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_site.baseUrl() + QStringLiteral("/framed.html"), log, false);
    QTRY_VERIFY_WITH_TIMEOUT(!log->recorded().isEmpty(), 20000);
    QCOMPARE(log->recorded(), QStringList { QStringLiteral("frame:undefined/undefined/blocked") });
}

void TestPageHandler::sameOriginSubFrameAnsweredInItself()
{
    // The frame's answer function exists only in the frame; it tells the
    // page what it got.
    m_site.setReply(QStringLiteral("/inner.html"),
        html("<!DOCTYPE html><html><body><script>"
             "function innerAnswer(v){parent.postMessage('answered:'+(typeof v),'*');}"
             "window.cpp.JS_COMMUNICATION(JSON.stringify({type:'recorded',params:{value:'from inner'}}));"
             "window.cpp.JS_COMMUNICATION(JSON.stringify({type:'getUserInfo',params:{callback:'innerAnswer'}}));"
             "</script></body></html>"));
    // As in framed.html the outer page listens before the frame is created. What arrives there
    // goes into the log with "frame:" in front, which sets the frame's report apart from the
    // command the frame records directly.
    m_site.setReply(QStringLiteral("/withinner.html"),
        html(sitePage("withinner",
            "<script>window.addEventListener('message',function(e){record('frame:'+e.data);});</script>"
            "<iframe src=\"/inner.html\"></iframe>")));
    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_site.baseUrl() + QStringLiteral("/withinner.html"), log, true);
    // This one entry proves the whole round: the frame asks for the user info, the client calls
    // innerAnswer in the frame and not in the main document, and the function posts the type of
    // what it got. A string answer thus ends up as "frame:answered:string".
    QTRY_VERIFY_WITH_TIMEOUT(log->recorded().contains(QStringLiteral("frame:answered:string")), 20000);
    QVERIFY(log->recorded().contains(QStringLiteral("from inner")));
    // The frame's command left the page ready.
    QVERIFY(frame->isPageReady());
}

// A script handed over while the page is not ready has two possible fates. If the same community
// page reports ready, it runs then; if the frame has moved on to a foreign page, it must not run
// there.
void TestPageHandler::navigationAwayDropsScripts()
{
    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_site.baseUrl() + QStringLiteral("/page.html"), log, true);
    QVERIFY(frame->isPageReady());

    // The page goes elsewhere by itself (a community page this time): the
    // frame is not ready until the new page says so.
    evaluate(frame.get(), QStringLiteral("location.href='/other.html'"));
    // The first pageup is from page.html, the second from other.html. Only after the second is the
    // new document known to be in place, so the readiness check below cannot be looking at the old
    // one.
    QTRY_COMPARE_WITH_TIMEOUT(log->types().count(QStringLiteral("pageup")), 2, 20000);
    QVERIFY(!frame->isPageReady());
    frame->executeJavaScript(QStringLiteral("record('after')"));
    // A round trip through the renderer: had the script been run at once, its record call would
    // have been made before this returns.
    evaluate(frame.get(), QStringLiteral("1"));
    QVERIFY(log->recorded().isEmpty());

    // Sends what a community page sends when it has finished loading. The script held since before
    // must now run, and exactly once, as the list comparison shows.
    pageSendsText(frame.get(), QStringLiteral(R"({"type":"removeloading"})"));
    QTRY_COMPARE_WITH_TIMEOUT(log->recorded(), QStringList { QStringLiteral("after") }, 20000);

    // Away to a foreign page: the client's next script does not follow.
    evaluate(frame.get(), QStringLiteral("location.href=%1").arg(jsStringLiteral(m_foreign.baseUrl() + "/evil.html")));
    // The foreign page's commands never show up in the log, so the title is polled to find out
    // when that page has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(
        evaluate(frame.get(), QStringLiteral("document.title")).toString(), QStringLiteral("evil"), 20000);
    // evil.html defines its own jsBundle.openTab, so this script would find something to call
    // there and would leave "got:" in the title.
    frame->executeJavaScript(makeOpenTabScriptForType(QStringLiteral("t_orders")));
    evaluate(frame.get(), QStringLiteral("1"));
    QCOMPARE(evaluate(frame.get(), QStringLiteral("document.title")).toString(), QStringLiteral("evil"));
    QVERIFY(!frame->isPageReady());
}

// The counterpart of navigationAwayDropsScripts: address changes that bring no new document must
// not cost the frame its readiness, or scripts would wait for a removeloading that the page has no
// reason to send again.
void TestPageHandler::ownNavigationKeepsReadyDocument()
{
    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_site.baseUrl() + QStringLiteral("/page.html"), log, true);
    // Moving within the document is no new page.
    evaluate(frame.get(), QStringLiteral("location.hash='tab2'; history.pushState({}, '', '/page.html?x=1');"));
    frame->executeJavaScript(QStringLiteral("record('still')"));
    QTRY_COMPARE_WITH_TIMEOUT(log->recorded(), QStringList { QStringLiteral("still") }, 20000);

    // A link that only downloads leaves the page as it was.
    ClientHandler::setSaveChooser([](QWidget*, const QString&) { return QString(); });
    evaluate(frame.get(), QStringLiteral("location.href='/files/report'"));
    QTRY_VERIFY_WITH_TIMEOUT(frame->isPageReady(), 20000);
    frame->executeJavaScript(QStringLiteral("record('again')"));
    // The two entries are "still" from above and "again" from here. The page was not loaded anew
    // in between, so record is still the function of the same document.
    QTRY_COMPARE_WITH_TIMEOUT(log->recorded().size(), 2, 20000);
    QCOMPARE(log->recorded().last(), QStringLiteral("again"));
}

// Compares the complete menu, so an entry the engine adds by default would fail the test as much
// as a missing one.
void TestPageHandler::contextMenuEntries()
{
    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_site.baseUrl() + QStringLiteral("/page.html"), log, false);
    QMenu* menu = openContextMenu(frame.get());
    QVERIFY(menu);
    QCOMPARE(actionTexts(menu), QStringList { QStringLiteral("重新加载") });
    menu->close();

    // The frame stays the same while the setting changes, so the menu has to follow the settings
    // in force when it opens, not those from when the frame was made.
    writeConfig(true);
    menu = openContextMenu(frame.get());
    QVERIFY(menu);
    QCOMPARE(actionTexts(menu), (QStringList { QStringLiteral("开发者工具"), QStringLiteral("重新加载") }));
    menu->close();
    // HVConfiger is shared by all tests, so the developer tools are switched off again for the
    // ones that follow.
    writeConfig(false);
}

// Follows the loads by counting pageup commands: 1 from openFrame, 2 after the first reload, 3
// once other.html is up and 4 after the reload from there. Each wait is for the next number, so a
// late signal of an earlier load cannot satisfy it.
void TestPageHandler::reloadReturnsToFirstUrl()
{
    std::unique_ptr<CommandLog> log;
    const QString first = m_site.baseUrl() + QStringLiteral("/page.html");
    auto frame = openFrame(first, log, false);
    auto* handler = qobject_cast<ClientHandler*>(frame->webPage());
    QVERIFY(handler);

    // On the first page: the same address again.
    handler->runContextMenuCommand(ClientHandler::MenuReload);
    QTRY_COMPARE_WITH_TIMEOUT(log->types().count(QStringLiteral("pageup")), 2, 20000);
    QCOMPARE(frame->webPage()->url(), QUrl(first));

    // After the page went elsewhere: back to the first address.
    evaluate(frame.get(), QStringLiteral("location.href='/other.html#part'"));
    QTRY_COMPARE_WITH_TIMEOUT(log->types().count(QStringLiteral("pageup")), 3, 20000);
    QMenu* menu = openContextMenu(frame.get());
    QVERIFY(menu);
    // Goes through the real menu this time instead of calling the handler. Reload is the last
    // entry with and without the developer tools, as contextMenuEntries checks.
    menu->actions().constLast()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(log->types().count(QStringLiteral("pageup")), 4, 20000);
    // The name sent along with the last pageup tells which page came up: "site" belongs to
    // page.html, while a plain reload of the current page would give "other".
    QCOMPARE(log->params(log->types().lastIndexOf(QStringLiteral("pageup"))).value(QStringLiteral("name")).toString(),
        QStringLiteral("site"));
    QCOMPARE(frame->webPage()->url(), QUrl(first));
}

// The chooser notes the path it is offered and answers with a different one. This checks both
// halves: what the client proposes and that the file really goes where the user decided.
void TestPageHandler::downloadOffersDocumentsFolder()
{
    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_site.baseUrl() + QStringLiteral("/page.html"), log, false);
    QString offered;
    const QString chosen = m_home.filePath(QStringLiteral("saved/mine.csv"));
    QVERIFY(QDir().mkpath(QFileInfo(chosen).absolutePath()));
    ClientHandler::setSaveChooser([&](QWidget*, const QString& preset) {
        offered = preset;
        return chosen;
    });
    evaluate(frame.get(), QStringLiteral("location.href='/files/report'"));
    QTRY_VERIFY_WITH_TIMEOUT(!offered.isEmpty(), 20000);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // main points HOME at a temporary folder. This check keeps the comparison below from passing
    // with the documents folder of whoever runs the test.
    QVERIFY(documents.startsWith(qEnvironmentVariable("HOME")));
    QCOMPARE(offered, QDir(documents).filePath(QStringLiteral("report.csv")));
    // The download is still running when the chooser returns. A file that does not exist yet
    // counts as size 0, so polling for 8 bytes covers both its creation and its last write.
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(chosen).size(), qint64(8), 20000);
    QFile saved(chosen);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("a;b\n1;2\n"));
}

// The info string is the key's Qt code in decimal: Key_Y is 0x59, thus "89", and Key_H is 0x48,
// thus "72". The option tells the modifiers apart, here 1 for Alt and 6 for Ctrl with Shift.
void TestPageHandler::onlyHotKeysPostEvents()
{
    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_site.baseUrl() + QStringLiteral("/page.html"), log, false);
    auto* view = frame->findChild<QWebEngineView*>();
    QVERIFY(view && view->focusProxy());
    KeyEvents keys;

    QTest::keyClick(view->focusProxy(), Qt::Key_Y, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(keys.events.size(), 1, 20000);
    QCOMPARE(keys.events.first(), qMakePair(1u, QStringLiteral("89")));

    // Typing reaches no hot key; the next combination shows it was read.
    QTest::keyClick(view->focusProxy(), Qt::Key_X);
    QTest::keyClick(view->focusProxy(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(keys.events.size(), 2, 20000);
    QCOMPARE(keys.events.last(), qMakePair(6u, QStringLiteral("72")));
}

// Uses a freshly generated certificate for localhost that nothing on the machine vouches for, so
// the engine must give up during the handshake.
void TestPageHandler::untrustedCertificateNotLoaded()
{
    TestCertificates certificates;
    QVERIFY2(TestCertificates::generate(m_home.filePath(QStringLiteral("tls")), { QStringLiteral("localhost") },
                 &certificates),
        qPrintable(certificates.error));
    FakeTlsServer server(certificates.certFile, certificates.keyFile, "{\"page\":\"loaded\"}");
    QVERIFY(server.startServer());

    HVBrowserFrame frame;
    frame.show();
    // The spy below needs the page object, which may not be there the moment the frame is shown.
    QTRY_VERIFY_WITH_TIMEOUT(frame.webPage(), 20000);
    QSignalSpy finished(frame.webPage(), &QWebEnginePage::loadFinished);
    frame.loadUrl(server.baseUrl() + QStringLiteral("/page"), false);
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().first().toBool(), false);
    // A failed load alone could also mean that the answer was thrown away. Zero answers shows that
    // no request was served over the connection at all.
    QCOMPARE(server.answered(), 0);
}

// Two ready pages are open while one push is emitted, and only one of them has forwarding switched
// on. Both being ready matters: otherwise the second could miss the push just because its scripts
// were being held back.
void TestPageHandler::pushForwardedOnlyWhenOn()
{
    std::unique_ptr<CommandLog> onLog;
    std::unique_ptr<CommandLog> offLog;
    auto on = openFrame(m_site.baseUrl() + QStringLiteral("/page.html"), onLog, true);
    auto off = openFrame(m_site.baseUrl() + QStringLiteral("/other.html"), offLog, true);
    on->setPushForwarding(true);

    // The fields get values that differ from each other and from the defaults, so a key that is
    // mixed up or left out on the way to the page shows in the comparison.
    PushMessage push;
    push.seq = QStringLiteral("s1");
    push.busiType = QStringLiteral("order");
    push.content = QStringLiteral("新订单 'A'");
    push.type = 3;
    push.title = QStringLiteral("订单");
    push.icon = QStringLiteral("ORG42");
    push.noticeType = 100;
    push.createTime = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::OffsetFromUTC, PushMessage::kServerUtcOffset);
    push.params = { { QStringLiteral("orderId"), QStringLiteral("9") } };
    emit PushMessageReceiver::instance()->messageReceived(push);

    QTRY_COMPARE_WITH_TIMEOUT(onLog->recorded().size(), 1, 20000);
    const QString received = onLog->recorded().first();
    QVERIFY(received.startsWith(QStringLiteral("push:")));
    // mid(5) drops the "push:" prefix, five characters long; the rest is the JSON text of the map.
    const QVariantMap map = QJsonDocument::fromJson(received.mid(5).toUtf8()).toVariant().toMap();
    // The page gets the record's own map, every key of it.
    const QVariantMap sent = push.toMap();
    QCOMPARE(map.keys(), sent.keys());
    for (const char* key : { "seq", "busiType", "title", "content", "icon" })
        QCOMPARE(map.value(key).toString(), sent.value(key).toString());
    QCOMPARE(map.value(QStringLiteral("type")).toInt(), 3);
    QCOMPARE(map.value(QStringLiteral("noticeType")).toInt(), 100);
    QCOMPARE(map.value(QStringLiteral("params")).toMap(), push.params);
    // Parsed back to a QDateTime before comparing, so what counts is the same moment in time and
    // not the way the offset is written.
    QCOMPARE(QDateTime::fromString(map.value(QStringLiteral("createTime")).toString(), Qt::ISODate), push.createTime);

    // The absence of a push cannot be waited for, so a marker is sent after it. Scripts for a page
    // run in order; a forwarded push would stand before the marker, and the list would not be the
    // marker alone.
    off->executeJavaScript(QStringLiteral("record('marker')"));
    QTRY_COMPARE_WITH_TIMEOUT(offLog->recorded(), QStringList { QStringLiteral("marker") }, 20000);
}

// Each request adds one "state:" entry to the log, so the growing size tells which answer is
// meant: 400 for a missing file, 200 from the cache, 400 for the cut download, 200 for its repeat
// and 400 for the script. Files opened on the desktop go from 0 to 1 to 2 over the same steps.
void TestPageHandler::openFileAnswers()
{
    FakeOssServer oss;
    QVERIFY(oss.start());
    HVOssInterface* storage = HVOssInterface::GetInstance();
    storage->setUserPhoneSource([] { return QStringLiteral("139"); });
    QVERIFY(storage->InitOss(oss.endpoint(), oss.accessKeyId(), oss.accessKeySecret(), oss.bucket(),
        QStringLiteral("127.0.0.1")));
    QStringList opened;
    // Stands in for the desktop, so no program is started by the test. Canonical paths are kept
    // because a temporary folder may be reached through a symbolic link, and two spellings of one
    // file would then compare as different.
    FileOpener::setDesktopOpener([&](const QUrl& url) {
        opened << QFileInfo(url.toLocalFile()).canonicalFilePath();
        return true;
    });

    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_site.baseUrl() + QStringLiteral("/page.html"), log, true);
    // Sends the command as a page would, with the storage settings in its parameters next to the
    // key of the file.
    const auto openFile = [&](const QString& key) {
        const QJsonObject params { { QStringLiteral("filePath"), key }, { QStringLiteral("endpoint"), oss.endpoint() },
            { QStringLiteral("accessKeyId"), oss.accessKeyId() },
            { QStringLiteral("accessKeySecret"), oss.accessKeySecret() },
            { QStringLiteral("bucketName"), oss.bucket() } };
        const QJsonObject command { { QStringLiteral("type"), QStringLiteral("openfile") },
            { QStringLiteral("params"), params } };
        pageSendsText(frame.get(), QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
    };

    // Not in storage: 400.
    openFile(QStringLiteral("docs/missing.pdf"));
    QTRY_COMPARE_WITH_TIMEOUT(log->recorded(), QStringList { QStringLiteral("state:400") }, 20000);

    // In the cache already: opened on the desktop, 200, no download.
    const QString cached = getOssLocalPath(QStringLiteral("docs/cached.txt"));
    QVERIFY(!cached.isEmpty());
    QVERIFY(QDir().mkpath(QFileInfo(cached).absolutePath()));
    QFile cachedFile(cached);
    QVERIFY(cachedFile.open(QIODevice::WriteOnly));
    cachedFile.write("cached");
    // Closing writes the buffered text out, so the client finds the full file when it looks.
    cachedFile.close();
    openFile(QStringLiteral("docs/cached.txt"));
    QTRY_COMPARE_WITH_TIMEOUT(log->recorded().size(), 2, 20000);
    QCOMPARE(log->recorded().last(), QStringLiteral("state:200"));
    QCOMPARE(opened, QStringList { QFileInfo(cached).canonicalFilePath() });
    // The state would be 200 after a download as well; only the empty request list shows that the
    // cached copy was used.
    QVERIFY(oss.requests("GET", QStringLiteral("docs/cached.txt")).isEmpty());

    // A download cut short is no cache entry: the next request fetches it.
    const QByteArray content(300 * 1024, 'x');
    QVERIFY(oss.putObject(QStringLiteral("docs/big.pdf"), content));
    // Applies to the next download alone. The object has 300 * 1024 = 307200 bytes, so the first
    // request breaks off far from its end, while the second runs through.
    oss.cutNextDownload(QStringLiteral("docs/big.pdf"), 1000);
    openFile(QStringLiteral("docs/big.pdf"));
    QTRY_COMPARE_WITH_TIMEOUT(log->recorded().size(), 3, 60000);
    QCOMPARE(log->recorded().last(), QStringLiteral("state:400"));
    QCOMPARE(opened.size(), 1);
    openFile(QStringLiteral("docs/big.pdf"));
    QTRY_COMPARE_WITH_TIMEOUT(log->recorded().size(), 4, 60000);
    QCOMPARE(log->recorded().last(), QStringLiteral("state:200"));
    QCOMPARE(opened.size(), 2);
    // Reads the very file the desktop was given. It must hold the complete content, which rules
    // out the remains of the first attempt as well as a new download appended to them.
    QFile downloaded(opened.last());
    QVERIFY(downloaded.open(QIODevice::ReadOnly));
    QCOMPARE(downloaded.readAll(), content);

    // Files the desktop would run are not opened at all.
    openFile(QStringLiteral("tools/run.sh"));
    QTRY_COMPARE_WITH_TIMEOUT(log->recorded().size(), 5, 20000);
    QCOMPARE(log->recorded().last(), QStringLiteral("state:400"));
    // The key was never put into storage, so the 400 alone would prove nothing. What counts is
    // that no GET was sent: the refusal comes from the kind of file, before storage is asked.
    QVERIFY(oss.requests("GET", QStringLiteral("tools/run.sh")).isEmpty());
    QCOMPARE(opened.size(), 2);
    // The storage interface is a singleton and outlives this test, while the server it was set up
    // with is a local variable here.
    storage->UninitOss();
}

void TestPageHandler::foreignSitesNeverSeeTheToken_data()
{
    // "%F" stands for the foreign origin. The community page carries head and
    // body, is served with the policy csp when there is one, and does action
    // once loaded; the row is done when the foreign server got reached.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("csp");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("reached");

    // This policy makes an engine send the full address, query included, as the referrer even to
    // other origins. Rows that use it ask for the leak outright, so they show that the client
    // overrules the page rather than relying on the engine's milder default.
    const QByteArray unsafe = "<meta name=\"referrer\" content=\"unsafe-url\">";
    const QByteArray picture = "<img src=\"%F/pic.png\">";
    const QString away = QStringLiteral("location.href='%F/landing.html'");
    // Rows about a picture wait for the picture itself. Rows that load a foreign document wait for
    // "/seen", which landing.html requests only once it runs, so its document.referrer is covered
    // in addition to the headers.
    QTest::newRow("picture") << QByteArray() << picture << QByteArray() << QString() << "/pic.png";
    QTest::newRow("picture, page asks for full addresses") << unsafe << picture << QByteArray() << QString() << "/pic.png";
    QTest::newRow("picture asking for full addresses itself")
        << QByteArray() << QByteArray("<img referrerpolicy=\"unsafe-url\" src=\"%F/pic.png\">") << QByteArray()
        << QString() << "/pic.png";
    QTest::newRow("picture redirected by the community")
        << unsafe << QByteArray("<img src=\"/away?to=%F/pic.png\">") << QByteArray() << QString() << "/pic.png";
    QTest::newRow("navigation") << QByteArray() << QByteArray() << QByteArray() << away << "/seen";
    QTest::newRow("navigation, page asks for full addresses") << unsafe << QByteArray() << QByteArray() << away << "/seen";
    QTest::newRow("navigation redirected by the community")
        << unsafe << QByteArray() << QByteArray() << "location.href='/away?to=%F/landing.html'" << "/seen";
    QTest::newRow("link asking for full addresses itself")
        << QByteArray() << QByteArray("<a id=\"l\" referrerpolicy=\"unsafe-url\" href=\"%F/landing.html\">l</a>")
        << QByteArray() << "document.getElementById('l').click()" << "/seen";
    QTest::newRow("window.open") << unsafe << QByteArray() << QByteArray() << "window.open('%F/landing.html')" << "/seen";
    QTest::newRow("meta refresh") << unsafe << QByteArray() << QByteArray()
                                  << "var m=document.createElement('meta');m.httpEquiv='refresh';"
                                     "m.content='0;url=%F/landing.html';document.head.appendChild(m)"
                                  << "/seen";
    QTest::newRow("form post") << unsafe
                               << QByteArray("<form method=\"post\" action=\"%F/landing.html\">"
                                             "<input name=\"a\" value=\"b\"></form>")
                               << QByteArray() << "document.forms[0].submit()" << "/seen";
    QTest::newRow("foreign frame") << unsafe << QByteArray("<iframe src=\"%F/landing.html\"></iframe>") << QByteArray()
                                   << QString() << "/seen";
    QTest::newRow("foreign frame asking for full addresses itself")
        << QByteArray() << QByteArray("<iframe referrerpolicy=\"unsafe-url\" src=\"%F/landing.html\"></iframe>")
        << QByteArray() << QString() << "/seen";
    QTest::newRow("frame redirected by the community")
        << unsafe << QByteArray("<iframe src=\"/away?to=%F/landing.html\"></iframe>") << QByteArray() << QString()
        << "/seen";
    // The violation is reported to the community and to the foreign site.
    QTest::newRow("policy violation report")
        << QByteArray() << QByteArray("<img src=\"%F/blocked.png\">")
        << QByteArray("img-src 'self'; report-uri /csp %F/csp") << QString() << "/csp";
}

// Opens a community page whose address carries a token, waits until the token is gone from the
// address, sets off the row's request and then goes through everything the foreign server
// received. A last look at the community's own requests makes sure that the referrer was not
// simply switched off everywhere.
void TestPageHandler::foreignSitesNeverSeeTheToken()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, csp);
    QFETCH(QString, action);
    QFETCH(QString, reached);
    // Random for every row, so a hit in the recorded requests can only come from this load.
    const QByteArray token = "tok" + QByteArray::number(QRandomGenerator::global()->generate64());
    const QByteArray foreign = m_foreign.baseUrl().toUtf8();
    // A referrer cut down to the origin ends in a slash, so the slash belongs to the value
    // compared with below.
    const QByteArray origin = m_site.baseUrl().toUtf8() + "/";
    head.replace("%F", foreign);
    body.replace("%F", foreign);
    csp.replace("%F", foreign);
    action.replace(QStringLiteral("%F"), m_foreign.baseUrl());
    // The bytes need not be a real picture: only the request for it is looked at.
    m_foreign.setReply(QStringLiteral("/pic.png"), FakeRestServer::raw("not a picture", "image/png"));
    // A foreign page tells its server where it was reached from.
    m_foreign.setReply(QStringLiteral("/landing.html"),
        html("<!DOCTYPE html><title>landed</title><script>"
             "new Image().src='/seen?ref='+encodeURIComponent(document.referrer);</script>"));
    FakeRestServer::Reply page = html(sitePage(
        "tokenpage", "<script>var started=location.search;</script><img src=\"/own.png\">" + body, head));
    if (!csp.isEmpty())
        page.headers << qMakePair(QByteArray("Content-Security-Policy"), csp);
    // Requests of earlier rows are dropped, otherwise the wait for the row's path could end on an
    // old entry.
    m_foreign.clearRequests();
    m_site.clearRequests();
    // The page, its picture and an open redirect of the community's own.
    struct Restore
    {
        // Taken away by the destructor because a failed check leaves the function at once. Without
        // this the handler would go on answering for the tests that follow.
        FakeRestServer& site;
        ~Restore() { site.setHandler({}); }
    } restore { m_site };
    m_site.setHandler([page](const FakeRestServer::Recorded& recorded) {
        const FakeRestServer::Request& request = recorded.request;
        if (request.path == QLatin1String("/away")) {
            FakeRestServer::Reply reply;
            reply.status = 302;
            // The query is "to=" followed by the target, so mid(3) leaves the target, and the
            // percent decoding turns it back into a plain address for the Location header.
            reply.headers << qMakePair(QByteArray("Location"),
                QUrl::fromPercentEncoding(request.query.mid(3).toUtf8()).toUtf8());
            return reply;
        }
        if (request.path == QLatin1String("/tokenpage.html"))
            return page;
        if (request.path == QLatin1String("/own.png"))
            return FakeRestServer::raw("not a picture", "image/png");
        // Whatever else is asked for, the violation report to /csp among it, gets an empty 204
        // answer.
        return FakeRestServer::Reply { 204, "text/plain", QByteArray(), {}, 0, false };
    });

    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(
        m_site.baseUrl() + QStringLiteral("/tokenpage.html?channel=PC&accessToken=") + token + "&isBoss=0", log, false);
    // The page read the token from its address as it started; once it is
    // loaded, the address has it no more and keeps the rest.
    QVERIFY(evaluate(frame.get(), QStringLiteral("started")).toString().contains(QString::fromLatin1(token)));
    // Polled, because the address is rewritten some time after the page has loaded. The action
    // must not start earlier, or it would be tested with the token still in the address.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(frame.get(), QStringLiteral("location.pathname + location.search")).toString(),
        QStringLiteral("/tokenpage.html?channel=PC&isBoss=0"), 20000);
    if (!action.isEmpty())
        evaluate(frame.get(), action);
    const auto reachedPaths = [](const FakeRestServer& server) {
        QStringList out;
        for (const FakeRestServer::Recorded& recorded : server.requests())
            out << recorded.request.path;
        return out;
    };
    if (reached == QLatin1String("/csp")) {
        // Both reports go out together: once the community has its own, the
        // foreign one is under way as well; a round trip to the foreign
        // server after it lets that one land.
        QTRY_VERIFY_WITH_TIMEOUT(reachedPaths(m_site).contains(reached), 20000);
        // The request only serves as a marker in the foreign server's list. With no-cors the fetch
        // is sent although that server does not permit reading the answer across origins.
        evaluate(frame.get(),
            QStringLiteral("fetch(%1,{mode:'no-cors'})").arg(jsStringLiteral(m_foreign.baseUrl() + "/after")));
        QTRY_VERIFY_WITH_TIMEOUT(reachedPaths(m_foreign).contains(QStringLiteral("/after")), 20000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(reachedPaths(m_foreign).contains(reached), 20000);
    }
    for (const FakeRestServer::Recorded& recorded : m_foreign.requests()) {
        const FakeRestServer::Request& request = recorded.request;
        // Path, query and body are searched here and the header values in the loop below, so the
        // token is found wherever in the request it travels.
        QVERIFY2(!request.path.contains(QString::fromLatin1(token)) && !request.query.contains(QString::fromLatin1(token))
                && !request.body.contains(token),
            qPrintable(request.path));
        for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
            QVERIFY2(!it.value().contains(token), it.key().constData());
        // What the community page asked for, and where a foreign page was
        // reached from, name at most the community's origin.
        if (request.path == QLatin1String("/seen")) {
            // mid(4) drops "ref=". What remains, once decoded, is document.referrer as the landing
            // page saw it: either empty or the bare origin with its slash.
            const QByteArray from = QUrl::fromPercentEncoding(request.query.mid(4).toUtf8()).toUtf8();
            QVERIFY2(from.isEmpty() || from == origin, from.constData());
            continue;
        }
        if (request.path != QLatin1String("/pic.png") && request.path != QLatin1String("/landing.html"))
            continue;
        const QByteArray referer = request.header("Referer");
        QVERIFY2(referer.isEmpty() || referer == origin, qPrintable(request.path + QLatin1Char(' ') + QString::fromUtf8(referer)));
    }
    // The community's own server still sees where its pictures are shown.
    bool ownSeen = false;
    for (const FakeRestServer::Recorded& recorded : m_site.requests()) {
        if (recorded.request.path == QLatin1String("/own.png")) {
            ownSeen = true;
            // A client that suppressed every referrer would pass all the checks above. The path in
            // this header shows that requests within the community still carry one.
            QVERIFY(recorded.request.header("Referer").contains("/tokenpage.html"));
        }
    }
    QVERIFY(ownSeen);
}

// Gives the engine every reason to keep the token, then closes the page and reads each file it may
// have written, looking for the token's bytes.
void TestPageHandler::tokenStaysOffDisk()
{
    const QByteArray token = "disk" + QByteArray::number(QRandomGenerator::global()->generate64());
    // A page that the engine would cache, with a lasting cookie and local
    // storage, all carrying the token.
    FakeRestServer::Reply page = html(sitePage("stored",
        "<script>localStorage.setItem('t',location.search);document.cookie='c='+location.search.substring(1)"
        "+';max-age=86400';</script>"));
    page.headers << qMakePair(QByteArray("Cache-Control"), QByteArray("max-age=86400"));
    page.headers << qMakePair(QByteArray("Set-Cookie"), "t=" + token + "; Max-Age=86400; Path=/");
    m_site.setReply(QStringLiteral("/stored.html"), page);
    {
        std::unique_ptr<CommandLog> log;
        auto frame = openFrame(m_site.baseUrl() + QStringLiteral("/stored.html?accessToken=") + token, log, false);
        // Confirms that the page did store the token. If storage had failed, the search below
        // would find nothing for the wrong reason.
        QCOMPARE(evaluate(frame.get(), QStringLiteral("localStorage.getItem('t')")).toString(),
            QStringLiteral("?accessToken=") + token);
    }
    // Another page afterwards: whatever the engine writes behind has had its turn.
    std::unique_ptr<CommandLog> log;
    auto after = openFrame(m_site.baseUrl() + QStringLiteral("/page.html"), log, false);
    // The frame is closed before the search, so that data written on closing is on disk by then or
    // has not been written at all.
    after.reset();

    // Every place the engine may write to lies under what is searched.
    for (const auto location : { QStandardPaths::CacheLocation, QStandardPaths::GenericCacheLocation,
             QStandardPaths::AppDataLocation, QStandardPaths::GenericDataLocation, QStandardPaths::ConfigLocation })
        QVERIFY2(QStandardPaths::writableLocation(location).startsWith(QDir::homePath() + QLatin1Char('/')),
                 qPrintable(QStandardPaths::writableLocation(location)));
    for (const QString& root : { QDir::homePath(), m_home.path() }) {
        // The engine's folders lie under .cache, .config and .local, and without the Hidden flag
        // the iterator would pass over them and the search would cover next to nothing.
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // Entries such as sockets or dangling links are listed too but cannot be read as
            // files.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QVERIFY2(!file.readAll().contains(token), qPrintable(file.fileName()));
        }
    }
}

void TestPageHandler::returningPageGetsItsToken_data()
{
    // Where the page goes once its address has lost the token ("%F" the
    // foreign origin; empty: it stays), and how it comes back to that
    // address ("%R"): only a return gets the token back. With "first", the
    // client showed another page of the community before.
    QTest::addColumn<bool>("first");
    QTest::addColumn<QString>("away");
    QTest::addColumn<QString>("awayTitle");
    QTest::addColumn<QString>("back");
    QTest::addColumn<bool>("token");
    const QString foreign = QStringLiteral("location.href='%F/landing.html'");
    QTest::newRow("reload") << false << QString() << QString() << "location.reload()" << true;
    QTest::newRow("back within the community") << false << "location.href='/other.html'" << "other"
                                                << "history.back()" << true;
    // Here the client shows other.html first and the token page second, so there is something to
    // go back to and the token page lies ahead of it in the history.
    QTest::newRow("forward within the community") << true << "history.back()" << "other" << "history.forward()" << true;
    // The engine names no foreign page as the start of a way back.
    QTest::newRow("back from a foreign page") << false << foreign << "landed" << "history.back()" << true;
    // The address is exactly the one a return would use, so the client cannot decide by the
    // address alone: it has to tell how the navigation came about.
    QTest::newRow("foreign page's location") << false << foreign << "landed" << "location.href='%R'" << false;
    QTest::newRow("foreign page's link")
        << false << foreign << "landed"
        << "var a=document.createElement('a');a.href='%R';document.body.appendChild(a);a.click()" << false;
    QTest::newRow("foreign page's form post")
        << false << foreign << "landed"
        << "var f=document.createElement('form');f.method='post';f.action='%R';"
           "var i=document.createElement('input');i.name='order';i.value='1';f.appendChild(i);"
           "document.body.appendChild(f);f.submit()"
        << false;
    // The same address as the community's own form gives it.
    QTest::newRow("community's form")
        << false << QString() << QString()
        << "var f=document.createElement('form');f.action='/returning.html';"
           "[['channel','PC'],['isBoss','0']].forEach(function(p){var i=document.createElement('input');"
           "i.name=p[0];i.value=p[1];f.appendChild(i);});document.body.appendChild(f);f.submit()"
        << false;
    // A redirect cannot be redirected again: the page loads, without it.
    QTest::newRow("community's redirect") << false << "location.href='/other.html'" << "other"
                                          << "location.href='/away'" << false;
}

// The page records its query string as it starts, before the token is removed, so each load leaves
// one "start:" entry. The first comes from the client's own load and the second from the way back;
// only the second is compared with the row's token column.
void TestPageHandler::returningPageGetsItsToken()
{
    QFETCH(bool, first);
    QFETCH(QString, away);
    QFETCH(QString, awayTitle);
    QFETCH(QString, back);
    QFETCH(bool, token);
    const QString address = m_site.baseUrl() + QStringLiteral("/returning.html?channel=PC&isBoss=0");
    away.replace(QStringLiteral("%F"), m_foreign.baseUrl());
    back.replace(QStringLiteral("%R"), address);
    // Random for every row, so neither a recorded request nor a cached page of an earlier row can
    // be mistaken for this one.
    const QString secret = QStringLiteral("tok%1").arg(QRandomGenerator::global()->generate64());
    m_foreign.setReply(QStringLiteral("/landing.html"), html("<!DOCTYPE html><title>landed</title>"));
    // The page tells what it starts with.
    m_site.setReply(QStringLiteral("/returning.html"),
        html(sitePage("returning", "<script>record('start:'+location.search);</script>")));
    FakeRestServer::Reply redirect = FakeRestServer::empty();
    redirect.status = 302;
    redirect.headers << qMakePair(QByteArray("Location"), address.toUtf8());
    m_site.setReply(QStringLiteral("/away"), redirect);
    m_foreign.clearRequests();
    m_site.clearRequests();
    std::unique_ptr<CommandLog> log;
    const QString withSecret = m_site.baseUrl() + QStringLiteral("/returning.html?channel=PC&accessToken=") + secret + "&isBoss=0";
    auto frame = openFrame(first ? m_site.baseUrl() + QStringLiteral("/other.html") : withSecret, log, false);
    if (first) {
        frame->loadUrl(withSecret, false);
        // One pageup is from other.html and one from the token page; without the wait the check of
        // the address could still meet the first page.
        QTRY_COMPARE_WITH_TIMEOUT(log->types().count(QStringLiteral("pageup")), 2, 20000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(frame.get(), QStringLiteral("location.search")).toString(),
        QStringLiteral("?channel=PC&isBoss=0"), 20000);
    const auto starts = [&log] { return log->recorded().filter(QRegularExpression(QStringLiteral("^start:"))); };
    // Exactly one: other.html records no start, and taking the token out of the address must not
    // load the page a second time.
    QCOMPARE(starts().size(), 1);

    if (!away.isEmpty()) {
        evaluate(frame.get(), away);
        // Until the title has changed, the old document is still there, and the script for the way
        // back would run in it instead of in the page it is meant for.
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(frame.get(), QStringLiteral("document.title")).toString(), awayTitle, 20000);
    }
    evaluate(frame.get(), back);
    QTRY_COMPARE_WITH_TIMEOUT(starts().size(), 2, 20000);
    QCOMPARE(starts().last().contains(QStringLiteral("accessToken=") + secret), token);
    QVERIFY(starts().last().contains(QStringLiteral("channel=PC")));
    // And out of the address again once loaded.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(frame.get(), QStringLiteral("location.search")).toString(),
        QStringLiteral("?channel=PC&isBoss=0"), 20000);
    for (const FakeRestServer::Recorded& recorded : m_foreign.requests()) {
        QVERIFY(!recorded.request.query.contains(secret));
        for (auto it = recorded.request.headers.cbegin(); it != recorded.request.headers.cend(); ++it)
            QVERIFY2(!it.value().contains(secret.toUtf8()), it.key().constData());
    }
    // The community got the token only by GET, and beyond the client's own
    // load only with a return (which the engine may serve from its cache).
    int withToken = 0;
    for (const FakeRestServer::Recorded& recorded : m_site.requests()) {
        if (!recorded.request.query.contains(secret))
            continue;
        // Every request with the token counts, whichever path it went to. In rows without a return
        // the total must stay at 1, the client's own load; in the others the number is left open.
        ++withToken;
        QCOMPARE(recorded.request.method, QByteArray("GET"));
    }
    if (!token)
        QCOMPARE(withToken, 1);
}

void TestPageHandler::printBarPrints_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("printer chosen") << true;
    QTest::newRow("dialog cancelled") << false;
}

// Builds the dialog with its print bar around a real page, clicks the bar's box and lets a
// replacement answer the printer question. The two rows differ only in that answer.
void TestPageHandler::printBarPrints()
{
    QFETCH(bool, accept);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("page.pdf"));
    int asked = 0;
    // Output is directed to a PDF file in both rows, even when the answer is no. A missing file in
    // the cancelled row is then due to the refusal and not to a printer that was never set up.
    ClientHandler::setPrintChooser([&](QWidget*, QPrinter* printer) {
        ++asked;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return accept;
    });
    // The QPointer turns null when the dialog is deleted, which the last line of the test waits
    // for after closing it.
    QPointer<CPhpDialog> dialog = CPhpDialog::createDialog(400, 300, nullptr, Qt::NonModal);
    dialog->setPrintVisible(true);
    auto* frame = new HVBrowserFrame;
    CommandLog log(frame);
    dialog->setBrowser(frame);
    frame->loadUrl(m_site.baseUrl() + QStringLiteral("/page.html"), true);
    dialog->show();
    QVERIFY(log.waitFor(QStringLiteral("pageup")) >= 0);
    pageSendsText(frame, QStringLiteral(R"({"type":"removeloading"})"));
    QTRY_VERIFY_WITH_TIMEOUT(frame->isPageReady(), 20000);

    auto* handler = qobject_cast<ClientHandler*>(frame->webPage());
    QVERIFY(handler);
    // In place before the click, so a print job that finishes quickly is not missed.
    QSignalSpy finished(handler, &ClientHandler::printFinished);
    auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("checkBoxPrinter"));
    QVERIFY(box);
    box->click();
    QTRY_COMPARE_WITH_TIMEOUT(asked, 1, 20000);
    if (accept) {
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(QFileInfo(pdf).size() > 0);
    } else {
        // Gives a print job started by mistake a round trip's time to show itself before the
        // checks that nothing was printed.
        evaluate(frame, QStringLiteral("1"));
        QVERIFY(finished.isEmpty());
        QVERIFY(!QFileInfo::exists(pdf));
    }
    dialog->close();
    QTRY_VERIFY(!dialog);
}

namespace {

// Atomic because Qt calls a message handler on whichever thread logs the message.
QAtomicInt g_dropWarnings;
QtMessageHandler g_previousHandler = nullptr;

// Counts the warnings that contain "dropped" and hands every message on to the handler that was
// there before, so the test's usual output is not swallowed.
void countDropWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.contains(QLatin1String("dropped")))
        g_dropWarnings.fetchAndAddOrdered(1);
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

} // namespace

// A foreign page sends 2000 commands in one loop. The spy proves that all of them reached the
// bridge, the log that none got through, and the counter that the program's output was not flooded
// in turn.
void TestPageHandler::foreignCommandsLoggedOncePerInterval()
{
    constexpr int kCommands = 2000;
    m_foreign.setReply(QStringLiteral("/flood.html"),
        html("<!DOCTYPE html><html><head><title>flood</title><script>"
             "for(var i=0;i<" + QByteArray::number(kCommands) + ";++i)"
             "window.cpp.JS_COMMUNICATION(JSON.stringify({type:'probe',params:{i:i}}));"
             "</script></head><body></body></html>"));
    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_site.baseUrl() + QStringLiteral("/page.html"), log, true);
    auto* bridge = frame->webPage()->findChild<HVPageBridge*>();
    QVERIFY(bridge);
    QSignalSpy arrived(bridge, &HVPageBridge::commandLine);
    // Reset before the handler is installed, so warnings from earlier tests do not count.
    g_dropWarnings = 0;
    g_previousHandler = qInstallMessageHandler(countDropWarnings);
    evaluate(frame.get(), QStringLiteral("location.href=%1").arg(jsStringLiteral(m_foreign.baseUrl() + "/flood.html")));
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), kCommands, 30000);
    evaluate(frame.get(), QStringLiteral("1"));
    // Put back before the checks, so the count no longer moves while it is being compared and
    // printed.
    qInstallMessageHandler(g_previousHandler);
    QVERIFY(!log->types().contains(QStringLiteral("probe")));
    // At least one, or the drops would go unnoticed and the test would be counting the wrong text.
    // Two are allowed because the flood may run across the end of one interval into the next.
    QVERIFY2(g_dropWarnings >= 1 && g_dropWarnings <= 2, qPrintable(QString::number(g_dropWarnings)));
}

// Measures idleness by the timer events that the channel's publisher object gets during the page's
// silence.
void TestPageHandler::idlePageLetsTheChannelSleep()
{
    // The page says nothing for a while after its load, then speaks once:
    // the channel's client is idle all that time.
    m_site.setReply(QStringLiteral("/quiet.html"),
        html(sitePage("quiet", "<script>window.addEventListener('load',function(){"
                               "setTimeout(function(){record('later');},800);});</script>")));
    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_site.baseUrl() + QStringLiteral("/quiet.html"), log, false);
    QObject* publisher = nullptr;
    // QMetaObjectPublisher is internal to Qt WebChannel and has no public header, so it is looked
    // up by class name among the channel's children.
    for (QObject* child : frame->webPage()->webChannel()->children()) {
        if (child->inherits("QMetaObjectPublisher"))
            publisher = child;
    }
    QVERIFY(publisher);
    TimerWakes wakes;
    // The filter is declared after the frame and therefore destroyed before it; Qt removes a
    // destroyed filter object from the publisher by itself.
    publisher->installEventFilter(&wakes);
    QTRY_COMPARE_WITH_TIMEOUT(log->recorded(), QStringList { QStringLiteral("later") }, 20000);
    // Once at most, the wake that stops its timer; it woke every 50 ms.
    QVERIFY2(wakes.count <= 1, qPrintable(QString::number(wakes.count)));
    // The bridge still carries the page's commands after that.
    evaluate(frame.get(), QStringLiteral("record('after')"));
    // The second entry shows that the channel, having gone to sleep, wakes again for a new
    // command; a channel that had simply stopped would pass the count above.
    QTRY_COMPARE_WITH_TIMEOUT(log->recorded().size(), 2, 20000);
}

int main(int argc, char** argv)
{
    // The documents folder the downloads are offered in is the test's own.
    QTemporaryDir userHome;
    // The environment is set before anything else, since both QStandardPaths and the engine derive
    // their folders from it. The temporary folder is declared first and so removed last, after the
    // application has gone.
    qputenv("HOME", userHome.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (userHome.path() + QStringLiteral("/.config")).toUtf8());
    // The engine's cache and stored data follow these when they are set.
    qputenv("XDG_CACHE_HOME", (userHome.path() + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_DATA_HOME", (userHome.path() + QStringLiteral("/.local/share")).toUtf8());
    // Comes before the QApplication, as Qt WebEngine has to be set up ahead of it.
    initializeCef();
    QApplication app(argc, argv);
    TestPageHandler test;
    const int result = QTest::qExec(&test, argc, argv);
    // By now each test's frames have gone out of scope, while the application object still exists.
    // The result is kept first, so the exit code is that of the tests.
    shutdownCef();
    return result;
}

#include "tst_pagehandler.moc"
