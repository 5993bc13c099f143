/*
 * Checks how work run on the global thread pool gets its result back through Qt signals.
 * BackgroundWorker::start takes a function returning void*, and the pointer arrives in a slot on
 * the thread the receiver lives in, or as null if the function throws. A Task can also be used
 * directly, either run by hand or in a form that reports several states before its last one.
 * Results that cross threads are queued, so the tests wait with QTRY macros, which run the event
 * loop. The other tests cover creating the singletons once under concurrent calls, the slot object
 * that deletes itself, and the small signal classes.
 */
#include "BackgroundWorker.h"
#include "HVSignalInt.h"
#include "HVSignalNoParameters.h"
#include "HVSignalString.h"
#include "HVSingletonHolder.h"
#include "HVSlotsPVOID.h"
#include "StateNotifier.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <stdexcept>

namespace {

// Records each result with the thread the slot ran on. It needs no lock as long as the slot runs
// on the thread that owns the receiver. It does not own the pointers, so a test that gets an
// object must delete it.
class Receiver : public QObject
{
    Q_OBJECT
public:
    QList<void*> results;
    QList<QThread*> threads;

public slots:
    void on_apiTest_finished(void* p)
    {
        results.append(p);
        threads.append(QThread::currentThread());
    }
};

// Atomic because several constructors would run at once if the holder let more than one caller
// through.
std::atomic<int> g_created { 0 };

struct Counted
{
    Counted()
    {
        ++g_created;
        // Widen the window in which other first callers arrive.
        for (int i = 0; i < 1000; ++i)
            QThread::yieldCurrentThread();
    }
};

Counted* createCounted()
{
    return new Counted;
}

// Starts kThreads threads that call fn at the same moment.
template <typename Fn> bool runTogether(int count, Fn fn)
{
    // ready counts the threads that have reached the starting line, and go releases them. The
    // threads use both by reference, so this function must not return before each of them has
    // ended.
    std::atomic<int> ready { 0 };
    std::atomic<bool> go { false };
    QList<QThread*> threads;
    for (int i = 0; i < count; ++i) {
        // i is captured by value because the loop changes it while the thread is still starting.
        threads.append(QThread::create([&, i] {
            ++ready;
            while (!go)
                QThread::yieldCurrentThread();
            fn(i);
        }));
        threads.last()->start();
    }
    // Waits until all threads are spinning. Raising go earlier would let the first ones finish fn
    // before the last ones had started.
    while (ready < count)
        QThread::yieldCurrentThread();
    go = true;
    // Eight threads spinning at once can take long on a loaded machine. A
    // thread still running is waited for, never destroyed (that aborts).
    QDeadlineTimer deadline(120000);
    bool ok = true;
    for (QThread* t : threads) {
        // The deadline is shared, so 120 seconds cover all the joins together. On timeout the
        // result becomes false, but the second wait has no limit and still joins the thread before
        // it is deleted.
        if (!t->wait(deadline)) {
            ok = false;
            t->wait();
        }
        delete t;
    }
    return ok;
}
// recordSlot is a plain function and cannot carry state, so what it sees goes into globals.
void* g_slotArg = nullptr;
int g_slotCalls = 0;

void recordSlot(void* p)
{
    g_slotArg = p;
    ++g_slotCalls;
}

} // namespace

class tst_BackgroundWorker : public QObject
{
    Q_OBJECT

private slots:
    // Test slots run in declaration order. Being first means that no earlier test has already
    // created the BackgroundWorker instance.
    void instanceCreatedOnceUnderConcurrentCalls();
    void resultReachesSlotOnReceiverThread_data();
    void resultReachesSlotOnReceiverThread();
    void throwingTaskDeliversNull();
    void receiverOnPoolThreadCalledDirectly();
    void startWithoutReceiverRuns();
    void stateFormReportsInOrder();
    void oneShotSlotDeletesItself();
    void signalObjectsSend();
};

