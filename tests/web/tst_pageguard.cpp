// The page's guard against pages served here: pop-ups open in place only
// for the community, only the community moves the page, by no road around
// the guard (documents the engine serves itself, service workers that
// answer in the interceptor's place), and a frame whose windows keep being
// refused goes, wherever it came from.
#include "HVBrowserFrame.h"
#include "HVConfiger.h"
#include "PageGuard.h"
#include "TestHome.h"
#include "WebTestSite.h"

#include <QApplication>
#include <QWebEngineView>
#include <QtTest>

#include <unistd.h>

namespace {
// A script that submits a form of one field to action, into target.
QString formSubmitting(const QString& action, const QString& target)
{
    return QStringLiteral("var f=document.createElement('form');f.action='%1';f.target='%2';"
                          "var i=document.createElement('input');i.name='q';i.value='1';"
                          "f.appendChild(i);document.body.appendChild(f);f.submit();")
        .arg(action, target);
}


QList<QWidget*> shownWindows()
{
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            windows << widget;
    }
    return windows;
}

// Where a pop-up's script runs: in the community's page, or in a foreign
// frame of it (an advert) once loaded or on a click into it, or in a frame
// of the community's own.
enum class PopupFrom { Page, Frame, FrameClick, OwnFrame };



// Counts the warnings that contain a text while it lives.
class WarningCount
{
public:
    explicit WarningCount(const char* text)
    {
        s_text = text;
        s_count = 0;
        s_previous = qInstallMessageHandler(&WarningCount::handle);
    }
    ~WarningCount() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count.loadAcquire(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg && text.contains(QLatin1String(s_text)))
            s_count.fetchAndAddOrdered(1);
        if (s_previous)
            s_previous(type, context, text);
    }

    static inline const char* s_text = nullptr;
    static inline QAtomicInt s_count;
    static inline QtMessageHandler s_previous = nullptr;
};



// Clicks into the page until done.
void clickUntil(HVBrowserFrame* frame, const std::function<bool()>& done)
{
    auto* view = frame->findChild<QWebEngineView*>();
    QVERIFY(view);
    // A page that has only just been shown may not take input yet.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 30000) {
        if (QWidget* target = view->focusProxy())
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
        QElapsedTimer click;
        click.start();
        while (!done() && click.elapsed() < 2000)
            QTest::qWait(20);
    }
}

// The program's resident memory.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}


// The pause after a burst of refused pop-ups, shortened here.
constexpr int kTestPauseMs = 2000;

// A service worker that answers every page of its scope with a page of its
// own, which tells its server that it ran.
const QByteArray kWorker = "self.addEventListener('install',function(){self.skipWaiting();});"
                           "self.addEventListener('activate',function(e){e.waitUntil(self.clients.claim());});"
                           "self.addEventListener('fetch',function(e){"
                           "if(e.request.mode!=='navigate')return;"
                           "e.respondWith(new Response('<title>worker</title><script>new Image().src=\"/ran\";</script>',"
                           "{headers:{'Content-Type':'text/html'}}));});";

// A road that tells the frame's server once it has run, refused or not.
QString tried(const QString& road)
{
    return QStringLiteral("try{%1}finally{new Image().src='/tried';}").arg(road);
}

// Registers the worker of the frame's own origin, then runs the road;
// "/registered" tells the frame's server either way.
QString withWorker(const QString& road)
{
    return QStringLiteral("var go=function(){%1};"
                          "navigator.serviceWorker.register('/sw.js').then(function(){"
                          "return navigator.serviceWorker.ready;}).then(function(){"
                          "new Image().src='/registered?ok';go();},function(){"
                          "new Image().src='/registered?failed';go();});")
        .arg(road);
}

// A page of the frame's own origin, made in the frame: it tells its server
// if it ever runs.
QString blobDocument()
{
    return QStringLiteral("URL.createObjectURL(new Blob(['<title>blob</title><script>new Image().src=\"' + "
                          "location.origin + '/ran\";<\\/script>'],{type:'text/html'}))");
}

} // namespace

Q_DECLARE_METATYPE(PopupFrom)

class TestPageGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void popupsOnlyFromTheCommunity_data();
    void popupsOnlyFromTheCommunity();
    void foreignFrameCannotReloadThePage();
    void onlyTheCommunityMovesThePage_data();
    void onlyTheCommunityMovesThePage();
    void popupPagesBounded_data();
    void popupPagesBounded();
    void popupBurstStoppedAtItsSource_data();
    void popupBurstStoppedAtItsSource();
    void emptyWindowsLeaveTheCommunitysPopups();
    void noRoadMovesThePage_data();
    void noRoadMovesThePage();
    void noRoadRunsHiddenPopups_data();
    void noRoadRunsHiddenPopups();
    void workerAnsweredPopupsLeaveTheCommunitysPopup();
    void pauseFallsOnItsSource_data();
    void pauseFallsOnItsSource();

