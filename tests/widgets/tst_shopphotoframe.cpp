/*
 * Tests a frame that holds up to three shop photos next to an upload button, and a label that
 * paints logos in a grid. The frame emits requests for uploading and deleting, and the tests play
 * the owner by answering with onUploadFinished or deletePhoto; pictures change on those answers,
 * not on the click. The label computes its cells while painting, so its tests show it, wait for
 * exposure and repaint before they read cells or tool tips. The sample images are written once,
 * before the first test, and shared through member paths.
 */
#include "CCarSeriesLogoLabel.h"
#include "CPushButtonLicense.h"
#include "CShopPhotoFrame.h"
#include "TestHome.h"

#include <QHelpEvent>
#include <QPushButton>
#include <QtTest>

namespace {

// Reduces the buttons to their states, left to right, so one comparison covers both their number
// and their order.
QList<int> states(const CShopPhotoFrame& frame)
{
    QList<int> out;
    const QList<CPushButtonLicense*> buttons = frame.buttons();
    for (CPushButtonLicense* button : buttons)
        out << button->pictureState();
    return out;
}

// Held as int so that the expected lists have the same type as the result of states().
constexpr int U = CPushButtonLicense::Upload;
constexpr int P = CPushButtonLicense::Picture;

} // namespace

class TestShopPhotoFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newFrameIsOneUploadButton();
    void setPhotos_data();
    void setPhotos();
    void unreadablePhotoStaysAnUploadButton();
    void uploadFlowUpToThreePhotos();
    void failedUploadRestoresTheButton_data();
    void failedUploadRestoresTheButton();
    void deleteFlow();
    void deleteOfAPictureAsWideAsTheButton();
    void frameEnabledReachesNewButtons();

    void logoGrid_data();
    void logoGrid();
    void logoToolTips();
    void logoHeightAnnounced();
    void logoTipsMayBeShort();

private:
    QString photo(const QString& name, int w, int h);

    TestHome m_home;
    QString m_wide; // shown 142 by 71: button 150 by 79
    QString m_tall; // shown 60 by 120: button 68 by 128
};

// Writes a plain one-colour image under the test home and returns its path. The suffix of the name
// selects the file format, and an existing name is overwritten.
QString TestShopPhotoFrame::photo(const QString& name, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = m_home.filePath(name);
    image.save(path);
    return path;
}

// Qt Test calls this once before the other slots, so both paths are valid in every test.
void TestShopPhotoFrame::initTestCase()
{
    // 1000 by 500 scales by 0.142 to 142 by 71, and 300 by 600 by 0.2 to 60 by 120. The button
    // adds 8 each way.
    m_wide = photo(QStringLiteral("wide.png"), 1000, 500);
    m_tall = photo(QStringLiteral("tall.png"), 300, 600);
}

void TestShopPhotoFrame::newFrameIsOneUploadButton()
{
    CShopPhotoFrame frame;
    QCOMPARE(states(frame), QList<int> { U });
    QCOMPARE(frame.buttons().first()->size(), QSize(90, 30));
    QCOMPARE(frame.size(), QSize(90, 30));
}

// The expected width is the sum of the buttons with gaps of 10, and the height is that of the
// tallest button. With three photos the upload button is gone, so a fourth path finds no place.
void TestShopPhotoFrame::setPhotos_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QSize>("size");

    QTest::newRow("none") << 0 << QList<int> { U } << QSize(90, 30);
    QTest::newRow("two") << 2 << QList<int> { P, P, U } << QSize(150 + 10 + 150 + 10 + 90, 79);
    QTest::newRow("three") << 3 << QList<int> { P, P, P } << QSize(3 * 150 + 20, 79);
    QTest::newRow("four: the first three") << 4 << QList<int> { P, P, P } << QSize(3 * 150 + 20, 79);
}

void TestShopPhotoFrame::setPhotos()
{
    QFETCH(int, count);
    QFETCH(QList<int>, expected);
    QFETCH(QSize, size);

    CShopPhotoFrame frame;
    QSignalSpy heights(&frame, &CShopPhotoFrame::sg_frameHeight);
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << m_wide;
    frame.setPhotos(paths);
    QCOMPARE(states(frame), expected);
    QCOMPARE(frame.size(), size);
    // A new frame is already 30 high, so the row without photos announces nothing; the others go
    // from 30 to 79 and announce it once.
    QCOMPARE(heights.count(), size.height() == 30 ? 0 : 1);
    if (!heights.isEmpty())
        QCOMPARE(heights.at(0).at(0).toInt(), size.height());
}