void tst_BackgroundWorker::instanceCreatedOnceUnderConcurrentCalls()
{
    constexpr int kThreads = 8;
    // Sized up front, so each thread writes only its own element and the vector never reallocates
    // under them.
    QVector<BackgroundWorker*> seen(kThreads, nullptr);
    QVERIFY(runTogether(kThreads, [&seen](int i) { seen[i] = BackgroundWorker::instance(); }));
    QVERIFY(seen.first() != nullptr);
    for (BackgroundWorker* w : seen)
        QCOMPARE(w, seen.first());
    QCOMPARE(BackgroundWorker::instance(), seen.first());

    // The second round uses the holder directly with a type whose constructor is slow and counted.
    // Eight callers must still give one construction and one shared pointer.
    QVector<Counted*> counted(kThreads, nullptr);
    QVERIFY(runTogether(
        kThreads, [&counted](int i) { counted[i] = HVSingletonHolder<Counted>::instance(&createCounted); }));
    QCOMPARE(g_created.load(), 1);
    for (Counted* c : counted)
        QCOMPARE(c, counted.first());
}

void tst_BackgroundWorker::resultReachesSlotOnReceiverThread_data()
{
    QTest::addColumn<bool>("returnsNull");
    QTest::newRow("object") << false;
    QTest::newRow("null") << true;
}

void tst_BackgroundWorker::resultReachesSlotOnReceiverThread()
{
    QFETCH(bool, returnsNull);
    Receiver receiver;
    QThread* poolThread = nullptr;
    // poolThread is captured by reference. It is written before the result is sent and read here
    // only after the result has arrived.
    BackgroundWorker::instance()->start(
        [&poolThread, returnsNull]() -> void* {
            poolThread = QThread::currentThread();
            return returnsNull ? nullptr : new QString(QStringLiteral("reply"));
        },
        &receiver, &Receiver::on_apiTest_finished);
    QTRY_COMPARE(receiver.results.size(), 1);
    QVERIFY(poolThread != QThread::currentThread());
    QCOMPARE(receiver.threads.first(), QThread::currentThread());
    // The result has lost its type on the way, so the cast must name the type the task created.
    // The receiving side also takes over ownership.
    auto* reply = static_cast<QString*>(receiver.results.first());
    if (returnsNull) {
        QVERIFY(reply == nullptr);
    } else {
        QCOMPARE(*reply, QStringLiteral("reply"));
        delete reply;
    }
    QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
    QCOMPARE(receiver.results.size(), 1);
}

void tst_BackgroundWorker::throwingTaskDeliversNull()
{
    Receiver receiver;
    // Must be set before start, because the warning comes from the pool thread. ignoreMessage also
    // fails the test if the message never appears.
    QTest::ignoreMessage(QtWarningMsg, "background task failed: boom");
    BackgroundWorker::instance()->start(
        []() -> void* { throw std::runtime_error("boom"); }, &receiver, &Receiver::on_apiTest_finished);
    QTRY_COMPARE(receiver.results.size(), 1);
    // The slot is called even after a failure, so a receiver cannot tell a task that threw from
    // one that returned null.
    QVERIFY(receiver.results.first() == nullptr);

    // A QString does not derive from std::exception, so this covers a separate catch path. The
    // thrown text itself ends up in the warning.
    QTest::ignoreMessage(QtWarningMsg, "background task failed: 转换失败");
    BackgroundWorker::instance()->start(
        []() -> void* { throw QStringLiteral("转换失败"); }, &receiver, &Receiver::on_apiTest_finished);
    // The receiver is reused, so the count goes from 1 to 2 and last() is the new result.
    QTRY_COMPARE(receiver.results.size(), 2);
    QVERIFY(receiver.results.last() == nullptr);
}

