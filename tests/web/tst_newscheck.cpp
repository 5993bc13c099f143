/*
 * Checks that a background look runs on a pool thread, that its find is delivered on the main
 * thread, and that a find is dropped once its check is stopped or destroyed. A look returns a
 * function, and that function is the find, run later through the event loop. The tests therefore
 * have to turn the loop before they read a delivery count. Before final counts are compared they
 * wait for the number of running checks to reach 0 and for the pool to fall idle, which also keeps
 * a look from outliving the locals it refers to.
 */
#include "NewsCheck.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <vector>

namespace {

// An upper limit and not a delay: the waits return as soon as their condition holds.
constexpr int kWaitMs = 20000;

// What the looks of one check did; touched by the pool thread (looks) and the
// GUI thread (deliveries).
struct Counts
{
    // Atomic because the pool thread raises it while the test reads it.
    std::atomic<int> looks { 0 };
    int delivered = 0; // GUI thread only
    bool offThread = false; // a delivery ran elsewhere than on the GUI thread
};

// The outer function is the look and the inner one its find. Both keep the bare pointer, so the
// Counts must outlive the check and whatever it still has queued.
NewsCheck::Look countingLook(Counts* counts)
{
    return [counts]() -> std::function<void()> {
        ++counts->looks;
        return [counts] {
            ++counts->delivered;
            // The application object belongs to the thread that created it, so its thread stands
            // for the main one.
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                counts->offThread = true;
        };
    };
}

} // namespace

class TestNewsCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void looksAtOnceThenEveryInterval();
    void stopEndsTheWaitAtOnce_data();
    void stopEndsTheWaitAtOnce();
    void lateFindIsDropped_data();
    void lateFindIsDropped();
    void checksStartAndStopSideBySide();
};

void TestNewsCheck::initTestCase()
{
    // Repeating checks hold a pool thread each while they run.
    QThreadPool::globalInstance()->setMaxThreadCount(qMax(QThreadPool::globalInstance()->maxThreadCount(), 8));
}

void TestNewsCheck::init()
{
    // The number covers the checks of the whole process, so one left over from an earlier test
    // would spoil the comparisons with 1 and 0.
    QTRY_COMPARE_WITH_TIMEOUT(NewsCheck::running(), 0, kWaitMs);
}

