/*
 * Checks the window operations of CHVWindowBase: by default they act on the window itself, and a
 * subclass can send them elsewhere by overriding them. A click on the window must also raise
 * closePopup. The windows live on the stack, so their state can still be read after they are
 * closed.
 */
#include "CHVWindowBase.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A window that hands its operations to a window docked beside it.
class DockingWindow : public CHVWindowBase
{
public:
    QWidget* getAttachedWindow() override { return &docked; }
    void closeWindow() override { getAttachedWindow()->close(); }
    // Without a parent this is a window of its own, so closing it leaves the DockingWindow open.
    QWidget docked;
};

} // namespace

class TestWindowBase : public QObject
{
    Q_OBJECT

private slots:
    void defaultOperationsActOnTheWindow();
    void subclassCanRedirect();
    void clickClosesPopUps();
};

void TestWindowBase::defaultOperationsActOnTheWindow()
{
    CHVWindowBase window;
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.getAttachedWindow());

    window.maximizeWindow();
    QCOMPARE(window.windowState(), Qt::WindowMaximized);
    window.restoreWindow();
    QCOMPARE(window.windowState(), Qt::WindowNoState);
    window.minimizeWindow();
    QCOMPARE(window.windowState(), Qt::WindowMinimized);
    window.restoreWindow();
    window.smartLayout();
    QCOMPARE(window.windowState(), Qt::WindowNoState);

    window.closeWindow();
    QVERIFY(!window.isVisible());
}

void TestWindowBase::subclassCanRedirect()
{
    DockingWindow window;
    window.show();
    window.docked.show();
    // Calling through the base pointer shows that closeWindow() is dispatched to the override.
    CHVWindowBase* base = &window;
    base->closeWindow();
    QVERIFY(window.isVisible());
    QVERIFY(!window.docked.isVisible());
}

void TestWindowBase::clickClosesPopUps()
{
    CHVWindowBase window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The spy records only signals sent after it is connected, so it comes before the click.
    QSignalSpy closePopup(&window, &CHVTriggerFrame::closePopup);
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(closePopup.count(), 1);
}

QTEST_MAIN(TestWindowBase)
#include "tst_windowbase.moc"
