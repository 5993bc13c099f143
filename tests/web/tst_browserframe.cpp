// The page host and its page classes against local pages in a real engine.
#include "CPhpDialog.h"
#include "EventMessageReceiver.h"
#include "HVAdsBrowser.h"
#include "HVBrowserFrame.h"
#include "JsLiteral.h"
#include "JsOperations.h"
#include "PageStart.h"
#include "PlayerBrowser.h"
#include "TestHome.h"
#include "UserSelectBrowser.h"
#include "WebEngine.h"
#include "WebTestPage.h"

#include <QApplication>
#include <QDataStream>
#include <QJsonDocument>
#include <QLabel>
#include <QOpenGLContext>
#include <QPointer>
#include <QWebEnginePage>
#include <QtTest>

#include <memory>

namespace {

// Half a second of silence as 8 kHz 8-bit mono PCM.
QByteArray silentWav()
{
    // Eight-bit WAV samples are unsigned, so 0x80 is the midpoint and means no sound; zero bytes
    // would be the lowest level instead. 4000 samples at 8000 a second last 0.5 s.
    const QByteArray samples(4000, char(0x80));
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    // RIFF stores its numbers with the low byte first, while QDataStream writes the high byte
    // first unless told otherwise.
    out.setByteOrder(QDataStream::LittleEndian);
    // writeRawData puts down just the four letters; streaming a char pointer with << would add a
    // length in front and break the header.
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything after itself: 4 bytes "WAVE", 24 for the fmt chunk, 8 for
    // the data chunk's header and the samples, here 36 + 4000 = 4036.
    out << quint32(36 + samples.size());
    out.writeRawData("WAVEfmt ", 8);
    // In order: fmt chunk length, format 1 (PCM), one channel, sample rate, bytes per second,
    // bytes per frame, bits per sample. The casts matter, because the stream writes as many bytes
    // as the type has.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(8000) << quint16(1) << quint16(8);
    out.writeRawData("data", 4);
    out << quint32(samples.size());
    out.writeRawData(samples.constData(), samples.size());
    return wav;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, so moving one can change the
// engine state it meets. A slot ending in _data fills the rows for the test of the same name,
// which then runs once per row. Apart from the page files, the tests build their own frames and
// logs.
class TestBrowserFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // First: it needs an engine that no page has started yet.
    void shareContextMadeForTheFirstPage();
    void scriptsWaitForRemoveLoading_data();
    void scriptsWaitForRemoveLoading();
    void malformedCommandsIgnored_data();
    void malformedCommandsIgnored();
    void paramsOrParam_data();
    void paramsOrParam();
    void pendingUrlKeepsLast();
    void heldPagesStartWhenShownOrOnceTheBurstIsQuiet_data();
    void heldPagesStartWhenShownOrOnceTheBurstIsQuiet();
    void sameUrlLoadsOnlyWhenForced();
    void encodedUrlRememberedAndReloaded();
    void literalSurvivesThePage_data();
    void literalSurvivesThePage();
    void openTabScript();

    void selectPageUrl_data();
    void selectPageUrl();
    void selectedUsersReplacePicks();
    void phpDialogHostsPageAndClosesOnRequest();
    void adsAnswer_data();
    void adsAnswer();
    void playerReportsPlayAndEnd();

private:
    // A frame on the page, ready for commands (its "pageup" arrived).
    std::unique_ptr<HVBrowserFrame> openFrame(const QString& file, std::unique_ptr<CommandLog>& log);
    // Waits for a marker command, so every command the page sent before it
    // has been handled.
    void roundTrip(HVBrowserFrame* frame, CommandLog& log, const QString& marker);

    // Holds the page files on disk; the three paths below point into it and are set once in
    // initTestCase.
    TestHome m_home;
    QString m_page1;
    QString m_page2;
    QString m_wideNamePage;
};

void TestBrowserFrame::initTestCase()
{
    // A failed check here makes Qt Test skip the test functions, so none of them runs against a
    // page that was not written.
    QVERIFY(m_home.writeFile(QStringLiteral("pages/page1.html"), recordingPage("page1")));
    QVERIFY(m_home.writeFile(QStringLiteral("pages/page2.html"), recordingPage("page2")));
    // The name holds non-ASCII letters and a space, so its URL has to be percent-encoded;
    // encodedUrlRememberedAndReloaded relies on both.
    QVERIFY(m_home.writeFile(QStringLiteral("pages/新 页.html"), recordingPage("wide")));
    m_page1 = m_home.filePath(QStringLiteral("pages/page1.html"));
    m_page2 = m_home.filePath(QStringLiteral("pages/page2.html"));
    m_wideNamePage = m_home.filePath(QStringLiteral("pages/新 页.html"));
}

// The application object starts without loading the GL driver; the share
// context the engine renders with exists, created, once a page is up.
void TestBrowserFrame::shareContextMadeForTheFirstPage()
{
    QOpenGLContext* share = QOpenGLContext::globalShareContext();
    QVERIFY(share);
    // A QOpenGLContext object is invalid until its create() succeeds, so this shows the object is
    // there but no GL context has been made yet.
    QVERIFY(!share->isValid());

    std::unique_ptr<CommandLog> log;
    const auto frame = openFrame(m_page1, log);
    // The same object must become valid in place; a replaced pointer would mean the engine renders
    // with another share context than the one set at startup.
    QCOMPARE(QOpenGLContext::globalShareContext(), share);
    // An invalid context is excused only where the machine cannot create any. If the probe
    // succeeds, the test goes on and fails at the last check.
    if (!share->isValid()) {
        QOpenGLContext probe;
        if (!probe.create())
            QSKIP("no OpenGL on this display");
    }
    QVERIFY(share->isValid());
}

std::unique_ptr<HVBrowserFrame> TestBrowserFrame::openFrame(const QString& file, std::unique_ptr<CommandLog>& log)
{
    auto frame = std::make_unique<HVBrowserFrame>();
    // The log is attached before loadUrl, so the page's "pageup" cannot slip by unrecorded.
    log = std::make_unique<CommandLog>(frame.get());
    frame->loadUrl(file, false);
    frame->resize(300, 200);
    // QVERIFY expands to a plain return, which does not compile in a function that returns a
    // value, hence the lambda. A timeout is recorded as a failure, but the frame is still returned
    // and the caller continues.
    [&] { QVERIFY(log->waitFor(QStringLiteral("pageup")) >= 0); }();
    return frame;
}

void TestBrowserFrame::roundTrip(HVBrowserFrame* frame, CommandLog& log, const QString& marker)
{
    // The marker must be a type the frame does not handle itself, or it would not reach the log.
    // It must also be new to this log: waitFor finds the first match, so a reused marker would
    // return at once without waiting.
    pageSendsText(frame, QStringLiteral(R"({"type":"%1"})").arg(marker));
    QVERIFY(log.waitFor(marker) >= 0);
}

void TestBrowserFrame::scriptsWaitForRemoveLoading_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("lower") << "removeloading";
    QTest::newRow("upper") << "REMOVELOADING";
    QTest::newRow("mixed") << "RemoveLoading";
}