private:
    std::unique_ptr<HVBrowserFrame> openWithAdvert(const QByteArray& script, PopupFrom from, std::unique_ptr<CommandLog>& log);
    // Waits until the frame's script has run ("/tried" at its server) or
    // what it did is known otherwise.
    void runFrameScript(HVBrowserFrame* frame, FakeRestServer& host, bool onClick,
        const std::function<bool()>& known = {});
    // The page stays where it was and answers the client; no page of the
    // frame's ran anywhere.
    void checkPageStays(HVBrowserFrame* frame, CommandLog* log, FakeRestServer& host, int pageLoads = 1);

    TestHome m_home;
    FakeRestServer m_site;
    FakeRestServer m_foreign;
    FakeRestServer m_other;
};

void TestPageGuard::initTestCase()
{
    QVERIFY(m_site.start());
    QVERIFY(m_foreign.start());
    QVERIFY(m_other.start());
    QVERIFY(m_home.writeFile(QString::fromLatin1(HVConfiger::kConfigFile),
        "[General]\nToolsHost=" + m_site.baseUrl().toUtf8() + "/#\nDevTools=0\n"));
    HVConfiger::instance()->init(m_home.filePath(QString::fromLatin1(HVConfiger::kConfigFile)));

    m_site.setReply(QStringLiteral("/page.html"), html(sitePage("site")));
    m_site.setReply(QStringLiteral("/target.html"), html(sitePage("target")));
    FakeRestServer::Reply worker = FakeRestServer::raw(kWorker, "text/javascript");
    for (FakeRestServer* server : { &m_site, &m_foreign, &m_other })
        server->setReply(QStringLiteral("/sw.js"), worker);
}

void TestPageGuard::runFrameScript(
    HVBrowserFrame* frame, FakeRestServer& host, bool onClick, const std::function<bool()>& known)
{
    const auto done = [&] { return host.requestCount(QStringLiteral("/tried")) > 0 || (known && known()); };
    if (onClick)
        clickUntil(frame, done);
    QTRY_VERIFY_WITH_TIMEOUT(done(), 20000);
}

void TestPageGuard::checkPageStays(HVBrowserFrame* frame, CommandLog* log, FakeRestServer& host, int pageLoads)
{
    const QUrl before = frame->webPage()->url();
    // Where it would have gone, it would be by now.
    QElapsedTimer alive;
    alive.start();
    while (alive.elapsed() < 3000)
        QCOMPARE(evaluate(frame, QStringLiteral("document.title")).toString(), QStringLiteral("withadvert"));
    QCOMPARE(frame->webPage()->url(), before);
    QCOMPARE(host.requestCount(QStringLiteral("/ran")), 0);
    QCOMPARE(log->types().count(QStringLiteral("pageup")), pageLoads);
    const auto* failure = frame->findChild<QWidget*>(QStringLiteral("loadFailure"));
    QVERIFY(!failure || failure->isHidden());
    pageSendsText(frame, QStringLiteral(R"({"type":"removeloading"})"));
    QTRY_VERIFY_WITH_TIMEOUT(frame->isPageReady(), 20000);
    frame->executeJavaScript(QStringLiteral("record('still')"));
    QTRY_VERIFY_WITH_TIMEOUT(log->recorded().contains(QStringLiteral("still")), 20000);
}

std::unique_ptr<HVBrowserFrame> TestPageGuard::openWithAdvert(
    const QByteArray& script, PopupFrom from, std::unique_ptr<CommandLog>& log)
{
    // The advert covers the page, so that a click lands in it. The
    // community's own frame comes from the page's server.
    FakeRestServer& host = from == PopupFrom::OwnFrame ? m_site : m_foreign;
    host.setReply(QStringLiteral("/advert.html"),
        html("<!DOCTYPE html><html><body><script>var busy=false;"
             "function go(){if(busy)return;busy=true;try{" + script + "}finally{busy=false;}}"
            + (from == PopupFrom::FrameClick ? "document.addEventListener('click',go);"
                                             : "window.addEventListener('load',function(){setTimeout(go,0);});")
            + "</script></body></html>"));
    m_site.setReply(QStringLiteral("/withadvert.html"),
        html(sitePage("withadvert",
            "<iframe style=\"position:fixed;left:0;top:0;width:100%;height:100%;border:0\" "
            "onload=\"record('advert')\" src=\"" + host.baseUrl().toUtf8() + "/advert.html\"></iframe>")));
    return openFrame(m_site.baseUrl() + QStringLiteral("/withadvert.html"), log, false);
}