void TestShopPhotoFrame::unreadablePhotoStaysAnUploadButton()
{
    QVERIFY(m_home.writeFile(QStringLiteral("broken.png"), "no picture here"));
    CShopPhotoFrame frame;
    // The undecodable file keeps its place as an upload button, the next photo still loads, and a
    // further upload button closes the row.
    frame.setPhotos({ m_home.filePath(QStringLiteral("broken.png")), m_wide });
    QCOMPARE(states(frame), (QList<int> { U, P, U }));

    QSignalSpy uploads(&frame, &CShopPhotoFrame::sg_uploadingshopphoto);
    QSignalSpy deletes(&frame, &CShopPhotoFrame::sg_delshopphoto);
    // Not the last button: clicking it asks for nothing.
    frame.buttons().first()->button()->click();
    QCOMPARE(uploads.count(), 0);
    QCOMPARE(deletes.count(), 0);
    frame.buttons().last()->button()->click();
    QCOMPARE(uploads.count(), 1);
}

void TestShopPhotoFrame::uploadFlowUpToThreePhotos()
{
    CShopPhotoFrame frame;
    QSignalSpy uploads(&frame, &CShopPhotoFrame::sg_uploadingshopphoto);
    QSignalSpy heights(&frame, &CShopPhotoFrame::sg_frameHeight);

    // Each round asks for the last button anew, because a finished upload turns it into a picture
    // and, after rounds one and two, a new upload button follows it.
    for (int round = 1; round <= 3; ++round) {
        frame.buttons().last()->button()->click();
        QCOMPARE(uploads.count(), round);
        frame.setUploadButton(false, QStringLiteral("正在上传…"));
        QCOMPARE(frame.buttons().last()->button()->text(), QStringLiteral("正在上传…"));
        QVERIFY(!frame.buttons().last()->button()->isEnabled());
        // Round two delivers the tall photo and raises the frame from 79 to 128. Round three is
        // lower, so the height stays and no third signal comes.
        frame.onUploadFinished(true, round == 2 ? m_tall : m_wide);
    }
    QCOMPARE(states(frame), (QList<int> { P, P, P }));
    QCOMPARE(frame.size(), QSize(150 + 10 + 68 + 10 + 150, 128));
    for (CPushButtonLicense* button : frame.buttons())
        QVERIFY(button->button()->isEnabled());
    // Heights announced as they changed: 79, then 128.
    QCOMPARE(heights.count(), 2);
    QCOMPARE(heights.at(0).at(0).toInt(), 79);
    QCOMPARE(heights.at(1).at(0).toInt(), 128);
}

// Two failures with the same outcome: the upload itself fails, or it succeeds but names a file
// that does not exist.
void TestShopPhotoFrame::failedUploadRestoresTheButton_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("path");

    QTest::newRow("upload failed") << false << QString();
    QTest::newRow("uploaded file unreadable") << true << QStringLiteral("missing.png");
}

void TestShopPhotoFrame::failedUploadRestoresTheButton()
{
    QFETCH(bool, ok);
    QFETCH(QString, path);

    CShopPhotoFrame frame;
    frame.setPhotos({ m_wide });
    frame.setUploadButton(false, QStringLiteral("正在上传…"));
    // An empty path is passed on as it is, since joining it to the home folder would make it
    // non-empty.
    frame.onUploadFinished(ok, path.isEmpty() ? path : m_home.filePath(path));
    QCOMPARE(states(frame), (QList<int> { P, U }));
    // The progress text and the disabled state are both undone, so the user can try again.
    QCOMPARE(frame.buttons().last()->button()->text(), QStringLiteral("上传"));
    QVERIFY(frame.buttons().last()->button()->isEnabled());
    QCOMPARE(frame.size(), QSize(150 + 10 + 90, 79));
}