void TestBrowserFrame::scriptsWaitForRemoveLoading()
{
    QFETCH(QString, command);
    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_page1, log);
    QSignalSpy removed(frame.get(), &HVBrowserFrame::removeLoading);

    // Loading alone does not make a page ready; "pageup" has arrived here and the frame still
    // holds its scripts back.
    QVERIFY(!frame->isPageReady());
    frame->executeJavaScript(QStringLiteral("record('first')"));
    frame->executeJavaScript(QStringLiteral("record('second')"));
    // Had the two scripts run, their "recorded" commands would have come before the marker, so an
    // empty list now proves they were held.
    roundTrip(frame.get(), *log, QStringLiteral("marker"));
    QVERIFY(log->recorded().isEmpty());

    pageSendsText(frame.get(), QStringLiteral(R"({"type":"%1"})").arg(command));
    // The held scripts run once the command arrives, in the order they were given.
    QTRY_COMPARE(log->recorded().size(), 2);
    QCOMPARE(log->recorded(), (QStringList { QStringLiteral("first"), QStringLiteral("second") }));
    QCOMPARE(removed.count(), 1);
    QVERIFY(frame->isPageReady());
    // Built-ins are the frame's own: none of them reaches the subscribers.
    QVERIFY(!log->types().contains(command));

    frame->executeJavaScript(QStringLiteral("record('third')"));
    QTRY_COMPARE(log->recorded().size(), 3);
}

