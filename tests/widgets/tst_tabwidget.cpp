/*
 * Checks that a CTabWidget keeps its tab bar and its page stack in step as tabs are added,
 * selected, removed and cleared, and that the bar's style follows the number of tabs. It also
 * covers who owns removed pages and kept objects, and the small delete button for tabs. The last
 * test renders widgets to an image to prove that a stack draws neither background nor border, even
 * under a surrounding style rule that asks for both.
 */
#include "CStyleSheetStackedWidget.h"
#include "CStyleSheetTabWidget.h"
#include "CTabBarButton.h"
#include "CTabWidget.h"
#include "WidgetStyles.h"

#include <QPointer>
#include <QtTest>

class TestTabWidget : public QObject
{
    Q_OBJECT

private slots:
    void tabBarStyleFollowsTabCount();
    void tabsSwitchPages();
    void removingTabsKeepsBarAndStackInStep();
    void clearEmptiesBarAndStack();
    void tabBarButtonHasSmallDeleteButton();
    void styleSheetTabWidgetRemovesAndOwns();
    void styleSheetStackDrawsNothing();
};

void TestTabWidget::tabBarStyleFollowsTabCount()
{
    CTabWidget tabs;
    const QString single = QString::fromLatin1(qss_tabbar_single);
    const QString multi = QString::fromLatin1(qss_tabbar_multi);
    // The single style applies to zero tabs as well as to one; the second tab switches to the
    // multi style.
    QCOMPARE(tabs.tabBar()->styleSheet(), single);

    auto* first = new QWidget;
    QCOMPARE(tabs.addTab(first, "one"), 0);
    QCOMPARE(tabs.tabBar()->styleSheet(), single);
    QCOMPARE(tabs.addTab(new QWidget, "two"), 1);
    QCOMPARE(tabs.tabBar()->styleSheet(), multi);
    tabs.addTab(new QWidget, "three");
    QCOMPARE(tabs.tabBar()->styleSheet(), multi);

    // Three tabs down to two keeps the multi style; the next removal, which names the page instead
    // of an index, leaves one tab and brings the single style back.
    tabs.removeTab(2);
    QCOMPARE(tabs.tabBar()->styleSheet(), multi);
    tabs.removeTab(first);
    QCOMPARE(tabs.count(), 1);
    QCOMPARE(tabs.tabBar()->styleSheet(), single);
}

void TestTabWidget::tabsSwitchPages()
{
    CTabWidget tabs;
    auto* a = new QWidget;
    auto* b = new QWidget;
    tabs.addTab(a, "a");
    tabs.addTab(b, "b");
    QCOMPARE(tabs.currentWidget(), a);

    tabs.setCurrentIndex(1);
    QCOMPARE(tabs.currentIndex(), 1);
    QCOMPARE(tabs.currentWidget(), b);

    // Selecting by page moves the bar as well, just as selecting by index moves the stack.
    tabs.setCurrentWidget(a);
    QCOMPARE(tabs.currentIndex(), 0);
    QCOMPARE(tabs.currentWidget(), a);

    // Showing a page moves the stack only.
    tabs.setCurrentPage(1);
    QCOMPARE(tabs.currentWidget(), b);
    QCOMPARE(tabs.currentIndex(), 0);
    QCOMPARE(tabs.indexOf(b), 1);
}

void TestTabWidget::removingTabsKeepsBarAndStackInStep()
{
    CTabWidget tabs;
    auto* a = new QWidget;
    auto* b = new QWidget;
    auto* c = new QWidget;
    tabs.addTab(a, "a");
    tabs.addTab(b, "b");
    tabs.addTab(c, "c");
    tabs.setCurrentIndex(0);

    // The current tab itself is removed, so b slides from index 1 to 0 and has to become current
    // in the bar and in the stack alike.
    tabs.removeTab(0);
    QCOMPARE(tabs.count(), 2);
    QCOMPARE(tabs.stack()->count(), 2);
    QCOMPARE(tabs.tabBar()->tabText(tabs.currentIndex()), QStringLiteral("b"));
    QCOMPARE(tabs.currentWidget(), b);

    // Indexes outside the range, past the end or negative, are ignored.
    tabs.removeTab(99);
    tabs.removeTab(-1);
    QCOMPARE(tabs.count(), 2);
    // Removing the tab left the page alive, so it is deleted here.
    delete a;
}

void TestTabWidget::clearEmptiesBarAndStack()
{
    CTabWidget tabs;
    // A QPointer turns null when its widget is deleted, which lets the check after clear() tell
    // removal from deletion.
    QPointer<QWidget> a = new QWidget;
    tabs.addTab(a, "a");
    tabs.addTab(new QWidget, "b");
    tabs.clear();
    QCOMPARE(tabs.count(), 0);
    QCOMPARE(tabs.stack()->count(), 0);
    QCOMPARE(tabs.tabBar()->styleSheet(), QString::fromLatin1(qss_tabbar_single));
    QVERIFY(a); // removed, not deleted: the caller still owns its pages
    delete a;
}

