/*
 * Checks how a frameless dialog base handles its own title bar, dragging, edge resizing, cursor
 * and maximise state, plus the click signal of a separate trigger frame. Mouse input is built by
 * hand in send() from global positions and delivered straight to a chosen widget, so the real
 * pointer plays no part. A resize follows a fixed order: resizing is switched on, a hover move
 * picks the region, then come a press, moves with the button held, and a release. Results are read
 * from the geometry, the cursor and the state that Dialog makes public. Tests build their own
 * widgets and share no state.
 */
#include "CHVDialogBase.h"
#include "CHVTriggerFrame.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Adds no behaviour: the using declarations lift inherited members to public, so tests can read
// the press state, region code and shadow directly.
class Dialog : public CHVDialogBase
{
public:
    using CHVDialogBase::isPressed;
    using CHVDialogBase::region;
    using CHVDialogBase::setDlgMax;
    using CHVDialogBase::shadow;
};

// Delivers one synthetic mouse event synchronously. A MouseMove with the default button means a
// drag with the left button held; passing Qt::NoButton makes it a hover. Nothing grabs the mouse
// here, so a caller must send the moves and the release to the same widget that got the press.
void send(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButton button = Qt::LeftButton)
{
    // The button set describes the state after the event: a press includes its own button, a
    // release no longer does.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
        ? Qt::MouseButtons()
        : Qt::MouseButtons(button);
    // Mapped afresh for every event, because the dialog may have moved since the last one while
    // the global position stays the reference.
    const QPointF local = target->mapFromGlobal(global);
    // For a move, Qt expects the held button in the buttons set and NoButton as the button that
    // caused the event.
    QMouseEvent event(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : button,
        type == QEvent::MouseMove && button != Qt::NoButton ? Qt::MouseButtons(button) : buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Looks the frame up by object name and gives null if the name does not match. Renaming the object
// in the dialog therefore breaks the tests that dereference the result.
QFrame* titleFrame(QWidget* dialog)
{
    return dialog->findChild<QFrame*>("dialogbase_titleBackground");
}

QFrame* contentFrame(QWidget* dialog)
{
    return dialog->findChild<QFrame*>("dialogbase_contentBackground");
}

} // namespace

// QtTest runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, so both must be renamed together.
class TestCHVDialogBase : public QObject
{
    Q_OBJECT

private slots:
    void buildsItsFrame();
    void sizes();
    void regionUnderPointer_data();
    void regionUnderPointer();
    void moveWithResizingOff();
    void moveStopsAtWorkAreaTopLeft();
    void edgeResizeKeepsMinimumSize_data();
    void edgeResizeKeepsMinimumSize();
    void maximiseToggles();
    void focusLossEndsPress();
    void closeButtonCloses();
    void triggerFrameReportsClicks();
};

void TestCHVDialogBase::buildsItsFrame()
{
    CHVDialogBase dialog;
    // Masked with the two expected flags, so further flags on the dialog do not fail the check.
    QCOMPARE(dialog.windowFlags() & (Qt::Dialog | Qt::FramelessWindowHint),
        Qt::WindowFlags(Qt::Dialog | Qt::FramelessWindowHint));
    // Qt stores the opacity in steps of 1/255, so 0.99 reads back as 252/255, about 0.988, and an
    // exact comparison would fail.
    QVERIFY(qAbs(dialog.windowOpacity() - 0.99) < 0.01);
    QVERIFY(dialog.testAttribute(Qt::WA_AlwaysShowToolTips));

    QVERIFY(titleFrame(&dialog));
    QVERIFY(contentFrame(&dialog));
    QCOMPARE(dialog.getParent(), static_cast<QWidget*>(contentFrame(&dialog)));
    auto* title = dialog.findChild<QLabel*>("dialogbase_titleText");
    QVERIFY(title);
    dialog.setTitle(QStringLiteral("标题"));
    QCOMPARE(title->text(), QStringLiteral("标题"));

    auto* min = dialog.findChild<QPushButton*>("dialogbase_btnMin");
    auto* max = dialog.findChild<QPushButton*>("dialogbase_btnMax");
    auto* close = dialog.findChild<QPushButton*>("dialogbase_btnClose");
    QVERIFY(min && max && close);
    QCOMPARE(dialog.getClose(), static_cast<QWidget*>(close));
    QCOMPARE(min->toolTip(), QStringLiteral("最小化"));
    QCOMPARE(max->toolTip(), QStringLiteral("最大化"));
    QCOMPARE(close->toolTip(), QStringLiteral("关闭"));
    QVERIFY(max->isCheckable());
    QCOMPARE(close->cursor().shape(), Qt::PointingHandCursor);

    // isVisible() is false for any child of a hidden window, so the button checks mean something
    // only once the dialog is on screen.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!min->isVisible());
    QVERIFY(!max->isVisible());
    QVERIFY(close->isVisible());
    dialog.ShowMinAndMaxButton(true);
    QVERIFY(min->isVisible() && max->isVisible());
    dialog.ShowMinButton(false);
    QVERIFY(!min->isVisible() && max->isVisible());
    dialog.setFrameTitleVisible(false);
    QVERIFY(!titleFrame(&dialog)->isVisible());

    // The native window got its shadow settings.
    Dialog probe;
    probe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&probe));
    QCOMPARE(int(probe.shadow().darkness()), 50);
    QCOMPARE(int(probe.shadow().sharpness()), 20);
    QCOMPARE(int(probe.shadow().size()), 11);
    QCOMPARE(int(probe.shadow().xOffset()), 0);
    QCOMPARE(int(probe.shadow().yOffset()), 2);
}

