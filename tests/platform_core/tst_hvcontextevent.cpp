/*
 * Checks an event hub that passes a type number and an HVEventMessage to registered slots, with a
 * second channel for log text. Regist connects a receiver and Notify sends to those connected at
 * that moment. A receiver on the sending thread is called before Notify returns, while one on
 * another thread gets a queued call when its event loop runs. Copies of a message share their
 * data, which affects how senders may reuse one.
 */
#include "HVContextEvent.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

class Receiver : public QObject
{
    Q_OBJECT
public:
    // Stores the fields as they are on delivery. Keeping the message itself would not freeze them,
    // since copies share their contents.
    struct Seen
    {
        uint type;
        QString id;
        QString info;
        unsigned option;
        QThread* thread;
    };
    QList<Seen> events;
    QStringList logs;

public slots:
    // The name and parameter types must match the text inside SLOT(). Such strings are resolved at
    // run time, so the compiler does not report a mismatch.
    void on_message_event(uint type, HVEventMessage msg)
    {
        events.append({ type, msg.getID(), msg.getInfoString(), msg.getOptionEnum(), QThread::currentThread() });
    }
    void onLog(const QString& text) { logs.append(text); }
};

} // namespace

class tst_HVContextEvent : public QObject
{
    Q_OBJECT

private slots:
    void messageFields();
    void workerThreadEventsArriveQueuedInOrder();
    void sameThreadReceiverCalledAtOnce();
    void eventBeforeRegistrationIsLost();
    void doubleRegistrationDeliversTwice();
    void notifyLogsTheEvent();
    void printLog();
};

void tst_HVContextEvent::messageFields()
{
    HVEventMessage msg;
    QCOMPARE(msg.getValueType(), 5u);
    QCOMPARE(msg.getOptionEnum(), 0u);
    msg.setID(QStringLiteral("s1"));
    msg.setOptionEnum(3);
    msg.setInfoString(QStringLiteral("聊天出错了"));
    // The copy is made before the text changes and still shows "changed", so both objects refer to
    // the same data.
    const HVEventMessage copy(msg);
    msg.setInfoString(QStringLiteral("changed"));
    QCOMPARE(copy.getInfoString(), QStringLiteral("changed"));
    QCOMPARE(copy.getOptionEnum(), 3u);
    QCOMPARE(copy.toMap().value(QStringLiteral("option_enum")).toUInt(), 3u);
}

void tst_HVContextEvent::workerThreadEventsArriveQueuedInOrder()
{
    HVContextEvent hub;
    Receiver receiver;
    hub.Regist(&receiver, SLOT(on_message_event(uint, HVEventMessage)));

    constexpr int kCount = 50;
    QThread* worker = QThread::create([&hub] {
        for (int i = 0; i < kCount; ++i) {
            // A new message for each event. Reusing one would alter events still waiting in the
            // queue, because their copies share its data.
            HVEventMessage msg;
            msg.setID(QStringLiteral("id%1").arg(i));
            msg.setInfoString(QStringLiteral("新的聊天过来了"));
            msg.setOptionEnum(unsigned(i));
            hub.Notify(16, msg);
        }
    });
    worker->start();
    // The worker is joined while the main loop is idle, so all 50 events are waiting when the next
    // check runs.
    QVERIFY(worker->wait(10000));
    delete worker;
    // Queued: nothing is delivered until the main thread's loop runs.
    QVERIFY(receiver.events.isEmpty());
    QTRY_COMPARE(receiver.events.size(), kCount);
    for (int i = 0; i < kCount; ++i) {
        const auto& seen = receiver.events.at(i);
        QCOMPARE(seen.type, 16u);
        QCOMPARE(seen.id, QStringLiteral("id%1").arg(i));
        QCOMPARE(seen.info, QStringLiteral("新的聊天过来了"));
        QCOMPARE(seen.option, unsigned(i));
        QCOMPARE(seen.thread, QThread::currentThread());
    }
}

void tst_HVContextEvent::sameThreadReceiverCalledAtOnce()
{
    HVContextEvent hub;
    Receiver receiver;
    hub.Regist(&receiver, SLOT(on_message_event(uint, HVEventMessage)));
    hub.Notify(18, HVEventMessage());
    QCOMPARE(receiver.events.size(), 1);
}

void tst_HVContextEvent::eventBeforeRegistrationIsLost()
{
    HVContextEvent hub;
    Receiver receiver;
    // Nobody is connected yet, and the hub does not keep the event for later receivers.
    hub.Notify(1, HVEventMessage());
    hub.Regist(&receiver, SLOT(on_message_event(uint, HVEventMessage)));
    // Gives a queued delivery the chance to arrive, so the empty list proves that the event is
    // gone and not merely late.
    QCoreApplication::processEvents();
    QVERIFY(receiver.events.isEmpty());
}

void tst_HVContextEvent::doubleRegistrationDeliversTwice()
{
    HVContextEvent hub;
    Receiver receiver;
    hub.Regist(&receiver, SLOT(on_message_event(uint, HVEventMessage)));
    // Each Regist adds another connection, even for the same slot, so a receiver that wants each
    // event once must register once.
    hub.Regist(&receiver, SLOT(on_message_event(uint, HVEventMessage)));
    hub.Notify(7, HVEventMessage());
    QCOMPARE(receiver.events.size(), 2);
}

void tst_HVContextEvent::notifyLogsTheEvent()
{
    HVContextEvent hub;
    HVEventMessage msg;
    msg.setID(QStringLiteral("u9"));
    msg.setInfoString(QStringLiteral("更新用户,ID:u9"));
    // The test environment switches debug output off; this line must show.
    const_cast<QLoggingCategory&>(lcHvEvent()).setEnabled(QtDebugMsg, true);
    QTest::ignoreMessage(QtDebugMsg, "type:14 id:u9 info:更新用户,ID:u9");
    hub.Notify(14, msg);
    QCOMPARE(QByteArray(lcHvEvent().categoryName()), QByteArray("hv event"));
}

void tst_HVContextEvent::printLog()
{
    HVContextEvent hub;
    Receiver receiver;
    QSignalSpy spy(&hub, &HVContextEvent::HVPrintLog);
    hub.RegistPlatFormLog(&receiver, SLOT(onLog(QString)));
    // Sent from a worker thread, so the text reaches the receiver only once QTRY_COMPARE runs the
    // event loop.
    QThread* worker = QThread::create([&hub] { hub.NotifyLog(QStringLiteral("im连接断开")); });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    QTRY_COMPARE(receiver.logs, QStringList { QStringLiteral("im连接断开") });
    QCOMPARE(spy.size(), 1);
}

QTEST_GUILESS_MAIN(tst_HVContextEvent)
#include "tst_hvcontextevent.moc"
