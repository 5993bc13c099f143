/*
 * Exercises the StrictButton badge and its StrictSelectInfoWnd against a local fake REST server.
 * Giving a badge an organisation id creates or reuses its window, which requests the details in
 * the background and reports the outcome through sgDetailsLoaded. Handlers hold their answers on
 * semaphores, so a test decides whether a reply arrives before or after a given step. The server,
 * the API address and the static retry interval are shared by the whole run, so handlers and
 * recorded requests are reset before each test and the thread pool is drained after it.
 */
#include "ApiService.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "StrictButton.h"
#include "StrictSelectInfoWnd.h"
#include "StrictSelectionInfo.h"
#include "TestHome.h"

#include <QLabel>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <atomic>

namespace {

// The API address set in initTestCase ends in /ctx/tks2/, and the client's request completes it to
// this path. Replies and request counts are looked up by it, so the two must agree.
constexpr auto kPath = "/ctx/tks2/osss003";

// Builds the whole reply envelope, with the record two levels down under result and
// strictSelectionInfoExt. The strictSelection flag is fixed at 1; only the three strings vary
// between tests.
QVariantMap details(const QString& name, const QString& deposit, const QString& scope)
{
    return QVariantMap { { QStringLiteral("retCode"), QStringLiteral("200") },
        { QStringLiteral("result"),
            QVariantMap { { QStringLiteral("strictSelectionInfoExt"),
                QVariantMap { { QStringLiteral("organName"), name }, { QStringLiteral("strictSelection"), 1 },
                    { QStringLiteral("baseDeposit"), deposit }, { QStringLiteral("scope"), scope } } } } } };
}

// sendEvent delivers at once, so the effect can be checked on the next line, and the result does
// not depend on where the real pointer is.
void hover(QWidget* widget, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestStrictSelect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void recordsReadTheirKeys();
    void windowIsFilledWithoutBlocking();
    void failuresKeepTheLabels_data();
    void failuresKeepTheLabels();
    void onlyTheLatestOrganisationIsShown();
    void replyAfterTheBadgeIsGone();
    void badgeWithoutOrganisationShowsNothing();
    void hoverShowsTheWindowAboveTheBadge();
    void longScopeWraps();
    void windowPaintsItsBorder();

private:
    void waitForPoolToSettle();

    TestHome m_home;
    FakeRestServer m_server;
    // Holds the static interval found at the start, so that cleanupTestCase can put it back.
    int m_retryInterval = 0;
};

void TestStrictSelect::initTestCase()
{
    QVERIFY(m_server.start());
    // The old value has to be read before it is overwritten. Zero keeps the failing cases from
    // waiting out the interval.
    m_retryInterval = ApiServiceBase::RetryInterval;
    ApiServiceBase::RetryInterval = 0;
    // The address is taken from the server only after start() has succeeded.
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
}

void TestStrictSelect::cleanupTestCase()
{
    ApiServiceBase::RetryInterval = m_retryInterval;
}

void TestStrictSelect::init()
{
    // Handlers capture locals of the test that set them by reference, so one left over from an
    // earlier test must not be called again. The recorded requests are cleared too, since some
    // tests expect a count of exactly 0 or 1.
    m_server.setHandler(nullptr);
    m_server.clearRequests();
}

void TestStrictSelect::cleanup()
{
    // This also runs after a test that failed and returned early, so a request it left running
    // cannot show up in the next test.
    waitForPoolToSettle();
}

// The 20 second limit is longer than the 10 seconds a handler may wait on its semaphore, so even a
// handler that timed out has finished by then. Workers must be idle before the events are sent, or
// a reply posted later would be missed. On a timeout the macro returns from this helper only, not
// from the calling test.
void TestStrictSelect::waitForPoolToSettle()
{
    // Every request has run and posted its reply; deliver what is queued.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
}

void TestStrictSelect::recordsReadTheirKeys()
{
    StrictSelectionInfo info;
    // The record is loaded from the inside of result, so the outer envelope is taken off by hand
    // here.
    info.loadMap(details(QStringLiteral("甲"), QStringLiteral("5000"), QStringLiteral("刹车片"))
                     .value(QStringLiteral("result"))
                     .toMap());
    QCOMPARE(info.strictSelectionInfoExt.organName, QStringLiteral("甲"));
    QCOMPARE(info.strictSelectionInfoExt.strictSelection, 1);
    QCOMPARE(info.strictSelectionInfoExt.baseDeposit, QStringLiteral("5000"));
    QCOMPARE(info.strictSelectionInfoExt.scope, QStringLiteral("刹车片"));

    // Writing must use the same nested key as reading, or a record would not survive a round trip.
    const QVariantMap written = info.toMap();
    QCOMPARE(written.value(QStringLiteral("strictSelectionInfoExt")).toMap().value(QStringLiteral("scope")).toString(),
        QStringLiteral("刹车片"));

    // Missing keys are no error: the name stays empty and the number is 0.
    StrictSelectionInfo empty;
    empty.loadMap(QVariantMap());
    QVERIFY(empty.strictSelectionInfoExt.organName.isEmpty());
    QCOMPARE(empty.strictSelectionInfoExt.strictSelection, 0);
}

void TestStrictSelect::windowIsFilledWithoutBlocking()
{
    // The server answers only once setOrganId has returned: were the request
    // made on the GUI thread, it would never be answered in time.
    QSemaphore returned;
    // Atomic, so the test does not rely on the handler running on the same thread as the final
    // check.
    std::atomic<bool> answeredAfterReturn { false };
    m_server.setHandler([&](const FakeRestServer::Recorded&) {
        // The semaphore starts at zero, so this waits until the test releases it. If setOrganId
        // blocked on the reply, the release could not come, and after 10 seconds the result would
        // be false.
        answeredAfterReturn = returned.tryAcquire(1, 10000);
        return FakeRestServer::json(
            details(QStringLiteral("某某汽配有限公司"), QStringLiteral("10000"), QStringLiteral("发动机配件")));
    });

    StrictButton badge(QStringLiteral("严选"));
    QCOMPARE(badge.text(), QStringLiteral("严选"));
    QCOMPARE(badge.size(), QSize(32, 20));
    badge.setOrganId(42);
    returned.release();

    StrictSelectInfoWnd* window = badge.infoWindow();
    QVERIFY(window);
    // No event loop has run since setOrganId, so the reply cannot have been delivered: the label
    // still shows its initial text, and a spy created now misses nothing.
    QCOMPARE(window->form().labelOrganName->text(), QStringLiteral("机构名称"));
    QSignalSpy loaded(window, &StrictSelectInfoWnd::sgDetailsLoaded);
    // Longer than the handler's 10 seconds, so a blocked call shows up as a false
    // answeredAfterReturn rather than as a missing signal.
    QVERIFY(loaded.wait(15000));
    QVERIFY(answeredAfterReturn);
    QCOMPARE(loaded.at(0).at(0).toBool(), true);
    QCOMPARE(window->form().labelOrganName->text(), QStringLiteral("某某汽配有限公司"));
    QCOMPARE(window->form().labelBaseDeposit->text(), QStringLiteral("10000"));
    QCOMPARE(window->form().labelScope->text(), QStringLiteral("发动机配件"));

    const FakeRestServer::Recorded request = m_server.lastRequest(QString::fromLatin1(kPath));
    const QVariant organIds = request.map().value(QStringLiteral("param")).toMap().value(QStringLiteral("organIds"));
    // toInt() would accept the string "42" as well, which is why the type is checked separately
    // below.
    QCOMPARE(organIds.toInt(), 42);
    QVERIFY(organIds.userType() != QMetaType::QString); // a number on the wire
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kPath)), 1);
}

