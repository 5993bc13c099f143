/*
 * Stores a row's values under custom roles of column 0 and compares rows by them when the tree
 * sorts. setTitleText() fills both the text and the sort initials, and update() asks the row's
 * content widget, if it has one, to redraw itself from the stored values.
 */
#include "CHVTreeItem.h"

#include "CHVTreeContentWidget.h"
#include "HVUiHelper.h"

#include <QTreeWidget>

namespace {

// Kinds whose rows are ordered among themselves by their initials.
bool sameSortGroup(int a, int b)
{
    // Kinds 1 and 3 share a group, as do 5 and 9, so initials decide; 3 and 4, or -1 and -2, do
    // not, so their numbers decide.
    return (a >= 0 && a <= 3 && b >= 0 && b <= 3) || (a >= 5 && b >= 5) || (a == -3 && b == -3);
}

} // namespace

CHVTreeItem::CHVTreeItem(QTreeWidget* tree)
    : QTreeWidgetItem(tree)
{
}

CHVTreeItem::CHVTreeItem(QTreeWidgetItem* parent)
    : QTreeWidgetItem(parent)
{
}

CHVTreeItem::~CHVTreeItem() = default;

void CHVTreeItem::setItemIdentify(FriendItemType type, const QString& identity)
{
    setData(0, TypeRole, int(type));
    setData(0, IdentifyRole, identity);
}

void CHVTreeItem::setItemIdentify(const QString& identity)
{
    setData(0, IdentifyRole, identity);
}

FriendItemType CHVTreeItem::getItemType() const
{
    // An unset role reads as 0, which places the row in the group of kinds 0 to 3.
    return FriendItemType(data(0, TypeRole).toInt());
}

QString CHVTreeItem::getItemIdentify() const
{
    return data(0, IdentifyRole).toString();
}

void CHVTreeItem::setItemAbbreviation(const QString& abbreviation)
{
    // Upper case matches what ToChineseSpell() yields, so initials set either way compare alike.
    setData(0, AbbreviationRole, abbreviation.toUpper());
}

QString CHVTreeItem::getItemAbbreviation() const
{
    return data(0, AbbreviationRole).toString();
}

void CHVTreeItem::setItemIcon(const QString& path)
{
    setData(0, IconRole, path);
}

QString CHVTreeItem::getItemIcon() const
{
    return data(0, IconRole).toString();
}

void CHVTreeItem::setItemText(const QString& text)
{
    setData(0, TextRole, text);
}

QString CHVTreeItem::getItemText() const
{
    return data(0, TextRole).toString();
}

QString CHVTreeItem::getItemTitleText() const
{
    return getItemText();
}

void CHVTreeItem::setTitleText(const QString& text)
{
    setData(0, AbbreviationRole, ToChineseSpell(text));
    setData(0, TextRole, text);
}

void CHVTreeItem::setItemHeight(int height)
{
    QTreeWidget* tree = treeWidget();
    setSizeHint(0, QSize(tree ? tree->width() : 0, height));
}

void CHVTreeItem::setItemEnable(bool enable)
{
    setDisabled(!enable);
}

void CHVTreeItem::setItemToolTip(const QString& tip)
{
    setToolTip(0, PlainToolTip(tip));
}

int CHVTreeItem::getItemRow() const
{
    QTreeWidget* tree = treeWidget();
    // indexOfTopLevelItem() gives -1 for a child row too.
    return tree ? tree->indexOfTopLevelItem(const_cast<CHVTreeItem*>(this)) : -1;
}

void CHVTreeItem::update()
{
    QTreeWidget* tree = treeWidget();
    if (!tree)
        return;
    // CHVTreeContentWidget has no Q_OBJECT, so a qobject_cast could not single it out; a row
    // without a widget is skipped.
    if (auto* widget = dynamic_cast<CHVTreeContentWidget*>(tree->itemWidget(this, 0)))
        widget->updateContent();
}

bool CHVTreeItem::operator<(const QTreeWidgetItem& other) const
{
    const auto* rhs = dynamic_cast<const CHVTreeItem*>(&other);
    if (!rhs)
        return QTreeWidgetItem::operator<(other);
    const int a = getItemType();
    const int b = rhs->getItemType();
    if (sameSortGroup(a, b))
        return getItemAbbreviation() < rhs->getItemAbbreviation();
    // Groups are unbroken number ranges, so mixing numbers and initials still gives a consistent
    // order.
    return a < b;
}
