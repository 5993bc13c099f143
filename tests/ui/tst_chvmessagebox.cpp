/*
 * Opens the application's modal message boxes and checks what the caller gets back, how the box
 * looks and where it appears. A static call blocks until its box closes, so the tests, apart from
 * the last one, queue an action with whenShown() first and make the call afterwards. The action
 * reads what it needs while the box is open and then has to close it, or the call would not
 * return. Most findings are copied into locals and compared after the call. The size and style
 * sheet are static values set once in initTestCase(), and later tests compare against them.
 */
#include "MessageBoxGate.h"
#include "CHVMessageBox.h"
#include "CHVMessageBoxPri.h"
#include "WhenWindowShown.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

const QString kStyle = QStringLiteral("QDialog{background-color:#ffffff;border:0px;}");

// Runs action on the message box once it is on screen (the box runs its own
// modal loop, so the test acts from inside it).
void whenShown(std::function<void(CHVMessageBoxPri*)> action)
{
    whenWindowShown<CHVMessageBoxPri>(std::move(action));
}

// Presses the first visible button whose text matches exactly, so the texts in the data rows must
// be the full captions. When there is no match, it records a failure and closes the box.
void clickButton(CHVMessageBoxPri* box, const QString& text)
{
    const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        // click() works on a hidden button too, so visibility is checked to press only what a user
        // could reach.
        if (button->text() == text && button->isVisible()) {
            button->click();
            return;
        }
    }
    // qFail() only records the failure and carries on, unlike the QFAIL macro, which returns at
    // once. The close() after it is needed to end the modal loop and let the test go on to its
    // next row.
    QTest::qFail(qPrintable("no button " + text), __FILE__, __LINE__);
    box->close();
}

// Returns the captions as they appear on screen, from left to right. findChildren() gives the
// buttons in child order, which need not be their order in the layout, so they are sorted by
// position.
QStringList buttonRow(CHVMessageBoxPri* box)
{
    QList<QPushButton*> buttons;
    const QList<QPushButton*> all = box->getParent()->findChildren<QPushButton*>();
    for (QPushButton* button : all)
        buttons << button;
    // x() is relative to the parent widget, so this order is meaningful for buttons that share one
    // parent.
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QStringList out;
    for (QPushButton* button : buttons)
        out << button->text();
    return out;
}

} // namespace

// Qt Test runs the slots in the order declared here, with initTestCase() first. A slot ending in
// _data fills the table for the slot of the same name, which then runs once for each row.
class TestCHVMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void returnsTheButtonCode_data();
    void returnsTheButtonCode();
    void closedOtherwiseReturnsZero_data();
    void closedOtherwiseReturnsZero();
    void usesTheSharedSizeAndStyle();
    void iconFollowsTheType_data();
    void iconFollowsTheType();
    void buttonsCarryTheirStyleNames();
    void remindAgainIsWritten_data();
    void remindAgainIsWritten();
    void closeButtonHiddenOnRequest();
    void keysDoNotAnswerABoxWithoutDefault_data();
    void keysDoNotAnswerABoxWithoutDefault();
    void boxComesUpOverTheMiddleOfItsWindow_data();
    void boxComesUpOverTheMiddleOfItsWindow();
    void noBoxOnceClosedForTheExit();
};

void TestCHVMessageBox::initTestCase()
{
    // The defaults are checked before they are overwritten, so this must stay ahead of the
    // assignments below.
    QCOMPARE(CHVMessageBox::m_gWidth, 0);
    QCOMPARE(CHVMessageBox::m_gHeight, 0);
    QVERIFY(CHVMessageBox::g_strMsgBoxStyleSheet.isEmpty());
    // usesTheSharedSizeAndStyle() and the placement test both expect 360 x 254. A change here also
    // moves the expected centre for the window past the screen's corner.
    CHVMessageBox::m_gWidth = 360;
    CHVMessageBox::m_gHeight = 254;
    CHVMessageBox::g_strMsgBoxStyleSheet = kStyle;
}