void TestStrictSelect::failuresKeepTheLabels_data()
{
    // The three kinds fail at different stages: a readable answer with an error code, no answer at
    // all, and a body that cannot be parsed.
    QTest::addColumn<QString>("kind");
    QTest::newRow("service error") << "service";
    QTest::newRow("no connection") << "dropped";
    QTest::newRow("not JSON") << "junk";
}

void TestStrictSelect::failuresKeepTheLabels()
{
    QFETCH(QString, kind);
    if (kind == QLatin1String("service"))
        m_server.setReply(QString::fromLatin1(kPath),
            FakeRestServer::json(QVariantMap { { QStringLiteral("retCode"), QStringLiteral("500") },
                { QStringLiteral("retMsg"), QStringLiteral("机构不存在") } }));
    else if (kind == QLatin1String("dropped"))
        m_server.setReply(QString::fromLatin1(kPath), FakeRestServer::dropped());
    else
        m_server.setReply(QString::fromLatin1(kPath), FakeRestServer::raw("<html>busy</html>"));

    // Passing an id to the constructor starts the load by itself, without a badge. The signal
    // arrives through the event loop, so the spy can still be attached afterwards.
    StrictSelectInfoWnd window(7);
    QSignalSpy loaded(&window, &StrictSelectInfoWnd::sgDetailsLoaded);
    QVERIFY(loaded.wait(15000));
    // A failure is still announced, with false, so a listener is not left waiting.
    QCOMPARE(loaded.at(0).at(0).toBool(), false);
    QCOMPARE(window.form().labelOrganName->text(), QStringLiteral("机构名称"));
    QVERIFY(window.form().labelBaseDeposit->text().isEmpty());
    QVERIFY(window.form().labelScope->text().isEmpty());
}

