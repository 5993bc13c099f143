/*
 * Drives a pager the way a user would, through its arrows, page buttons and number field, after
 * setPageInfo() has given it a row total, a page size and a current page. Each move is checked on
 * three sides that must agree: the numbers on the buttons, the checked button and the sgJumpToPage
 * signals caught by a spy. At most ten buttons show, as a window that slides with the current
 * page. The _data functions supply rows to the test of the same name, which builds a fresh pager
 * for each row.
 */
#include "CHVMessageBox.h"
#include "CPageWidget.h"
#include "WhenBoxShown.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Keeps the order of pageButtons(), so a comparison covers both the labels and their sequence. The
// const local stops the loop from detaching the shared list.
QStringList numbers(const CPageWidget& pager)
{
    QStringList texts;
    const QList<QPushButton*> buttons = pager.pageButtons();
    for (QPushButton* button : buttons)
        texts << button->text();
    return texts;
}

// Gives an empty string when no button is checked, which is what the row without pages expects.
QString checkedNumber(const CPageWidget& pager)
{
    const QList<QPushButton*> buttons = pager.pageButtons();
    for (QPushButton* button : buttons) {
        if (button->isChecked())
            return button->text();
    }
    return QString();
}

// Both ends are included: range(4, 13) yields ten numbers. A from above to yields an empty list.
QStringList range(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

} // namespace

class TestPager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageInfo_data();
    void pageInfo();
    void windowOfTwentyPages_data();
    void windowOfTwentyPages();
    void arrowsMoveAndSignal();
    void pageButtonClickSignals();
    void jumpField_data();
    void jumpField();
    void jumpBeyondShowsWarning_data();
    void jumpBeyondShowsWarning();
    void validatorTakesPositiveNumbersOnly();
    void rowsPerPage();
    void pageCountCalculation();
    void badPageSizeChangesNothingElse();
};

void TestPager::initTestCase()
{
    // These are static, so setting them once before the first case serves every message box opened
    // later.
    CHVMessageBox::m_gWidth = 360;
    CHVMessageBox::m_gHeight = 254;
}

void TestPager::pageInfo_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");

    // Pages round up: 95 rows by 10 need 10 pages and 101 need 11, though the buttons still stop
    // at 10.
    QTest::newRow("95 by 10") << 95 << 10 << 1 << 10 << range(1, 10) << "1" << false << true;
    QTest::newRow("100 by 10") << 100 << 10 << 1 << 10 << range(1, 10) << "1" << false << true;
    QTest::newRow("101 by 10") << 101 << 10 << 1 << 11 << range(1, 10) << "1" << false << true;
    // Without rows there are no pages and no buttons, and both arrows are off.
    QTest::newRow("empty") << 0 << 10 << 1 << 0 << QStringList() << "" << false << false;
    QTest::newRow("one page") << 3 << 10 << 1 << 1 << range(1, 1) << "1" << false << false;
    QTest::newRow("current below 1 is 1") << 30 << 10 << -4 << 3 << range(1, 3) << "1" << false << true;
    QTest::newRow("last page") << 30 << 10 << 3 << 3 << range(1, 3) << "3" << true << false;
    // Page 8 starts the window four pages earlier, at 4, and ten buttons end it at 13.
    QTest::newRow("middle of many") << 200 << 10 << 8 << 20 << range(4, 13) << "8" << true << true;
}

void TestPager::pageInfo()
{
    QFETCH(int, total);
    QFETCH(int, pageSize);
    QFETCH(int, current);
    QFETCH(int, pages);
    QFETCH(QStringList, buttons);
    QFETCH(QString, checked);
    QFETCH(bool, previous);
    QFETCH(bool, next);

    CPageWidget pager;
    // The spy is attached before setPageInfo() so that the last check proves the call itself emits
    // nothing.
    QSignalSpy jumps(&pager, &CPageWidget::sgJumpToPage);
    // A second call rebuilds the buttons from scratch.
    pager.setPageInfo(500, 10, 1);
    pager.setPageInfo(total, pageSize, current);
    QCOMPARE(pager.pageCount(), pages);
    QCOMPARE(pager.form().labelDesc->text(), QStringLiteral("共%1页").arg(pages));
    QCOMPARE(numbers(pager), buttons);
    // Counting the layout items as well catches buttons from the 50-page call that left the list
    // but not the layout.
    QCOMPARE(pager.form().horizontalLayoutPageIndex->count(), buttons.size());
    QCOMPARE(checkedNumber(pager), checked);
    QCOMPARE(pager.form().pushButtonPreviousPage->isEnabled(), previous);
    QCOMPARE(pager.form().pushButtonNextPage->isEnabled(), next);
    QCOMPARE(jumps.count(), 0);
}