void TestTabWidget::tabBarButtonHasSmallDeleteButton()
{
    CTabBarButton button;
    QCOMPARE(button.deleteButton()->size(), QSize(8, 8));
    QCOMPARE(button.deleteButton()->parentWidget(), &button);
    QVERIFY(button.deleteButton()->styleSheet().contains("msgpage/del_nor.png"));

    CTabWidget tabs;
    tabs.addTab(new QWidget, "a");
    auto* tabButton = new CTabBarButton;
    tabs.setTabButton(0, QTabBar::RightSide, tabButton);
    // Read back from the bar itself, to show that the call on the tab widget reached it.
    QCOMPARE(tabs.tabBar()->tabButton(0, QTabBar::RightSide), tabButton);
}

void TestTabWidget::styleSheetTabWidgetRemovesAndOwns()
{
    // Watches the object handed to keepOwned() below: it must be gone once the tab widget's block
    // ends.
    QPointer<QObject> owned = new QObject;
    {
        CStyleSheetTabWidget tabs;
        auto* a = new QWidget;
        auto* b = new QWidget;
        tabs.addTab(a, "a");
        tabs.addTab(b, "b");
        tabs.removeTabOf(a);
        QCOMPARE(tabs.count(), 1);
        QCOMPARE(tabs.widget(0), b);
        // A widget that was never added must not cost another tab its place, so the count stays at
        // 1.
        QWidget stranger;
        tabs.removeTabOf(&stranger);
        QCOMPARE(tabs.count(), 1);
        tabs.removeTabAt(0);
        QCOMPARE(tabs.count(), 0);
        // Both removals leave the pages to the caller.
        delete a;
        delete b;
        tabs.keepOwned(owned);
    }
    QVERIFY(!owned);

    CStyleSheetStackedWidget stack;
    QVERIFY(stack.styleSheet().contains("background:transparent"));
}

void TestTabWidget::styleSheetStackDrawsNothing()
{
    // A surrounding rule for page stacks: the stack's own rule wins over it.
    QWidget host;
    host.setObjectName(QStringLiteral("host"));
    // Colours that cannot be confused: green for the host, red and blue for what the stack would
    // show if this rule reached it.
    host.setStyleSheet(QStringLiteral("QWidget#host{background:#00ff00;}"
                                      "QStackedWidget{background-color:#ff0000;border:4px solid #0000ff;}"));
    host.resize(120, 100);
    auto* stack = new CStyleSheetStackedWidget(&host);
    // A frame shape of its own gives the stack one more thing it could draw.
    stack->setFrameShape(QFrame::Box);
    stack->setGeometry(10, 10, 100, 80);
    auto* plain = new QStackedWidget(&host);
    // The control: an ordinary stack in rows 95 to 99. Its 4 pixel border covers rows 95 to 98, so
    // the sample at row 97 must be blue.
    plain->setGeometry(0, 95, 120, 5);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    const QImage image = host.grab().toImage();
    // The stack starts at x = 10, so a 4 pixel border would cover x = 10 to 13 and include this
    // point.
    QCOMPARE(image.pixelColor(11, 50), QColor(Qt::green)); // no border
    QCOMPARE(image.pixelColor(60, 50), QColor(Qt::green)); // no background
    QCOMPARE(image.pixelColor(60, 97), QColor(Qt::blue)); // the rule itself applies elsewhere

    // The same for the page stack of the tab frame, whose rule is its own.
    QWidget tabHost;
    // The copied rule selects by object name, so this host needs the same one.
    tabHost.setObjectName(QStringLiteral("host"));
    tabHost.setStyleSheet(host.styleSheet());
    tabHost.resize(200, 200);
    auto* tabs = new CTabWidget(&tabHost);
    tabs->setGeometry(0, 0, 200, 200);
    tabs->addTab(new QWidget, QStringLiteral("one"));
    tabHost.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabHost));
    const QImage tabImage = tabHost.grab().toImage();
    // The tab widget fills its host from (0, 0), so positions inside it are also positions in the
    // image.
    const QPoint inStack = tabs->stack()->geometry().center();
    const QColor frameBackground(0xf9, 0xfa, 0xfc); // the tab frame's own, seen through the stack
    QCOMPARE(tabImage.pixelColor(inStack), frameBackground);
    // One pixel in from the bottom-left corner, where a border of 4 pixels would show.
    QCOMPARE(tabImage.pixelColor(tabs->stack()->geometry().bottomLeft() + QPoint(1, -1)), frameBackground);
}

QTEST_MAIN(TestTabWidget)
#include "tst_tabwidget.moc"
