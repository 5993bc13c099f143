/*
 * Drives two icon buttons through synthetic pointer events and checks what their labels, badges,
 * lines and tool tips show. Icon files are written as one-colour PNGs, so the colour at the centre
 * of a label tells which icon is shown. Decoding happens away from the GUI thread: a check after a
 * first SetIcon() has to poll, while an icon that was shown once can be compared at once, and
 * several tests rely on that difference. Tests that write icons use file names of their own, since
 * rewriting a decoded file does not reliably change what is shown.
 */
#include "HVToolTip.h"
#include "PeerImageCache.h"
#include "QIconMenuButton.h"
#include "QIconPushButton.h"
#include "TestHome.h"

#include <QBuffer>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

namespace {

// Sends the event straight to the widget without moving the real pointer. sendEvent() returns
// after the handler has run, so callers can check the result on the next line.
void enter(QWidget* widget)
{
    QEvent event(QEvent::Enter);
    QApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// A square of one colour in PNG form.
QByteArray pngBytes(int size, Qt::GlobalColor colour)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// Reads the centre pixel, which the rounding of corners leaves alone. An invalid colour stands for
// no pixmap, so QTRY_COMPARE keeps polling until an icon arrives.
QColor shownColour(const QLabel* label)
{
    const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
    if (pixmap.isNull())
        return QColor();
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class TestIconButtons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void badgeCounts_data();
    void badgeCounts();
    void badgeCountIsCumulative();
    void checkedButtonKeepsHoverLook();
    void iconsAreReducedWhenTaller_data();
    void iconsAreReducedWhenTaller();
    void iconsAreReadAsPicturesFromOutside_data();
    void iconsAreReadAsPicturesFromOutside();
    void iconsAreDecodedOnce();
    void iconFromOutsideIsDecodedOffGuiThread();
    void toolTipPlacement_data();
    void toolTipPlacement();
    void emptyToolTipCreatesNone();
    void toolTipTextIsReplaced();
    void doubleClickSignals();
    void layoutAndLines();
    void pushButtonCaption();
    void pushButtonLookFollowsPointer();
    void cleanupTestCase();

private:
    // Writes a square PNG into m_home and returns its path, or an empty string when the file
    // cannot be written.
    QString image(const QString& name, int size, Qt::GlobalColor colour);

    TestHome m_home;
    // Blue and red 20-pixel icons, written once by initTestCase() and left unchanged afterwards,
    // so tests may share them.
    QString m_normal;
    QString m_hover;
};

QString TestIconButtons::image(const QString& name, int size, Qt::GlobalColor colour)
{
    const QString path = m_home.filePath(name);
    QFile file(path);
    // The file is closed when it goes out of scope, so its content is complete before a caller
    // hands the returned path to a button.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(pngBytes(size, colour)) < 0)
        return QString();
    return path;
}

void TestIconButtons::initTestCase()
{
    m_normal = image(QStringLiteral("normal.png"), 20, Qt::blue);
    m_hover = image(QStringLiteral("hover.png"), 20, Qt::red);
}

void TestIconButtons::badgeCounts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0 << false << "";
    // A negative count hides the badge as zero does, yet GetMsgNum() still returns -3.
    QTest::newRow("negative") << -3 << false << "";
    QTest::newRow("five") << 5 << true << "5";
    QTest::newRow("three digits") << 120 << true << "120";
    QTest::newRow("four digits") << 1821 << true << "1821";
    QTest::newRow("six digits") << 250000 << true << "250000";
}

void TestIconButtons::badgeCounts()
{
    QFETCH(int, count);
    QFETCH(bool, shown);
    QFETCH(QString, text);

    QIconMenuButton button;
    button.setFixedSize(70, 60);
    // The button is not shown in this test, so isVisible() would be false for the badge in every
    // row; isHidden() tells whether the badge itself was hidden.
    QVERIFY(button.badgeLabel()->isHidden());
    button.SetMsgNum(count);
    QCOMPARE(button.GetMsgNum(), count);
    QCOMPARE(!button.badgeLabel()->isHidden(), shown);
    if (shown) {
        QLabel* badge = button.badgeLabel();
        QCOMPARE(badge->text(), text);
        QVERIFY(badge->styleSheet().contains(QStringLiteral("border-radius:10px")));
        // Up to three digits the 20-pixel circle; more widen it to the left
        // so that every digit shows.
        if (count < 1000) {
            // With no icon set the badge sits 5 pixels from the right edge of the button: x = 70 -
            // 20 - 5 = 45.
            QCOMPARE(badge->geometry(), QRect(70 - 20 - 5, 5, 20, 20));
        } else {
            // QRect::right() is left + width - 1, hence the + 1: the right edge stays at 65
            // whatever the width, and the badge grows to the left.
            QCOMPARE(badge->geometry().right() + 1, 70 - 5);
            QCOMPARE(badge->geometry().top(), 5);
            QCOMPARE(badge->height(), 20);
            QVERIFY2(QFontMetrics(badge->font()).horizontalAdvance(text) < badge->width(), qPrintable(text));
        }
    }
}

void TestIconButtons::badgeCountIsCumulative()
{
    QIconMenuButton button;
    button.setFixedSize(70, 60);
    button.SetMsgNum(1);
    button.AppendMsgNum(2);
    button.AppendMsgNum(2);
    QCOMPARE(button.GetMsgNum(), 5);
    QCOMPARE(button.badgeLabel()->text(), QStringLiteral("5"));
    // A negative step is allowed: 1 + 2 + 2 - 5 = 0, which hides the badge again.
    button.AppendMsgNum(-5);
    QCOMPARE(button.GetMsgNum(), 0);
    QVERIFY(button.badgeLabel()->isHidden());
}

void TestIconButtons::checkedButtonKeepsHoverLook()
{
    QIconMenuButton button;
    button.setCheckable(true);
    button.SetIcon(m_normal, m_hover, QString(), 20);
    button.SetText(QStringLiteral("消息"), QStringLiteral("QLabel{color:#999999;}"),
        QStringLiteral("QLabel{color:#2087d3;}"), QString());
    QTRY_COMPARE(shownColour(button.iconLabel()), QColor(Qt::blue));
    QCOMPARE(button.iconLabel()->height(), 20);

    enter(&button);
    QTRY_COMPARE(shownColour(button.iconLabel()), QColor(Qt::red));
    QCOMPARE(button.textLabel()->styleSheet(), QStringLiteral("QLabel{color:#2087d3;}"));
    leave(&button);
    QCOMPARE(shownColour(button.iconLabel()), QColor(Qt::blue));
    QCOMPARE(button.textLabel()->styleSheet(), QStringLiteral("QLabel{color:#999999;}"));

    button.SetChecked(true);
    QVERIFY(button.isChecked());
    // Entering and leaving would otherwise end in the blue icon; the checked state has to override
    // that.
    enter(&button);
    leave(&button);
    QCOMPARE(shownColour(button.iconLabel()), QColor(Qt::red));
    QCOMPARE(button.textLabel()->styleSheet(), QStringLiteral("QLabel{color:#2087d3;}"));

    // Unchecking restores the normal look by itself, with no further pointer event.
    button.SetChecked(false);
    QCOMPARE(shownColour(button.iconLabel()), QColor(Qt::blue));
    QCOMPARE(button.textLabel()->styleSheet(), QStringLiteral("QLabel{color:#999999;}"));
}

void TestIconButtons::iconsAreReducedWhenTaller_data()
{
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<int>("iconSize");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("rounded");

    // An icon is reduced to iconSize only when it is taller: 64 becomes 20 with rounded corners,
    // while 16 stays 16 and is not enlarged.
    QTest::newRow("taller: rounded square") << 64 << 20 << 20 << true;
    QTest::newRow("smaller: as it is") << 16 << 20 << 16 << false;
    QTest::newRow("equal: as it is") << 20 << 20 << 20 << false;
}

void TestIconButtons::iconsAreReducedWhenTaller()
{
    QFETCH(int, imageSize);
    QFETCH(int, iconSize);
    QFETCH(int, shown);
    QFETCH(bool, rounded);

    const QString path = image(QStringLiteral("icon%1.png").arg(imageSize), imageSize, Qt::green);
    QIconMenuButton menu;
    menu.SetIcon(path, path, path, iconSize);
    QIconPushButton push;
    push.SetIcon(path, path, path, iconSize);
    QCOMPARE(push.iconLabel()->size(), QSize(iconSize, iconSize));

    for (const QLabel* label : { menu.iconLabel(), push.iconLabel() }) {
        QTRY_VERIFY(!label->pixmap(Qt::ReturnByValue).isNull());
        // A pixmap without transparency may convert to a format with no alpha channel; in ARGB32
        // qAlpha() gives a defined value in each row.
        const QImage face = label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(face.size(), QSize(shown, shown));
        // The corner pixel is cut away only by the rounding.
        QCOMPARE(qAlpha(face.pixel(0, 0)) < 255, rounded);
        QCOMPARE(face.pixelColor(shown / 2, shown / 2), QColor(Qt::green));
    }
}

void TestIconButtons::iconsAreReadAsPicturesFromOutside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("shown"); // 0: nothing shown

