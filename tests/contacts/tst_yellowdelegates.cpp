// The yellow-page cell delegates (wrapped texts and thumbnails that size
// their rows) and the line-edit and area editors.
#include "CComboBoxDelegate.h"
#include "CComboBoxFrame.h"
#include "CLineEdit.h"
#include "CLineEditDelegate.h"
#include "CMuchPictureDelegate.h"
#include "CMuchTextDelegate.h"
#include "CMuchYellowDelegate.h"
#include "COrganizationYellowpageModel.h"
#include "CReceiveraddressModel.h"
#include "CTagManagerModel.h"
#include "TestHome.h"
#include "WidgetHelper.h"

#include <QHeaderView>
#include <QIntValidator>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

// Rows settle over a few repaints; generous for a loaded machine.
constexpr int kWait = 20000;

// Base of the role numbers. In the tests below the values at indices 6, 7 and 8 are read through
// +105, +104 and +103, so an offset can't be had by adding a constant to the index.
constexpr int U = Qt::UserRole;

// An organisation page in a table whose value column has delegate.
struct Page
{
    COrganizationYellowpageModel model;
    QTableView view;

    explicit Page(const QStringList& values)
    {
        model.setValues(values);
        view.setModel(&model);
        view.horizontalHeader()->hide();
        view.verticalHeader()->hide();
        // The widths are fixed because wrapping depends on them. The value column gets 250 pixels,
        // and 100 + 250 fits the 360 of the view without scrolling.
        view.setColumnWidth(0, 100);
        view.setColumnWidth(1, 250);
        view.resize(360, 700);
    }
    // False if the window is never exposed. The repaint paints at once rather than at the next
    // event, so the delegates have seen their cells on return.
    bool show()
    {
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return false;
        view.viewport()->repaint();
        return true;
    }
    QRect cell(int row) { return view.visualRect(model.index(row, 1)); }
    QImage grab() { return view.viewport()->grab().toImage(); }
};

QString writeImage(const TestHome& home, const QString& name, const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = home.filePath(name);
    return image.save(path) ? path : QString();
}

// Counts exact colour matches, which works because the pictures are single-coloured PNG files. The
// rectangle is clipped to the image, so a cell partly outside the viewport can be passed.
int pixelsOf(const QImage& image, const QRect& rect, const QColor& color)
{
    int count = 0;
    for (int y = qMax(0, rect.top()); y <= qMin(image.height() - 1, rect.bottom()); ++y)
        for (int x = qMax(0, rect.left()); x <= qMin(image.width() - 1, rect.right()); ++x)
            count += image.pixelColor(x, y) == color ? 1 : 0;
    return count;
}

// Takes pixels with a grey value below 128 as a sign of painted text. An empty cell has to give 0,
// as textArrivingLaterIsShown() checks.
int darkPixels(const QImage& image, const QRect& rect)
{
    int count = 0;
    for (int y = qMax(0, rect.top()); y <= qMin(image.height() - 1, rect.bottom()); ++y)
        for (int x = qMax(0, rect.left()); x <= qMin(image.width() - 1, rect.right()); ++x)
            count += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return count;
}

void release(QWidget* viewport, const QPoint& pos)
{
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, pos);
}

} // namespace

// The table tests show a real view and wait for row heights or picture rectangles to settle before
// they compare positions and pixels. The editor tests need no view: they call createEditor(),
// setEditorData() and setModelData() directly on a model.
class TestYellowDelegates : public QObject
{
    Q_OBJECT

private slots:
    void textRowsFitTheirText_data();
    void textRowsFitTheirText();
    void textArrivingLaterIsShown();
    void picturesWrapAndReportClicks();
    void unreadablePicturesKeepTheirPlace();
    void pictureRowOfNineRows();
    void lineEditorCommitsValidText();
    void areaEditor_data();
    void areaEditor();

private:
    TestHome m_home;
};

void TestYellowDelegates::textRowsFitTheirText_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("short text: 40 pixels") << 2;
    QTest::newRow("several lines") << 120;
}

void TestYellowDelegates::textRowsFitTheirText()
{
    QFETCH(int, length);
    // One CJK character repeated, so the text has no spaces to break at and has to wrap between
    // characters.
    const QString details(length, QChar(0x5b57));
    Page page({ "简称", "范围", "电话", "地址", "详址", "类型", "", "", details });
    page.view.setItemDelegateForRow(8, new CMuchTextDelegate(U + 103, &page.view));
    QVERIFY(page.show());
    QString wrapped = details;
    // The row is the wrapped text plus 20 pixels, but at least 40: a text 15 high gives 35 and so
    // 40, one 100 high gives 120.
    const int needed = qMax(40, GetWrapTextSize(page.cell(8).width(), wrapped, page.view.font(), 16).height() + 20);
    QTRY_COMPARE_WITH_TIMEOUT(page.view.rowHeight(8), needed, kWait);
    page.view.viewport()->repaint();
    QVERIFY(darkPixels(page.grab(), page.cell(8)) > 0);
}