// A click only emits the index. The photo goes when deletePhoto is called with true; false leaves
// the row as it was, down to the same button object.
void TestShopPhotoFrame::deleteFlow()
{
    CShopPhotoFrame frame;
    frame.setPhotos({ m_wide, m_tall, m_wide });
    QSignalSpy deletes(&frame, &CShopPhotoFrame::sg_delshopphoto);

    // The delete corner of the second photo asks for index 1.
    CPushButtonLicense* second = frame.buttons().at(1);
    second->button()->click();
    QCOMPARE(deletes.count(), 1);
    QCOMPARE(deletes.at(0).at(0).toInt(), 1);

    frame.deletePhoto(false, 1);
    QCOMPARE(states(frame), (QList<int> { P, P, P }));
    QCOMPARE(frame.buttons().at(1), second);

    QSignalSpy heights(&frame, &CShopPhotoFrame::sg_frameHeight);
    frame.deletePhoto(true, 1);
    QCOMPARE(states(frame), (QList<int> { P, P, U }));
    // Only the pointer value is compared, so this is valid even if the button has already been
    // destroyed.
    QVERIFY(!frame.buttons().contains(second));
    QCOMPARE(frame.size(), QSize(150 + 10 + 150 + 10 + 90, 79));
    QCOMPARE(heights.count(), 1);
    // Removing the tall photo lowers the frame from 128 to 79, which is announced like a growth.
    QCOMPARE(heights.at(0).at(0).toInt(), 79);

    // Deleting again keeps a single upload button.
    frame.deletePhoto(true, 0);
    // An upload button was already at the end, so this deletion must not add a second one.
    QCOMPARE(states(frame), (QList<int> { P, U }));
    frame.deletePhoto(true, 0);
    QCOMPARE(states(frame), (QList<int> { U }));
    QCOMPARE(frame.size(), QSize(90, 30));

    // Positions that do not exist are ignored.
    frame.deletePhoto(true, -1);
    frame.deletePhoto(true, 5);
    QCOMPARE(states(frame), (QList<int> { U }));
}

// Guards against telling the buttons apart by width. After the deletion the last picture is 90
// wide, just like an upload button, and the frame must still see that it needs one.
void TestShopPhotoFrame::deleteOfAPictureAsWideAsTheButton()
{
    // Shown 82 by 120: its button is 90 wide, as wide as the upload button.
    const QString narrow = photo(QStringLiteral("narrow.png"), 41, 60);
    CShopPhotoFrame frame;
    frame.setPhotos({ m_wide, m_wide, narrow });
    QCOMPARE(frame.buttons().last()->width(), 90);
    frame.deletePhoto(true, 0);
    QCOMPARE(states(frame), (QList<int> { P, P, U }));
}

void TestShopPhotoFrame::frameEnabledReachesNewButtons()
{
    CShopPhotoFrame frame;
    frame.setPhotos({ m_wide });
    frame.setFrameEnabled(false);
    for (CPushButtonLicense* button : frame.buttons())
        QVERIFY(!button->button()->isEnabled());
    // The disabled state has to outlast setPhotos: buttons made while the frame is disabled start
    // disabled too.
    frame.setPhotos({ m_wide, m_wide });
    for (CPushButtonLicense* button : frame.buttons())
        QVERIFY(!button->button()->isEnabled());
    frame.setFrameEnabled(true);
    for (CPushButtonLicense* button : frame.buttons())
        QVERIFY(button->button()->isEnabled());
}

// Cells are 30 wide and start every 40, so the columns are (width + 10) / 40 rounded down: 150
// gives 4, 30 gives 1, 29 gives 0. Seven logos in 4 columns need 2 rows, and 2 * 40 - 10 makes 70.
// Without rows the height is 40.
void TestShopPhotoFrame::logoGrid_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");

    QTest::newRow("150 wide, seven logos") << 150 << 7 << 4 << 2 << 70;
    QTest::newRow("exactly one row") << 150 << 4 << 4 << 1 << 30;
    QTest::newRow("30 wide") << 30 << 3 << 1 << 3 << 110;
    QTest::newRow("too narrow") << 29 << 3 << 0 << 0 << 40;
    QTest::newRow("no logos") << 150 << 0 << 4 << 0 << 40;
}

