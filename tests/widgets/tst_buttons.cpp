/*
 * Checks the sizes, texts and states of several custom push buttons. The tests build a widget,
 * drive it through its setters or simulated clicks, and compare exact geometry, so a layout change
 * in a widget has to be matched by the numbers here. The licence tests first write picture files
 * into the shared m_home and then pass their paths to the widget. Tests that ask isVisible() show
 * a window first, while the others use isHidden(), which also works on a widget that was never
 * shown.
 */
#include "CPushButton.h"
#include "CPushButtonLicense.h"
#include "CPushButtonOnlineState.h"
#include "CPushButtonSelect.h"
#include "CPushButtonVipRenewObj.h"
#include "TestHome.h"
#include "WidgetStyles.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestButtons : public QObject
{
    Q_OBJECT

private slots:
    void templateButtonIsFixed();
    void renewTileShowsTitleAndPrice();
    void licensePictureSizes_data();
    void licensePictureSizes();
    void licenseResetAndSecondPicture();
    void licenseRejectsUnreadableFiles_data();
    void licenseRejectsUnreadableFiles();
    void licenseFallsBackToFileBytes();
    void onlineStates_data();
    void onlineStates();
    void onlineStateIgnoresUnknownValues();
    void selectButtonSizeAndCheckMark();
    void checkMarkCoversNoText_data();
    void checkMarkCoversNoText();

private:
    QString writeImage(const QString& name, int width, int height, const char* format = "PNG");

    TestHome m_home;
};

// Writes a one-coloured picture and returns its path. The format is passed to save() explicitly,
// so the bytes do not depend on the suffix: "photo.dat" can hold a JPEG. An existing file of the
// same name is overwritten. The fill is needed because a new QImage has uninitialised pixels.
QString TestButtons::writeImage(const QString& name, int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = m_home.filePath(name);
    image.save(path, format);
    return path;
}

void TestButtons::templateButtonIsFixed()
{
    CPushButton<qss_btn_viplevel, 140, 80, 0> button;
    QCOMPARE(button.size(), QSize(140, 80));
    // Equal minimum and maximum sizes mean a layout can't stretch or shrink the button.
    QCOMPARE(button.minimumSize(), button.maximumSize());
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(button.styleSheet(), QString::fromUtf8(qss_btn_viplevel));
}

void TestButtons::renewTileShowsTitleAndPrice()
{
    CPushButtonVipRenewObj tile;
    QCOMPARE(tile.size(), QSize(140, 80));
    // A price of 0 is still written out as a number, not left blank.
    tile.setRenewInfo(QStringLiteral("年费会员"), 0);
    QCOMPARE(tile.titleLabel()->text(), QStringLiteral("年费会员"));
    QCOMPARE(tile.priceLabel()->text(), QStringLiteral("0栈币"));
    tile.setRenewInfo(QStringLiteral("月费"), 300);
    QCOMPARE(tile.priceLabel()->text(), QStringLiteral("300栈币"));
}

// Pictures are scaled to fit 142 x 120 with their proportions kept. 1000 x 500 is limited by its
// width (factor 0.142, giving 142 x 71), 300 x 600 by its height (factor 0.2, giving 60 x 120),
// and 71 x 60 doubles to fill the area exactly.
void TestButtons::licensePictureSizes_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("shown");

    QTest::newRow("wide") << QSize(1000, 500) << QSize(142, 71);
    QTest::newRow("tall") << QSize(300, 600) << QSize(60, 120);
    QTest::newRow("small pictures grow to fit") << QSize(71, 60) << QSize(142, 120);
}

void TestButtons::licensePictureSizes()
{
    QFETCH(QSize, image);
    QFETCH(QSize, shown);

    CPushButtonLicense license;
    QCOMPARE(license.size(), QSize(90, 30));
    QCOMPARE(license.button()->text(), QStringLiteral("上传"));

    QVERIFY(license.setPicture(writeImage(QStringLiteral("pic.png"), image.width(), image.height())));
    QCOMPARE(license.pictureState(), int(CPushButtonLicense::Picture));
    QCOMPARE(license.pictureLabel()->size(), shown);
    // The pixmap is checked besides the label, so a label of the right size holding an unscaled
    // picture fails.
    QCOMPARE(license.pictureLabel()->pixmap(Qt::ReturnByValue).size(), shown);
    QCOMPARE(license.pictureLabel()->pos(), QPoint(0, 8));
    QVERIFY(!license.pictureLabel()->isHidden());
    // The frame is 8 pixels wider and higher than the picture, which sits at (0, 8). That leaves a
    // strip above and to the right for the delete corner: with a picture 142 wide the frame is 150
    // wide and the 16-pixel button starts at x = 134, ending flush with the frame's right edge.
    QCOMPARE(license.size(), shown + QSize(8, 8));
    QCOMPARE(license.minimumSize(), license.maximumSize());
    // The delete corner overlaps the picture's top-right corner.
    QCOMPARE(license.button()->geometry(), QRect(shown.width() - 8, 2, 16, 16));
    QVERIFY(license.button()->text().isEmpty());
}