void TestStrictSelect::onlyTheLatestOrganisationIsShown()
{
    // Organisation 1 answers last; the badge now stands for organisation 2.
    QSemaphore releaseFirst;
    // Request 1 waits here while request 2 is answered at once, so the replies come back in the
    // opposite order to the calls.
    m_server.setHandler([&](const FakeRestServer::Recorded& request) {
        const int organ = request.map().value("param").toMap().value("organIds").toInt();
        if (organ == 1) {
            releaseFirst.tryAcquire(1, 10000);
            return FakeRestServer::json(details(QStringLiteral("旧机构"), QStringLiteral("1"), QStringLiteral("旧")));
        }
        return FakeRestServer::json(details(QStringLiteral("新机构"), QStringLiteral("2"), QStringLiteral("新")));
    });

    StrictButton badge;
    badge.setOrganId(1);
    StrictSelectInfoWnd* window = badge.infoWindow();
    // Request 1 must have reached the server before the id changes; otherwise it would not be
    // certain that an outdated reply is under way.
    QVERIFY(m_server.waitForRequests(QString::fromLatin1(kPath), 1));
    badge.setOrganId(2);
    QCOMPARE(badge.infoWindow(), window); // reused, not replaced
    QCOMPARE(window->organId(), 2);

    QSignalSpy loaded(window, &StrictSelectInfoWnd::sgDetailsLoaded);
    QVERIFY(loaded.wait(15000));
    QCOMPARE(window->form().labelOrganName->text(), QStringLiteral("新机构"));

    // Only now can the outdated reply come in. Once the pool is drained the labels are unchanged
    // and the spy still counts 1, so that reply neither wrote text nor emitted the signal.
    releaseFirst.release();
    waitForPoolToSettle();
    QCOMPARE(window->form().labelOrganName->text(), QStringLiteral("新机构"));
    QCOMPARE(window->form().labelScope->text(), QStringLiteral("新"));
    QCOMPARE(loaded.count(), 1);
}

