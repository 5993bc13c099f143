/*
 * Checks that a chat view item turns presses and hovers over registered rectangles into codes,
 * wraps and measures text, darkens a picture and fills the clipboard. Press tests that count
 * notifications put the item in a shown RecordingChatView and read its m_notifications, while the
 * hover tests send events straight to an item in a bare QGraphicsScene. Regions are given in item
 * coordinates and go in through registerRegions. The clipboard is shared by the two copy tests, so
 * both write a text of their own to it before they check the outcome.
 */
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGraphicsSceneHoverEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include "CHVChatViewScene.h"
#include "TestChatItem.h"

namespace {

// One row of region data for a test. The braces in the tables fill it by position, so the order
// code, rectangle, enabled must stay.
struct Region
{
    unsigned int code;
    QRectF rect;
    bool enabled;
};

// Adds one to an outside counter when destroyed, which lets flagsAndData see how often the item
// deletes its data. The overridden type 3 differs from the -1 of the plain base class.
class CountedData : public IChatViewItemData
{
public:
    explicit CountedData(int* deleted)
        : IChatViewItemData({ "a", "b" })
        , m_deleted(deleted)
    {
    }
    ~CountedData() override { ++*m_deleted; }
    int getType() override { return 3; }

private:
    // Not owned; the int must outlive this object because the destructor writes to it.
    int* m_deleted;
};

// Registers in list order, so a table can put a higher code first and show that the result does
// not depend on that order.
void registerRegions(CHVChatViewItem* item, const QList<Region>& regions)
{
    for (const Region& region : regions) {
        CHVChatViewItemEventDef def;
        def.m_nCode = region.code;
        def.m_rect = region.rect;
        def.m_bEnabled = region.enabled;
        item->registerEvent(def);
    }
}

// Delivers the event directly and synchronously, without the scene's own hover tracking. The
// caller therefore picks enter, move or leave itself, and pos is in item coordinates whether or
// not it lies inside the item.
void sendHover(QGraphicsScene* scene, QGraphicsItem* item, QEvent::Type type, const QPointF& pos)
{
    QGraphicsSceneHoverEvent event(type);
    event.setPos(pos);
    event.setScenePos(item->mapToScene(pos));
    scene->sendEvent(item, &event);
}

} // namespace

// QTest stores column values by meta type, so the list needs this declaration before addColumn and
// QFETCH can use it. It has to stand outside the anonymous namespace because the macro specialises
// a Qt template.
Q_DECLARE_METATYPE(QList<Region>)

class TestChatViewItem : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the private slots as tests and calls a slot ending in _data first to fill the
    // rows for its namesake, so the two names must stay in step.
    void pressRaisesRegion_data();
    void pressRaisesRegion();
    void pressWithoutView();
    void hoverRegions();
    void toolTipRegion();
    void registerAndCancel();
    void textMeasure_data();
    void textMeasure();
    void textMeasureUsesViewFont();
    void selectedImage();
    void copyToClipboard_data();
    void copyToClipboard();
    void laterClipboardChangeWinsOverPictureCopy();
    void flagsAndData();
};

void TestChatViewItem::pressRaisesRegion_data()
{
    QTest::addColumn<QList<Region>>("regions");
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<int>("expected"); // 0: nothing raised

    const QRectF a(10, 10, 40, 20);
    const QRectF overlap(30, 10, 40, 20);
    QTest::newRow("single") << QList<Region> { { 3, a, true } } << QPointF(20, 20) << 3;
    // The press at x = 40 lies in both rectangles, 10 to 50 and 30 to 70. Code 5 wins although 15
    // was registered first.
    QTest::newRow("lower code wins") << QList<Region> { { 15, a, true }, { 5, overlap, true } } << QPointF(40, 20) << 5;
    QTest::newRow("outside") << QList<Region> { { 3, a, true } } << QPointF(100, 20) << 0;
    QTest::newRow("code 7 never on press") << QList<Region> { { 7, a, true } } << QPointF(20, 20) << 0;
    // Code 7 does not swallow the press: the search goes on to 11 in the same rectangle.
    QTest::newRow("code 7 passes to the next")
        << QList<Region> { { 7, a, true }, { 11, a, true } } << QPointF(20, 20) << 11;
    // Unlike on hover, where code 9 only sets the tool tip, a press raises it, and it comes before
    // 12 as the lower code.
    QTest::newRow("tool-tip region raises 9")
        << QList<Region> { { 9, a, true }, { 12, a, true } } << QPointF(20, 20) << 9;
    QTest::newRow("disabled ignored") << QList<Region> { { 2, a, false }, { 4, a, true } } << QPointF(20, 20) << 4;
    // The press sits exactly on the left edge, x = 10, of a rectangle with no width, and still
    // must not count as a hit.
    QTest::newRow("empty rectangle") << QList<Region> { { 2, QRectF(10, 10, 0, 20), true } } << QPointF(10, 20) << 0;
}