void TestCHVMessageBox::returnsTheButtonCode_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("result");

    // The second value is a bit mask of the buttons to show, and the answer is the bit of the one
    // clicked. For example, 0x06 is 0x02 | 0x04, and a click on the 0x04 button returns 4.
    // Likewise 0x38 is 0x08 | 0x10 | 0x20, giving 16 or 32 for the two ways of quitting.
    QTest::newRow("information ok") << "information" << 0x01 << "是" << 1;
    QTest::newRow("warning yes") << "warning" << 0x02 << "确定" << 2;
    QTest::newRow("question no") << "question" << 0x06 << "否" << 4;
    QTest::newRow("question cancel") << "question" << 0x0a << "取消" << 8;
    QTest::newRow("question hang up") << "question" << 0x38 << "挂起后退出" << 16;
    QTest::newRow("question offline") << "question" << 0x38 << "离线后退出" << 32;
    // The 0x40 button is the exception to the bit rule: it answers 8, the same code as cancel.
    QTest::newRow("common close button") << "common" << 0x40 << "关闭" << 8;
    // 0x48 shows the 0x40 and 0x08 buttons side by side. They differ in caption, so the click can
    // pick one, but both report 8.
    QTest::newRow("cancel and close both answer") << "common" << 0x48 << "关闭" << 8;
    // error() and success() are called without a mask, so the 0 in these two rows is never passed
    // on. The rows pin the button each kind of box offers by itself.
    QTest::newRow("error") << "error" << 0 << "是" << 1;
    QTest::newRow("success") << "success" << 0 << "关闭" << 8;
}

void TestCHVMessageBox::returnsTheButtonCode()
{
    QFETCH(QString, call);
    QFETCH(int, buttons);
    QFETCH(QString, click);
    QFETCH(int, result);

    // Has to be queued before the call below, which blocks until the box is closed.
    whenShown([click](CHVMessageBoxPri* box) { clickButton(box, click); });
    // No row expects -1, so a misspelt name in the call column fails the comparison instead of
    // passing unnoticed.
    int answer = -1;
    if (call == "information")
        answer = CHVMessageBox::information(nullptr, "t", "x", buttons);
    else if (call == "warning")
        answer = CHVMessageBox::warning(nullptr, "t", "x", buttons);
    else if (call == "question")
        answer = CHVMessageBox::question(nullptr, "t", "x", buttons);
    else if (call == "common")
        answer = CHVMessageBox::common(nullptr, "t", "x", buttons);
    else if (call == "error")
        answer = CHVMessageBox::error(nullptr, "t", "x");
    else if (call == "success")
        answer = CHVMessageBox::success(nullptr, "t", "x");
    QCOMPARE(answer, result);
}

void TestCHVMessageBox::closedOtherwiseReturnsZero_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("title bar close") << false;
    QTest::newRow("escape") << true;
}

// Leaving the box by its title bar button or by Escape must give 0, a value that no button in
// returnsTheButtonCode_data() produces. Callers can therefore tell a dismissed box from an
// answered one.
void TestCHVMessageBox::closedOtherwiseReturnsZero()
{
    QFETCH(bool, escape);
    whenShown([escape](CHVMessageBoxPri* box) {
        if (escape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            static_cast<QPushButton*>(box->getClose())->click();
    });
    QCOMPARE(int(CHVMessageBox::error(nullptr, "t", "x")), 0);
}

void TestCHVMessageBox::usesTheSharedSizeAndStyle()
{
    QSize size;
    QString style;
    QString title;
    QString text;
    QStringList row;
    whenShown([&](CHVMessageBoxPri* box) {
        // The locals can be captured by reference because the question() call below returns only
        // after this action has pressed a button. Everything is read before that click, while the
        // box is still open.
        size = box->size();
        style = box->styleSheet();
        // The labels are looked up by object name, so renaming them in the box breaks this test.
        title = box->findChild<QLabel*>("dialogbase_titleText")->text();
        text = box->findChild<QLabel*>("msgBox_text")->text();
        row = buttonRow(box);
        clickButton(box, "取消");
    });
    QCOMPARE(int(CHVMessageBox::question(nullptr, "提问", "继续吗？", 0x02 | 0x08)), 8);
    QCOMPARE(size, QSize(360, 254));
    QCOMPARE(style, kStyle);
    QCOMPARE(title, QStringLiteral("提问"));
    QCOMPARE(text, QStringLiteral("继续吗？"));
    // Cancel before Yes, as the buttons are added.
    QCOMPARE(row, QStringList({ "取消", "确定" }));
}

void TestCHVMessageBox::iconFollowsTheType_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("type"); // empty: the icon is hidden

    QTest::newRow("information") << "information"
                                 << "Information";
    QTest::newRow("warning") << "warning"
                             << "Warning";
    QTest::newRow("question") << "question"
                              << "Question";
    QTest::newRow("error") << "error"
                           << "Error";
    QTest::newRow("success") << "success"
                             << "Success";
    QTest::newRow("common") << "common" << QString();
}

