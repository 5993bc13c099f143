// The navigation popup: its size from the groups, its entries and what a
// click reports.
#include "CTKSWebNavigationMenu.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

#include <memory>

namespace {

// Groups of entries, heading first; the records outlive the call only here.
struct Menus
{
    // Owns the entries, while groups holds bare pointers to them. A growing list moves the shared
    // pointers but not the records, so the pointers stay good as long as this object lives.
    QList<std::shared_ptr<NavigationMenuEntry>> records;
    QList<QList<NavigationMenuEntry*>> groups;

    // Adds one group, its first entry being the heading. An empty list still adds an empty group,
    // which the size test needs for its group of 0.
    void group(const QList<QPair<int, QString>>& entries)
    {
        QList<NavigationMenuEntry*> list;
        for (const auto& entry : entries) {
            auto record = std::make_shared<NavigationMenuEntry>();
            record->id = entry.first;
            record->text = entry.second;
            records << record;
            list << record.get();
        }
        groups << list;
    }
};

// Finds the first button with exactly this text, or null; the replacement test takes null as proof
// that an old entry is gone.
QAbstractButton* buttonWithText(QWidget& menu, const QString& text)
{
    for (QAbstractButton* button : menu.findChildren<QAbstractButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

class TestNavigationMenu : public QObject
{
    Q_OBJECT

private slots:
    void sizeFollowsTheGroups_data();
    void sizeFollowsTheGroups();
    void clickReportsTheEntry();
    void setMenusReplacesTheList();
    void entryWithoutIconShowsItsWholeText();
};

void TestNavigationMenu::sizeFollowsTheGroups_data()
{
    QTest::addColumn<QList<int>>("groupSizes");
    QTest::addColumn<int>("height");
    // The heights add up from 41 for the frame of the menu, 28 for each heading and 32 for each
    // entry below it: 41 + 2 * (28 + 2 * 32) = 225. A heading alone gives 41 + 28 = 69, and an
    // empty group has no heading to count.
    QTest::newRow("two groups of three") << QList<int> { 3, 3 } << 225;
    QTest::newRow("heading only") << QList<int> { 1 } << 69;
    QTest::newRow("empty group adds nothing") << QList<int> { 0, 2 } << 101;
    QTest::newRow("nothing") << QList<int> {} << 41;
}

void TestNavigationMenu::sizeFollowsTheGroups()
{
    QFETCH(QList<int>, groupSizes);
    QFETCH(int, height);
    Menus menus;
    // The id runs on across the groups, so sizes 3 and 3 give the ids 1 to 6 and no two buttons
    // share a text.
    int id = 1;
    for (int size : groupSizes) {
        QList<QPair<int, QString>> entries;
        for (int i = 0; i < size; ++i, ++id)
            entries << qMakePair(id, QStringLiteral("entry %1").arg(id));
        menus.group(entries);
    }
    CTKSWebNavigationMenu menu;
    menu.setMenus(menus.groups);
    QCOMPARE(menu.size(), QSize(104, height));
    // Equal limits mean that the size is fixed and not merely set once.
    QCOMPARE(menu.minimumSize(), menu.maximumSize());
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    // Measured again once the window is on screen, since showing it activates the layout, which
    // could still change the size.
    QCOMPARE(menu.size(), QSize(104, height));
}

void TestNavigationMenu::clickReportsTheEntry()
{
    Menus menus;
    menus.group({ { 10, QStringLiteral("交易") }, { 11, QStringLiteral("询价") }, { 12, QStringLiteral("订单") } });
    menus.group({ { 20, QStringLiteral("工具") }, { 21, QStringLiteral("查配件") }, { 22, QStringLiteral("对账") } });
    CTKSWebNavigationMenu menu;
    QVERIFY(menu.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(menu.testAttribute(Qt::WA_TranslucentBackground));
    menu.setMenus(menus.groups);
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QSignalSpy picked(&menu, &CTKSWebNavigationMenu::sg_menuchange);

    bool titled = false;
    for (QLabel* label : menu.findChildren<QLabel*>())
        titled = titled || label->text() == QStringLiteral("应用");
    QVERIFY(titled);

    // Headings are not entries.
    auto* heading = qobject_cast<QPushButton*>(buttonWithText(menu, QStringLiteral("工具")));
    // The cast is part of the test: headings are push buttons and entries check boxes, and a
    // button of the other kind would give null.
    QVERIFY(heading);
    QVERIFY(!heading->isEnabled());
    QTest::mouseClick(heading, Qt::LeftButton);
    QCOMPARE(picked.count(), 0);

    auto* query = qobject_cast<QCheckBox*>(buttonWithText(menu, QStringLiteral("询价")));
    auto* parts = qobject_cast<QCheckBox*>(buttonWithText(menu, QStringLiteral("查配件")));
    QVERIFY(query && parts);
    // The same 32 that each entry adds to the height of the menu.
    QCOMPARE(query->height(), 32);
    // On the entries' pictures, where a check box takes clicks.
    QTest::mouseClick(query, Qt::LeftButton, {}, QPoint(12, query->height() / 2));
    QTest::mouseClick(parts, Qt::LeftButton, {}, QPoint(12, parts->height() / 2));
    QCOMPARE(picked.count(), 2);
    // The first argument of the signal is the id given to the entry, and the signals come in the
    // order of the clicks.
    QCOMPARE(picked.at(0).at(0).toInt(), 11);
    QCOMPARE(picked.at(1).at(0).toInt(), 21);
    // One entry is the chosen one.
    QVERIFY(parts->isChecked());
    // The two entries stand in different groups, so the choice is exclusive across the whole menu
    // and not within one group.
    QVERIFY(!query->isChecked());
}

void TestNavigationMenu::setMenusReplacesTheList()
{
    Menus first;
    first.group({ { 1, QStringLiteral("甲") }, { 2, QStringLiteral("乙") } });
    CTKSWebNavigationMenu menu;
    menu.setMenus(first.groups);
    Menus second;
    second.group({ { 5, QStringLiteral("丙") }, { 6, QStringLiteral("丁") }, { 7, QStringLiteral("戊") } });
    menu.setMenus(second.groups);
    // Lets work that the replacement posted for later run before the children are searched and
    // counted.
    QCoreApplication::processEvents();
    QVERIFY(!buttonWithText(menu, QStringLiteral("乙")));
    QVERIFY(!buttonWithText(menu, QStringLiteral("甲")));
    QVERIFY(buttonWithText(menu, QStringLiteral("戊")));
    // One heading and two entries of the second list; buttons left over from the first would raise
    // the count to 5.
    QCOMPARE(menu.findChildren<QAbstractButton*>().size(), 3);
    QCOMPARE(menu.height(), 28 + 2 * 32 + 41);
}

void TestNavigationMenu::entryWithoutIconShowsItsWholeText()
{
    Menus menus;
    // The records carry just an id and a text, so the entry has no picture to show.
    menus.group({ qMakePair(0, QStringLiteral("常用")), qMakePair(1, QStringLiteral("收到的报价")) });
    CTKSWebNavigationMenu menu;
    menu.setMenus(menus.groups);
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    auto* box = qobject_cast<QCheckBox*>(buttonWithText(menu, QStringLiteral("收到的报价")));
    QVERIFY(box);
    QStyleOptionButton option;
    // initFrom takes over the state, rectangle and font of the widget but not its text, so the
    // text is set by hand before the style is asked.
    option.initFrom(box);
    option.text = box->text();
    // No empty square before it, and room for all of it.
    QCOMPARE(box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).width(), 0);
    const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    // Compares the width the text needs with the room the style leaves for it, and prints that
    // room on failure.
    QVERIFY2(QFontMetrics(box->font()).horizontalAdvance(box->text()) <= text.width(),
        qPrintable(QString::number(text.width())));
    // The right edge of the box in the coordinates of the menu: a box widened to fit its text must
    // still end inside the menu.
    QVERIFY(box->mapTo(&menu, QPoint(box->width(), 0)).x() <= menu.width());
}

QTEST_MAIN(TestNavigationMenu)
#include "tst_navigationmenu.moc"