void TestChatViewItem::pressRaisesRegion()
{
    QFETCH(QList<Region>, regions);
    QFETCH(QPointF, press);
    QFETCH(int, expected);

    RecordingChatView view;
    view.resize(400, 300);
    auto* item = new TestChatItem("m1", 60);
    registerRegions(item, regions);
    view.addItem(item);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The view stretches the item to the viewport width and keeps its height of 60. The press
    // points rely on this layout.
    QCOMPARE(item->rect(), QRectF(0, 0, view.viewport()->width(), 60));

    // Table points are item coordinates, but QTest wants viewport pixels, so the point passes
    // through the scene first.
    const QPoint at = view.mapFromScene(item->mapToScene(press));
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    if (expected == 0) {
        QVERIFY(view.m_notifications.isEmpty());
    } else {
        // Press and release together must give a single notification, even where several regions
        // overlap.
        QCOMPARE(view.m_notifications.size(), 1);
        QCOMPARE(view.m_notifications.first().first, expected);
        QCOMPARE(view.m_notifications.first().second, item);
    }
}

void TestChatViewItem::pressWithoutView()
{
    QGraphicsScene scene;
    auto* item = new TestChatItem("m1", 60);
    item->setRect(0, 0, 100, 60);
    // The region covers the press point, so the event reaches the code that would notify a view.
    registerRegions(item, { { 3, QRectF(0, 0, 50, 50), true } });
    scene.addItem(item);
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setPos(QPointF(10, 10));
    press.setButton(Qt::LeftButton);
    scene.sendEvent(item, &press); // must not crash without a view
    QVERIFY(!item->getChatView());
}

void TestChatViewItem::hoverRegions()
{
    QGraphicsScene scene;
    auto* item = new TestChatItem("m1", 100);
    item->setRect(0, 0, 300, 100);
    scene.addItem(item);
    registerRegions(item,
        { { 5, QRectF(0, 0, 50, 50), true }, { 3, QRectF(40, 0, 50, 50), true }, { 8, QRectF(200, 0, 50, 50), true },
            { 6, QRectF(0, 60, 50, 30), false } });

    // x = 45 lies in region 5 (0 to 50) and in region 3 (40 to 90); the lower code is taken, as
    // for a press.
    sendHover(&scene, item, QEvent::GraphicsSceneHoverEnter, QPointF(45, 10));
    QCOMPARE(item->getHoverCode(), 3);
    QCOMPARE(item->cursor().shape(), Qt::PointingHandCursor);

    // Straight into another region: the first code stays.
    sendHover(&scene, item, QEvent::GraphicsSceneHoverMove, QPointF(220, 10));
    QCOMPARE(item->getHoverCode(), 3);

    // x = 150 is in no region. Only after such a gap can a new code be taken up, as the move to
    // region 5 further down shows.
    sendHover(&scene, item, QEvent::GraphicsSceneHoverMove, QPointF(150, 10));
    QCOMPARE(item->getHoverCode(), 0);
    QCOMPARE(item->cursor().shape(), Qt::ArrowCursor);

    sendHover(&scene, item, QEvent::GraphicsSceneHoverMove, QPointF(10, 70)); // disabled
    QCOMPARE(item->getHoverCode(), 0);

    sendHover(&scene, item, QEvent::GraphicsSceneHoverMove, QPointF(10, 10));
    QCOMPARE(item->getHoverCode(), 5);
    sendHover(&scene, item, QEvent::GraphicsSceneHoverLeave, QPointF(400, 10));
    QCOMPARE(item->getHoverCode(), 0);
    QCOMPARE(item->cursor().shape(), Qt::ArrowCursor);
}

void TestChatViewItem::toolTipRegion()
{
    QGraphicsScene scene;
    auto* item = new TestChatItem("m1", 100);
    item->setRect(0, 0, 300, 100);
    scene.addItem(item);
    item->setToolTipText("发送失败");
    registerRegions(item, { { 9, QRectF(0, 0, 100, 100), true }, { 12, QRectF(50, 0, 50, 50), true } });

    sendHover(&scene, item, QEvent::GraphicsSceneHoverEnter, QPointF(10, 80));
    QCOMPARE(item->toolTip(), QStringLiteral("发送失败"));
    QCOMPARE(item->getHoverCode(), 0); // a tool-tip region is no click target on hover

    // Here 9 and 12 overlap: the tool tip stays while 12 becomes the hover code, so one position
    // can serve both.
    sendHover(&scene, item, QEvent::GraphicsSceneHoverMove, QPointF(60, 10));
    QCOMPARE(item->toolTip(), QStringLiteral("发送失败"));
    QCOMPARE(item->getHoverCode(), 12);

    sendHover(&scene, item, QEvent::GraphicsSceneHoverMove, QPointF(200, 10));
    QCOMPARE(item->toolTip(), QString());
    QCOMPARE(item->getHoverCode(), 0);
}