void TestBrowserFrame::malformedCommandsIgnored_data()
{
    // The column holds JavaScript source that goes between the parentheses of JS_COMMUNICATION, so
    // the inner quotes decide whether the page passes a string, a number, an object or nothing.
    QTest::addColumn<QString>("arguments");
    QTest::newRow("empty text") << "''";
    QTest::newRow("not json") << "'not json'";
    // Valid JSON, but a bare string and not an object; the final isPageReady check shows it is not
    // taken for the command it spells.
    QTest::newRow("json text value") << "'\"removeloading\"'";
    QTest::newRow("without type") << "'{\"params\":{\"a\":1}}'";
    QTest::newRow("number argument") << "5";
    QTest::newRow("object argument") << "{type:'probe'}";
    QTest::newRow("no argument") << "";
    QTest::newRow("two arguments") << "'{\"type\":\"probe\"}','x'";
}

void TestBrowserFrame::malformedCommandsIgnored()
{
    QFETCH(QString, arguments);
    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_page1, log);
    const int before = log->spy.count();
    pageSends(frame.get(), arguments);
    roundTrip(frame.get(), *log, QStringLiteral("marker"));
    // The one added entry is the marker; the malformed call before it left no trace in the log.
    QCOMPARE(log->spy.count(), before + 1);
    QVERIFY(!frame->isPageReady());
}

void TestBrowserFrame::paramsOrParam_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QVariantMap>("params");
    const QVariantMap a { { QStringLiteral("a"), 1 } };
    QTest::newRow("params") << R"({"type":"Custom","params":{"a":1}})" << a;
    QTest::newRow("param when params missing") << R"({"type":"Custom","param":{"a":1}})" << a;
    // An empty "params" still counts as present, so "param" is read only when "params" is missing
    // altogether.
    QTest::newRow("params wins") << R"({"type":"Custom","params":{},"param":{"a":1}})" << QVariantMap();
    // A "params" of the wrong type gives an empty map and does not fall back to "param".
    QTest::newRow("params not an object") << R"({"type":"Custom","params":"x","param":{"a":1}})" << QVariantMap();
    QTest::newRow("neither") << R"({"type":"Custom","extra":1})" << QVariantMap();
}

void TestBrowserFrame::paramsOrParam()
{
    QFETCH(QString, command);
    QFETCH(QVariantMap, params);
    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_page1, log);
    pageSendsText(frame.get(), command);
    const int index = log->waitFor(QStringLiteral("Custom"));
    QVERIFY(index >= 0);
    QCOMPARE(log->params(index), params);
}

void TestBrowserFrame::pendingUrlKeepsLast()
{
    HVBrowserFrame frame;
    CommandLog log(&frame);
    frame.loadUrl(m_page1, false);
    // Both calls come in the same turn, before the event loop runs, so the second address replaces
    // the first while it is still pending.
    frame.loadUrl(m_page2, false);
    const int index = log.waitFor(QStringLiteral("pageup"));
    QVERIFY(index >= 0);
    QCOMPARE(log.params(index).value(QStringLiteral("name")).toString(), QStringLiteral("page2"));
    // By the time the marker is back, a load of page1 would have had its chance to report; a count
    // of one shows that only page2 did.
    roundTrip(&frame, log, QStringLiteral("marker"));
    QCOMPARE(log.types().count(QStringLiteral("pageup")), 1);
}

void TestBrowserFrame::heldPagesStartWhenShownOrOnceTheBurstIsQuiet_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("deleteOther");
    QTest::newRow("not held: next turn") << false << false << false;
    QTest::newRow("held: shown") << true << true << false;
    QTest::newRow("held: the burst quiet") << true << false << false;
    QTest::newRow("held: a frame gone meanwhile") << true << false << true;
}