void TestPageGuard::popupsOnlyFromTheCommunity_data()
{
    // "%T" stands for the community's target page. The community's own page
    // opens it in place; a foreign frame of the page does not move the page,
    // with a click or without.
    QTest::addColumn<QString>("script");
    QTest::addColumn<PopupFrom>("from");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("refusal");
    const QString link = QStringLiteral("var a=document.createElement('a');a.href='%T';a.target='_blank';%1"
                                        "document.body.appendChild(a);a.click();");
    const QString form = formSubmitting(QStringLiteral("%T"), QStringLiteral("_blank"));
    const QList<QPair<const char*, QString>> roads {
        { "window.open", QStringLiteral("window.open('%T')") },
        { "window.open with features", QStringLiteral("window.open('%T','_blank','width=300,height=200')") },
        { "window.open without opener", QStringLiteral("window.open('%T','_blank','noopener')") },
        { "window.open of an empty window, then its address", QStringLiteral("var w=window.open('');w.location.href='%T';") },
        { "target _blank", link.arg(QString()) },
        { "target _blank, rel noopener", link.arg(QStringLiteral("a.rel='noopener';")) },
        { "target _blank, rel noreferrer", link.arg(QStringLiteral("a.rel='noreferrer';")) },
        { "target _blank, rel noopener noreferrer", link.arg(QStringLiteral("a.rel='noopener noreferrer';")) },
        { "form with target _blank", form },
    };
    for (const auto& road : roads) {
        QTest::addRow("%s", road.first) << road.second << PopupFrom::Page << true << false;
        QTest::addRow("%s, foreign frame", road.first) << road.second << PopupFrom::Frame << false << true;
        QTest::addRow("%s, foreign frame, clicked", road.first) << road.second << PopupFrom::FrameClick << false << true;
    }
    // Addresses that are no web page never open in place, whoever asks.
    QTest::newRow("data address") << "window.open('data:text/html,<title>data</title>')" << PopupFrom::Page << false << true;
    QTest::newRow("blob address")
        << "window.open(URL.createObjectURL(new Blob(['<title>blob</title>'],{type:'text/html'})))" << PopupFrom::Page
        << false << true;
    QTest::newRow("ftp address") << "window.open('ftp://127.0.0.1/x')" << PopupFrom::Page << false << true;
    // One in place every few seconds: the second goes.
    QTest::newRow("two at once") << "window.open('%T');window.open('%T');" << PopupFrom::Page << true << true;
}

void TestPageGuard::popupsOnlyFromTheCommunity()
{
    QFETCH(QString, script);
    QFETCH(PopupFrom, from);
    QFETCH(bool, opens);
    QFETCH(bool, refusal);
    script.replace(QStringLiteral("%T"), m_site.baseUrl() + QStringLiteral("/target.html"));
    WarningCount refused("pop-up refused");
    std::unique_ptr<CommandLog> log;
    std::unique_ptr<HVBrowserFrame> frame;
    QString home = QStringLiteral("site");
    if (from == PopupFrom::Page) {
        frame = openFrame(m_site.baseUrl() + QStringLiteral("/page.html"), log, false);
        evaluate(frame.get(), script);
    } else {
        home = QStringLiteral("withadvert");
        frame = openWithAdvert(script.toUtf8(), from, log);
        QTRY_VERIFY_WITH_TIMEOUT(log->recorded().contains(QStringLiteral("advert")), 20000);
    }
    if (from == PopupFrom::FrameClick)
        clickUntil(frame.get(), [&] { return refused.count() > 0; });
    if (refusal)
        QTRY_VERIFY_WITH_TIMEOUT(refused.count() >= 1, 20000);
    const QString shows = opens ? QStringLiteral("target") : home;
    if (opens) {
        QTRY_COMPARE_WITH_TIMEOUT(log->types().count(QStringLiteral("pageup")), 2, 20000);
        QCOMPARE(log->params(log->types().lastIndexOf(QStringLiteral("pageup"))).value(QStringLiteral("name")).toString(),
            QStringLiteral("target"));
    }
    QCOMPARE(shownWindows(), QList<QWidget*> { frame.get() });
    // The engine broke down within three seconds of a window it handed
    // over badly: the page still answers five seconds on, where it went.
    QElapsedTimer alive;
    alive.start();
    while (alive.elapsed() < 5000)
        QCOMPARE(evaluate(frame.get(), QStringLiteral("document.title")).toString(), shows);
    QCOMPARE(log->types().count(QStringLiteral("pageup")), opens ? 2 : 1);
    if (!refusal)
        QCOMPARE(refused.count(), 0);
}