void TestCHVDialogBase::sizes()
{
    CHVDialogBase dialog;
    dialog.setGeometry(100, 100, 200, 150);
    // The width of 200 is below the new minimum and grows to 300; the height of 150 already
    // exceeds 120 and stays. The top-left corner does not move.
    dialog.resetMinimumSize(300, 120);
    QCOMPARE(dialog.geometry(), QRect(100, 100, 300, 150));
    QCOMPARE(dialog.minimumSize(), QSize(300, 120));

    CHVDialogBase fixed;
    fixed.setSize(360, 254);
    QCOMPARE(fixed.size(), QSize(360, 254));
    QCOMPARE(fixed.minimumSize(), QSize(360, 254));
    QCOMPARE(fixed.maximumSize(), QSize(360, 254));
    // Sized, not placed: showing it centres it over its parent's window.
    QVERIFY(!fixed.testAttribute(Qt::WA_Moved));
}

// Region codes as the rows use them: 0 top, 1 bottom, 2 left, 3 right, 4 top-left, 5 bottom-left,
// 6 bottom-right, 7 top-right and 8 for no border. The border band is three pixels deep, offsets 0
// to 2.
void TestCHVDialogBase::regionUnderPointer_data()
{
    QTest::addColumn<QPoint>("offset"); // from the top-left pixel; negative = from the bottom-right pixel
    QTest::addColumn<bool>("fromBottomRight");
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("cursor");

    QTest::newRow("first pixel") << QPoint(0, 0) << false << 4 << int(Qt::SizeFDiagCursor);
    QTest::newRow("one further in") << QPoint(1, 1) << false << 4 << int(Qt::SizeFDiagCursor);
    QTest::newRow("band end") << QPoint(2, 2) << false << 4 << int(Qt::SizeFDiagCursor);
    QTest::newRow("three in") << QPoint(3, 3) << false << 8 << int(Qt::ArrowCursor);
    // x = 3 is past the left band while y = 1 is still in the top one, so the corner becomes a
    // plain top edge.
    QTest::newRow("three in on x") << QPoint(3, 1) << false << 0 << int(Qt::SizeVerCursor);
    QTest::newRow("left edge") << QPoint(1, 100) << false << 2 << int(Qt::SizeHorCursor);
    QTest::newRow("top edge") << QPoint(100, 0) << false << 0 << int(Qt::SizeVerCursor);
    QTest::newRow("bottom-right") << QPoint(0, 0) << true << 6 << int(Qt::SizeFDiagCursor);
    QTest::newRow("right edge") << QPoint(-2, -100) << true << 3 << int(Qt::SizeHorCursor);
    QTest::newRow("bottom edge") << QPoint(-100, -1) << true << 1 << int(Qt::SizeVerCursor);
    // In a 400 x 300 dialog the bottom-right pixel is (399, 299), so this offset lands on (0,
    // 299).
    QTest::newRow("bottom-left") << QPoint(-399, 0) << true << 5 << int(Qt::SizeBDiagCursor);
    QTest::newRow("top-right") << QPoint(0, -299) << true << 7 << int(Qt::SizeBDiagCursor);
    QTest::newRow("interior") << QPoint(200, 150) << false << 8 << int(Qt::ArrowCursor);
}