// While a new main window's list fills, its pages wait: one that is shown
// starts at once, the others once the burst of platform events has begun
// and gone quiet; a frame deleted meanwhile is skipped.
void TestBrowserFrame::heldPagesStartWhenShownOrOnceTheBurstIsQuiet()
{
    QFETCH(bool, held);
    QFETCH(bool, shown);
    QFETCH(bool, deleteOther);
    // The event this test sends to begin the burst; the gate lets go some time after it, which is
    // why the checks that follow it use QTRY_VERIFY.
    constexpr uint kImConnected = 7;
    PageStart* gate = PageStart::instance();
    // The gate is one object for the whole process, so a hold left over from another test would
    // spoil the rows here.
    QVERIFY(!gate->isHeld());
    if (held)
        gate->hold();
    // Runs on every way out, including a failed check, so later tests do not find their pages
    // held. It is declared before the frames and therefore runs after they are destroyed.
    const auto releaseAfter = qScopeGuard([gate] {
        EventMessageReceiver::instance()->sendEvent(kImConnected, HVEventMessage());
        QTRY_VERIFY(!gate->isHeld());
    });
    auto other = std::make_unique<HVBrowserFrame>();
    other->loadUrl(m_page2, false);
    HVBrowserFrame frame;
    CommandLog log(&frame);
    frame.loadUrl(m_page1, false);
    frame.resize(300, 200);
    // No page exists straight after loadUrl; an unheld frame gets its page from the event loop, a
    // held one still has none after these turns.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(frame.webPage() != nullptr, !held);
    if (shown) {
        frame.show();
        QTRY_VERIFY(frame.webPage());
        // Showing one frame starts that frame alone: the gate stays held and the other frame still
        // has no page.
        QVERIFY(gate->isHeld());
        QVERIFY(!other->webPage());
    }
    if (deleteOther)
        other.reset();
    if (held) {
        // Platform events before the burst hold the rest on.
        EventMessageReceiver::instance()->sendEvent(3, HVEventMessage());
        QCoreApplication::processEvents();
        // The earlier event changed nothing: a page exists here only in the row where the frame
        // was shown.
        QCOMPARE(frame.webPage() != nullptr, shown);
        QVERIFY(gate->isHeld());
        EventMessageReceiver::instance()->sendEvent(kImConnected, HVEventMessage());
        QTRY_VERIFY(!gate->isHeld());
    }
    // Whatever the row, the page must load in the end, also when another waiting frame was deleted
    // before the release.
    QVERIFY(log.waitFor(QStringLiteral("pageup")) >= 0);
    if (other)
        QTRY_VERIFY(other->webPage());
}

void TestBrowserFrame::sameUrlLoadsOnlyWhenForced()
{
    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_page1, log);
    pageSendsText(frame.get(), QStringLiteral(R"({"type":"removeloading"})"));
    QTRY_VERIFY(frame->isPageReady());

    // Created after the first load, so it counts only loads begun from here on.
    QSignalSpy started(frame->webPage(), &QWebEnginePage::loadStarted);
    frame->loadUrl(m_page1, false);
    // Nothing loads, yet scripts wait for the page's next readiness.
    QVERIFY(!frame->isPageReady());
    frame->executeJavaScript(QStringLiteral("record('held')"));
    roundTrip(frame.get(), *log, QStringLiteral("marker"));
    QCOMPARE(started.count(), 0);
    QVERIFY(log->recorded().isEmpty());

    // Forcing loads the same address again: a second "pageup" arrives, and the count of one shows
    // that the unforced call never started a load.
    frame->loadUrl(m_page1, true);
    QTRY_COMPARE(log->types().count(QStringLiteral("pageup")), 2);
    QCOMPARE(started.count(), 1);
}

void TestBrowserFrame::encodedUrlRememberedAndReloaded()
{
    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_wideNamePage, log);
    QCOMPARE(log->params(log->types().indexOf(QStringLiteral("pageup"))).value(QStringLiteral("name")).toString(),
        QStringLiteral("wide"));
    // The expected ending is the UTF-8 bytes of the name, percent-encoded, with %20 for the space.
    QVERIFY2(
        frame->currentUrl().endsWith(QStringLiteral("/%E6%96%B0%20%E9%A1%B5.html")), qPrintable(frame->currentUrl()));
    QVERIFY(frame->currentUrl().startsWith(QStringLiteral("file:///")));

    // The reload has to find the file again from the remembered, encoded address; a second
    // "pageup" proves that it did.
    frame->doReload();
    QTRY_COMPARE(log->types().count(QStringLiteral("pageup")), 2);
}