void TestCHVMessageBox::iconFollowsTheType()
{
    QFETCH(QString, call);
    QFETCH(QString, type);

    bool iconVisible = false;
    QVariant property;
    int textWidth = 0;
    int rowWidth = 0;
    whenShown([&](CHVMessageBoxPri* box) {
        auto* icon = box->findChild<QLabel*>("msgBox_icon");
        // Visibility must be read while the box is open, since children of a closed window report
        // themselves as not visible. The icon label is expected to exist in a common box as well,
        // where it is merely hidden.
        iconVisible = icon->isVisible();
        property = icon->property("msgBox_type");
        textWidth = box->findChild<QLabel*>("msgBox_text")->width();
        rowWidth = box->getParent()->width();
        box->close();
    });
    if (call == "information")
        CHVMessageBox::information(nullptr, "t", "x");
    else if (call == "warning")
        CHVMessageBox::warning(nullptr, "t", "x");
    else if (call == "question")
        CHVMessageBox::question(nullptr, "t", "x");
    else if (call == "error")
        CHVMessageBox::error(nullptr, "t", "x");
    else if (call == "success")
        CHVMessageBox::success(nullptr, "t", "x");
    else
        CHVMessageBox::common(nullptr, "t", "x");

    QCOMPARE(iconVisible, !type.isEmpty());
    if (type.isEmpty()) {
        // A common box leaves the property unset, which reads back as an invalid QVariant and not
        // as an empty string.
        QVERIFY(!property.isValid());
        // Without an icon the text takes the whole row.
        QCOMPARE(textWidth, rowWidth);
    } else {
        QCOMPARE(property.toString(), type);
    }
}

void TestCHVMessageBox::buttonsCarryTheirStyleNames()
{
    // Keyed by caption, so two buttons with the same text would collapse into one entry and the
    // count of seven below would fail.
    QMap<QString, QPair<QString, QString>> seen; // text -> object name, property
    whenShown([&](CHVMessageBoxPri* box) {
        const QList<QPushButton*> buttons = box->getParent()->findChildren<QPushButton*>();
        for (QPushButton* button : buttons) {
            // Notes which of the two properties is set to "function", trying msgBox_btnFun first.
            // A button with neither gets an empty string, which matches none of the pairs expected
            // below.
            QString property = button->property("msgBox_btnFun").toString() == "function" ? "msgBox_btnFun"
                : button->property("msgBox_btnPositive").toString() == "function"         ? "msgBox_btnPositive"
                                                                                          : QString();
            seen.insert(button->text(), { button->objectName(), property });
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        }
        box->close();
    });
    // 0x7f sets the bits 0x01 to 0x40, so all seven buttons appear in one box.
    CHVMessageBox::common(nullptr, "t", "x", 0x7f);
    QCOMPARE(seen.size(), 7);
    QCOMPARE(seen.value("挂起后退出"), qMakePair(QString("msgBox_btnHangupQuit"), QString("msgBox_btnFun")));
    QCOMPARE(seen.value("离线后退出"), qMakePair(QString("msgBox_btnOfflineQuit"), QString("msgBox_btnFun")));
    QCOMPARE(seen.value("否"), qMakePair(QString("msgBox_btnNo"), QString("msgBox_btnFun")));
    QCOMPARE(seen.value("取消"), qMakePair(QString("msgBox_btnCancel"), QString("msgBox_btnFun")));
    QCOMPARE(seen.value("确定"), qMakePair(QString("msgBox_btnYes"), QString("msgBox_btnPositive")));
    // The close button shares its object name with the cancel button, just as it shares the answer
    // 8. Code that looks a button up by this name can meet either of them.
    QCOMPARE(seen.value("关闭"), qMakePair(QString("msgBox_btnCancel"), QString("msgBox_btnFun")));
    QCOMPARE(seen.value("是"), qMakePair(QString("msgBox_btnOk"), QString("msgBox_btnPositive")));
}

