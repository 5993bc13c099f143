// Pop-ups hide when their window loses the keyboard focus. These cases need a
// real X server: clicks are sent through the server with xdotool, so focus moves
// the way it does for a user.
#include "CComboBoxSearchObject_200_30.h"
#include "CLineEditPopUpSearch.h"
#include "CPopUpFrame.h"
#include "CPopUpListWidget.h"

#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtTest>

class TestPopUpFocus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clickElsewhereHidesActivePopUp();
    void keyboardReachesActivePopUp();
    void inactivePopUpStaysOpen();
    void searchComboSecondClickCloses();
    void searchComboChoiceReturnsFocus();
    void suggestionListKeysMoveFocus();

private:
    static bool click(QWidget* widget, QPoint local);
    static bool press(const char* key);
    static bool showActive(QWidget& window, int height = 300);
    static bool showActivePopUp(CPopUpFrame& popUp, QListWidget* list);
};

// Shows the window at a fixed place and waits until it has the focus.
bool TestPopUpFocus::showActive(QWidget& window, int height)
{
    window.setGeometry(100, 100, 400, height);
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Puts a three-row list into the pop-up, shows it over the window and gives it
// the focus.
bool TestPopUpFocus::showActivePopUp(CPopUpFrame& popUp, QListWidget* list)
{
    list->addItems({ "a", "b", "c" });
    popUp.popUpLayout()->addWidget(list);
    popUp.setGeometry(120, 140, 200, 100);
    popUp.show();
    popUp.activateWindow();
    list->setFocus();
    return QTest::qWaitForWindowActive(&popUp);
}

bool TestPopUpFocus::click(QWidget* widget, QPoint local)
{
    const QPoint global = widget->mapToGlobal(local);
    return QProcess::execute(QStringLiteral("xdotool"),
               { "mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1" })
        == 0;
}

bool TestPopUpFocus::press(const char* key)
{
    return QProcess::execute(QStringLiteral("xdotool"), { "key", QString::fromLatin1(key) }) == 0;
}

void TestPopUpFocus::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is missing");
}

void TestPopUpFocus::clickElsewhereHidesActivePopUp()
{
    QWidget window;
    QVERIFY(showActive(window));

    CPopUpFrame popUp;
    QVERIFY(showActivePopUp(popUp, new QListWidget));

    QVERIFY(click(&window, QPoint(350, 250)));
    QTRY_VERIFY(!popUp.isVisible());
    QTRY_VERIFY(window.isActiveWindow());
}

void TestPopUpFocus::keyboardReachesActivePopUp()
{
    QWidget window;
    QVERIFY(showActive(window));

    CPopUpFrame popUp;
    auto* list = new CPopUpListWidget;
    QVERIFY(showActivePopUp(popUp, list));
    list->selectRow(0);

    QVERIFY(press("Down"));
    QTRY_COMPARE(list->currentRow(), 1);
    QVERIFY(popUp.isVisible());
}

void TestPopUpFocus::inactivePopUpStaysOpen()
{
    QWidget window;
    QVERIFY(showActive(window));

    // Shown without the focus, a pop-up has nothing to lose.
    CPopUpFrame popUp;
    popUp.setGeometry(120, 140, 200, 100);
    popUp.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popUp));
    QVERIFY(click(&window, QPoint(350, 250)));
    QTRY_VERIFY(window.isActiveWindow());
    QVERIFY(popUp.isVisible());
}

void TestPopUpFocus::searchComboSecondClickCloses()
{
    QWidget window;
    auto* box = new CComboBoxSearchObject_200_30(&window);
    box->move(20, 20);
    for (int i = 0; i < 5; ++i)
        box->addItem(QStringLiteral("item %1").arg(i));
    QVERIFY(showActive(window, 400));

    QVERIFY(click(box->displayField(), QPoint(50, 15)));
    QTRY_VERIFY(box->popUp()->isVisible());
    QTRY_VERIFY(box->popUp()->isActiveWindow());

    // The second click takes the focus from the pop-up and must not reopen it.
    QVERIFY(click(box->displayField(), QPoint(50, 15)));
    QTRY_VERIFY(!box->popUp()->isVisible());
    QTRY_VERIFY(window.isActiveWindow());
    QTest::qWait(200); // nothing is expected to happen; give a stray reopen the chance to show
    QVERIFY(!box->popUp()->isVisible());

    // And a third one opens it again.
    QVERIFY(click(box->displayField(), QPoint(50, 15)));
    QTRY_VERIFY(box->popUp()->isVisible());
    QTRY_VERIFY(box->popUp()->isActiveWindow());

    // Clicking elsewhere in the window closes it.
    QVERIFY(click(&window, QPoint(350, 350)));
    QTRY_VERIFY(!box->popUp()->isVisible());
}

void TestPopUpFocus::searchComboChoiceReturnsFocus()
{
    QWidget window;
    auto* box = new CComboBoxSearchObject_200_30(&window);
    box->move(20, 20);
    for (int i = 0; i < 5; ++i)
        box->addItem(QStringLiteral("item %1").arg(i));
    QVERIFY(showActive(window, 400));

    QVERIFY(click(box->displayField(), QPoint(50, 15)));
    QTRY_VERIFY(box->popUp()->isActiveWindow());
    CPopUpListWidget* list = box->popUpList();
    QVERIFY(click(list->viewport(), list->visualItemRect(list->item(3)).center()));
    QTRY_COMPARE(box->currentIndex(), 3);
    QVERIFY(!box->popUp()->isVisible());
    QCOMPARE(box->displayField()->text(), QStringLiteral("item 3"));
    QTRY_VERIFY(window.isActiveWindow());
    QTRY_VERIFY(box->displayField()->hasFocus());
}

void TestPopUpFocus::suggestionListKeysMoveFocus()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new CLineEditPopUpSearch;
    layout->addWidget(field);
    layout->addStretch();
    QVERIFY(showActive(window, 400));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());

    QList<QStringList> rows;
    for (int i = 0; i < 3; ++i)
        rows.append({ QString(), QStringLiteral("Org %1").arg(i), QStringLiteral("line") });
    field->setSuggestions(rows);
    CPopUpFrame* popUp = field->popUp();
    QVERIFY(popUp->isVisible());
    QTRY_VERIFY(field->hasFocus());

    // Down enters the list at its first row.
    QVERIFY(press("Down"));
    QTRY_VERIFY(popUp->isActiveWindow());
    QTRY_VERIFY(field->popUpList()->hasFocus());
    QCOMPARE(field->popUpList()->currentRow(), 0);

    // Up on the first row gives the focus back and keeps the list open.
    QVERIFY(press("Up"));
    QTRY_VERIFY(window.isActiveWindow());
    QTRY_VERIFY(field->hasFocus());
    QTest::qWait(200); // a late deactivation must not close the list
    QVERIFY(popUp->isVisible());

    // Down, Down, Return picks the second organisation.
    QVERIFY(press("Down"));
    QTRY_VERIFY(field->popUpList()->hasFocus());
    QVERIFY(press("Down"));
    QTRY_COMPARE(field->popUpList()->currentRow(), 1);
    QVERIFY(press("Return"));
    QTRY_COMPARE(field->text(), QStringLiteral("Org 1"));
    QVERIFY(!popUp->isVisible());
    // The window gets the keyboard back.
    QTRY_VERIFY(window.isActiveWindow());
    QTRY_VERIFY(field->hasFocus());
}

QTEST_MAIN(TestPopUpFocus)
#include "tst_popupfocus.moc"