void TestPager::windowOfTwentyPages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("first");

    // The first number is page - 4, held between 1 and 11: page 5 gives 1, page 14 gives 10, and
    // page 20 would give 16 but stops at 11, so ten buttons remain.
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("4") << 4 << 1;
    QTest::newRow("5") << 5 << 1;
    QTest::newRow("8") << 8 << 4;
    QTest::newRow("14") << 14 << 10;
    QTest::newRow("15") << 15 << 11;
    QTest::newRow("20") << 20 << 11;
}

void TestPager::windowOfTwentyPages()
{
    QFETCH(int, page);
    QFETCH(int, first);

    CPageWidget pager;
    pager.setPageInfo(200, 10, 1);
    QSignalSpy jumps(&pager, &CPageWidget::sgJumpToPage);
    pager.form().lineEdit->setText(QString::number(page));
    QTest::keyClick(pager.form().lineEdit, Qt::Key_Return);
    // In the row for page 1 the pager is already there, and Return must still signal once.
    QCOMPARE(jumps.count(), 1);
    QCOMPARE(jumps.at(0).at(0).toInt(), page);
    QCOMPARE(numbers(pager), range(first, first + 9));
    QCOMPARE(checkedNumber(pager), QString::number(page));
    QCOMPARE(pager.currentPage(), page);
    QCOMPARE(pager.form().pushButtonPreviousPage->isEnabled(), page > 1);
    QCOMPARE(pager.form().pushButtonNextPage->isEnabled(), page < 20);
    // The field keeps what was typed.
    QCOMPARE(pager.form().lineEdit->text(), QString::number(page));
}

void TestPager::arrowsMoveAndSignal()
{
    CPageWidget pager;
    pager.setPageInfo(30, 10, 1);
    QSignalSpy jumps(&pager, &CPageWidget::sgJumpToPage);

    pager.form().pushButtonNextPage->click();
    pager.form().pushButtonNextPage->click();
    QCOMPARE(pager.currentPage(), 3);
    QVERIFY(!pager.form().pushButtonNextPage->isEnabled());
    // A disabled arrow cannot go past the last page.
    pager.form().pushButtonNextPage->click();
    QCOMPARE(pager.currentPage(), 3);

    pager.form().pushButtonPreviousPage->click();
    QCOMPARE(pager.currentPage(), 2);
    QCOMPARE(checkedNumber(pager), QStringLiteral("2"));
    // The moves were to 2, 3 and back to 2; the click on the disabled arrow adds no signal.
    QCOMPARE(jumps.count(), 3);
    QCOMPARE(jumps.at(0).at(0).toInt(), 2);
    QCOMPARE(jumps.at(1).at(0).toInt(), 3);
    QCOMPARE(jumps.at(2).at(0).toInt(), 2);

    pager.form().pushButtonPreviousPage->click();
    QVERIFY(!pager.form().pushButtonPreviousPage->isEnabled());
    pager.form().pushButtonPreviousPage->click();
    QCOMPARE(pager.currentPage(), 1);
    QCOMPARE(jumps.count(), 4);
}

void TestPager::pageButtonClickSignals()
{
    CPageWidget pager;
    pager.setPageInfo(200, 10, 1);
    QSignalSpy jumps(&pager, &CPageWidget::sgJumpToPage);
    // From page 7 the window becomes 3 to 12, so index 9 stands for page 12 in the next click.
    pager.pageButtons().at(6)->click(); // page 7
    QCOMPARE(jumps.count(), 1);
    QCOMPARE(jumps.at(0).at(0).toInt(), 7);
    QCOMPARE(numbers(pager), range(3, 12));
    QCOMPARE(checkedNumber(pager), QStringLiteral("7"));

    // The numbers move under the buttons: the same button is now another page.
    pager.pageButtons().at(9)->click();
    QCOMPARE(jumps.at(1).at(0).toInt(), 12);
    QCOMPARE(numbers(pager), range(8, 17));
}

void TestPager::jumpField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("page");

    QTest::newRow("first") << "1" << 1;
    QTest::newRow("seven") << "7" << 7;
    QTest::newRow("last") << "20" << 20;
}

