// The updater's own message box: the flag each button reports, the buttons
// and icon it shows, and the close button's focus.
#include "CMessageBox.h"
#include "CMessageBoxPri.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Works the updater's message box as a user would and checks what it shows and returns. One test
// opens the modal box through CMessageBox::information and presses a button from a timer; the
// others build CMessageBoxPri directly. Child widgets are found by object name, so those names and
// the msgBox_ properties must stay in step with the box.
class TstUpdaterMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void eachButtonReportsItsFlag_data();
    void eachButtonReportsItsFlag();
    void buttonsAndIconFollowTheArguments_data();
    void buttonsAndIconFollowTheArguments();
    void hiddenCloseButtonTakesNoFocus();
};

void TstUpdaterMessageBox::eachButtonReportsItsFlag_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("flag");

    QTest::newRow("确定") << "msgBox_btnYes" << 2;
    QTest::newRow("是") << "msgBox_btnOk" << 1;
    QTest::newRow("否") << "msgBox_btnNo" << 4;
    QTest::newRow("取消") << "msgBox_btnCancel" << 8;
    // Closing the box without choosing gives 0, which is no button's flag.
    QTest::newRow("close") << "msgBox_btnClose" << 0;
    QTest::newRow("Escape") << QString() << 0;
}

void TstUpdaterMessageBox::eachButtonReportsItsFlag()
{
    QFETCH(QString, button);
    QFETCH(int, flag);

    bool pressed = false;
    // Pressed once the box runs; retried until it is up.
    QTimer timer;
    // information returns once the box has closed, so the press must come from a timer that fires
    // while the box runs its event loop. The pressed flag prevents a second press on a later tick.
    connect(&timer, &QTimer::timeout, this, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || pressed)
            return;
        pressed = true;
        if (button.isEmpty())
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::mouseClick(box->findChild<QPushButton*>(button), Qt::LeftButton);
    });
    timer.start(20);
    const int result = CMessageBox::information(nullptr, QStringLiteral("错误提示"), QStringLiteral("text"),
        CMessageBox::Ok | CMessageBox::Yes | CMessageBox::No | CMessageBox::Cancel, 0, true);
    QVERIFY(pressed);
    QCOMPARE(result, flag);
}

void TstUpdaterMessageBox::buttonsAndIconFollowTheArguments_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QVariant>("iconType");

    // 15 is 1 + 2 + 4 + 8, all four flags. The row does not follow the flags' values: 确定 with 2
    // stands before 是 with 1.
    QTest::newRow("all four, in row order") << 0 << 15
                                            << QStringList { "确定", "是", "否", "取消" } << QVariant("Information");
    QTest::newRow("ok only") << 3 << 1 << QStringList { "是" } << QVariant("Error");
    QTest::newRow("none") << 4 << 0 << QStringList {} << QVariant("Success");
    // For a type without an icon the property stays unset, which reads back as an invalid
    // QVariant.
    QTest::newRow("unknown type: no icon") << 7 << 8 << QStringList { "取消" } << QVariant();
}

void TstUpdaterMessageBox::buttonsAndIconFollowTheArguments()
{
    QFETCH(int, type);
    QFETCH(int, buttons);
    QFETCH(QStringList, shown);
    QFETCH(QVariant, iconType);

    CMessageBoxPri box(nullptr, type, QStringLiteral("t"), QStringLiteral("<b>plain</b>"), buttons, 0, true);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QList<QPushButton*> row;
    for (QPushButton* b : box.findChildren<QPushButton*>()) {
        // This property marks the buttons of the row and keeps others, such as the close button,
        // out of the list.
        if (b->property("msgBox_btnFun").toString() == QLatin1String("function"))
            row << b;
    }
    // findChildren does not go by screen position, so the buttons are sorted by x, which is
    // settled once the box is laid out and shown.
    std::sort(row.begin(), row.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QStringList texts;
    for (QPushButton* b : row)
        texts << b->text();
    QCOMPARE(texts, shown);
    QCOMPARE(box.findChild<QLabel*>(QStringLiteral("msgBox_icon"))->property("msgBox_type"), iconType);
    // Outside text is shown as it is, never as markup.
    QCOMPARE(box.findChild<QLabel*>(QStringLiteral("msgBox_text"))->textFormat(), Qt::PlainText);
}

void TstUpdaterMessageBox::hiddenCloseButtonTakesNoFocus()
{
    CMessageBoxPri hidden(nullptr, 0, QString(), QString(), 1, 0, false);
    auto* close = hidden.findChild<QPushButton*>(QStringLiteral("msgBox_btnClose"));
    // The box is not shown here, so isVisible would be false for any child; isHidden tells that
    // the button itself was hidden.
    QVERIFY(close->isHidden());
    QCOMPARE(close->focusPolicy(), Qt::NoFocus);

    CMessageBoxPri shown(nullptr, 0, QString(), QString(), 1, 0, true);
    QVERIFY(shown.findChild<QPushButton*>(QStringLiteral("msgBox_btnClose"))->focusPolicy() != Qt::NoFocus);
}

QTEST_MAIN(TstUpdaterMessageBox)
#include "tst_updatermessagebox.moc"