void TestStrictSelect::replyAfterTheBadgeIsGone()
{
    QSemaphore release;
    m_server.setHandler([&](const FakeRestServer::Recorded&) {
        release.tryAcquire(1, 10000);
        return FakeRestServer::json(details(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")));
    });
    {
        StrictButton badge;
        badge.setOrganId(9);
        // The block ends, and the badge is destroyed, only when the request is known to be held in
        // the handler.
        QVERIFY(m_server.waitForRequests(QString::fromLatin1(kPath), 1));
    }
    release.release();
    // The late reply finds no window; it must neither crash nor write anywhere.
    waitForPoolToSettle();
}

void TestStrictSelect::badgeWithoutOrganisationShowsNothing()
{
    StrictButton badge;
    // The window is made on the first setOrganId, so until then there is none, and hovering
    // neither creates one nor sends a request.
    QVERIFY(!badge.infoWindow());
    hover(&badge, QEvent::Enter);
    hover(&badge, QEvent::Leave);
    QVERIFY(!badge.infoWindow());
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kPath)), 0);
}

void TestStrictSelect::hoverShowsTheWindowAboveTheBadge()
{
    m_server.setReply(QString::fromLatin1(kPath),
        FakeRestServer::json(details(QStringLiteral("某机构"), QStringLiteral("3"), QStringLiteral("轮胎"))));
    QWidget row;
    // Leaves room above the badge: it sits at about y = 412 on the screen, so a window 150 high
    // starts near y = 262 and is not pushed off the top.
    row.move(300, 400);
    auto* badge = new StrictButton(QStringLiteral("严选"), &row);
    badge->move(25, 12);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));

    badge->setOrganId(3);
    StrictSelectInfoWnd* window = badge->infoWindow();
    QVERIFY(window);
    // Without a parent the window is top-level, so it is not clipped to the row and can lie above
    // it.
    QVERIFY(!window->parentWidget());
    QVERIFY(window->windowFlags() & Qt::Tool);
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(window->isHidden());

    hover(badge, QEvent::Enter);
    QVERIFY(window->isVisible());
    QCOMPARE(window->size(), QSize(260, 150));
    // Its bottom-left corner sits on the badge's top-left corner.
    QCOMPARE(window->pos(), badge->mapToGlobal(QPoint(0, -150)));
    hover(badge, QEvent::Leave);
    QVERIFY(window->isHidden());
}

void TestStrictSelect::longScopeWraps()
{
    const QString scope
        = QStringLiteral("发动机配件、底盘配件、电器配件、车身附件、滤清器、刹车片、轮胎、蓄电池、润滑油");
    m_server.setReply(QString::fromLatin1(kPath),
        FakeRestServer::json(details(QStringLiteral("某机构"), QStringLiteral("3"), scope)));
    StrictSelectInfoWnd window(5);
    QSignalSpy loaded(&window, &StrictSelectInfoWnd::sgDetailsLoaded);
    QVERIFY(loaded.wait(15000));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLabel* label = window.form().labelScope;
    QCOMPARE(label->text(), scope);
    QVERIFY(label->wordWrap());
    // On one line the text would be wider than the label; the next check confirms that at this
    // width it needs more than one line of height.
    QVERIFY(label->width() < label->fontMetrics().horizontalAdvance(scope));
    QVERIFY(label->heightForWidth(label->width()) > label->fontMetrics().height());
}

void TestStrictSelect::windowPaintsItsBorder()
{
    StrictSelectInfoWnd window; // nothing to load
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = window.grab().toImage();
    // The grab has this size only at a device pixel ratio of 1, which the pixel positions below
    // rely on too. They are the middles of the outermost columns, 0 and 259, and rows, 0 and 149;
    // the last point lies inside the border near the bottom-right corner.
    QCOMPARE(image.size(), QSize(260, 150));
    const QColor border(0xd3, 0xdc, 0xe6);
    QCOMPARE(image.pixelColor(0, 75), border);
    QCOMPARE(image.pixelColor(259, 75), border);
    QCOMPARE(image.pixelColor(130, 0), border);
    QCOMPARE(image.pixelColor(130, 149), border);
    QCOMPARE(image.pixelColor(250, 140), QColor(Qt::white));
}

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestStrictSelect)
#include "tst_strictselect.moc"
