/*
 * Exercises a set of line edits, and the frames and suggestion list around them: hints, fonts,
 * icons, borders, pasting and error states. Much of the behaviour depends on focus, so tests that
 * need it put the field into a FocusWindow, wait until the window is active and move the focus
 * between the field and a second edit, polling because focus changes may arrive late. Looks are
 * checked by comparing style sheets with their constants or by reading pixels from a grab.
 * Template arguments fix sizes and modes, and the expected geometry follows from them.
 */
#include "CCompanyNameItemWidget.h"
#include "CInputEdit.h"
#include "CLineEdit.h"
#include "CLineEditButtonVerifyInput.h"
#include "CLineEditClear.h"
#include "CLineEditNoFrame.h"
#include "CLineEditPopUpSearch.h"
#include "CLineEditSearch.h"
#include "CLineEditVerify.h"
#include "CLineEditVerifyInput.h"
#include "CPopUpFrame.h"
#include "CPopUpListWidget.h"
#include "LineEditStyles.h"
#include "WidgetStyles.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using PasswordEdit = CLineEditVerify<312, 46, 46, 1, qss_btn_login_password, 1, 0, 0>;
using SmsCodeEdit = CLineEditVerify<312, 46, 84, 0, qss_btn_login_verifycode, 1, 8, 1>;
using PlainVerifyInput = CLineEditVerifyInput<240, 30, 0>;
using PasswordVerifyInput = CLineEditVerifyInput<240, 30, 1>;
using CodeVerifyInput = CLineEditButtonVerifyInput<140, 90, 30, 0, qss_btn_verify>;

namespace {

// A window with a field and a second widget to move the focus to.
struct FocusWindow
{
    // Owns both edits through its layout, so the field handed in must come from the heap and must
    // not be deleted by the test.
    QWidget window;
    QLineEdit* other = nullptr;

    explicit FocusWindow(QWidget* field)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        other = new QLineEdit;
        layout->addWidget(other);
        window.show();
        // Focus is given only inside an active window, so tests wait with qWaitForWindowActive()
        // before they move it.
        window.activateWindow();
    }
};

QList<QStringList> suggestionRows(int count)
{
    QList<QStringList> rows;
    for (int i = 0; i < count; ++i)
        rows.append({ QString(), QStringLiteral("Org %1").arg(i), QStringLiteral("line %1").arg(i) });
    return rows;
}

} // namespace

class TestLineEdits : public QObject
{
    Q_OBJECT

private slots:
    void placeholderHidesWhileFocused();
    void placeholderFollowsEnabledWhenAsked();
    void placeholderIsPaintedFainterThanText();
    void passwordFontFollowsText();
    void passwordModeStaysAfterNormalEcho();
    void searchIconFollowsText();
    void clearFieldHasNoIconWhileEmpty();
    void inputEditClearButton();
    void inputEditBorder();
    void noFrameElidesWithoutFocus();
    void verifyButtonsAndIcon_data();
    void verifyButtonsAndIcon();
    void passwordVerifySwallowsPaste();
    void smsVerifyPastes();
    void verifyInputStates();
    void verifyInputPasswordInstance();
    void buttonVerifyInputLayout();
    void suggestionPopUpHeight_data();
    void suggestionPopUpHeight();
    void suggestionChosenByReturn();
    void companyRowNeedsThreeElements();
};

void TestLineEdits::placeholderHidesWhileFocused()
{
    auto* field = new CLineEdit;
    field->setPlaceholderText(QStringLiteral("请输入帐号/手机号"));
    FocusWindow w(field);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.other->setFocus();
    QTRY_VERIFY(!field->hasFocus());
    QCOMPARE(field->placeholderText(), QStringLiteral("请输入帐号/手机号"));
    // Created after the first loss of focus, so its count covers the round trip below alone.
    QSignalSpy finished(field, &QLineEdit::editingFinished);

    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // The hint is really removed from the edit while it is focused, so the original text has to be
    // read from rememberedPlaceholder().
    QCOMPARE(field->placeholderText(), QString());
    QCOMPARE(field->rememberedPlaceholder(), QStringLiteral("请输入帐号/手机号"));

    w.other->setFocus();
    QTRY_VERIFY(!field->hasFocus());
    QCOMPARE(field->placeholderText(), QStringLiteral("请输入帐号/手机号"));
    // Leaving emits editingFinished() even though nothing was typed.
    QVERIFY(finished.count() >= 1);
}