void TestPager::jumpField()
{
    QFETCH(QString, typed);
    QFETCH(int, page);

    CPageWidget pager;
    pager.setPageInfo(200, 10, 3);
    QSignalSpy jumps(&pager, &CPageWidget::sgJumpToPage);
    // Simulated keys pass through the field's validator, whereas setText() would put the text in
    // directly.
    QTest::keyClicks(pager.form().lineEdit, typed);
    QTest::keyClick(pager.form().lineEdit, Qt::Key_Return);
    QCOMPARE(jumps.count(), 1);
    QCOMPARE(jumps.at(0).at(0).toInt(), page);
}

void TestPager::jumpBeyondShowsWarning_data()
{
    QTest::addColumn<QString>("typed");

    QTest::newRow("past the last page") << "25";
    // Eleven digits do not fit a 32-bit int, so a failed conversion has to end in the same warning
    // as a page that is too high.
    QTest::newRow("beyond int") << "99999999999";
}

void TestPager::jumpBeyondShowsWarning()
{
    QFETCH(QString, typed);

    QWidget window;
    auto* pager = new CPageWidget(&window);
    pager->setPageInfo(200, 10, 4);
    window.show();
    QSignalSpy jumps(pager, &CPageWidget::sgJumpToPage);

    QStringList shown;
    QWidget* boxParent = nullptr;
    // The callback has to be set up before Return is pressed. It fills shown and boxParent and
    // closes the box, and both are read as soon as keyClick() returns.
    whenBoxShown([&](QDialog* box) {
        shown = labelTexts(box);
        boxParent = box->parentWidget();
        box->close();
    });
    pager->form().lineEdit->setText(typed);
    QTest::keyClick(pager->form().lineEdit, Qt::Key_Return);

    QVERIFY2(shown.contains(QStringLiteral("跳转的页码超出限制，请重新输入!")), qPrintable(shown.join('|')));
    QVERIFY(shown.contains(QStringLiteral("提示")));
    QVERIFY(boxParent == pager || boxParent == &window);
    // A refused jump leaves no trace in the pager: no signal, the same page and button, and the
    // typed text still there to correct.
    QCOMPARE(jumps.count(), 0);
    QCOMPARE(pager->currentPage(), 4);
    QCOMPARE(checkedNumber(*pager), QStringLiteral("4"));
    QCOMPARE(pager->form().lineEdit->text(), typed);
}

void TestPager::validatorTakesPositiveNumbersOnly()
{
    CPageWidget pager;
    QLineEdit* edit = pager.form().lineEdit;
    QTest::keyClicks(edit, QStringLiteral("0"));
    QCOMPARE(edit->text(), QString());
    // The minus sign and the letters are dropped one by one, leaving 310. A zero is refused as the
    // first digit but accepted after another.
    QTest::keyClicks(edit, QStringLiteral("-3a1x0"));
    QCOMPARE(edit->text(), QStringLiteral("310"));
}

void TestPager::rowsPerPage()
{
    CPageWidget pager;
    pager.setPageInfo(95, 10, 1);
    for (int page = 1; page <= 9; ++page)
        QCOMPARE(pager.getPageRowCount(page), 10);
    // Nine full pages hold 90 of the 95 rows, which leaves 5 for the tenth; a page past the end
    // has 0.
    QCOMPARE(pager.getPageRowCount(10), 5);
    QCOMPARE(pager.getPageRowCount(11), 0);
}

void TestPager::pageCountCalculation()
{
    CPageWidget pager;
    pager.setPageInfo(95, 10, 1);
    QCOMPARE(pager.calcPageCount(), 10);
    pager.setPageInfo(10, 10, 1);
    QCOMPARE(pager.calcPageCount(), 1);
    pager.setPageInfo(0, 10, 1);
    // With no rows calcPageCount() answers 1, while pageCount() is 0 for the same input. A page
    // size of 0 makes it answer -1.
    QCOMPARE(pager.calcPageCount(), 1);
    pager.setPageInfo(5, 0, 1);
    QCOMPARE(pager.calcPageCount(), -1);
}

void TestPager::badPageSizeChangesNothingElse()
{
    CPageWidget pager;
    pager.setPageInfo(95, 10, 3);
    // A page size of 0 must leave what is shown as it was: the 10 pages, the buttons and current
    // page 3 all date from the first call.
    pager.setPageInfo(40, 0, 1);
    QCOMPARE(pager.pageCount(), 10);
    QCOMPARE(pager.currentPage(), 3);
    QCOMPARE(pager.pageButtons().size(), 10);
    QCOMPARE(pager.form().labelDesc->text(), QStringLiteral("共10页"));
}

QTEST_MAIN(TestPager)
#include "tst_pager.moc"