void TestCHVDialogBase::regionUnderPointer()
{
    QFETCH(QPoint, offset);
    QFETCH(bool, fromBottomRight);
    QFETCH(int, region);
    QFETCH(int, cursor);

    Dialog dialog;
    dialog.setGeometry(100, 100, 400, 300);
    // Resizing needs mouse tracking, since without it Qt reports moves only while a button is down
    // and the cursor could not change on hover. The title frame covers part of the dialog and
    // needs it too.
    dialog.setZoom(true);
    QVERIFY(dialog.testAttribute(Qt::WA_MouseTracking));
    QVERIFY(titleFrame(&dialog)->testAttribute(Qt::WA_MouseTracking));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const QPoint origin
        = fromBottomRight ? dialog.mapToGlobal(dialog.rect().bottomRight()) : dialog.mapToGlobal(QPoint(0, 0));
    send(&dialog, QEvent::MouseMove, origin + offset, Qt::NoButton);
    QCOMPARE(dialog.region(), region);
    QCOMPARE(int(dialog.cursor().shape()), cursor);
}

// Without setZoom(true) the border has no special meaning: a press anywhere tested here drags the
// dialog and leaves its size alone.
void TestCHVDialogBase::moveWithResizingOff()
{
    Dialog dialog;
    dialog.setGeometry(100, 100, 400, 300);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.frameGeometry().topLeft();

    // Pointer moves on the edge change nothing while resizing is off.
    send(&dialog, QEvent::MouseMove, dialog.mapToGlobal(QPoint(0, 0)), Qt::NoButton);
    QCOMPARE(dialog.region(), 8);
    // Qt sets WA_SetCursor when a widget is given its own cursor, so a clear attribute shows that
    // the dialog left its cursor alone.
    QVERIFY(!dialog.testAttribute(Qt::WA_SetCursor));

    // One pixel in from the corner: with resizing on, this spot would be region 4. Here it has to
    // start a drag instead.
    const QPoint press = dialog.mapToGlobal(QPoint(1, 1));
    send(titleFrame(&dialog), QEvent::MouseButtonPress, press);
    QVERIFY(dialog.isPressed());
    send(titleFrame(&dialog), QEvent::MouseMove, press + QPoint(40, 30));
    QCOMPARE(dialog.frameGeometry().topLeft(), start + QPoint(40, 30));
    QCOMPARE(dialog.size(), QSize(400, 300));
    send(titleFrame(&dialog), QEvent::MouseButtonRelease, press + QPoint(40, 30));
    QVERIFY(!dialog.isPressed());
    QVERIFY(!dialog.testAttribute(Qt::WA_SetCursor));

    // A press on the content frame moves too; a right button does not.
    const QPoint inContent = contentFrame(&dialog)->mapToGlobal(QPoint(10, 10));
    send(contentFrame(&dialog), QEvent::MouseButtonPress, inContent, Qt::RightButton);
    QVERIFY(!dialog.isPressed());
    send(contentFrame(&dialog), QEvent::MouseButtonPress, inContent);
    send(contentFrame(&dialog), QEvent::MouseMove, inContent + QPoint(-20, 5));
    // The second drag starts from where the first one ended: (40, 30) plus (-20, 5) gives (20, 35)
    // from the start.
    QCOMPARE(dialog.frameGeometry().topLeft(), start + QPoint(20, 35));
    send(contentFrame(&dialog), QEvent::MouseButtonRelease, inContent + QPoint(-20, 5));
}