void TestLineEdits::placeholderFollowsEnabledWhenAsked()
{
    CLineEdit field;
    field.setPlaceholderText("hint");
    field.setEnabled(false);
    // By default disabling does not touch the hint; that has to be asked for with
    // setPlaceholderWhenEnabled().
    QCOMPARE(field.placeholderText(), QStringLiteral("hint"));
    field.setEnabled(true);

    field.setPlaceholderWhenEnabled(true);
    field.setEnabled(false);
    QVERIFY(!field.isEnabled());
    QCOMPARE(field.placeholderText(), QString());
    field.setEnabled(true);
    QCOMPARE(field.placeholderText(), QStringLiteral("hint"));

    field.setText("typed");
    field.setEnabled(false);
    // With text in the field the hint is kept even when disabled.
    QCOMPARE(field.placeholderText(), QStringLiteral("hint"));
}

void TestLineEdits::placeholderIsPaintedFainterThanText()
{
    // As the login window's fields are styled: a dark text colour.
    auto* edit = new CLineEdit;
    edit->setStyleSheet(QStringLiteral(".CLineEdit{background:#ffffff;border:0px;color:#222222;font-size:16px;}"));
    edit->setPlaceholderText(QStringLiteral("请输入密码"));
    edit->setFixedSize(200, 40);
    // The placeholder shows only while another widget has the focus.
    FocusWindow w(edit);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.other->setFocus();
    QTRY_VERIFY(!edit->hasFocus());
    const QColor text = edit->palette().color(QPalette::Text);
    const QColor hint = edit->palette().color(QPalette::PlaceholderText);
    QCOMPARE(text, QColor("#222222"));
    QVERIFY(hint.alpha() < 255);
    // Returns the grey value of the darkest pixel. The background is white, there is no border and
    // no caret without focus, so that pixel belongs to the text.
    const auto darkest = [edit] {
        const QImage shown = edit->grab().toImage();
        int value = 255;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                value = qMin(value, qGray(shown.pixel(x, y)));
        return value;
    };
    // On screen: the hint is drawn, and no pixel of it is as dark as typed text.
    const int hintDarkest = darkest();
    // Drawn at the alpha of 127 checked below, #222222 on white gives about 255 - (255 - 34) * 127
    // / 255 = 145, or 0x91. Nothing darker than 0xe0 would mean that no hint was painted, and a
    // value down at 0x60 that it looks like typed text.
    QVERIFY2(hintDarkest < 0xe0, qPrintable(QString::number(hintDarkest)));
    QVERIFY2(hintDarkest > 0x60, qPrintable(QString::number(hintDarkest)));
    edit->setText(QStringLiteral("请输入密码"));
    const int textDarkest = darkest();
    QVERIFY2(textDarkest < 0x50, qPrintable(QString::number(textDarkest)));
    // A later style sheet keeps the rule.
    edit->setStyleSheet(QStringLiteral(".CLineEdit{color:#000000;}"));
    QCOMPARE(edit->palette().color(QPalette::PlaceholderText).alpha(), 127);
}