void TestCHVMessageBox::remindAgainIsWritten_data()
{
    QTest::addColumn<bool>("tick");
    QTest::addColumn<bool>("expected");
    QTest::newRow("ticked") << true << false;
    QTest::newRow("left clear") << false << true;
}

void TestCHVMessageBox::remindAgainIsWritten()
{
    QFETCH(bool, tick);
    QFETCH(bool, expected);

    QString checkText;
    QString checkName;
    whenShown([&](CHVMessageBoxPri* box) {
        QCheckBox* check = box->findChild<QCheckBox*>();
        QVERIFY(check);
        checkText = check->text();
        checkName = check->objectName();
        check->setChecked(tick);
        clickButton(box, "确定");
    });
    // Starts as the opposite of the expected value, so the comparison passes only if the box
    // really writes it. In the ticked row it begins as true and must come back false.
    bool remind = !expected;
    // After the default button come the switch for the close button, the switch for the check box,
    // and the variable that receives the choice. The mask 0x0a is 0x02 | 0x08, and the button
    // pressed in the action answers 2.
    QCOMPARE(int(CHVMessageBox::question(nullptr, "t", "x", 0x0a, CHVMessageBox::NoButton, true, true, &remind)), 2);
    QCOMPARE(remind, expected);
    QCOMPARE(checkText, QStringLiteral("以后不再提醒"));
    QCOMPARE(checkName, QStringLiteral("msgChcekBox_question"));

    // Without the check box nothing is written.
    bool untouched = true;
    whenShown([](CHVMessageBoxPri* box) {
        QVERIFY(!box->findChild<QCheckBox*>());
        clickButton(box, "确定");
    });
    CHVMessageBox::common(nullptr, "t", "x", 0x02, CHVMessageBox::NoButton, true, false, &untouched);
    QVERIFY(untouched);
}

void TestCHVMessageBox::closeButtonHiddenOnRequest()
{
    // Both locals start with values the checks reject, so the test also fails if the action never
    // runs.
    bool closeVisible = true;
    Qt::FocusPolicy policy = Qt::StrongFocus;
    whenShown([&](CHVMessageBoxPri* box) {
        closeVisible = box->getClose()->isVisible();
        policy = box->getClose()->focusPolicy();
        clickButton(box, "是");
    });
    QCOMPARE(int(CHVMessageBox::information(nullptr, "t", "x", 0x01, CHVMessageBox::NoButton, false)), 1);
    QVERIFY(!closeVisible);
    QCOMPARE(policy, Qt::NoFocus);
}

void TestCHVMessageBox::keysDoNotAnswerABoxWithoutDefault_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier);
}

void TestCHVMessageBox::keysDoNotAnswerABoxWithoutDefault()
{
    QFETCH(int, key);
    QFETCH(int, mods);
    // Keys typed for the window below as the box comes up reach the box
    // and whatever in it has the focus.
    QWidget window;
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    bool openAfterKeys = false;
    QStringList keyTakers;
    whenShown([&](CHVMessageBoxPri* box) {
        for (QPushButton* button : box->findChildren<QPushButton*>()) {
            // Any of these would let a key answer the box. A focused button reacts to the space
            // bar, QDialog turns Return into a click on its default button, and an autoDefault
            // button can become that default.
            if (button->hasFocus() || button->isDefault() || button->autoDefault()
                || button->focusPolicy() != Qt::NoFocus)
                keyTakers << button->objectName();
        }
        // Qt sends real key presses to the focused widget, so that one is tried as well as the
        // box. When nothing has the focus, the box simply receives the key twice.
        QWidget* focus = QApplication::focusWidget();
        for (QWidget* target : { static_cast<QWidget*>(box), focus ? focus : box })
            QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(mods));
        // Lets anything the keys have queued, such as a close, take effect before visibility is
        // read.
        QCoreApplication::processEvents();
        openAfterKeys = box->isVisible();
        // Only a click answers it.
        clickButton(box, "是");
    });
    // With the keys ignored, the Ok result can only come from the click at the end of the action.
    QCOMPARE(int(CHVMessageBox::information(&window, "t", "x", CHVMessageBox::Ok, CHVMessageBox::NoButton, false)),
        int(CHVMessageBox::Ok));
    QVERIFY(openAfterKeys);
    QVERIFY2(keyTakers.isEmpty(), qPrintable(keyTakers.join(QLatin1Char(' '))));
}