// A drag is held at the left and top of the available screen area, separately for each axis, but
// not at the right and bottom.
void TestCHVDialogBase::moveStopsAtWorkAreaTopLeft()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Dialog dialog;
    dialog.setGeometry(area.left() + 50, area.top() + 60, 200, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const QPoint press = dialog.mapToGlobal(QPoint(10, 10));
    send(&dialog, QEvent::MouseButtonPress, press);
    // Unheld, this would put the dialog 150 pixels left of the area and 240 above it, from 50 -
    // 200 and 60 - 300.
    send(&dialog, QEvent::MouseMove, press - QPoint(200, 300));
    QCOMPARE(dialog.frameGeometry().topLeft(), area.topLeft());
    // Only one axis beyond the area: that axis is held, the other follows.
    send(&dialog, QEvent::MouseMove, press + QPoint(-200, 20));
    // Positions are worked out from the press, not from the previous step: y is 60 + 20 = 80,
    // although the dialog stood at the top of the area just before.
    QCOMPARE(dialog.frameGeometry().topLeft(), QPoint(area.left(), area.top() + 80));
    // Beyond the right and the bottom nothing holds the dialog back.
    const QPoint far = press + QPoint(area.width() + 100, area.height() + 100);
    send(&dialog, QEvent::MouseMove, far);
    // The press was 10 pixels in from the top-left on both axes, and the drag keeps that distance
    // to the pointer.
    QCOMPARE(dialog.frameGeometry().topLeft(), far - QPoint(10, 10));
    send(&dialog, QEvent::MouseButtonRelease, far);
}

// Both moves are offsets from the press point and do not add up. A step that would make the dialog
// too small is dropped, leaving the last accepted geometry in place rather than shrinking to the
// exact minimum. In the first row, 50 gives a width of 250, then 120 would give 180, so 250 stays.
void TestCHVDialogBase::edgeResizeKeepsMinimumSize_data()
{
    QTest::addColumn<QPoint>("grab"); // inside the dialog, from its top-left
    QTest::addColumn<QPoint>("firstMove");
    QTest::addColumn<QRect>("afterFirst"); // relative to the start geometry's top-left
    QTest::addColumn<QPoint>("secondMove");
    QTest::addColumn<QRect>("afterSecond");

    // Dialog 300 x 200 at (200, 200), minimum 200 x 150.
    QTest::newRow("left edge") << QPoint(0, 100) << QPoint(50, 0) << QRect(50, 0, 250, 200) << QPoint(120, 0)
                               << QRect(50, 0, 250, 200);
    QTest::newRow("left edge outwards") << QPoint(0, 100) << QPoint(-40, 0) << QRect(-40, 0, 340, 200) << QPoint(98, 0)
                                        << QRect(98, 0, 202, 200);
    // Marks the limit from both sides: 99 would leave a width of 201 and is refused, 98 leaves 202
    // and is taken.
    QTest::newRow("left edge at minimum")
        << QPoint(0, 100) << QPoint(99, 0) << QRect(0, 0, 300, 200) << QPoint(98, 0) << QRect(98, 0, 202, 200);
    QTest::newRow("top edge") << QPoint(150, 0) << QPoint(0, 30) << QRect(0, 30, 300, 170) << QPoint(0, 60)
                              << QRect(0, 30, 300, 170);
    // The second move would leave 150 x 50, below the minimum on both axes, so neither changes.
    QTest::newRow("top-left") << QPoint(0, 0) << QPoint(20, 20) << QRect(20, 20, 280, 180) << QPoint(150, 150)
                              << QRect(20, 20, 280, 180);
    // The far side follows the pointer: width = x - left, height = y - top.
    QTest::newRow("bottom-left") << QPoint(0, 199) << QPoint(150, 30) << QRect(0, 0, 300, 229) << QPoint(10, 40)
                                 << QRect(10, 0, 290, 239);
    // The axes are judged separately. The first move widens to 299 + 40 = 339 but would cut the
    // height to 100, so the top stays; the second leaves a height of 180 and is taken.
    QTest::newRow("top-right") << QPoint(299, 0) << QPoint(40, 100) << QRect(0, 0, 339, 200) << QPoint(40, 20)
                               << QRect(0, 20, 339, 180);
    QTest::newRow("bottom-right") << QPoint(299, 199) << QPoint(30, 40) << QRect(0, 0, 329, 239) << QPoint(-10, -10)
                                  << QRect(0, 0, 289, 189);
    // A side edge ignores the pointer's vertical travel: the 50 in y leaves the height at 200.
    QTest::newRow("right edge") << QPoint(298, 100) << QPoint(20, 50) << QRect(0, 0, 318, 200) << QPoint(-5, 0)
                                << QRect(0, 0, 293, 200);
}