void TestLineEdits::passwordFontFollowsText()
{
    CLineEdit field;
    field.setEchoMode(QLineEdit::Password);
    QVERIFY(field.isPasswordMode());
    // In password mode the font is 14 pixels while the field is empty and 12 as soon as it holds
    // text.
    QCOMPARE(field.font().pixelSize(), 14);
    QCOMPARE(field.font().family(), QStringLiteral("微软雅黑"));

    QTest::keyClicks(&field, "a");
    QCOMPARE(field.font().pixelSize(), 12);
    QTest::keyClicks(&field, "bc");
    QCOMPARE(field.font().pixelSize(), 12);
    field.clear();
    QCOMPARE(field.font().pixelSize(), 14);

    // Without password mode the font is left alone.
    CLineEdit plain;
    // pixelSize() is -1 for a font set in points, so the test compares with the value before
    // typing, not with a fixed size.
    const int size = plain.font().pixelSize();
    QTest::keyClicks(&plain, "abc");
    QCOMPARE(plain.font().pixelSize(), size);
}

void TestLineEdits::passwordModeStaysAfterNormalEcho()
{
    CLineEdit field;
    field.setEchoMode(QLineEdit::Password);
    field.setText("secret");
    QCOMPARE(field.font().pixelSize(), 12);
    field.setEchoMode(QLineEdit::Normal);
    // Password mode is remembered separately and outlives the switch to Normal echo, but the small
    // font needs Password echo as well: with text present the size is still 14.
    QVERIFY(field.isPasswordMode());
    QCOMPARE(field.font().pixelSize(), 14);
    field.setText("secret2");
    QCOMPARE(field.font().pixelSize(), 14);
}

void TestLineEdits::searchIconFollowsText()
{
    CLineEditSearch field;
    QCOMPARE(field.height(), 30);
    QCOMPARE(field.button()->size(), QSize(16, 16));
    QCOMPARE(field.button()->focusProxy(), &field);
    QCOMPARE(field.button()->cursor().shape(), Qt::PointingHandCursor);
    const QString search = QString::fromLatin1(qss_lineedit_search_icon);
    const QString del = QString::fromLatin1(qss_lineedit_delete_icon);
    QVERIFY(search.contains(":/Resources/msgpage/search.png"));
    QVERIFY(del.contains(":/Resources/msgpage/delete_on.png"));

    // One button serves two purposes: it shows the search icon while the field is empty and turns
    // into a delete button that clears the text once there is some.
    QCOMPARE(field.button()->styleSheet(), search);
    QTest::keyClicks(&field, "key");
    QCOMPARE(field.button()->styleSheet(), del);
    QTest::mouseClick(field.button(), Qt::LeftButton);
    QCOMPARE(field.text(), QString());
    QCOMPARE(field.button()->styleSheet(), search);
}

void TestLineEdits::clearFieldHasNoIconWhileEmpty()
{
    CLineEditClear field;
    const QString none = QString::fromLatin1(qss_lineedit_no_icon);
    // Where the search field shows its search icon when empty, this one shows none; the delete
    // icon works the same way in both.
    QCOMPARE(field.button()->styleSheet(), none);
    field.setText("x");
    QCOMPARE(field.button()->styleSheet(), QString::fromLatin1(qss_lineedit_delete_icon));
    QTest::mouseClick(field.button(), Qt::LeftButton);
    QCOMPARE(field.text(), QString());
    QCOMPARE(field.button()->styleSheet(), none);
}

void TestLineEdits::inputEditClearButton()
{
    CInputEdit field;
    // isVisible() is true for a child only if its window is shown too, so the field has to be on
    // screen.
    field.show();
    QSignalSpy cleared(&field, &CInputEdit::sgClear);
    QVERIFY(!field.clearButton()->isVisible());
    QCOMPARE(field.height(), 30);

    // Clearing an empty field must stay silent; sgClear() reports that text was really removed.
    field.onClear();
    QCOMPARE(cleared.count(), 0);

    QTest::keyClicks(&field, "find me");
    QVERIFY(field.clearButton()->isVisible());
    QTest::mouseClick(field.clearButton(), Qt::LeftButton);
    QCOMPARE(field.text(), QString());
    QCOMPARE(cleared.count(), 1);
    QVERIFY(!field.clearButton()->isVisible());
}