void TestButtons::licenseResetAndSecondPicture()
{
    CPushButtonLicense license;
    QVERIFY(license.setPicture(writeImage(QStringLiteral("wide.png"), 1000, 500)));
    QCOMPARE(license.size(), QSize(150, 79));

    // A reset has to undo everything setPicture() changed: the state, the fixed size, the visible
    // label, and the button's text and place.
    license.resetPicture();
    QCOMPARE(license.pictureState(), int(CPushButtonLicense::Upload));
    QCOMPARE(license.size(), QSize(90, 30));
    QVERIFY(license.pictureLabel()->isHidden());
    QCOMPARE(license.button()->text(), QStringLiteral("上传"));
    QCOMPARE(license.button()->geometry(), QRect(0, 0, 89, 29));

    // After a reset the frame follows the new picture's size.
    QVERIFY(license.setPicture(writeImage(QStringLiteral("tall.png"), 300, 600)));
    // The tall picture is shown at 60 x 120, so the frame is 68 x 128 and the button starts at 60
    // - 8 = 52.
    QCOMPARE(license.size(), QSize(68, 128));
    QCOMPARE(license.button()->pos(), QPoint(52, 2));

    // Text and enabled state can be changed while a picture is shown.
    license.setButtonText(QStringLiteral("正在上传…"));
    license.setButtonEnabled(false);
    QCOMPARE(license.button()->text(), QStringLiteral("正在上传…"));
    QVERIFY(!license.button()->isEnabled());
}

void TestButtons::licenseRejectsUnreadableFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");

    // The first two rows have the same empty content; the exists flag tells a missing file from an
    // empty one.
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("not an image") << QByteArray("plain words, no picture") << true;
}

void TestButtons::licenseRejectsUnreadableFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);

    // The rows share one file name in the same home folder, so the missing-file case removes
    // whatever another row may have left there.
    const QString name = QStringLiteral("bad.png");
    if (exists)
        QVERIFY(m_home.writeFile(name, content));
    else
        QFile::remove(m_home.filePath(name));

    CPushButtonLicense license;
    // A refused file returns false and leaves the widget as it was built, in the Upload state at
    // 90 x 30.
    QVERIFY(!license.setPicture(m_home.filePath(name)));
    QCOMPARE(license.pictureState(), int(CPushButtonLicense::Upload));
    QCOMPARE(license.size(), QSize(90, 30));

    // A shown picture stays when a later file cannot be read.
    QVERIFY(license.setPicture(writeImage(QStringLiteral("ok.png"), 1000, 500)));
    QVERIFY(!license.setPicture(m_home.filePath(name)));
    QCOMPARE(license.size(), QSize(150, 79));
}

void TestButtons::licenseFallsBackToFileBytes()
{
    // A picture whose name does not tell its format still loads from its bytes.
    const QString path = writeImage(QStringLiteral("photo.dat"), 200, 100, "JPG");
    CPushButtonLicense license;
    QVERIFY(license.setPicture(path));
    // The 200 x 100 picture is scaled by 0.71, which gives 142 x 71.
    QCOMPARE(license.pictureLabel()->size(), QSize(142, 71));
}

void TestButtons::onlineStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("active");

    // Offline is the one state that disables the button and hides its arrow; the other three keep
    // both active.
    QTest::newRow("offline") << 0 << "离线"
                             << ":/Resources/mainmenu/offline.png" << false;
    QTest::newRow("online") << 1 << "在线"
                            << ":/Resources/mainmenu/online_empty.png" << true;
    QTest::newRow("away") << 2 << "离开"
                          << ":/Resources/mainmenu/online_leave.png" << true;
    QTest::newRow("busy") << 3 << "忙碌"
                          << ":/Resources/mainmenu/online_busy.png" << true;
}

