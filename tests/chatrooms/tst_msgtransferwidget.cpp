// The multi-select bar: each button reports its own signal and nothing else,
// and collecting is not offered to a single business group.
#include "HVConfiger.h"
#include "MsgTransferWidget.h"
#include "QIconPushButton.h"
#include "TestHome.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Puts the configured single group back when a test ends. A failing QCOMPARE or QVERIFY returns
// from the test at once, so a restore on the last line could be skipped, while a destructor still
// runs.
struct SingleGroupGuard
{
    // Read at construction, so the guard has to be declared before the test calls setSingleGroup.
    QString saved = HVConfiger::instance()->getSingleGroup();
    ~SingleGroupGuard() { HVConfiger::instance()->setSingleGroup(saved); }
};

} // namespace

class TestMsgTransferWidget : public QObject
{
    Q_OBJECT

private slots:
    void eachButtonEmitsOnlyItsSignal_data();
    void eachButtonEmitsOnlyItsSignal();
    void singleGroupHidesCollect_data();
    void singleGroupHidesCollect();

private:
    TestHome m_home;
};

void TestMsgTransferWidget::eachButtonEmitsOnlyItsSignal_data()
{
    QTest::addColumn<QString>("button");
    // An index into the counts list of the test: 0 transfer, 1 collect, 2 save, 3 close.
    QTest::addColumn<int>("signal");
    QTest::newRow("forward") << "pushButtonTransfer" << 0;
    QTest::newRow("collect") << "pushButtonCollect" << 1;
    QTest::newRow("save") << "pushButtonSave" << 2;
    QTest::newRow("close") << "pushButtonClose" << 3;
}

void TestMsgTransferWidget::eachButtonEmitsOnlyItsSignal()
{
    QFETCH(QString, button);
    QFETCH(int, signal);
    SingleGroupGuard guard;
    // With a group set the collect button is hidden, and the "collect" row has to click it.
    HVConfiger::instance()->setSingleGroup(QString());

    QWidget panel;
    // The panel is the parent and deletes the bar; showing the panel shows the bar with it.
    auto* bar = new MsgTransferWidget(&panel);
    panel.show();
    QSignalSpy transfer(bar, &MsgTransferWidget::sgTransfer);
    QSignalSpy collect(bar, &MsgTransferWidget::sgCollect);
    QSignalSpy save(bar, &MsgTransferWidget::sgSave);
    QSignalSpy close(bar, &MsgTransferWidget::sgClose);

    auto* target = bar->findChild<QPushButton*>(button);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton);

    const QList<int> counts { transfer.count(), collect.count(), save.count(), close.count() };
    QList<int> expected { 0, 0, 0, 0 };
    // The "save" row has signal 2, so the four counts must be 0, 0, 1, 0.
    expected[signal] = 1;
    QCOMPARE(counts, expected);
    // The panel decides when the bar goes away, not the bar itself.
    QVERIFY(bar->isVisible());
}

void TestMsgTransferWidget::singleGroupHidesCollect_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("collectShown");
    QTest::newRow("no group") << QString() << true;
    QTest::newRow("single group") << QStringLiteral("12") << false;
}

void TestMsgTransferWidget::singleGroupHidesCollect()
{
    QFETCH(QString, group);
    QFETCH(bool, collectShown);
    SingleGroupGuard guard;
    HVConfiger::instance()->setSingleGroup(group);

    MsgTransferWidget bar;
    // isVisible() is true only once the window is shown, so this comes before the checks.
    bar.show();
    QCOMPARE(bar.collectButton()->isVisible(), collectShown);
    // This label goes and comes with the collect button; the other two labels stay in both rows.
    QCOMPARE(bar.findChild<QLabel*>(QStringLiteral("label_2"))->isVisible(), collectShown);
    QVERIFY(bar.transferButton()->isVisible());
    QVERIFY(bar.saveButton()->isVisible());
    QVERIFY(bar.findChild<QLabel*>(QStringLiteral("label"))->isVisible());
    QVERIFY(bar.findChild<QLabel*>(QStringLiteral("label_3"))->isVisible());
}

QTEST_MAIN(TestMsgTransferWidget)
#include "tst_msgtransferwidget.moc"