void TestLineEdits::inputEditBorder()
{
    const QColor border(0xd3, 0xdc, 0xe6);
    auto* edit = new CInputEdit;
    CInputEdit& field = *edit;
    field.setFixedWidth(200);
    FocusWindow w(edit);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.other->setFocus();
    QTRY_VERIFY(!field.hasFocus());

    // A long text shown from its start runs up to the 20-pixel padding that
    // keeps it clear of the button, and no further.
    field.setText(QString(80, QLatin1Char('W')));
    field.setCursorPosition(0);
    // The button would otherwise cover the padding, and its icon could count as dark pixels.
    field.clearButton()->hide();
    QImage image = field.grab().toImage();
    QCOMPARE(image.pixelColor(0, 15), border);
    QCOMPARE(image.pixelColor(100, 0), border);
    QCOMPARE(image.pixelColor(199, 15), border);
    // Captures image by reference, so each call looks at the latest grab. Dark means a grey below
    // 128; the border colour has a grey of 218 and does not count.
    auto darkIn = [&](int left, int right) {
        for (int x = left; x <= right; ++x) {
            for (int y = 1; y < image.height() - 1; ++y) {
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
            }
        }
        return false;
    };
    QVERIFY(darkIn(150, 178));
    // The field is 200 pixels wide, so the padding of 20 starts at x = 180.
    QVERIFY(!darkIn(180, 198));
    QCOMPARE(image.pixelColor(190, 15), QColor(Qt::white));

    field.setBorderVisible(false);
    image = field.grab().toImage();
    QCOMPARE(image.pixelColor(0, 15), QColor(Qt::white));
    QCOMPARE(image.pixelColor(100, 0), QColor(Qt::white));
    QVERIFY(!darkIn(180, 199));

    field.setBorderVisible(true);
    image = field.grab().toImage();
    QCOMPARE(image.pixelColor(0, 15), border);

    // Focused, the border turns blue.
    field.setFocus();
    QTRY_VERIFY(field.hasFocus());
    image = field.grab().toImage();
    QCOMPARE(image.pixelColor(0, 15), QColor(0x20, 0xa0, 0xff));
}

void TestLineEdits::noFrameElidesWithoutFocus()
{
    auto* field = new CLineEditNoFrame;
    field->setFixedWidth(80);
    FocusWindow w(field);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.other->setFocus();
    QTRY_VERIFY(!field->hasFocus());
    const QString full = QStringLiteral("A rather long organisation name that cannot fit");
    field->setElidedText(full);
    QCOMPARE(field->toolTip(), full);
    QVERIFY(field->text().endsWith(QChar(0x2026)));
    QVERIFY(field->text().size() < full.size());

    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QCOMPARE(field->text(), full);

    w.other->setFocus();
    QTRY_VERIFY(!field->hasFocus());
    QVERIFY(field->text().endsWith(QChar(0x2026)));
    // text() holds the shortened string while the field has no focus, so callers who need the
    // whole name must use fullText().
    QCOMPARE(field->fullText(), full);
}

void TestLineEdits::verifyButtonsAndIcon_data()
{
    QTest::addColumn<bool>("password");
    QTest::addColumn<QRect>("buttonGeometry");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<int>("menuPolicy");
    // x is the field width less the button and the space right of it: 312 - 46 - 0 = 266 here and
    // 312 - 84 - 8 = 220 in the next row.
    QTest::newRow("password") << true << QRect(266, 0, 46, 46) << true << int(Qt::NoContextMenu);
    QTest::newRow("sms code") << false << QRect(220, 0, 84, 46) << false << int(Qt::DefaultContextMenu);
}