void TestNewsCheck::looksAtOnceThenEveryInterval()
{
    Counts counts;
    auto check = std::make_unique<NewsCheck>(countingLook(&counts), 20);
    check->start();
    check->start(); // once only
    // A second loop started by the second call would make this 2.
    QCOMPARE(NewsCheck::running(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(counts.delivered >= 3, kWaitMs);
    QVERIFY(!counts.offThread);
    check->stop();
    QTRY_COMPARE_WITH_TIMEOUT(NewsCheck::running(), 0, kWaitMs);
    // The loop has ended: no look after it.
    const int looks = counts.looks;
    // Blocks until the pool is idle, so a look begun late would be in the count that follows.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kWaitMs));
    QCOMPARE(counts.looks.load(), looks);
}

void TestNewsCheck::stopEndsTheWaitAtOnce_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("stopped") << false;
    QTest::newRow("owner destroyed") << true;
}

void TestNewsCheck::stopEndsTheWaitAtOnce()
{
    QFETCH(bool, destroy);
    Counts counts;
    // Ten minutes between looks: only a stop that wakes the wait ends it in time.
    auto check = std::make_unique<NewsCheck>(countingLook(&counts), 10 * 60 * 1000);
    check->start();
    QTRY_COMPARE_WITH_TIMEOUT(counts.delivered, 1, kWaitMs);
    if (destroy)
        check.reset();
    else
        check->stop();
    QTRY_COMPARE_WITH_TIMEOUT(NewsCheck::running(), 0, kWaitMs);
    // Waking the wait must end the loop and not lead to another look.
    QCOMPARE(counts.looks.load(), 1);
}

void TestNewsCheck::lateFindIsDropped_data()
{
    QTest::addColumn<bool>("repeating");
    QTest::addColumn<bool>("whileLooking"); // stopped during the request, else before the GUI thread turns
    QTest::addColumn<bool>("destroy");
    QTest::addColumn<int>("delivered");
    QTest::newRow("once, stopped while looking") << false << true << false << 0;
    QTest::newRow("once, owner destroyed while looking") << false << true << true << 0;
    QTest::newRow("repeating, stopped while looking") << true << true << false << 0;
    QTest::newRow("once, stopped before delivery") << false << false << false << 0;
    QTest::newRow("once, owner destroyed before delivery") << false << false << true << 0;
    QTest::newRow("once, still running") << false << false << false << 1;
}

void TestNewsCheck::lateFindIsDropped()
{
    QFETCH(bool, repeating);
    QFETCH(bool, whileLooking);
    QFETCH(bool, destroy);
    QFETCH(int, delivered);
    // An expected count of 0 doubles as the order to stop or destroy the check.
    const bool stopIt = delivered == 0;

    Counts counts;
    // entered tells the test that the look has begun, and release holds it there, so the stop
    // falls inside the look without any guess at timing. The look must be copyable for
    // std::function, hence the shared future.
    std::atomic<bool> entered { false };
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto look = [&, released]() -> std::function<void()> {
        ++counts.looks;
        entered = true;
        if (whileLooking)
            released.wait();
        return [&counts] { ++counts.delivered; };
    };
    auto check = std::make_unique<NewsCheck>(look, 10 * 60 * 1000);
    if (repeating)
        check->start();
    else
        check->lookOnce();

    if (whileLooking) {
        QTRY_VERIFY_WITH_TIMEOUT(entered.load(), kWaitMs);
    } else {
        // The look is over and its find queued; the GUI thread has not turned.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(kWaitMs));
        QCOMPARE(counts.looks.load(), 1);
    }
    if (stopIt) {
        if (destroy)
            check.reset();
        else
            check->stop();
    }
    // Released after the stop, so the look returns its find to a check that has already ended.
    // Where the look does not wait, this changes nothing.
    release.set_value();
    QTRY_COMPARE_WITH_TIMEOUT(NewsCheck::running(), 0, kWaitMs);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kWaitMs));
    // Gives every queued find its chance to run; without this a count of 0 could just mean that
    // the delivery was still to come.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(counts.delivered, delivered);
    QCOMPARE(counts.looks.load(), 1);
}

void TestNewsCheck::checksStartAndStopSideBySide()
{
    // Several checks looking every millisecond, single looks in between, then
    // stopped and destroyed while their finds are on the way.
    constexpr int kChecks = 4;
    // Each Counts has its own allocation, so the pointers held by the looks stay good while the
    // vector grows. Declared before the checks, they are also destroyed after them.
    std::vector<std::unique_ptr<Counts>> counts;
    std::vector<std::unique_ptr<NewsCheck>> checks;
    for (int i = 0; i < kChecks; ++i) {
        counts.push_back(std::make_unique<Counts>());
        checks.push_back(std::make_unique<NewsCheck>(countingLook(counts.back().get()), 1));
        checks.back()->start();
    }
    for (int round = 0; round < 20; ++round) {
        for (auto& check : checks)
            check->lookOnce();
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(counts.begin(), counts.end(), [](const auto& c) { return c->delivered >= 5; }), kWaitMs);
    for (int i = 0; i < kChecks; ++i) {
        // Checks 1 and 3 are stopped, 0 and 2 destroyed, so both ways of ending happen next to
        // each other.
        if (i % 2)
            checks[i]->stop();
        else
            checks[i].reset();
    }
    QTRY_COMPARE_WITH_TIMEOUT(NewsCheck::running(), 0, kWaitMs);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kWaitMs));
    std::vector<int> before;
    for (const auto& c : counts)
        before.push_back(c->delivered);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (int i = 0; i < kChecks; ++i) {
        // The count was taken with the pool idle, so a rise here could come only from a find
        // delivered after its check had ended.
        QCOMPARE(counts[i]->delivered, before[i]);
        QVERIFY(!counts[i]->offThread);
    }
}

// No windows are needed: a core application already has the event loop that brings the deliveries.
QTEST_GUILESS_MAIN(TestNewsCheck)
#include "tst_newscheck.moc"