void TestButtons::onlineStates()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    QFETCH(QString, icon);
    QFETCH(bool, active);

    CPushButtonOnlineState button;
    QCOMPARE(button.stateIcon()->geometry(), QRect(0, 5, 10, 10));
    QCOMPARE(button.arrow()->geometry(), QRect(36, 0, 10, 20));
    // From offline, so that each state shows it turns the button back on.
    button.setOnlineState(0);
    button.setOnlineState(state);
    QCOMPARE(button.text(), text);
    QVERIFY(button.stateIcon()->styleSheet().contains(QStringLiteral("border-image:url(%1)").arg(icon)));
    // The button is never shown here, so isVisible() would be false in any state. isHidden() tells
    // whether the arrow itself was hidden.
    QCOMPARE(button.arrow()->isHidden(), !active);
    QCOMPARE(button.isEnabled(), active);
}

void TestButtons::onlineStateIgnoresUnknownValues()
{
    CPushButtonOnlineState button;
    QCOMPARE(button.text(), QStringLiteral("在线"));
    // Starts from busy, not from the initial online state, so that an unknown value falling back
    // to the default would be noticed. The values tried lie just below the range 0 to 3, just
    // above it, and far outside.
    button.setOnlineState(3);
    const QString icon = button.stateIcon()->styleSheet();
    for (int state : { -1, 4, 99 }) {
        button.setOnlineState(state);
        QCOMPARE(button.text(), QStringLiteral("忙碌"));
        QCOMPARE(button.stateIcon()->styleSheet(), icon);
        QVERIFY(button.isEnabled());
    }
}

void TestButtons::selectButtonSizeAndCheckMark()
{
    const QString text = QStringLiteral("奥迪 A6L");
    // The expected width is measured with a 14-pixel font, so the numbers below hold as long as
    // the button draws its text at that size.
    QFont font;
    font.setPixelSize(14);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);

    QWidget window;
    auto* button = new CPushButtonSelect(text, &window);
    button->setItemId(7);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(button->size(), QSize(textWidth + 32, 30));
    QCOMPARE(button->minimumSize(), button->maximumSize());
    QVERIFY(button->isCheckable());
    QCOMPARE(button->itemText(), text);
    QCOMPARE(button->itemId(), 7);
    QCOMPARE(button->checkMark()->size(), QSize(22, 22));
    // The mark fills the bottom right corner: textWidth + 10 + 22 is the button's width of
    // textWidth + 32, and 8 + 22 is its height of 30. For a text 60 pixels wide the button is 92
    // wide and the mark starts at x = 70.
    QCOMPARE(button->checkMark()->pos(), QPoint(textWidth + 10, 8));
    QVERIFY(!button->checkMark()->isVisible());

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    QVERIFY(button->checkMark()->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isChecked());
    QVERIFY(!button->checkMark()->isVisible());

    // Checked by its owner (a button group) shows the mark as well.
    button->setItemChecked(true);
    QVERIFY(button->isChecked());
    QVERIFY(button->checkMark()->isVisible());
}

void TestButtons::checkMarkCoversNoText_data()
{
    QTest::addColumn<QString>("text");
    // The mark's place follows from the text width, so texts of different length and script are
    // tried.
    QTest::newRow("role") << QStringLiteral("汽车修理厂");
    QTest::newRow("role type") << QStringLiteral("快修店");
    QTest::newRow("latin") << QStringLiteral("Repair");
}

void TestButtons::checkMarkCoversNoText()
{
    QFETCH(QString, text);
    QWidget window;
    // A white background lets the pixel counts below treat anything dark as text.
    window.setStyleSheet(QStringLiteral("QWidget{background-color:#ffffff;}"));
    auto* button = new CPushButtonSelect(text, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    button->setItemChecked(true);
    // The text alone, then no ink of it where the mark goes (the border aside).
    button->checkMark()->hide();
    const QImage chip = button->grab().toImage();
    // Cuts two pixels off the right and bottom of the mark's area, where the button's border runs,
    // leaving 20 x 20 of the 22 x 22. The hidden mark still keeps its geometry.
    const QRect under = button->checkMark()->geometry().adjusted(0, 0, -2, -2);
    // Counts pixels darker than grey 230, on a scale where 255 is white. The high limit also
    // catches the pale, smoothed edges of letters.
    int inked = 0;
    for (int y = under.top(); y <= under.bottom(); ++y) {
        for (int x = under.left(); x <= under.right(); ++x)
            inked += qGray(chip.pixel(x, y)) < 230;
    }
    QCOMPARE(inked, 0);
    // The text is still all there.
    int ink = 0;
    // Looks for clearly dark pixels left of the mark, two pixels in from the border. Without this
    // count, a button that drew no text at all would pass the check above.
    for (int y = 2; y < chip.height() - 2; ++y) {
        for (int x = 2; x < under.left(); ++x)
            ink += qGray(chip.pixel(x, y)) < 200;
    }
    QVERIFY(ink > 10);
}

QTEST_MAIN(TestButtons)
#include "tst_buttons.moc"
