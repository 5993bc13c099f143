/*
 * Qt Test cases that drive a CLoadingWnd through loadingState values 0 to 3 and check what a user
 * would see. Each test shows a fresh parent page, builds the window on it, then changes state by
 * setLoadingState, a button click or a timer running out. Inner widgets are found by object name
 * and timers by interval, so renaming a widget or changing a duration breaks the lookups here.
 */
#include "CLoadingWnd.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

class TestLoadingWnd : public QObject
{
    Q_OBJECT

private slots:
    void startsHiddenOnTheLoadingPage_data();
    void startsHiddenOnTheLoadingPage();
    void quickLoadStaysCoveredUntilMinimumTime();
    void lateLoadHidesAtOnce();
    void timeoutShowsFailurePage();
    void reloadLinkAsksForReloadAndLoadsAgain();
    void restartLinkKeepsLoading();
    void animationCyclesThreePictures();

private:
    static QTimer* timerWithInterval(CLoadingWnd& wnd, int interval);
};

// Returns the first descendant timer with exactly this interval in milliseconds, or nullptr if
// none has it. The interval is the timer's only identity here, so a look-up fails once that
// interval is changed.
QTimer* TestLoadingWnd::timerWithInterval(CLoadingWnd& wnd, int interval)
{
    const auto timers = wnd.findChildren<QTimer*>();
    for (QTimer* timer : timers) {
        if (timer->interval() == interval)
            return timer;
    }
    return nullptr;
}

void TestLoadingWnd::startsHiddenOnTheLoadingPage_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("restartHintShown");
    QTest::newRow("mode 0 keeps the restart hint") << 0 << true;
    QTest::newRow("mode 1 hides it") << 1 << false;
}

void TestLoadingWnd::startsHiddenOnTheLoadingPage()
{
    QFETCH(int, mode);
    QFETCH(bool, restartHintShown);
    // Declared before wnd so that wnd is destroyed first; a parent widget deletes its remaining
    // children, which must not happen to a stack object.
    QWidget page;
    page.resize(400, 300);
    page.show();
    CLoadingWnd wnd(mode, &page);
    QCOMPARE(wnd.loadingState(), 0);
    QVERIFY(!wnd.isVisible());
    QCOMPARE(wnd.findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 0);
    // isVisibleTo ignores that wnd itself is hidden; isVisible would be false for both rows.
    QCOMPARE(wnd.findChild<QFrame*>("framerestarttimer")->isVisibleTo(&wnd), restartHintShown);
    QCOMPARE(wnd.styleSheet(), QStringLiteral("CLoadingWnd{border:0px;background:#ffffff;}"));
}

void TestLoadingWnd::quickLoadStaysCoveredUntilMinimumTime()
{
    QWidget page;
    page.show();
    CLoadingWnd wnd(1, &page);
    wnd.setLoadingState(1);
    QVERIFY(wnd.isVisible());
    wnd.setLoadingState(2);
    QVERIFY(wnd.isVisible());
    // Attaching the spy after state 2 is early enough, because a timer fires only once the event
    // loop runs, here inside wait.
    QSignalSpy minimum(timerWithInterval(wnd, 500), &QTimer::timeout);
    QVERIFY(minimum.wait(2000));
    QVERIFY(!wnd.isVisible());
    QCOMPARE(wnd.loadingState(), 2);
}

void TestLoadingWnd::lateLoadHidesAtOnce()
{
    QWidget page;
    page.show();
    CLoadingWnd wnd(1, &page);
    wnd.setLoadingState(1);
    QSignalSpy minimum(timerWithInterval(wnd, 500), &QTimer::timeout);
    QVERIFY(minimum.wait(2000));
    QVERIFY(wnd.isVisible());
    wnd.setLoadingState(2);
    QVERIFY(!wnd.isVisible());
}

void TestLoadingWnd::timeoutShowsFailurePage()
{
    QWidget page;
    page.show();
    CLoadingWnd wnd(1, &page);
    // Checks the default before the next line replaces it; afterwards a search for 15000 would no
    // longer find this timer.
    QVERIFY(timerWithInterval(wnd, 15000));
    wnd.setTimeoutInterval(50);
    wnd.setLoadingState(1);
    auto* stack = wnd.findChild<QStackedWidget*>("stackedWidget");
    // Polls for up to 5 seconds by default, so the 15000 ms default would outlast it; 50 ms fits
    // easily.
    QTRY_COMPARE(wnd.loadingState(), 3);
    QCOMPARE(stack->currentIndex(), 1);
    QVERIFY(wnd.isVisible());
    QVERIFY(!timerWithInterval(wnd, 200)->isActive());
    QCOMPARE(wnd.findChild<QLabel*>("label_3")->text(), QStringLiteral("好尴尬！"));
    QCOMPARE(wnd.findChild<QLabel*>("label_4")->text(), QStringLiteral("页面加载失败，请尝试"));
    QCOMPARE(wnd.findChild<QPushButton*>("pushButtonReload")->text(), QStringLiteral("重新加载"));
}

void TestLoadingWnd::reloadLinkAsksForReloadAndLoadsAgain()
{
    QWidget page;
    page.show();
    CLoadingWnd wnd(1, &page);
    wnd.setLoadingState(1);
    wnd.setLoadingState(3);
    auto* stack = wnd.findChild<QStackedWidget*>("stackedWidget");
    QCOMPARE(stack->currentIndex(), 1);
    // Created after the move to state 3, so the count covers the click alone.
    QSignalSpy reload(&wnd, &CLoadingWnd::sg_webReload);
    QTest::mouseClick(wnd.findChild<QPushButton*>("pushButtonReload"), Qt::LeftButton);
    QCOMPARE(reload.count(), 1);
    QCOMPARE(wnd.loadingState(), 1);
    QCOMPARE(stack->currentIndex(), 0);
}

void TestLoadingWnd::restartLinkKeepsLoading()
{
    QWidget page;
    page.show();
    CLoadingWnd wnd(0, &page);
    wnd.setLoadingState(1);
    QSignalSpy reload(&wnd, &CLoadingWnd::sg_webReload);
    QTest::mouseClick(wnd.findChild<QPushButton*>("pushButtonReStartTimer"), Qt::LeftButton);
    QCOMPARE(reload.count(), 1);
    QCOMPARE(wnd.loadingState(), 1);
    QVERIFY(timerWithInterval(wnd, 15000)->isActive());
}

void TestLoadingWnd::animationCyclesThreePictures()
{
    QWidget page;
    page.show();
    CLoadingWnd wnd(1, &page);
    auto* picture = wnd.findChild<QLabel*>("label");
    QVERIFY(picture->styleSheet().contains("msgpage/1.png"));
    wnd.setLoadingState(1);
    // Each wait needs a new tick, so the pictures run 1, 2, 3 and back to 1 over three ticks.
    QSignalSpy tick(timerWithInterval(wnd, 200), &QTimer::timeout);
    QVERIFY(tick.wait(2000));
    QVERIFY(picture->styleSheet().contains("msgpage/2.png"));
    QVERIFY(tick.wait(2000));
    QVERIFY(picture->styleSheet().contains("msgpage/3.png"));
    QVERIFY(tick.wait(2000));
    QVERIFY(picture->styleSheet().contains("msgpage/1.png"));
}

QTEST_MAIN(TestLoadingWnd)
#include "tst_loadingwnd.moc"