void TestChatViewItem::registerAndCancel()
{
    RecordingChatView view;
    view.resize(400, 300);
    auto* item = new TestChatItem("m1", 60);
    view.addItem(item);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    registerRegions(item, { { 4, QRectF(0, 0, 10, 10), true } });
    // The same code again replaces the region.
    registerRegions(item, { { 4, QRectF(100, 0, 50, 50), true } });
    // Maps p as a scene point, unlike pressRaisesRegion, so the region coordinates match only
    // while the item sits at the scene origin.
    const auto press = [&](const QPointF& p) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.mapFromScene(p));
    };
    // This point was inside the first rectangle for code 4 only, so silence proves the old one is
    // gone.
    press(QPointF(5, 5));
    QVERIFY(view.m_notifications.isEmpty());
    press(QPointF(120, 20));
    QCOMPARE(view.m_notifications.size(), 1);

    item->cancelEvent(4);
    // Cancelling a code that was never registered must do no harm.
    item->cancelEvent(99);
    press(QPointF(120, 20));
    QCOMPARE(view.m_notifications.size(), 1);
}

// In the expected text, \r marks a break added by wrapping, while \n is a line feed that was
// already in the input.
void TestChatViewItem::textMeasure_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxWidth"); // -1: as wide as the first character plus half the second
    QTest::addColumn<int>("minLine");
    QTest::addColumn<QString>("wrapped");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("widthIsMax");

    QTest::newRow("empty") << "" << 100 << 20 << "" << 0 << false;
    QTest::newRow("two characters wrap") << "WM" << -1 << 20 << "W\rM" << 2 << true;
    QTest::newRow("fits on one line") << "abc" << 500 << 20 << "abc" << 1 << false;
    QTest::newRow("line feed") << "ab\ncd" << 500 << 20 << "ab\ncd" << 2 << false;
    QTest::newRow("wraps twice") << "配件配件配件" << -1 << 20 << "配\r件\r配\r件\r配\r件" << 6 << true;
    QTest::newRow("tall minimum") << "abc" << 500 << 60 << "abc" << 1 << false;
}

void TestChatViewItem::textMeasure()
{
    QFETCH(QString, text);
    QFETCH(int, maxWidth);
    QFETCH(int, minLine);
    QFETCH(QString, wrapped);
    QFETCH(int, lines);
    QFETCH(bool, widthIsMax);

    QFont font;
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    // The first character fits and the second does not, which forces a break after each character
    // whatever font is installed. Rows using -1 need at least two characters.
    if (maxWidth < 0)
        maxWidth = metrics.horizontalAdvance(text.at(0)) + metrics.horizontalAdvance(text.at(1)) / 2;
    const int lineHeight = qMax(metrics.height(), minLine);

    TestChatItem item("m1", 10);
    QString inOut = text;
    const QSize size = item.getTextMeasureSize(maxWidth, inOut, font, minLine);
    QCOMPARE(inOut, wrapped);
    // Empty text has no lines, yet the height is one minimum line and the width is -1.
    if (lines == 0) {
        QCOMPARE(size, QSize(-1, minLine));
        return;
    }
    QCOMPARE(size.height(), lines * lineHeight);
    // Once a line was wrapped, the full maximum width is reported rather than the widest line.
    if (widthIsMax) {
        QCOMPARE(size.width(), maxWidth);
    } else {
        int widest = 0;
        // Adds up single character advances, as the expected width is defined that way; the
        // advance of a whole string can differ through kerning.
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = qMax(widest, [&] {
                int w = 0;
                for (const QChar ch : line)
                    w += metrics.horizontalAdvance(ch);
                return w;
            }());
        QCOMPARE(size.width(), widest);
    }
}

void TestChatViewItem::textMeasureUsesViewFont()
{
    RecordingChatView view;
    auto* item = new TestChatItem("m1", 10);
    view.addItem(item);
    const QFontMetrics metrics(view.getTextFont());
    QString text = "W";
    // With no font or minimum passed, the view's text font and a minimum line height of 20 apply.
    QCOMPARE(item->getTextMeasureSize(200, text), QSize(metrics.horizontalAdvance('W'), qMax(20, metrics.height())));

    // A character wider than the line stops measuring at once.
    text = "aW";
    const QSize tooWide = item->getTextMeasureSize(metrics.horizontalAdvance('W') - 1, text);
    QCOMPARE(tooWide, QSize(metrics.horizontalAdvance('W') - 1, 0));
}