void TestBrowserFrame::literalSurvivesThePage_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("single quote") << "it's";
    QTest::newRow("double quote") << "say \"hi\"";
    // The value holds a backslash followed by the letter n, not a line break; without escaping,
    // the page would turn the pair into one.
    QTest::newRow("backslash") << "C:\\path\\n";
    QTest::newRow("line breaks") << "one\ntwo\r\nthree";
    // U+2028 and U+2029 ended a line inside string literals in older JavaScript, which made the
    // script a syntax error.
    QTest::newRow("line separator") << QString(QChar(0x2028)) + QStringLiteral("x") + QChar(0x2029);
    // If the quote were not escaped, this text would close the call and run a second one, and
    // "injected" would show up in the log.
    QTest::newRow("closing parenthesis") << "'); record('injected'); ('";
    QTest::newRow("script end tag") << "</script><b>";
    QTest::newRow("control character") << QString(QChar(0x01)) + QStringLiteral("\t");
    // The %1 and %2 would be replaced if the value passed through a later QString::arg call while
    // the script is built.
    QTest::newRow("wide text") << "报价单 %1 %2";
}

void TestBrowserFrame::literalSurvivesThePage()
{
    QFETCH(QString, value);
    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_page1, log);
    pageSendsText(frame.get(), QStringLiteral(R"({"type":"removeloading"})"));
    QTRY_VERIFY(frame->isPageReady());

    frame->executeJavaScript(jsCallScript(QStringLiteral("record"), { value }));
    roundTrip(frame.get(), *log, QStringLiteral("marker"));
    QCOMPARE(log->recorded(), QStringList { value });
}

void TestBrowserFrame::openTabScript()
{
    // The keys stand in alphabetical order, as QJsonObject keeps them, so "param" comes before
    // "type" in the exact text.
    QCOMPARE(makeOpenTabScriptForType(QStringLiteral("t_sales")),
        QStringLiteral(R"(window.jsBundle.openTab('{"param":{},"type":"t_sales"}'))"));

    std::unique_ptr<CommandLog> log;
    auto frame = openFrame(m_page1, log);
    pageSendsText(frame.get(), QStringLiteral(R"({"type":"removeloading"})"));
    QTRY_VERIFY(frame->isPageReady());

    // The text mixes both kinds of quote, a backslash and wide letters because it is escaped
    // twice, first as JSON and then as a JavaScript literal.
    const QVariantMap param { { QStringLiteral("grpId"), 7 },
        { QStringLiteral("name"), QStringLiteral("O'Brien \"\\ 汽配") } };
    frame->executeJavaScript(makeOpenTabScript(QStringLiteral("b_findSaler"), param));
    QTRY_COMPARE(log->recorded().size(), 1);
    // The page's openTab records the string it was given, so parsing that string back shows what
    // survived both steps.
    const QVariantMap opened = QJsonDocument::fromJson(log->recorded().first().toUtf8()).toVariant().toMap();
    QCOMPARE(opened.value(QStringLiteral("type")).toString(), QStringLiteral("b_findSaler"));
    QCOMPARE(opened.value(QStringLiteral("param")).toMap(), param);
}

void TestBrowserFrame::selectPageUrl_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("grpId");
    QTest::addColumn<QString>("ending");
    // A group of 0 adds no grpId, and an empty title gives isShowTitle=0 without a defaultTitle.
    QTest::newRow("no title, no group") << "" << 2 << 0 << "&isDialog=1&type=2&isShowTitle=0";
    QTest::newRow("title and group") << "Topic" << 1 << 15
                                     << "&isDialog=1&type=1&isShowTitle=1&defaultTitle=Topic&grpId=15";
    // Left as they are, & would start a new parameter and # would cut the query short, so they
    // must become %26 and %23.
    QTest::newRow("title with delimiters")
        << "a&b#c" << 1 << 0 << "&isDialog=1&type=1&isShowTitle=1&defaultTitle=a%26b%23c";
}

