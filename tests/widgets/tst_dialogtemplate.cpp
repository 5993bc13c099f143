/*
 * Checks that dialogs built from three style sheets carry and lay out the right one, and that a
 * widget is centred on the desktop at its minimum size. Where a slot has a _data companion, QtTest
 * runs it once per row, and QFETCH reads the row's columns by name. A style is a template argument
 * fixed at compile time, so a row holds a number that the slot turns into a concrete dialog type.
 * The sheets are examined both through a live dialog and as plain text.
 */
#include "CTKSDialogTemplate.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFrame>
#include <QtTest>

using UniversalDialog = CTKSDialogTemplate<qss_dialog_universal, 0, 0>;
using PhpDialog = CTKSDialogTemplate<qss_dialog_php, 0, 0>;
using OrgDetailDialog = CTKSDialogTemplate<qss_dialog_orgdetail, 0, 0>;

class TestDialogTemplate : public QObject
{
    Q_OBJECT

private slots:
    void appliesStyleOfItsFamily_data();
    void appliesStyleOfItsFamily();
    void orgDetailStyleHasOnlyCloseButton();
    void centerOnDesktop_data();
    void centerOnDesktop();
};

void TestDialogTemplate::appliesStyleOfItsFamily_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("expected");
    QTest::newRow("universal") << 0 << QString::fromLatin1(qss_dialog_universal);
    QTest::newRow("php") << 1 << QString::fromLatin1(qss_dialog_php);
    QTest::newRow("org detail") << 2 << QString::fromLatin1(qss_dialog_orgdetail);
}

void TestDialogTemplate::appliesStyleOfItsFamily()
{
    QFETCH(int, family);
    QFETCH(QString, expected);

    std::unique_ptr<CHVDialogBase> dialog;
    if (family == 0)
        dialog = std::make_unique<UniversalDialog>();
    else if (family == 1)
        dialog = std::make_unique<PhpDialog>();
    else
        dialog = std::make_unique<OrgDetailDialog>();
    QCOMPARE(dialog->styleSheet(), expected);
    QVERIFY(expected.startsWith("QDialog{background-color:#ffffff;border:0px}"));
    QVERIFY(expected.contains("QDialog QFrame#dialogbase_titleBackground{min-height:36px;max-height:36px;"));

    // The title frame takes the family's 36 pixels once laid out (plus the top
    // border of the organisation family).
    dialog->resize(300, 200);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto* title = dialog->findChild<QFrame*>("dialogbase_titleBackground");
    QVERIFY(title);
    // The height is polled because the layout may settle only after the window is exposed; 37 is
    // 36 plus a 1-pixel border.
    QTRY_COMPARE(title->height(), family == 2 ? 37 : 36);
}

void TestDialogTemplate::orgDetailStyleHasOnlyCloseButton()
{
    const QString org = QString::fromLatin1(qss_dialog_orgdetail);
    QVERIFY(!org.contains("dialogbase_btnMin"));
    QVERIFY(!org.contains("dialogbase_btnMax"));
    QVERIFY(!org.contains("dialogbase_titleText"));
    QVERIFY(org.contains(":/Resources/mine/close_nor_org.png"));
    QVERIFY(org.contains("background-color:#dce3ea"));

    const QString universal = QString::fromLatin1(qss_dialog_universal);
    // close_nor.png carries its suffix because close_nor alone would also match close_nor_org.png,
    // the image of the third sheet.
    for (const char* image : { "min_nor", "min_hover", "min_press", "max_nor", "max_hover", "max_press", "restore_nor",
             "restore_hover", "restore_press", "close_nor.png", "close_hover", "close_press" }) {
        QVERIFY2(universal.contains(QLatin1String(image)), image);
        QVERIFY2(QString::fromLatin1(qss_dialog_php).contains(QLatin1String(image)), image);
    }
    QVERIFY(universal.contains("QDialog QPushButton#dialogbase_btnMax:checked{border-image:url(:/Resources/mine/"
                               "restore_nor.png);}"));
}

void TestDialogTemplate::centerOnDesktop_data()
{
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("before");
    QTest::newRow("small") << QSize(400, 300) << QSize(400, 300);
    QTest::newRow("grown before") << QSize(200, 100) << QSize(900, 700);
    // The resize to 10x10 is held to the minimum. On a 1920 pixel wide screen the expected x is
    // (1920 - 301) / 2 = 809, the half pixel being dropped.
    QTest::newRow("odd sizes") << QSize(301, 199) << QSize(10, 10);
    QTest::newRow("larger than the screen") << QSize(5000, 4000) << QSize(5000, 4000);
}

void TestDialogTemplate::centerOnDesktop()
{
    QFETCH(QSize, minimum);
    QFETCH(QSize, before);

    QWidget widget;
    widget.setMinimumSize(minimum);
    widget.resize(before);
    CenterOnDesktop(&widget);

    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QRect available = QApplication::desktop()->availableGeometry(-1);
    QT_WARNING_POP
    const QRect expected((available.width() - minimum.width()) / 2, (available.height() - minimum.height()) / 2,
        minimum.width(), minimum.height());
    // The widget is never shown, so no window manager can move or resize it before the comparison.
    QCOMPARE(widget.geometry(), expected);
    // On a 1920 pixel wide screen x becomes (1920 - 5000) / 2 = -1540, so an oversized widget
    // hangs over both sides instead of being pinned to 0.
    if (minimum.width() > available.width())
        QVERIFY(widget.geometry().x() < 0);
}

QTEST_MAIN(TestDialogTemplate)
#include "tst_dialogtemplate.moc"