void TestChatViewItem::selectedImage()
{
    TestChatItem item("m1", 10);
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 255, 255, 255));
    image.setPixel(1, 0, qRgba(100, 150, 200, 128));
    const QImage result = item.selectedImage(image);
    // Colour channels drop by 150 and stop at 0, while alpha is kept: 255 becomes 105, 200 becomes
    // 50, and 100 and 150 become 0.
    QCOMPARE(result.pixel(0, 0), qRgba(105, 105, 105, 255));
    QCOMPARE(result.pixel(1, 0), qRgba(0, 0, 50, 128));
    QCOMPARE(image, result); // changed in place
    image.setPixel(0, 0, qRgba(1, 2, 3, 4));
    QCOMPARE(result.pixel(0, 0), qRgba(105, 105, 105, 255)); // and returned as a copy
}

void TestChatViewItem::copyToClipboard_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clipText");
    QTest::addColumn<QSize>("clipImage");
    // The %1 must arrive unchanged, so the text may not be treated as a format string.
    QTest::newRow("text") << int(ITEMTYPE_TEXT) << "你好 %1"
                          << "你好 %1" << QSize();
    QTest::newRow("image") << int(ITEMTYPE_IMAGE) << "IMAGE"
                           << "before" << QSize(7, 5);
    QTest::newRow("empty text") << int(ITEMTYPE_TEXT) << ""
                                << "before" << QSize();
    QTest::newRow("file copies nothing") << int(ITEMTYPE_FILE) << "a.pdf"
                                         << "before" << QSize();
}

void TestChatViewItem::copyToClipboard()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, clipText);
    QFETCH(QSize, clipImage);

    QTemporaryDir dir;
    // IMAGE is a placeholder in the table: the real path exists only once this run has its
    // temporary directory.
    if (text == "IMAGE") {
        QImage image(7, 5, QImage::Format_RGB32);
        image.fill(Qt::red);
        text = dir.filePath("p.png");
        QVERIFY(image.save(text));
    }
    // A known starting text makes it visible when a copy leaves the clipboard untouched.
    QApplication::clipboard()->setText("before");
    TestChatItem item("m1", 10, ITEMTYPE(type), text);
    item.copyToClipboard();
    // A picture is decoded off the GUI thread and put there once ready.
    if (clipImage.isValid())
        QTRY_COMPARE(QApplication::clipboard()->image().size(), clipImage);
    else
        QCOMPARE(QApplication::clipboard()->text(), clipText);
}

void TestChatViewItem::laterClipboardChangeWinsOverPictureCopy()
{
    QTemporaryDir dir;
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath("p.png");
    QVERIFY(image.save(path));
    TestChatItem item("m1", 10, ITEMTYPE_IMAGE, path);
    item.copyToClipboard();
    // Copied again before the picture was decoded: the newer text stays.
    QApplication::clipboard()->setText("later");
    // Waits until decoding has finished, then delivers the posted events, so a late picture would
    // have had its chance to overwrite the text. Without both steps the checks could pass too
    // early.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("later"));
    QVERIFY(QApplication::clipboard()->image().isNull());
}

void TestChatViewItem::flagsAndData()
{
    // Declared outside the inner block so that it outlives the item, whose destructor runs at the
    // closing brace and must delete the data exactly once.
    int deleted = 0;
    {
        TestChatItem item("msg-1", 10, ITEMTYPE_VOICE, QString(), false, new CountedData(&deleted));
        QCOMPARE(item.getMsgID(), QStringLiteral("msg-1"));
        QCOMPARE(item.getItemType(), ITEMTYPE_VOICE);
        QCOMPARE(item.getData()->getType(), 3);
        QCOMPARE(item.getData()->getContent(), (QStringList { "a", "b" }));
        QVERIFY(!item.getChatView());
        QCOMPARE(item.getTime(), QString());
        QVERIFY(!item.getCanSelected());
        item.setCanSelected(true);
        item.setIsSelected(true);
        item.setHasUnread(true);
        item.selectedItem(true);
        QVERIFY(item.getCanSelected() && item.getIsSelected() && item.getHasUnread() && item.isTextSelected());
        item.unselect();
        QVERIFY(!item.isTextSelected());
    }
    QCOMPARE(deleted, 1);
    IChatViewItemData plain;
    QCOMPARE(plain.getType(), -1);
}

// Supplies main with the application object that the widgets and clipboard need. The moc include
// after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestChatViewItem)
#include "tst_chatviewitem.moc"