void TestYellowDelegates::textArrivingLaterIsShown()
{
    Page page({});
    page.view.setItemDelegateForRow(8, new CMuchTextDelegate(U + 103, &page.view));
    QVERIFY(page.show());
    QTRY_COMPARE_WITH_TIMEOUT(page.view.rowHeight(8), 40, kWait);
    page.view.viewport()->repaint();
    QCOMPARE(darkPixels(page.grab(), page.cell(8)), 0);

    // The page's values arrive after it was first painted, at the same width.
    page.model.setValues({ "简称", "范围", "电话", "地址", "详址", "类型", "", "", "企业详情文字" });
    // The cell keeps its width, so a layout remembered by width alone would still be the empty one
    // and no text would appear.
    page.view.viewport()->repaint();
    QTRY_VERIFY_WITH_TIMEOUT(darkPixels(page.grab(), page.cell(8)) > 0, kWait);
}

void TestYellowDelegates::picturesWrapAndReportClicks()
{
    const QString wide = writeImage(m_home, "wide.png", QSize(192, 70), Qt::red); // 96 x 35 as a thumbnail
    const QString tall = writeImage(m_home, "tall.png", QSize(70, 70), Qt::blue); // 70 x 70
    Page page({ "简称", "范围" });
    auto* delegate = new CMuchPictureDelegate(U + 105, &page.view);
    page.view.setItemDelegateForRow(6, delegate);
    QVERIFY(page.show());
    QTRY_COMPARE_WITH_TIMEOUT(page.view.rowHeight(6), 40, kWait); // no pictures yet

    // 250 pixels hold two thumbnails on the first line.
    page.model.setValues({ "简称", "范围", "", "", "", "", QStringList { wide, tall, wide }.join(';') });
    // With 10 pixels between pictures the first two take 96 + 10 + 70 = 176. The third would reach
    // 282, beyond the column's 250, and moves to a new line.
    page.view.viewport()->repaint();
    QTRY_COMPARE_WITH_TIMEOUT(delegate->pictureRects().size(), 3, kWait);
    // A line is as high as its tallest picture and is followed by 10 pixels, which makes 125 for
    // the two lines.
    QTRY_COMPARE_WITH_TIMEOUT(page.view.rowHeight(6), 70 + 10 + 35 + 10, kWait);
    page.view.viewport()->repaint();
    const QRect cell = page.cell(6);
    const QVector<QRect> rects = delegate->pictureRects();
    QCOMPARE(rects.at(0), QRect(cell.topLeft(), QSize(96, 35)));
    QCOMPARE(rects.at(1), QRect(cell.topLeft() + QPoint(106, 0), QSize(70, 70)));
    // The next line starts 10 pixels below the tallest thumbnail of the first.
    QCOMPARE(rects.at(2), QRect(cell.topLeft() + QPoint(0, 80), QSize(96, 35)));
    QVERIFY(pixelsOf(page.grab(), rects.at(2), Qt::red) > 96 * 30);

    QSignalSpy clicked(delegate, &CMuchPictureDelegate::sg_pic_clicked);
    release(page.view.viewport(), rects.at(1).center());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().at(0).toInt(), 1);
    // x = 240 lies right of the second picture, which ends at 176, so the count stays at 1.
    release(page.view.viewport(), cell.topLeft() + QPoint(240, 30)); // between pictures
    QCOMPARE(clicked.count(), 1);

    QMouseEvent over(QEvent::MouseMove, rects.at(0).center(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The event goes straight to the delegate, so the cell rectangle that the view would supply
    // has to be set by hand.
    QStyleOptionViewItem option;
    option.rect = cell;
    delegate->editorEvent(&over, &page.model, option, page.model.index(6, 1));
    QCOMPARE(page.view.cursor().shape(), Qt::PointingHandCursor);
    QMouseEvent off(QEvent::MouseMove, cell.topLeft() + QPoint(240, 30), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    delegate->editorEvent(&off, &page.model, option, page.model.index(6, 1));
    QCOMPARE(page.view.cursor().shape(), Qt::ArrowCursor);
}

void TestYellowDelegates::unreadablePicturesKeepTheirPlace()
{
    const QString tall = writeImage(m_home, "tall.png", QSize(70, 70), Qt::blue);
    // A pipe is never read: a paint must not wait for a writer.
    const QString pipe = m_home.filePath(QStringLiteral("pipe.png"));
    // Opening a FIFO for reading normally blocks until it is opened for writing. Nothing does that
    // here, so a delegate that tried would hang the test.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString broken = m_home.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Begins like a PNG file, so neither the suffix nor the first bytes rule it out; it is the
    // decoding that fails.
    file.write("\x89PNG half written");
    file.close();

    Page page({ "简称", "范围", "", "", "", "", QStringList { pipe, broken, tall }.join(';') });
    auto* delegate = new CMuchPictureDelegate(U + 105, &page.view);
    page.view.setItemDelegateForRow(6, delegate);
    QVERIFY(page.show());
    QTRY_COMPARE_WITH_TIMEOUT(delegate->pictureRects().size(), 3, kWait);
    const QRect cell = page.cell(6);
    // An unreadable picture has size 0 x 0 but keeps its entry and its 10 pixel gap, so the third
    // starts at 20. Positions in the list, which clicks report, therefore still match the file
    // list.
    QCOMPARE(delegate->pictureRects().at(0), QRect(cell.topLeft(), QSize(0, 0)));
    QCOMPARE(delegate->pictureRects().at(1), QRect(cell.topLeft() + QPoint(10, 0), QSize(0, 0)));
    QCOMPARE(delegate->pictureRects().at(2), QRect(cell.topLeft() + QPoint(20, 0), QSize(70, 70)));
}

// One delegate serves the whole value column and picks its handling by row: pictures in rows 1 and
// 5, text in row 4.
void TestYellowDelegates::pictureRowOfNineRows()
{
    const QString photo = writeImage(m_home, "photo.png", QSize(96, 70), Qt::blue);
    // Row 1 (+100) is the scope list, read as pictures; row 4 (+103) the details.
    Page page({ "简称", "", "", "", "", "", "", photo + ";" + photo, QString(60, QChar(0x5b57)) });
    auto* delegate = new CMuchYellowDelegate(&page.model, &page.view);
    page.view.setItemDelegateForColumn(1, delegate);
    QVERIFY(page.show());

    // Row 5 (+104): two thumbnails side by side; the row is 10 taller than they.
    QTRY_COMPARE_WITH_TIMEOUT(page.view.rowHeight(5), 70 + 10, kWait);
    page.view.viewport()->repaint();
    QCOMPARE(delegate->pictureRects(5).size(), 2);
    QVERIFY(pixelsOf(page.grab(), delegate->pictureRects(5).at(1), Qt::blue) > 90 * 60);
    // Row 1: an empty list, 40 pixels.
    QTRY_COMPARE_WITH_TIMEOUT(page.view.rowHeight(1), 40, kWait);
    // Row 4: the text wrapped at the cell's width less 2, plus 30.
    QString wrapped(60, QChar(0x5b57));
    // This delegate adds 30 to the text height where CMuchTextDelegate adds 20, so the two
    // formulas can't be exchanged.
    const int textHeight = GetWrapTextSize(page.cell(4).width() - 2, wrapped, page.view.font(), 16).height();
    QTRY_COMPARE_WITH_TIMEOUT(page.view.rowHeight(4), textHeight + 30, kWait);

    // The pictures are read again every second and stay painted.
    QSignalSpy clicked(delegate, &CMuchYellowDelegate::sg_pic_clicked);
    // Called directly instead of waiting a second. The grab follows at once, so a reload that
    // dropped the old pictures first would be noticed.
    delegate->on_reloadimage();
    QVERIFY(pixelsOf(page.grab(), delegate->pictureRects(5).at(1), Qt::blue) > 90 * 60);
    release(page.view.viewport(), delegate->pictureRects(5).at(1).center());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().at(0).toInt(), 1);
    // Rows past the ninth are left alone.
    QVERIFY(delegate->pictureRects(9).isEmpty());
}

void TestYellowDelegates::lineEditorCommitsValidText()
{
    CTagManagerModel model;
    model.appendRowData({ "同事", "1" });
    CLineEditDelegate delegate;
    QWidget host;
    const QModelIndex index = model.index(0, 0);
    // The editor is a child of host and also owned by this pointer. Declared after host, it is
    // deleted first and leaves the host's child list, so it isn't deleted twice.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&host, QStyleOptionViewItem(), index));
    auto* line = qobject_cast<CLineEdit*>(editor.get());
    QVERIFY(line);
    QCOMPARE(line->size(), QSize(168, 38));
    QVERIFY(line->autoFillBackground());
    QVERIFY(line->styleSheet().startsWith(QLatin1Char('\t')));
    QVERIFY(
        line->styleSheet().contains(QStringLiteral("QLineEdit:focus{background:#ffffff;border:1px solid #20a0ff;")));

    delegate.setEditorData(line, index);
    QCOMPARE(line->text(), QStringLiteral("同事"));
    line->setText(QStringLiteral("客户"));
    delegate.setModelData(line, &model, index);
    QCOMPARE(model.data(index, Qt::EditRole).toString(), QStringLiteral("客户"));

    // Text the editor's validator refuses never reaches the model.
    line->setValidator(new QIntValidator(1, 99, line));
    // A validator restricts typing, not setText(), so abc does get into the editor. It is
    // setModelData() that has to refuse it and leave the previous text in the model.
    line->setText(QStringLiteral("abc"));
    delegate.setModelData(line, &model, index);
    QCOMPARE(model.data(index, Qt::EditRole).toString(), QStringLiteral("客户"));
    line->setText(QStringLiteral("42"));
    delegate.setModelData(line, &model, index);
    QCOMPARE(model.data(index, Qt::EditRole).toString(), QStringLiteral("42"));
}

// Entry 0 of a box is a placeholder that commits as an empty string.
void TestYellowDelegates::areaEditor_data()
{
    QTest::addColumn<QStringList>("stored"); // province, city, district
    QTest::addColumn<QList<int>>("entries"); // shown entry of each box
    QTest::addColumn<QList<int>>("choose"); // entries then chosen
    QTest::addColumn<QStringList>("committed");

    QTest::newRow("known places") << QStringList { "湖北省", "武汉市", "东西湖区" } << QList<int> { 1, 1, 2 }
                                  << QList<int> { 1, 1, 1 } << QStringList { "湖北省", "武汉市", "洪山区" };
    // The boxes are matched independently: the unknown city falls back to entry 0, while the
    // district is still found.
    QTest::newRow("unknown city shows the placeholder")
        << QStringList { "湖北省", "北京市", "洪山区" } << QList<int> { 1, 0, 1 } << QList<int> { 1, 0, 1 }
        << QStringList { "湖北省", "", "洪山区" };
    // A missing last character or a trailing space is enough for no match, so the first two boxes
    // show entry 0. Committing the placeholders then replaces the stored texts with empty ones.
    QTest::newRow("matched exactly") << QStringList { "湖北", "武汉市 ", "洪山区" } << QList<int> { 0, 0, 1 }
                                     << QList<int> { 0, 0, 0 } << QStringList { "", "", "" };
}

void TestYellowDelegates::areaEditor()
{
    QFETCH(QStringList, stored);
    QFETCH(QList<int>, entries);
    QFETCH(QList<int>, choose);
    QFETCH(QStringList, committed);

    CReceiveraddressModel model;
    // The second to fourth values are province, city and district, read back below through U + 10,
    // U + 11 and U + 12.
    model.appendRowData({ "收货人", stored.at(0), stored.at(1), stored.at(2), "街道", "电话", "0", "9" });
    const QModelIndex index = model.index(0, 1);
    CComboBoxDelegate delegate;
    QWidget host;
    std::unique_ptr<QWidget> editor(delegate.createEditor(&host, QStyleOptionViewItem(), index));
    auto* frame = qobject_cast<CComboBoxFrame*>(editor.get());
    QVERIFY(frame);
    QCOMPARE(frame->first()->count(), 2);
    QCOMPARE(frame->third()->itemText(2), QStringLiteral("东西湖区"));
    delegate.setEditorData(frame, index);
    QCOMPARE(frame->first()->currentIndex(), entries.at(0));
    QCOMPARE(frame->second()->currentIndex(), entries.at(1));
    QCOMPARE(frame->third()->currentIndex(), entries.at(2));

    // Chosen after setEditorData(), which sets the boxes from the model and would overwrite an
    // earlier choice.
    frame->first()->setCurrentIndex(choose.at(0));
    frame->second()->setCurrentIndex(choose.at(1));
    frame->third()->setCurrentIndex(choose.at(2));
    delegate.setModelData(frame, &model, index);
    QCOMPARE(model.data(index, U + 10).toString(), committed.at(0));
    QCOMPARE(model.data(index, U + 11).toString(), committed.at(1));
    QCOMPARE(model.data(index, U + 12).toString(), committed.at(2));
}

QTEST_MAIN(TestYellowDelegates)
#include "tst_yellowdelegates.moc"