void TestBrowserFrame::selectPageUrl()
{
    QFETCH(QString, title);
    QFETCH(int, type);
    QFETCH(int, grpId);
    QFETCH(QString, ending);
    const QString url = UserSelectBrowser::selectPageUrl(title, type, grpId);
    QVERIFY2(url.endsWith(ending), qPrintable(url));
    QVERIFY(url.contains(QStringLiteral("/tools/dialog/selectuser?channel=PC&appCode=APP")));
}

void TestBrowserFrame::selectedUsersReplacePicks()
{
    UserSelectBrowser picker;
    CommandLog log(&picker);
    QSignalSpy closed(&picker, &HVBrowserFrame::closeBrowser);
    picker.loadUrl(m_page1, false);
    QVERIFY(waitForPageLoaded(&picker, QStringLiteral("page1.html")));

    // Four users cover the cases in turn: with a roomId, with a group above 0, with group 0 and an
    // empty buId, and with no group at all.
    pageSendsText(&picker,
        QStringLiteral(R"({"type":"onGetSelectedUsers","params":{"title":" Spring ","users":[)"
                       R"({"roomId":"jzt_1_r","buId":"b9","grpId":4},)"
                       R"({"grpId":3,"buId":"b3"},)"
                       R"({"grpId":0,"buId":""},)"
                       R"({"buId":"b5"}]}})"));
    QVERIFY(closed.wait(20000));
    const QList<SelectTarget> targets = picker.selectedTargets();
    QCOMPARE(targets.size(), 4);
    // A roomId decides the kind by itself: the entry becomes kind 2, and the b9 and 4 sent along
    // with it are dropped.
    QCOMPARE(targets[0].kind, 2);
    QCOMPARE(targets[0].roomId, QStringLiteral("jzt_1_r"));
    QCOMPARE(targets[0].buId, QString());
    QCOMPARE(targets[0].grpId, 0);
    // Without a roomId, a group above 0 gives kind 1; group 0 or a missing group gives kind 0, as
    // in the last two entries.
    QCOMPARE(targets[1].kind, 1);
    QCOMPARE(targets[1].grpId, 3);
    QCOMPARE(targets[1].buId, QStringLiteral("b3"));
    QCOMPARE(targets[2].kind, 0);
    QCOMPARE(targets[3].kind, 0);
    QCOMPARE(targets[3].buId, QStringLiteral("b5"));
    // The room entry contributes no id, but the empty buId of the third user is kept, so four
    // targets give three ids.
    QCOMPARE(picker.selectedUserIds(), (QStringList { QStringLiteral("b3"), QString(), QStringLiteral("b5") }));
    // The title keeps its outer spaces.
    QCOMPARE(picker.selectedTitle(), QStringLiteral(" Spring "));

    // A second answer replaces the first entirely; an empty one still closes.
    pageSendsText(&picker, QStringLiteral(R"({"type":"onGetSelectedUsers","params":{"users":[]}})"));
    QVERIFY(closed.wait(20000));
    QVERIFY(picker.selectedTargets().isEmpty());
    QVERIFY(picker.selectedUserIds().isEmpty());
    QVERIFY(picker.selectedTitle().isEmpty());
    // The picker's command is its own.
    QVERIFY(!log.types().contains(QStringLiteral("onGetSelectedUsers")));
}

void TestBrowserFrame::phpDialogHostsPageAndClosesOnRequest()
{
    // The dialog deletes itself when closed, so a QPointer is used; it turns null at that moment
    // and does not dangle.
    QPointer<CPhpDialog> dialog = CPhpDialog::createDialog(480, 320, nullptr, Qt::NonModal);
    QCOMPARE(dialog->minimumSize(), QSize(480, 320));
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    dialog->setPageTitle(QStringLiteral("公告"));
    QCOMPARE(dialog->windowTitle(), QGuiApplication::applicationDisplayName() + QStringLiteral("-公告"));

    QPointer<QWidget> first = new QLabel(QStringLiteral("plain"));
    dialog->setBrowser(first);
    auto* frame = new HVBrowserFrame;
    CommandLog log(frame);
    frame->loadUrl(m_page1, false);
    dialog->setBrowser(frame);
    // setBrowser deletes the widget it replaces before returning, so a caller must not use the old
    // one afterwards.
    QVERIFY(first.isNull());
    QCOMPARE(dialog->browser(), frame);
    dialog->show();
    QVERIFY(log.waitFor(QStringLiteral("pageup")) >= 0);

    pageSendsText(frame, QStringLiteral(R"({"type":"closewindow"})"));
    // Closing and deleting happen from the event loop after the page's command arrives, so the
    // pointer is polled.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 20000);
}