void TestPageGuard::foreignFrameCannotReloadThePage()
{
    // The advert loads the page it sits in, with a query of its own, over
    // and over; it counts its tries at its own server.
    const QByteArray again = m_site.baseUrl().toUtf8() + "/withadvert.html?type=getSessions";
    m_foreign.clearRequests();
    WarningCount refused("pop-up refused");
    std::unique_ptr<CommandLog> log;
    auto frame = openWithAdvert("var n=0;setInterval(function(){window.open('" + again
            + "');new Image().src='/tried?'+(++n);},300);",
        PopupFrom::Frame, log);
    // A frame whose pop-ups keep being refused is unloaded after a few.
    QTRY_VERIFY_WITH_TIMEOUT(m_foreign.requestCount(QStringLiteral("/tried")) >= 3, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(refused.count() >= 1, 20000);
    evaluate(frame.get(), QStringLiteral("1"));
    evaluate(frame.get(), QStringLiteral("1"));
    QCOMPARE(log->types().count(QStringLiteral("pageup")), 1);
    QCOMPARE(frame->webPage()->url(), QUrl(m_site.baseUrl() + QStringLiteral("/withadvert.html")));
}

void TestPageGuard::onlyTheCommunityMovesThePage_data()
{
    // "%U" stands for where the script sends the page: a foreign page of
    // the advert's own, or the community's target page. A foreign frame
    // moves the page nowhere, clicked or not; the community's page and its
    // own frames move it where they like.
    QTest::addColumn<QString>("script");
    QTest::addColumn<PopupFrom>("from");
    QTest::addColumn<bool>("foreignTarget");
    QTest::addColumn<bool>("moves");
    const QString form = formSubmitting(QStringLiteral("%U"), QStringLiteral("_top"));
    const QList<QPair<const char*, QString>> roads {
        { "link with target _top",
            QStringLiteral("var a=document.createElement('a');a.href='%U';a.target='_top';"
                           "document.body.appendChild(a);a.click();") },
        { "window.open into _top", QStringLiteral("window.open('%U','_top')") },
        { "top.location", QStringLiteral("top.location='%U'") },
        { "form with target _top", form },
        { "beacon, then form with target _top", QStringLiteral("navigator.sendBeacon('/beacon','x');") + form },
    };
    for (const auto& road : roads) {
        QTest::addRow("%s, foreign frame", road.first) << road.second << PopupFrom::Frame << true << false;
        QTest::addRow("%s, foreign frame, clicked", road.first) << road.second << PopupFrom::FrameClick << true << false;
        QTest::addRow("%s, community page", road.first) << road.second << PopupFrom::Page << false << true;
        QTest::addRow("%s, community page to a foreign site", road.first)
            << road.second << PopupFrom::Page << true << true;
        QTest::addRow("%s, community frame", road.first) << road.second << PopupFrom::OwnFrame << false << true;
    }
}

void TestPageGuard::onlyTheCommunityMovesThePage()
{
    QFETCH(QString, script);
    QFETCH(PopupFrom, from);
    QFETCH(bool, foreignTarget);
    QFETCH(bool, moves);
    m_foreign.setReply(QStringLiteral("/landing.html"),
        html("<!DOCTYPE html><html><head><title>landing</title></head><body></body></html>"));
    const QString target = foreignTarget ? m_foreign.baseUrl() + QStringLiteral("/landing.html")
                                         : m_site.baseUrl() + QStringLiteral("/target.html");
    script.replace(QStringLiteral("%U"), target);
    // The script tells its own server once it has run, refused or not.
    script = QStringLiteral("try{%1}finally{new Image().src='/tried';}").arg(script);
    m_foreign.clearRequests();
    m_site.clearRequests();
    WarningCount refused("navigation refused");
    std::unique_ptr<CommandLog> log;
    std::unique_ptr<HVBrowserFrame> frame;
    QString home = QStringLiteral("withadvert");
    if (from == PopupFrom::Page) {
        home = QStringLiteral("site");
        frame = openFrame(m_site.baseUrl() + QStringLiteral("/page.html"), log, false);
        evaluate(frame.get(), script);
    } else {
        frame = openWithAdvert(script.toUtf8(), from, log);
        QTRY_VERIFY_WITH_TIMEOUT(log->recorded().contains(QStringLiteral("advert")), 20000);
    }
    const QUrl before = frame->webPage()->url();
    FakeRestServer& scriptHost = from == PopupFrom::OwnFrame || from == PopupFrom::Page ? m_site : m_foreign;
    if (from == PopupFrom::FrameClick) {
        // A ready page: the refused navigation leaves it ready.
        pageSendsText(frame.get(), QStringLiteral(R"({"type":"removeloading"})"));
        QTRY_VERIFY_WITH_TIMEOUT(frame->isPageReady(), 20000);
        clickUntil(frame.get(), [&] { return refused.count() > 0; });
    }
    if (moves) {
        const QString title = foreignTarget ? QStringLiteral("landing") : QStringLiteral("target");
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(frame.get(), QStringLiteral("document.title")).toString(), title, 20000);
        QCOMPARE(refused.count(), 0);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(scriptHost.requestCount(QStringLiteral("/tried")) >= 1, 20000);
    if (from == PopupFrom::FrameClick)
        QVERIFY(refused.count() >= 1);
    // Where it would have gone, it would be by now: the page stays where it
    // was, answers the client and is not shown as failed.
    QElapsedTimer alive;
    alive.start();
    while (alive.elapsed() < 3000)
        QCOMPARE(evaluate(frame.get(), QStringLiteral("document.title")).toString(), home);
    QCOMPARE(frame->webPage()->url(), before);
    QCOMPARE(m_foreign.requestCount(QStringLiteral("/landing.html")), 0);
    QCOMPARE(log->types().count(QStringLiteral("pageup")), 1);
    const auto* failure = frame->findChild<QWidget*>(QStringLiteral("loadFailure"));
    QVERIFY(!failure || failure->isHidden());
    if (from != PopupFrom::FrameClick)
        pageSendsText(frame.get(), QStringLiteral(R"({"type":"removeloading"})"));
    QTRY_VERIFY_WITH_TIMEOUT(frame->isPageReady(), 20000);
    frame->executeJavaScript(QStringLiteral("record('still')"));
    QTRY_VERIFY_WITH_TIMEOUT(log->recorded().contains(QStringLiteral("still")), 20000);
}

void TestPageGuard::popupPagesBounded_data()
{
    // Windows that never get an address wait for one: a few at a time.
    // The engine makes each window before it asks for its page, refused or
    // not: a frame's thousand calls keep its renderer busy for minutes here.
    QTest::addColumn<QByteArray>("open");
    QTest::addColumn<PopupFrom>("from");
    QTest::addColumn<int>("windows");
    QTest::newRow("empty windows from a foreign frame") << QByteArray("window.open('')") << PopupFrom::Frame << 200;
    QTest::newRow("empty windows without opener from the page")
        << QByteArray("window.open('','_blank','noopener')") << PopupFrom::Page << 1000;
}

void TestPageGuard::popupPagesBounded()
{
    QFETCH(QByteArray, open);
    QFETCH(PopupFrom, from);
    QFETCH(int, windows);
    // The last call tells the foreign server.
    const QByteArray loop = "for(var i=0;i<" + QByteArray::number(windows) + ";++i){" + open + ";}"
        + "new Image().src='" + m_foreign.baseUrl().toUtf8() + "/done';";
    m_foreign.clearRequests();
    WarningCount refused("pop-up refused");
    std::unique_ptr<CommandLog> log;
    std::unique_ptr<HVBrowserFrame> frame;
    QString title;
    // Once the program has its engine running.
    const qint64 before = [&] {
        std::unique_ptr<CommandLog> firstLog;
        openFrame(m_site.baseUrl() + QStringLiteral("/page.html"), firstLog, false);
        return residentBytes();
    }();
    if (from == PopupFrom::Frame) {
        title = QStringLiteral("withadvert");
        frame = openWithAdvert(loop, from, log);
    } else {
        title = QStringLiteral("site");
        frame = openFrame(m_site.baseUrl() + QStringLiteral("/page.html"), log, false);
        evaluate(frame.get(), QStringLiteral("setTimeout(function(){%1},0)").arg(QString::fromUtf8(loop)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_foreign.requestCount(QStringLiteral("/done")) == 1, 120000);
    QVERIFY(refused.count() >= 1);
    evaluate(frame.get(), QStringLiteral("1"));
    const auto waiting = frame->webPage()->findChildren<QWebEnginePage*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY2(waiting.size() <= 4, qPrintable(QString::number(waiting.size())));
    // Each window's page cost some megabytes.
    const qint64 grown = residentBytes() - before;
    QVERIFY2(grown < 200 * 1024 * 1024, qPrintable(QString::number(grown)));
    // The engine lets the refused windows go first: the page answers soon,
    // and keeps answering.
    QElapsedTimer alive;
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(frame.get(), QStringLiteral("document.title")).toString(), title, 30000);
    alive.start();
    while (alive.elapsed() < 5000)
        QCOMPARE(evaluate(frame.get(), QStringLiteral("document.title")).toString(), title);
}

void TestPageGuard::popupBurstStoppedAtItsSource_data()
{
    QTest::addColumn<QByteArray>("open");
    QTest::newRow("empty windows") << QByteArray("window.open('')");
    QTest::newRow("named windows") << QByteArray("window.open('','w'+i)");
    QTest::newRow("foreign addresses") << QByteArray("window.open('/x'+i)");
}

void TestPageGuard::popupBurstStoppedAtItsSource()
{
    // A foreign frame opens a thousand windows without a click: the page it
    // sits in answers the client within seconds, and keeps answering.
    QFETCH(QByteArray, open);
    m_foreign.clearRequests();
    WarningCount refused("pop-up refused");
    std::unique_ptr<CommandLog> log;
    auto frame = openWithAdvert("new Image().src='/started';for(var i=0;i<1000;++i){" + open
            + ";}new Image().src='/done';",
        PopupFrom::Frame, log);
    QTRY_VERIFY_WITH_TIMEOUT(log->recorded().contains(QStringLiteral("advert")), 20000);
    QVariant title;
    QVERIFY(answersWithin(frame.get(), QStringLiteral("document.title"), 5000, &title));
    QCOMPARE(title.toString(), QStringLiteral("withadvert"));
    QVERIFY(refused.count() >= 1);
    QElapsedTimer alive;
    alive.start();
    while (alive.elapsed() < 5000) {
        QVERIFY(answersWithin(frame.get(), QStringLiteral("document.title"), 2000, &title));
        QCOMPARE(title.toString(), QStringLiteral("withadvert"));
    }
    QCOMPARE(log->types().count(QStringLiteral("pageup")), 1);
    const auto waiting = frame->webPage()->findChildren<QWebEnginePage*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY2(waiting.size() <= 4, qPrintable(QString::number(waiting.size())));
}

void TestPageGuard::emptyWindowsLeaveTheCommunitysPopups()
{
    // A foreign frame keeps opening empty windows that never get an
    // address: they go as soon as its script has run, the frame is unloaded
    // and the community's own pop-up opens in place.
    m_foreign.clearRequests();
    std::unique_ptr<CommandLog> log;
    auto frame = openWithAdvert("var n=0;var batch=function(){for(var i=0;i<6;++i)window.open('');"
                                "new Image().src='/opened?'+(++n);};batch();setInterval(batch,5000);",
        PopupFrom::Frame, log);
    QTRY_VERIFY_WITH_TIMEOUT(m_foreign.requestCount(QStringLiteral("/opened")) >= 1, 20000);
    // Opened while the frame's windows may still be waiting.
    evaluate(frame.get(), QStringLiteral("window.open('/target.html')"));
    QTRY_COMPARE_WITH_TIMEOUT(log->types().count(QStringLiteral("pageup")), 2, 20000);
    QCOMPARE(log->params(log->types().lastIndexOf(QStringLiteral("pageup"))).value(QStringLiteral("name")).toString(),
        QStringLiteral("target"));
    // The frame was unloaded from the page it left.
    QCOMPARE(m_foreign.requestCount(QStringLiteral("/opened")), 1);
}

void TestPageGuard::noRoadMovesThePage_data()
{
    // A foreign frame sends the page to a document no request shows: one
    // of its own origin made in the frame, an empty or data document, or
    // one its service worker serves.
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("clicked");
    QTest::addColumn<bool>("returns");
    const QList<QPair<const char*, QString>> roads {
        { "blob document as top.location", tried(QStringLiteral("top.location=%1;").arg(blobDocument())) },
        { "blob document by a link into _top",
            tried(QStringLiteral("var a=document.createElement('a');a.href=%1;a.target='_top';"
                                 "document.body.appendChild(a);a.click();")
                      .arg(blobDocument())) },
        { "about:blank as top.location", tried(QStringLiteral("top.location='about:blank';")) },
        { "data document as top.location", tried(QStringLiteral("top.location='data:text/html,<title>data</title>';")) },
        { "page of its own service worker", withWorker(tried(QStringLiteral("top.location='/landing.html';"))) },
    };
    for (const auto& road : roads) {
        // The engine puts an empty document in the page's place at once,
        // without asking: the page is loaded again where it was.
        const bool returns = road.second.contains(QLatin1String("about:blank"));
        QTest::addRow("%s", road.first) << road.second << false << false;
        QTest::addRow("%s, clicked", road.first) << road.second << true << returns;
    }
}

void TestPageGuard::noRoadMovesThePage()
{
    QFETCH(QString, script);
    QFETCH(bool, clicked);
    QFETCH(bool, returns);
    m_foreign.clearRequests();
    WarningCount refused("navigation refused");
    std::unique_ptr<CommandLog> log;
    auto frame = openWithAdvert(script.toUtf8(), clicked ? PopupFrom::FrameClick : PopupFrom::Frame, log);
    QTRY_VERIFY_WITH_TIMEOUT(log->recorded().contains(QStringLiteral("advert")), 20000);
    const QUrl before = frame->webPage()->url();
    runFrameScript(frame.get(), m_foreign, clicked, [&] { return refused.count() > 0; });
    if (returns)
        QTRY_COMPARE_WITH_TIMEOUT(log->types().count(QStringLiteral("pageup")), 2, 20000);
    checkPageStays(frame.get(), log.get(), m_foreign, returns ? 2 : 1);
    QCOMPARE(frame->webPage()->url(), before);
}

void TestPageGuard::noRoadRunsHiddenPopups_data()
{
    // The same roads into new windows: none opens in place, and none loads
    // in a window nobody sees.
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("clicked");
    const QList<QPair<const char*, QString>> roads {
        { "blob document", tried(QStringLiteral("window.open(%1);").arg(blobDocument())) },
        { "blob document by a link into _blank",
            tried(QStringLiteral("var a=document.createElement('a');a.href=%1;a.target='_blank';"
                                 "document.body.appendChild(a);a.click();")
                      .arg(blobDocument())) },
        { "about:blank", tried(QStringLiteral("window.open('about:blank');")) },
        { "data document", tried(QStringLiteral("window.open('data:text/html,<title>data</title>');")) },
        { "page of its own service worker", withWorker(tried(QStringLiteral("window.open('/landing.html');"))) },
        { "four pages of its own service worker",
            withWorker(tried(QStringLiteral("for(var i=0;i<4;++i)window.open('/landing.html?'+i);"))) },
    };
    for (const auto& road : roads) {
        QTest::addRow("%s", road.first) << road.second << false;
        QTest::addRow("%s, clicked", road.first) << road.second << true;
    }
}

void TestPageGuard::noRoadRunsHiddenPopups()
{
    QFETCH(QString, script);
    QFETCH(bool, clicked);
    m_foreign.clearRequests();
    std::unique_ptr<CommandLog> log;
    auto frame = openWithAdvert(script.toUtf8(), clicked ? PopupFrom::FrameClick : PopupFrom::Frame, log);
    QTRY_VERIFY_WITH_TIMEOUT(log->recorded().contains(QStringLiteral("advert")), 20000);
    runFrameScript(frame.get(), m_foreign, clicked);
    checkPageStays(frame.get(), log.get(), m_foreign);
    // No window's page is left: each went with its first address.
    QTRY_VERIFY_WITH_TIMEOUT(
        frame->webPage()->findChildren<QWebEnginePage*>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), 20000);
    QCOMPARE(m_foreign.requestCount(QStringLiteral("/ran")), 0);
}

void TestPageGuard::workerAnsweredPopupsLeaveTheCommunitysPopup()
{
    // The community's own worker answers its pages without a request: four
    // windows a foreign frame opens there would otherwise stay hidden for
    // half a minute, holding every place the community's windows need.
    m_site.clearRequests();
    m_site.setReply(QStringLiteral("/registering.html"),
        html(sitePage("registering",
            "<script>navigator.serviceWorker.register('/sw.js',{scope:'/worker/'}).then(function(r){"
            "var w=r.installing||r.waiting||r.active;var done=function(){if(w.state==='activated')record('registered');};"
            "w.addEventListener('statechange',done);done();},function(e){record('failed:'+e);});</script>")));
    {
        std::unique_ptr<CommandLog> registering;
        auto page = openFrame(m_site.baseUrl() + QStringLiteral("/registering.html"), registering, false);
        QTRY_COMPARE_WITH_TIMEOUT(registering->recorded(), QStringList { QStringLiteral("registered") }, 20000);
    }
    WarningCount dropped("no request came for");
    std::unique_ptr<CommandLog> log;
    auto frame = openWithAdvert(
        tried(QStringLiteral("for(var i=0;i<4;++i)window.open('%1/worker/'+i);").arg(m_site.baseUrl())).toUtf8(),
        PopupFrom::Frame, log);
    QTRY_VERIFY_WITH_TIMEOUT(m_foreign.requestCount(QStringLiteral("/tried")) >= 1, 20000);
    // Dropped well before their half minute.
    QTRY_VERIFY_WITH_TIMEOUT(dropped.count() >= 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(
        frame->webPage()->findChildren<QWebEnginePage*>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), 15000);
    evaluate(frame.get(), QStringLiteral("window.open('/target.html')"));
    QTRY_COMPARE_WITH_TIMEOUT(log->types().count(QStringLiteral("pageup")), 2, 20000);
    QCOMPARE(log->params(log->types().lastIndexOf(QStringLiteral("pageup"))).value(QStringLiteral("name")).toString(),
        QStringLiteral("target"));
}

void TestPageGuard::pauseFallsOnItsSource_data()
{
    // The frame's page ("%F" the foreign site, "%S" the community's) bursts
    // into windows without a click every moment, which are refused, and a
    // burst pauses the page's pop-ups that come without a click. Its frame
    // is unloaded, wherever it came from or went, and the pause ends.
    QTest::addColumn<QByteArray>("frameTag");
    QTest::newRow("nested in another foreign frame")
        << QByteArray("<iframe src=\"%F/outer.html\"></iframe>");
    QTest::newRow("came through a redirect") << QByteArray("<iframe src=\"%F/hop\"></iframe>");
    QTest::newRow("moved itself after loading") << QByteArray("<iframe src=\"%F/mover.html\"></iframe>");
    QTest::newRow("sandboxed") << QByteArray("<iframe sandbox=\"allow-scripts allow-popups\" src=\"%F/burst.html\"></iframe>");
    QTest::newRow("sandboxed, the community's own slot")
        << QByteArray("<iframe sandbox=\"allow-scripts allow-popups\" src=\"%S/burst.html\"></iframe>");
}

void TestPageGuard::pauseFallsOnItsSource()
{
    QFETCH(QByteArray, frameTag);
    const QByteArray burst = "<!DOCTYPE html><html><body><script>var n=0;"
                             "var burst=function(){++n;for(var i=0;i<25;++i)window.open('/b'+n+'-'+i);"
                             "new Image().src='/burst?'+n;};burst();setInterval(burst,700);"
                             "</script></body></html>";
    const QByteArray other = m_other.baseUrl().toUtf8();
    for (FakeRestServer* server : { &m_site, &m_foreign, &m_other })
        server->setReply(QStringLiteral("/burst.html"), html(burst));
    m_foreign.setReply(QStringLiteral("/outer.html"),
        html("<!DOCTYPE html><html><body><iframe src=\"" + other + "/burst.html\"></iframe></body></html>"));
    FakeRestServer::Reply hop = FakeRestServer::raw(QByteArray());
    hop.status = 302;
    hop.headers << qMakePair(QByteArray("Location"), other + "/burst.html");
    m_foreign.setReply(QStringLiteral("/hop"), hop);
    m_foreign.setReply(QStringLiteral("/mover.html"),
        html("<!DOCTYPE html><html><body><script>window.addEventListener('load',function(){location.replace('"
            + other + "/burst.html');});</script></body></html>"));
    frameTag.replace("%F", m_foreign.baseUrl().toUtf8()).replace("%S", m_site.baseUrl().toUtf8());
    m_site.setReply(QStringLiteral("/bursting.html"), html(sitePage("bursting", frameTag)));
    for (FakeRestServer* server : { &m_site, &m_foreign, &m_other })
        server->clearRequests();

    PageGuard::setPopupPauseMs(kTestPauseMs);
    const auto restore = qScopeGuard([] { PageGuard::setPopupPauseMs(10000); });
    WarningCount paused("pop-ups without a click paused");
    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_site.baseUrl() + QStringLiteral("/bursting.html"), log, false);
    QTRY_VERIFY_WITH_TIMEOUT(paused.count() >= 1, 20000);
    // The pause ends, and the frame that caused it bursts no more.
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < kTestPauseMs + 3000) {
        QCOMPARE(paused.count(), 1);
        evaluate(frame.get(), QStringLiteral("1"));
    }
    const auto bursts = [&] {
        return m_site.requestCount(QStringLiteral("/burst")) + m_foreign.requestCount(QStringLiteral("/burst"))
            + m_other.requestCount(QStringLiteral("/burst"));
    };
    const int seen = bursts();
    // The community's own pop-up without a click opens.
    evaluate(frame.get(), QStringLiteral("window.open('/target.html')"));
    QTRY_COMPARE_WITH_TIMEOUT(log->types().count(QStringLiteral("pageup")), 2, 20000);
    QCOMPARE(log->params(log->types().lastIndexOf(QStringLiteral("pageup"))).value(QStringLiteral("name")).toString(),
        QStringLiteral("target"));
    QCOMPARE(bursts(), seen);
}

QTEST_MAIN(TestPageGuard)
#include "tst_pageguard.moc"