    QTest::newRow("svg named png") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'>"
                                                 "<rect width='20' height='20' fill='green'/></svg>")
                                   << 0;
    // A PNG whose header claims 20000 x 20000 (the checksum is not checked).
    QByteArray huge = pngBytes(1, Qt::green);
    // In a PNG the width is a big-endian 32-bit number at offset 16 and the height one at offset
    // 20. The upper two bytes are already zero for a 1-pixel image, and 0x4E20 = 78 * 256 + 32 =
    // 20000.
    huge[16 + 2] = char(0x4E);
    huge[16 + 3] = char(0x20);
    huge[20 + 2] = char(0x4E);
    huge[20 + 3] = char(0x20);
    QTest::newRow("claims 20000 x 20000") << huge << 0;
    QTest::newRow("large picture") << pngBytes(400, Qt::green) << 20;
}

void TestIconButtons::iconsAreReadAsPicturesFromOutside()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, shown);

    // A file of its own: a file replaced within a second may be taken for the old one.
    const QString path = m_home.filePath(QStringLiteral("outside-%1.png").arg(QTest::currentDataTag()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // The spy must exist before the first SetIcon(), or an early signal could be missed.
    QSignalSpy decoded(PeerImageCache::instance(), &PeerImageCache::decoded);
    QIconMenuButton menu;
    menu.SetIcon(path, path, path, 20);
    QIconPushButton push;
    push.SetIcon(path, path, path, 20);
    // Two buttons with three paths each ask for the same file at the same size, and one decode
    // serves them all. Waiting for the signal also gives the rows with nothing shown their
    // meaning: before the decode ends the labels are empty anyway.
    QTRY_COMPARE(decoded.count(), 1);
    for (const QLabel* label : { menu.iconLabel(), push.iconLabel() }) {
        const QPixmap face = label->pixmap(Qt::ReturnByValue);
        QCOMPARE(face.isNull(), shown == 0);
        if (shown)
            QCOMPARE(face.size(), QSize(shown, shown));
    }
}

void TestIconButtons::iconsAreDecodedOnce()
{
    const QString normal = image(QStringLiteral("once-normal.png"), 20, Qt::blue);
    const QString hover = image(QStringLiteral("once-hover.png"), 20, Qt::red);
    QIconMenuButton menu;
    menu.SetIcon(normal, hover, hover, 20);
    QIconPushButton push;
    push.SetIcon(normal, hover, hover, 20);
    // The casts give the list one element type. iconLabel() is not a QPushButton member, so the
    // label is picked by comparing addresses.
    for (QPushButton* button : { static_cast<QPushButton*>(&menu), static_cast<QPushButton*>(&push) }) {
        const QLabel* label = button == &menu ? menu.iconLabel() : push.iconLabel();
        QTRY_COMPARE(shownColour(label), QColor(Qt::blue));
        enter(button);
        QTRY_COMPARE(shownColour(label), QColor(Qt::red));
        leave(button);
    }
    // The file changes after the icons were decoded: hovering reads nothing.
    image(QStringLiteral("once-hover.png"), 20, Qt::yellow);
    image(QStringLiteral("once-normal.png"), 20, Qt::yellow);
    for (QPushButton* button : { static_cast<QPushButton*>(&menu), static_cast<QPushButton*>(&push) }) {
        const QLabel* label = button == &menu ? menu.iconLabel() : push.iconLabel();
        enter(button);
        // No polling here: the old red must be there at once, and yellow would mean that the file
        // was read again.
        QCOMPARE(shownColour(label), QColor(Qt::red));
        leave(button);
        QCOMPARE(shownColour(label), QColor(Qt::blue));
    }
}

void TestIconButtons::iconFromOutsideIsDecodedOffGuiThread()
{
    // A file the server sent may take long to decode: setting it returns at
    // once, with no face, and the face follows when the decode is done.
    const QString normal = image(QStringLiteral("late-normal.png"), 64, Qt::blue);
    const QString hover = image(QStringLiteral("late-hover.png"), 64, Qt::red);
    QIconMenuButton menu;
    menu.SetIcon(normal, hover, hover, 20);
    QIconPushButton push;
    push.SetIcon(normal, hover, hover, 20);
    // No events have been processed since SetIcon(), so the labels must still be empty; waiting
    // first would defeat the check.
    QVERIFY(menu.iconLabel()->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(push.iconLabel()->pixmap(Qt::ReturnByValue).isNull());
    // Under the pointer before the decode ends: the hover face comes.
    enter(&push);
    QTRY_COMPARE(shownColour(menu.iconLabel()), QColor(Qt::blue));
    // This button was entered before its icons were ready, so the face must follow the pointer
    // state when the decode ends, not the state when SetIcon() was called.
    QTRY_COMPARE(shownColour(push.iconLabel()), QColor(Qt::red));
    QCOMPARE(push.iconLabel()->pixmap(Qt::ReturnByValue).size(), QSize(20, 20));
    // A newer icon replaces one whose decode is still running.
    const QString first = image(QStringLiteral("late-first.png"), 20, Qt::green);
    const QString second = image(QStringLiteral("late-second.png"), 20, Qt::yellow);
    QIconPushButton replaced;
    replaced.SetIcon(first, first, first, 20);
    replaced.SetIcon(second, second, second, 20);
    QTRY_COMPARE(shownColour(replaced.iconLabel()), QColor(Qt::yellow));
    // The yellow icon may arrive before the green decode ends. Draining the pool and then the
    // event queue lets a late green result come in, and the label must still be yellow after it.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    QCoreApplication::processEvents();
    QCOMPARE(shownColour(replaced.iconLabel()), QColor(Qt::yellow));
}

void TestIconButtons::toolTipPlacement_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QPoint>("point"); // on the button
    QTest::addColumn<QPoint>("tipAnchor"); // the same point on the tip (its arrow)

    QTest::newRow("right") << 0 << QPoint(80, 20) << QPoint(0, -1); // left middle
    QTest::newRow("below") << 1 << QPoint(40, 40) << QPoint(-1, 0); // top middle
    QTest::newRow("left") << 2 << QPoint(0, 20) << QPoint(-2, -1); // right middle
    QTest::newRow("above") << 3 << QPoint(40, 0) << QPoint(-1, -2); // bottom middle
}

void TestIconButtons::toolTipPlacement()
{
    QFETCH(int, direction);
    QFETCH(QPoint, point);
    QFETCH(QPoint, tipAnchor);

    QWidget window;
    window.move(200, 150);
    auto* menu = new QIconMenuButton(&window);
    menu->setGeometry(30, 10, 80, 40);
    auto* push = new QIconPushButton(&window);
    push->setGeometry(130, 10, 80, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QList<QPushButton*> buttons { menu, push };
    for (QPushButton* button : buttons) {
        HVToolTip* tip = nullptr;
        if (auto* m = qobject_cast<QIconMenuButton*>(button)) {
            m->SetToolTip(direction, QStringLiteral("消息中心"), 200);
            tip = m->toolTipWindow();
        } else {
            auto* p = qobject_cast<QIconPushButton*>(button);
            p->SetToolTip(direction, QStringLiteral("消息中心"), 200);
            tip = p->toolTipWindow();
        }
        QVERIFY(tip);
        QVERIFY(tip->isHidden());
        QCOMPARE(tip->direction(), direction);
        QCOMPARE(tip->maxWidth(), 200);

        enter(button);
        QVERIFY(tip->isVisible());
        const QPoint target = button->mapToGlobal(point);
        // Anchor -1 is the middle of that side, -2 its far edge.
        const auto along = [](int code, int size) { return code == 0 ? 0 : (code == -1 ? size / 2 : size); };
        const QPoint arrow(along(tipAnchor.x(), tip->width()), along(tipAnchor.y(), tip->height()));
        // In the row named "above", a tip of 100x30 has its arrow at (50, 30), so its top left
        // corner must lie 50 pixels left of and 30 above the top middle of the button.
        QCOMPARE(tip->pos() + arrow, target);
        leave(button);
        QVERIFY(tip->isHidden());
    }
}

void TestIconButtons::emptyToolTipCreatesNone()
{
    QIconMenuButton menu;
    menu.SetToolTip(1, QString(), 200);
    QVERIFY(!menu.toolTipWindow());
    // Pointer events must cope with there being no tip window, and must not create one.
    enter(&menu);
    leave(&menu);
    QVERIFY(!menu.toolTipWindow());

    QIconPushButton push;
    push.SetToolTip(1, QString(), 200);
    QVERIFY(!push.toolTipWindow());
}

void TestIconButtons::toolTipTextIsReplaced()
{
    QIconMenuButton menu;
    menu.SetToolTip(1, QStringLiteral("一"), 50);
    HVToolTip* first = menu.toolTipWindow();
    // The requested 50 is raised to a least width of 100; the 300 below is taken as it is.
    QCOMPARE(first->maxWidth(), 100);
    menu.SetToolTip(1, QStringLiteral("二"), 300);
    // The second call reuses the window, so the pointer from the first call stays valid.
    QCOMPARE(menu.toolTipWindow(), first);
    QCOMPARE(first->tipText(), QStringLiteral("二"));
    QCOMPARE(first->maxWidth(), 300);
    QVERIFY(!first->parentWidget());
}

void TestIconButtons::doubleClickSignals()
{
    QIconMenuButton menu;
    QSignalSpy doubles(&menu, &QIconMenuButton::sgDoubleClick);
    QTest::mouseDClick(&menu, Qt::LeftButton);
    QCOMPARE(doubles.count(), 1);
}

void TestIconButtons::layoutAndLines()
{
    QIconMenuButton menu;
    QVERIFY(menu.leftLine()->isHidden());
    QVERIFY(menu.rightLine()->isHidden());
    QCOMPARE(menu.leftLine()->size(), QSize(1, 36));
    menu.ShowLeftLine(true);
    menu.ShowRightLine(true);
    QVERIFY(!menu.leftLine()->isHidden());
    QVERIFY(!menu.rightLine()->isHidden());

    menu.setFixedSize(70, 60);
    menu.SetIcon(m_normal, m_hover, QString(), 30);
    // Shows the badge although no count was set. The 30-pixel icon is centred in 70 pixels and
    // ends at (70 + 30) / 2 = 50, which puts the 20-pixel badge at x = 30, not at the 45 used when
    // no icon is set.
    menu.ShowBadge(true);
    QVERIFY(!menu.badgeLabel()->isHidden());
    // Its right edge meets the right edge of the centred square icon.
    QCOMPARE(menu.badgeLabel()->pos(), QPoint((70 + 30) / 2 - 20, 5));
    menu.ShowBadge(false);
    QVERIFY(menu.badgeLabel()->isHidden());
}

void TestIconButtons::pushButtonCaption()
{
    QIconPushButton push;
    QVERIFY(push.textLabel()->isHidden());
    push.SetText(QStringLiteral("发送"), QStringLiteral("QLabel{color:#222222;}"), QString(), QString());
    QVERIFY(!push.textLabel()->isHidden());
    QCOMPARE(push.textLabel()->text(), QStringLiteral("发送"));
    QCOMPARE(push.textLabel()->styleSheet(), QStringLiteral("QLabel{color:#222222;}"));

    push.SetText(QString(), QString(), QString(), QString());
    QVERIFY(push.textLabel()->isHidden());

    push.setText(QStringLiteral("再次"));
    QVERIFY(!push.textLabel()->isHidden());
    QCOMPARE(push.textLabel()->text(), QStringLiteral("再次"));
    push.setText(QString());
    QVERIFY(push.textLabel()->isHidden());

    // The caption can come first.
    QIconPushButton captionFirst(false, nullptr);
    auto* layout = captionFirst.layout();
    // The first constructor argument is false here, which puts the caption at index 0 and the icon
    // at 1.
    QCOMPARE(layout->itemAt(0)->widget(), captionFirst.textLabel());
    QCOMPARE(layout->itemAt(1)->widget(), captionFirst.iconLabel());
}

void TestIconButtons::pushButtonLookFollowsPointer()
{
    QIconPushButton push;
    push.setCheckable(true);
    // The checked state is set to show that this button, unlike the menu button, ignores it when
    // the pointer leaves.
    push.setChecked(true);
    push.SetIcon(m_normal, m_hover, QString(), 20);
    enter(&push);
    QTRY_COMPARE(shownColour(push.iconLabel()), QColor(Qt::red));
    // No checked look: leaving always restores the normal icon.
    leave(&push);
    QCOMPARE(shownColour(push.iconLabel()), QColor(Qt::blue));
}

void TestIconButtons::cleanupTestCase()
{
    // Decodes may still be running in the pool; they have to end before m_home is destroyed with
    // the test object.
    QThreadPool::globalInstance()->waitForDone(30000);
}

QTEST_MAIN(TestIconButtons)
#include "tst_iconbuttons.moc"