void TestCHVMessageBox::boxComesUpOverTheMiddleOfItsWindow_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<bool>("fromChild");
    // QRect::center() rounds down to whole pixels. The 700 x 520 window spans x 40 to 739 and y 30
    // to 549, so its centre is (389, 289). In the last row the box is pushed back to the screen's
    // origin, where it spans 0 to 359 and 0 to 253, giving (179, 126).
    QTest::addColumn<QPoint>("boxCentre");
    // The screen is 800 x 600; the box 360 x 254.
    QTest::newRow("window itself") << QRect(40, 30, 700, 520) << false << QRect(40, 30, 700, 520).center();
    // The list at the window's left asks: still the window's middle.
    QTest::newRow("from a child at its left") << QRect(40, 30, 700, 520) << true << QRect(40, 30, 700, 520).center();
    // A window mostly off the screen: the box stays on the screen.
    QTest::newRow("window past the screen's corner") << QRect(-700, -600, 850, 720) << false << QPoint(179, 126);
}

void TestCHVMessageBox::boxComesUpOverTheMiddleOfItsWindow()
{
    QFETCH(QRect, window);
    QFETCH(bool, fromChild);
    QFETCH(QPoint, boxCentre);
    // Without a frame the window's geometry has no title bar or border to account for, so the
    // expected centre follows directly from the rectangle.
    QWidget owner(nullptr, Qt::FramelessWindowHint);
    owner.setGeometry(window);
    // The child covers only the left 250 pixels, with its middle near x 164 on the screen. A box
    // centred on the child would thus miss the expected 389 clearly.
    auto* list = new QWidget(&owner);
    list->setGeometry(0, 0, 250, window.height());
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // The expected positions hold only for this screen, so a different one is reported here and
    // not as a puzzling offset later.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 600));
    QRect placed;
    whenShown([&](CHVMessageBoxPri* box) {
        placed = box->frameGeometry();
        box->close();
    });
    CHVMessageBox::information(fromChild ? list : &owner, "t", "x");
    QCOMPARE(placed.size(), QSize(360, 254));
    QCOMPARE(placed.center(), boxCentre);
}

void TestCHVMessageBox::noBoxOnceClosedForTheExit()
{
    // Were a box shown, nobody would answer it and the call would not return.
    int shown = 0;
    QTimer watcher;
    // Timers also fire inside a modal loop, so a box that opens by mistake is counted and closed.
    // The test then fails on the count instead of hanging.
    connect(&watcher, &QTimer::timeout, this, [&shown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++shown;
            modal->close();
        }
    });
    watcher.start(10);
    // This switch affects the boxes of the whole process, so it has to be turned back before the
    // test ends.
    setMessageBoxesClosed(true);
    bool remind = true;
    QCOMPARE(CHVMessageBox::information(nullptr, "t", "x"), CHVMessageBox::NoButton);
    // The default button here is Yes, yet the answer must be NoButton: a suppressed box does not
    // fall back to its default. The remind variable must also keep its value.
    QCOMPARE(CHVMessageBox::question(nullptr, "t", "x", CHVMessageBox::Yes | CHVMessageBox::Cancel,
                 CHVMessageBox::Yes, true, true, &remind),
        CHVMessageBox::NoButton);
    QCOMPARE(CHVMessageBox::error(nullptr, "t", "x"), CHVMessageBox::NoButton);
    QVERIFY(remind);
    QCOMPARE(shown, 0);
    // With boxes allowed again, the next call does open one, and the watcher closes it. The count
    // of 1 shows that the watcher notices boxes, which gives the earlier count of 0 its meaning.
    setMessageBoxesClosed(false);
    QCOMPARE(CHVMessageBox::information(nullptr, "t", "x"), CHVMessageBox::NoButton);
    QCOMPARE(shown, 1);
}

// Supplies main() with a QApplication. The .moc include below is needed because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_MAIN(TestCHVMessageBox)
#include "tst_chvmessagebox.moc"