void TestShopPhotoFrame::logoGrid()
{
    QFETCH(int, width);
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, height);

    // Starting at -1 shows whether gridFor writes each output, since 0 is a valid result.
    int c = -1;
    int r = -1;
    int h = -1;
    CCarSeriesLogoLabel::gridFor(width, count, &c, &r, &h);
    QCOMPARE(c, columns);
    QCOMPARE(r, rows);
    QCOMPARE(h, height);

    // The cells of a paint pass follow the same grid.
    CCarSeriesLogoLabel label;
    label.resize(width, height);
    QList<QStringList> logos;
    QStringList tips;
    for (int i = 0; i < count; ++i) {
        logos << QStringList { m_wide };
        tips << QStringLiteral("logo %1").arg(i);
    }
    label.setLogos(logos, tips);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    label.repaint();
    // True only for the row that is too narrow: 0 cells for 3 logos, so nothing is laid out.
    // Leaving here also avoids dividing by zero columns below.
    if (columns * rows < count) {
        QVERIFY(label.cells().isEmpty());
        return;
    }
    QCOMPARE(label.cells().size(), count);
    // Logo 5 in four columns, for example, lies in column 1 of row 1, at (40, 40).
    for (int i = 0; i < count; ++i)
        QCOMPARE(label.cells().at(i), QRect((i % columns) * 40, (i / columns) * 40, 30, 30));
}

void TestShopPhotoFrame::logoToolTips()
{
    CCarSeriesLogoLabel label;
    label.resize(150, 70);
    QList<QStringList> logos;
    QStringList tips;
    for (int i = 0; i < 7; ++i) {
        // The second entry differs from the tip text, so the checks show that tool tips come from
        // the tips list.
        logos << QStringList { m_tall, QStringLiteral("series %1").arg(i) };
        tips << QStringLiteral("车系%1").arg(i);
    }
    label.setLogos(logos, tips);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    label.repaint();
    QCOMPARE(label.cells().size(), 7);

    // sendEvent returns after the label has handled the event, so toolTip() already holds the text
    // for this position.
    const auto tipAt = [&label](QPoint pos) {
        QHelpEvent event(QEvent::ToolTip, pos, label.mapToGlobal(pos));
        QApplication::sendEvent(&label, &event);
        return label.toolTip();
    };
    QCOMPARE(tipAt(QPoint(15, 15)), QStringLiteral("车系0"));
    QCOMPARE(tipAt(QPoint(40, 0)), QStringLiteral("车系1")); // an edge counts
    // This follows a hit on logo 1, so it also shows that a miss clears the previous tip.
    QCOMPARE(tipAt(QPoint(35, 15)), QString()); // the gap between two cells
    // x 85 lies in column 2 (80 to 109) and y 55 in row 1 (40 to 69): 1 * 4 + 2 = 6.
    QCOMPARE(tipAt(QPoint(85, 55)), QStringLiteral("车系6"));
    QCOMPARE(tipAt(QPoint(125, 55)), QString()); // no eighth logo
}

void TestShopPhotoFrame::logoHeightAnnounced()
{
    CCarSeriesLogoLabel label;
    label.setHeightAnnounced(true);
    // Seven logos at this width need a height of 70, so 20 is too low for the grid.
    label.resize(150, 20);
    QList<QStringList> logos;
    for (int i = 0; i < 7; ++i)
        logos << QStringList { m_wide };
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QSignalSpy heights(&label, &CCarSeriesLogoLabel::sg_frameHeight);
    label.setLogos(logos, QVector<QString>(7).toList());
    // No event loop turn lies between the call and this check, so the height must be announced
    // from within setLogos.
    QVERIFY(!heights.isEmpty());
    QCOMPARE(heights.last().at(0).toInt(), 70);
    QVERIFY(label.cells().isEmpty());

    // The owner grows the label; the grid is painted then.
    heights.clear();
    label.resize(150, 70);
    label.repaint();
    // Once the height fits, nothing more is announced; an owner that resizes on the signal
    // therefore comes to rest.
    QCOMPARE(heights.count(), 0);
    QCOMPARE(label.cells().size(), 7);
}

void TestShopPhotoFrame::logoTipsMayBeShort()
{
    CCarSeriesLogoLabel label;
    label.resize(150, 70);
    label.setLogos({ QStringList { m_wide }, QStringList { m_wide } }, { QStringLiteral("只有一个") });
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    label.repaint();
    // (45, 5) is in the second cell, which has a logo but no tip. The lookup must give an empty
    // text and not read past the tips list.
    QHelpEvent event(QEvent::ToolTip, QPoint(45, 5), label.mapToGlobal(QPoint(45, 5)));
    QApplication::sendEvent(&label, &event);
    QCOMPARE(label.toolTip(), QString());
}

QTEST_MAIN(TestShopPhotoFrame)
#include "tst_shopphotoframe.moc"