void TestCHVDialogBase::edgeResizeKeepsMinimumSize()
{
    QFETCH(QPoint, grab);
    QFETCH(QPoint, firstMove);
    QFETCH(QRect, afterFirst);
    QFETCH(QPoint, secondMove);
    QFETCH(QRect, afterSecond);

    Dialog dialog;
    dialog.setGeometry(200, 200, 300, 200);
    dialog.setMinimumSize(200, 150);
    dialog.setZoom(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Read back after showing, since the window system may place the window elsewhere; expected
    // rectangles are shifted by this corner.
    const QRect start = dialog.geometry();
    auto relative = [&start](const QRect& rect) { return rect.translated(start.topLeft()); };

    const QPoint pressAt = dialog.mapToGlobal(grab);
    send(&dialog, QEvent::MouseMove, pressAt, Qt::NoButton);
    // Guards the test itself: with region 8 the press would not start on a border, and the
    // geometry checks would be about something else.
    QVERIFY(dialog.region() != 8);
    send(&dialog, QEvent::MouseButtonPress, pressAt);
    send(&dialog, QEvent::MouseMove, pressAt + firstMove);
    QCOMPARE(dialog.geometry(), relative(afterFirst));
    send(&dialog, QEvent::MouseMove, pressAt + secondMove);
    QCOMPARE(dialog.geometry(), relative(afterSecond));
    send(&dialog, QEvent::MouseButtonRelease, pressAt + secondMove);
    // The release after a resize puts the arrow back.
    QCOMPARE(dialog.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!dialog.isPressed());
}

void TestCHVDialogBase::maximiseToggles()
{
    Dialog dialog;
    dialog.ShowMaxButton(true);
    dialog.setGeometry(100, 100, 300, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* max = dialog.findChild<QPushButton*>("dialogbase_btnMax");

    max->click();
    QVERIFY(dialog.windowState() & Qt::WindowMaximized);
    // The checked state and the tooltip have to follow the window state, so the button offers the
    // way back while the dialog is maximised.
    QVERIFY(max->isChecked());
    QCOMPARE(max->toolTip(), QStringLiteral("还原"));

    max->click();
    QVERIFY(!(dialog.windowState() & Qt::WindowMaximized));
    QVERIFY(!max->isChecked());
    QCOMPARE(max->toolTip(), QStringLiteral("最大化"));

    auto* min = dialog.findChild<QPushButton*>("dialogbase_btnMin");
    dialog.ShowMinButton(true);
    min->click();
    QVERIFY(dialog.windowState() & Qt::WindowMinimized);
}

void TestCHVDialogBase::focusLossEndsPress()
{
    Dialog dialog;
    dialog.setGeometry(100, 100, 300, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    send(&dialog, QEvent::MouseButtonPress, dialog.mapToGlobal(QPoint(50, 50)));
    QVERIFY(dialog.isPressed());
    // Sent by hand, so the test needs neither a second window nor real focus changes.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&dialog, &deactivate);
    QVERIFY(!dialog.isPressed());
    // With nothing pressed a move no longer drags.
    const QPoint before = dialog.pos();
    // This move still carries the left button, so the dialog's own cleared press state is what
    // keeps it from being dragged.
    send(&dialog, QEvent::MouseMove, dialog.mapToGlobal(QPoint(90, 90)));
    QCOMPARE(dialog.pos(), before);
}

void TestCHVDialogBase::closeButtonCloses()
{
    CHVDialogBase dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The dialog lives on the stack, so closing may hide it but must not delete it.
    static_cast<QPushButton*>(dialog.getClose())->click();
    QVERIFY(!dialog.isVisible());
}

void TestCHVDialogBase::triggerFrameReportsClicks()
{
    CHVTriggerFrame frame;
    frame.resize(200, 100);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(frame.testAttribute(Qt::WA_NativeWindow));
    QSignalSpy spy(&frame, &CHVTriggerFrame::closePopup);

    QTest::mouseClick(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(spy.count(), 1);

    // A press two pixels outside the client area, as on a window border. Qt reports it with a
    // separate event type, which the frame has to treat like an ordinary click.
    QMouseEvent frameClick(QEvent::NonClientAreaMouseButtonPress, QPointF(-2, -2), QPointF(-2, -2),
        QPointF(frame.mapToGlobal(QPoint(-2, -2))), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &frameClick);
    QCOMPARE(spy.count(), 2);

    // The direct call raises the same signal; the spy's count runs on from the two clicks above.
    frame.doClosePopup();
    QCOMPARE(spy.count(), 3);
}

// The Q_OBJECT class is defined in this source file, so the .moc include below must stay for the
// test slots to be found.
QTEST_MAIN(TestCHVDialogBase)
#include "tst_chvdialogbase.moc"
