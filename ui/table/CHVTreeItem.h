#pragma once

#include <QString>
#include <QTreeWidgetItem>

// The kind of a contact row; the numbers form the tree's groups: negative
// kinds, 0 to 3, 4, and 5 and above. The program defines the named kinds.
enum FriendItemType : int
{
};

// A row of a CHVTree; its values live in the data of column 0.
class CHVTreeItem : public QTreeWidgetItem
{
public:
    enum Role
    {
        TypeRole = 257,
        IdentifyRole = 258,
        AbbreviationRole = 259,
        IconRole = 266,
        TextRole = 267,
    };

    explicit CHVTreeItem(QTreeWidget* tree);
    explicit CHVTreeItem(QTreeWidgetItem* parent);
    ~CHVTreeItem() override;

    void setItemIdentify(FriendItemType type, const QString& identity);
    void setItemIdentify(const QString& identity);
    FriendItemType getItemType() const;
    QString getItemIdentify() const;
    void setItemAbbreviation(const QString& abbreviation);
    QString getItemAbbreviation() const;
    void setItemIcon(const QString& path);
    QString getItemIcon() const;
    void setItemText(const QString& text);
    QString getItemText() const;
    QString getItemTitleText() const;
    // Title and its pinyin initials, which order the row in its group.
    void setTitleText(const QString& text);

    void setItemHeight(int height);
    void setItemEnable(bool enable);
    void setItemToolTip(const QString& tip);
    int getItemRow() const;
    void update();

    bool operator<(const QTreeWidgetItem& other) const override;
};
