// The universal dialog on a real X server: its title bar shows the minimise,
// maximise and close pictures, each standing out from the blue bar.
#include "CTKSDialogTemplate.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using UniversalDialog = CTKSDialogTemplate<qss_dialog_universal, 0, 0>;

namespace {

const QColor kTitleBlue(0x55, 0xb7, 0xff);

bool nearColour(QRgb px, const QColor& c)
{
    return std::abs(qRed(px) - c.red()) <= 6 && std::abs(qGreen(px) - c.green()) <= 6
        && std::abs(qBlue(px) - c.blue()) <= 6;
}

// Pixels of a rectangle of the screen shot that are not the title bar's blue.
int foreground(const QImage& shot, const QRect& rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += nearColour(shot.pixel(x, y), kTitleBlue) ? 0 : 1;
    return count;
}

// White glyph pixels: every state of the buttons draws its glyph in white, so
// a pointer that happens to rest on a button changes nothing here.
int glyph(const QImage& shot, const QRect& rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb px = shot.pixel(x, y);
            count += qRed(px) > 225 && qGreen(px) > 225 && qBlue(px) > 225 ? 1 : 0;
        }
    return count;
}

} // namespace

class TestDialogTitleBar : public QObject
{
    Q_OBJECT

private slots:
    void titleButtonsAreVisible_data();
    void titleButtonsAreVisible();
};

void TestDialogTitleBar::titleButtonsAreVisible_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("normal") << false;
    QTest::newRow("maximise button checked") << true;
}

void TestDialogTitleBar::titleButtonsAreVisible()
{
    QFETCH(bool, maximised);
    UniversalDialog dialog;
    dialog.setTitle(QStringLiteral("标题"));
    dialog.ShowMinAndMaxButton(true);
    dialog.resize(420, 260);
    // Off the middle of the screen, where other programs' windows open.
    dialog.move(1450, 780);
    auto* max = dialog.findChild<QPushButton*>(QStringLiteral("dialogbase_btnMax"));
    QVERIFY(max);
    max->setChecked(maximised); // the restore picture instead of maximise
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const QStringList names { QStringLiteral("dialogbase_btnMin"), QStringLiteral("dialogbase_btnMax"),
                              QStringLiteral("dialogbase_btnClose") };
    QList<QRect> rects;
    for (const QString& name : names) {
        auto* button = dialog.findChild<QPushButton*>(name);
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible());
        QCOMPARE(button->size(), QSize(36, 36));
        rects << QRect(button->mapTo(&dialog, QPoint(0, 0)), button->size());
    }

    // What the X server shows, not what the widget would paint.
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = dialog.screen()->grabWindow(dialog.winId()).toImage()).size()
                                 == dialog.size(),
                             5000);
    shot = shot.convertToFormat(QImage::Format_RGB32);

    // The bar between the title and the buttons is plain blue.
    const QRect gap(rects[0].left() - 60, 4, 40, 28);
    QTRY_VERIFY_WITH_TIMEOUT(foreground(shot = dialog.screen()->grabWindow(dialog.winId()).toImage().convertToFormat(
                                            QImage::Format_RGB32),
                                        gap)
                                 == 0,
                             5000);
    for (int i = 0; i < rects.size(); ++i) {
        const int drawn = glyph(shot, rects[i]);
        // A glyph of a few dozen pixels, never a filled square.
        QVERIFY2(drawn >= 20 && drawn < rects[i].width() * rects[i].height() / 2,
                 qPrintable(names[i] + QLatin1String(": ") + QString::number(drawn)));
    }
    // The three pictures differ from one another.
    const QImage min = shot.copy(rects[0]);
    const QImage maxOrRestore = shot.copy(rects[1]);
    const QImage close = shot.copy(rects[2]);
    QVERIFY(min != maxOrRestore);
    QVERIFY(maxOrRestore != close);
    QVERIFY(min != close);
}

QTEST_MAIN(TestDialogTitleBar)
#include "tst_dialogtitlebar.moc"