void tst_BackgroundWorker::receiverOnPoolThreadCalledDirectly()
{
    // A receiver created on the pool thread itself lives there: direct call.
    std::atomic<bool> calledInside { false };
    std::atomic<bool> done { false };
    // The whole lambda runs on one pool thread that has no event loop. The slot can only have run
    // by the time run() returns if it was called directly.
    QThreadPool::globalInstance()->start([&] {
        Receiver receiver;
        auto* task = new Task([]() -> void* { return nullptr; });
        // The task is never given to the pool. It is run and deleted by hand here.
        task->setAutoDelete(false);
        QObject::connect(task->resultSignal(), &HVSignalPVOID::action, &receiver, &Receiver::on_apiTest_finished);
        task->run();
        // The size test comes first, so first() is not reached on an empty list.
        calledInside = receiver.results.size() == 1 && receiver.threads.first() == QThread::currentThread();
        delete task;
        // Set last, so calledInside already has its final value when the main thread sees done.
        done = true;
    });
    QTRY_VERIFY(done);
    QVERIFY(calledInside);
}

void tst_BackgroundWorker::startWithoutReceiverRuns()
{
    std::atomic<int> runs { 0 };
    BackgroundWorker::instance()->start([&runs]() -> void* {
        ++runs;
        return nullptr;
    });
    // No slot reports the end of the task, so the test waits for the pool. This also keeps runs
    // alive until the lambda has finished with it.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
    QCOMPARE(runs.load(), 1);
}

void tst_BackgroundWorker::stateFormReportsInOrder()
{
    auto* task = new Task([](StateNotifier* notifier) {
        for (int i = 1; i <= 3; ++i) {
            HVStateArgs args;
            args.code = i;
            notifier->notifyState(args);
        }
        HVStateArgs last;
        last.code = 99;
        // Set to false, yet the test expects true on arrival: Task itself marks the returned state
        // as finished. The three notified states must arrive unfinished, which gives four in all,
        // with codes 1, 2, 3 and 99.
        last.finished = false;
        return last;
    });
    QList<HVStateArgs> states;
    QObject context;
    // context lives on the main thread, so the lambda runs there and states needs no lock.
    connect(task->stateSignal(), &HVStateChangedSignal::action, &context,
        [&states](HVStateArgs args) { states.append(args); });
    // The connection must be made before this call or early states would be lost. Afterwards the
    // pool may delete the task, so it is not touched again.
    QThreadPool::globalInstance()->start(task);
    QTRY_COMPARE(states.size(), 4);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(states.at(i).code, i + 1);
        QVERIFY(!states.at(i).finished);
    }
    QCOMPARE(states.last().code, 99);
    QVERIFY(states.last().finished);
}

void tst_BackgroundWorker::oneShotSlotDeletesItself()
{
    // Must be on the heap, because the object deletes itself after its first call.
    auto* slot = new HVSlotsPVOID;
    slot->setFunc(&recordSlot);
    QSignalSpy destroyed(slot, &QObject::destroyed);
    HVSignalPVOID signal;
    connect(&signal, &HVSignalPVOID::action, slot, &HVSlotsPVOID::on_action);
    int value = 5;
    // With debug output switched off, the expected message would never appear and ignoreMessage
    // would fail the test.
    QLoggingCategory::defaultCategory()->setEnabled(QtDebugMsg, true);
    QTest::ignoreMessage(QtDebugMsg, "HVSlotsNoParameters released");
    // Sender and slot share a thread, so the call is direct. When send returns, slot has already
    // been deleted and must not be used.
    signal.send(&value);
    QCOMPARE(g_slotCalls, 1);
    QCOMPARE(g_slotArg, static_cast<void*>(&value));
    QCOMPARE(destroyed.size(), 1);
}

void tst_BackgroundWorker::signalObjectsSend()
{
    HVSignalNoParameters none;
    HVSignalInt number;
    HVSignalString text;
    QSignalSpy noneSpy(&none, &HVSignalNoParameters::action);
    QSignalSpy numberSpy(&number, &HVSignalInt::action);
    QSignalSpy textSpy(&text, &HVSignalString::action);
    none.send();
    number.send(42);
    text.send(QStringLiteral("t"));
    QCOMPARE(noneSpy.size(), 1);
    // The first first() picks the emission, the second its first argument.
    QCOMPARE(numberSpy.first().first().toInt(), 42);
    QCOMPARE(textSpy.first().first().toString(), QStringLiteral("t"));
}

QTEST_GUILESS_MAIN(tst_BackgroundWorker)
#include "tst_backgroundworker.moc"