void TestBrowserFrame::adsAnswer_data()
{
    // The amounts are raw JSON put into the command, so "\"3\"" reaches the page class as a string
    // while the others are numbers.
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<bool>("hasAds");
    QTest::newRow("none") << QStringList { "0" } << false;
    QTest::newRow("negative") << QStringList { "-2" } << false;
    QTest::newRow("text number") << QStringList { "\"3\"" } << true;
    // A later zero does not cancel an earlier positive amount.
    QTest::newRow("positive then zero") << QStringList { "2", "0" } << true;
}

void TestBrowserFrame::adsAnswer()
{
    QFETCH(QStringList, amounts);
    QFETCH(bool, hasAds);
    HVAdsBrowser ads;
    QSignalSpy finished(&ads, &HVAdsBrowser::loadFinished);
    ads.loadRawUrl(m_page1);
    QVERIFY(waitForPageLoaded(&ads, QStringLiteral("page1.html")));
    for (const QString& amount : amounts) {
        pageSendsText(&ads, QStringLiteral(R"({"type":"ads","params":{"amount":%1}})").arg(amount));
        // Waiting for each answer makes sure the amounts are handled one by one, and before
        // waitForAds is asked.
        QVERIFY(finished.wait(20000));
    }
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(ads.waitForAds(), hasAds);
    // With the answer already in, waitForAds has to return promptly and not sit out a long wait.
    QVERIFY(timer.elapsed() < 5000);
}

void TestBrowserFrame::playerReportsPlayAndEnd()
{
    QVERIFY(!PlayerBrowser::instance());
    QWidget host;
    QWidget other;
    PlayerBrowser* player = PlayerBrowser::createInstance(&host);
    // A second call returns the existing player and ignores its new parent, so the first host
    // stays the owner.
    QCOMPARE(PlayerBrowser::createInstance(&other), player);
    QCOMPARE(player->parentWidget(), &host);
    // Creating the player also registers it as the one NotifySound uses; deleting it below must
    // undo that.
    QCOMPARE(NotifySound::player(), static_cast<NotifyPlayer*>(player));
    QVERIFY(QFileInfo::exists(PlayerBrowser::pagePath()));
    // Generated pages are private to the user, never beside the program.
    QCOMPARE(TestHome::unixMode(PlayerBrowser::pagePath()), 0600);
    QCOMPARE(TestHome::unixMode(QFileInfo(PlayerBrowser::pagePath()).path()), 0700);
    QVERIFY(QFileInfo(PlayerBrowser::pagePath()).path() != QCoreApplication::applicationDirPath());

    QVERIFY(m_home.writeFile(QStringLiteral("sound/silence.wav"), silentWav()));
    // Asked for before the page exists: it plays once the page is up.
    player->playMessage(m_home.filePath(QStringLiteral("sound/silence.wav")));
    QVERIFY(!player->isPlaying());
    // The flag rises only once sound really plays, not when it is asked for, and falls again when
    // the half-second clip ends.
    QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 20000);

    // Deleted by hand to check the cleanup; Qt takes a deleted child off its parent, so the host
    // does not delete it again.
    delete player;
    QVERIFY(!PlayerBrowser::instance());
    QVERIFY(!NotifySound::player());
}

int main(int argc, char** argv)
{
    // The engine is set up before the application object exists; Qt WebEngine needs its OpenGL
    // context sharing arranged by then.
    initializeCef();
    QApplication app(argc, argv);
    TestBrowserFrame test;
    // The result is kept so that the engine is shut down whether or not tests failed, while the
    // application object is still alive.
    const int result = QTest::qExec(&test, argc, argv);
    shutdownCef();
    return result;
}

#include "tst_browserframe.moc"