void TestLineEdits::verifyButtonsAndIcon()
{
    QFETCH(bool, password);
    QFETCH(QRect, buttonGeometry);
    QFETCH(bool, checkable);
    QFETCH(int, menuPolicy);

    // The two edits are different template instances, so the field is kept through their common
    // base; button and icon are fetched while the concrete type is still known.
    std::unique_ptr<CLineEdit> field;
    QPushButton* button = nullptr;
    QLabel* icon = nullptr;
    if (password) {
        auto* edit = new PasswordEdit;
        button = edit->button();
        icon = edit->iconLabel();
        field.reset(edit);
    } else {
        auto* edit = new SmsCodeEdit;
        button = edit->button();
        icon = edit->iconLabel();
        field.reset(edit);
    }
    QCOMPARE(button->geometry(), buttonGeometry);
    QCOMPARE(button->isCheckable(), checkable);
    QCOMPARE(button->focusProxy(), field.get());
    QCOMPARE(icon->geometry(), QRect(10, 11, 24, 24));
    QVERIFY(icon->styleSheet().contains(":/Resources/login/lock_normal.png"));
    QCOMPARE(int(field->contextMenuPolicy()), menuPolicy);
}

void TestLineEdits::passwordVerifySwallowsPaste()
{
    QApplication::clipboard()->setText("pasted");
    PasswordEdit field;
    // Ctrl+V must have no effect, while the ordinary typing below still gets through; the context
    // menu of this edit is switched off as well.
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field.text(), QString());
    QTest::keyClicks(&field, "typed");
    QCOMPARE(field.text(), QStringLiteral("typed"));
}

void TestLineEdits::smsVerifyPastes()
{
    QApplication::clipboard()->setText("123456");
    SmsCodeEdit field;
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field.text(), QStringLiteral("123456"));
}

void TestLineEdits::verifyInputStates()
{
    PlainVerifyInput frame;
    QCOMPARE(frame.height(), 30);
    // Focus given to the frame goes on to the field inside it, so a form can treat the frame as
    // the edit.
    QCOMPARE(frame.focusProxy(), frame.field());
    QCOMPARE(frame.field()->size(), QSize(240, 30));
    QCOMPARE(frame.messageLabel()->buddy(), frame.field());
    QCOMPARE(frame.field()->styleSheet(), QString::fromLatin1(qss_verify_field));
    QVERIFY(frame.messageLabel()->styleSheet().contains("color:#ff6101"));

    // An invalid state sets the message and the error sheet together, and a valid one has to reset
    // both.
    frame.setVerifyState(false, QStringLiteral("手机号格式不正确"));
    QCOMPARE(frame.messageLabel()->text(), QStringLiteral("手机号格式不正确"));
    const QString error = frame.field()->styleSheet();
    QCOMPARE(error, QString::fromLatin1(qss_verify_field_error));
    QCOMPARE(error.count("border:1px solid #ff4949"), 3);

    frame.setVerifyState(true, QString());
    QCOMPARE(frame.messageLabel()->text(), QString());
    QCOMPARE(frame.field()->styleSheet(), QString::fromLatin1(qss_verify_field));
    QCOMPARE(frame.field()->echoMode(), QLineEdit::Normal);
}

void TestLineEdits::verifyInputPasswordInstance()
{
    PasswordVerifyInput frame;
    // The third template argument is 1 here, which selects Password echo; input methods are off in
    // this instance too.
    QCOMPARE(frame.field()->echoMode(), QLineEdit::Password);
    QVERIFY(frame.field()->isPasswordMode());
    QVERIFY(!frame.field()->testAttribute(Qt::WA_InputMethodEnabled));
}

void TestLineEdits::buttonVerifyInputLayout()
{
    CodeVerifyInput frame;
    frame.resize(400, 30);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.field()->size(), QSize(140, 30));
    QCOMPARE(frame.button()->size(), QSize(90, 30));
    QCOMPARE(frame.button()->styleSheet(), QString::fromLatin1(qss_btn_verify));
    QCOMPARE(frame.button()->cursor().shape(), Qt::PointingHandCursor);
    // Field, then button, then message.
    QVERIFY(frame.field()->x() < frame.button()->x());
    QVERIFY(frame.button()->x() < frame.messageLabel()->x());
    QCOMPARE(frame.button()->x() - (frame.field()->x() + frame.field()->width()), 10);
}

