/*
 * Checks that a notification sent through the shared EventUpdateUI object reaches its UpdateUI
 * listeners before the call returns, in the order they connected, and that a destroyed listener is
 * left out. Both tests use the same instance, so each ties its lambdas to a local QObject, whose
 * end also ends the connection.
 */
#include "EventUpdateUI.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestEventUpdateUI : public QObject
{
    Q_OBJECT

private slots:
    void listenersInConnectionOrder();
    void destroyedListenerGetsNothing();
};

void TestEventUpdateUI::listenersInConnectionOrder()
{
    EventUpdateUI* hub = EventUpdateUI::instance();
    QCOMPARE(EventUpdateUI::instance(), hub);
    QStringList calls;
    QObject first;
    QObject second;
    connect(hub, &EventUpdateUI::UpdateUI, &first, [&](const QString& id) { calls << "first:" + id; });
    connect(hub, &EventUpdateUI::UpdateUI, &second, [&](const QString& id) { calls << "second:" + id; });
    hub->notifyUpdateUI(QStringLiteral("u7"));
    // Direct: both ran before the call returned.
    QCOMPARE(calls, (QStringList { "first:u7", "second:u7" }));
}

void TestEventUpdateUI::destroyedListenerGetsNothing()
{
    EventUpdateUI* hub = EventUpdateUI::instance();
    int calls = 0;
    auto listener = std::make_unique<QObject>();
    connect(hub, &EventUpdateUI::UpdateUI, listener.get(), [&](const QString&) { ++calls; });
    // The spy outlives the listener, so its count of one shows that the signal was emitted.
    QSignalSpy spy(hub, &EventUpdateUI::UpdateUI);
    listener.reset();
    hub->notifyUpdateUI(QStringLiteral("u8"));
    QCOMPARE(calls, 0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("u8"));
}

QTEST_GUILESS_MAIN(TestEventUpdateUI)
#include "tst_eventupdateui.moc"