void TestLineEdits::suggestionPopUpHeight_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("scrolls");
    // A row is 50 pixels high and at most nine are shown: 3 * 50 = 150 and 9 * 50 = 450, while 12
    // rows would need 600 and are cut to 450 with a scroll bar.
    QTest::newRow("3 rows") << 3 << 150 << false;
    QTest::newRow("9 rows") << 9 << 450 << false;
    QTest::newRow("12 rows") << 12 << 450 << true;
}

void TestLineEdits::suggestionPopUpHeight()
{
    QFETCH(int, rows);
    QFETCH(int, height);
    QFETCH(bool, scrolls);

    auto* field = new CLineEditPopUpSearch;
    field->setFixedWidth(260);
    FocusWindow w(field);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));

    field->setSuggestions(suggestionRows(rows));
    CPopUpFrame* popUp = field->popUp();
    QVERIFY(popUp->isVisible());
    QCOMPARE(popUp->height(), height);
    QCOMPARE(popUp->width(), field->width());
    // The pop-up is a window of its own, so its geometry is in screen coordinates and the lower
    // left corner of the field must be mapped to them.
    QCOMPARE(popUp->geometry().topLeft(), field->mapToGlobal(QPoint(0, field->height())));
    QCOMPARE(field->popUpList()->count(), rows);
    QVERIFY(field->popUpList()->itemWidget(field->popUpList()->item(0)));
    QTRY_COMPARE(field->popUpList()->verticalScrollBar()->maximum() > 0, scrolls);

    // The typing goes on in the field.
    QTRY_VERIFY(field->hasFocus());

    field->setSuggestions({});
    QVERIFY(!popUp->isVisible());
}

void TestLineEdits::suggestionChosenByReturn()
{
    CLineEditPopUpSearch field;
    field.setSuggestions(suggestionRows(4));
    // Choosing row 2 closes the list, puts the name, element 1 of the row, into the field and
    // keeps the whole row in chosenRow().
    field.on_popReturnKey(2);
    QVERIFY(!field.popUp()->isVisible());
    QCOMPARE(field.text(), QStringLiteral("Org 2"));
    QCOMPARE(field.chosenRow(), suggestionRows(4).at(2));

    field.setSuggestions(suggestionRows(4));
    // New suggestions forget the earlier choice, so chosenRow() does not outlive the list it came
    // from.
    QCOMPARE(field.chosenRow(), QStringList());
    // With four rows the valid range is 0 to 3. After the values just outside it the list is
    // closed and the text is unchanged.
    field.on_popReturnKey(-1);
    field.on_popReturnKey(4);
    QVERIFY(!field.popUp()->isVisible());
    QCOMPARE(field.text(), QStringLiteral("Org 2"));

    // Clearing the field also closes the list.
    field.setSuggestions(suggestionRows(2));
    QVERIFY(field.popUp()->isVisible());
    QTest::mouseClick(field.button(), Qt::LeftButton);
    QCOMPARE(field.text(), QString());
    QVERIFY(!field.popUp()->isVisible());
}

void TestLineEdits::companyRowNeedsThreeElements()
{
    CCompanyNameItemWidget row;
    QCOMPARE(row.height(), 50);
    QCOMPARE(row.logoLabel()->size(), QSize(30, 30));
    row.setCompanyInfo({ QString(), "only two" });
    // With fewer than three elements the name is left empty, although a second element was given.
    QCOMPARE(row.nameLabel()->text(), QString());
    // An unreadable logo still gives the texts.
    row.setCompanyInfo({ "/nonexistent/logo.png", QStringLiteral("某某汽配"), QStringLiteral("广州") });
    QCOMPARE(row.nameLabel()->text(), QStringLiteral("某某汽配"));
    QCOMPARE(row.secondLineLabel()->text(), QStringLiteral("广州"));
}

QTEST_MAIN(TestLineEdits)
#include "tst_lineedits.moc"
