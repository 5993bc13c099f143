#pragma once

#include "CTKSDialogTemplate.h"
#include "OrganCategoryInfo.h"

#include <QList>
#include <QMap>

class CategoryWidgetItem;
class QListWidget;
class QPushButton;

// Edits an organisation's main product categories: first-level categories,
// the second level of the one expanded, and the chosen ones. "确认" returns
// the chosen categories by id.
class EditProductCategory : public CTKSDialogTemplate<qss_dialog_universal, 0, 0>
{
    Q_OBJECT

public:
    explicit EditProductCategory(QWidget* parent = nullptr);

    // The organisation's categories before editing; shown at once, so they
    // are kept even when the category tree cannot be loaded.
    void setSelectedCategories(const QList<OrganCategoryInfo>& categories);
    QMap<int, QString> selectedCategories() const { return selection; }

    QListWidget* addCategoryListWidget = nullptr;
    QListWidget* level_2CategoryListWidget = nullptr;
    QListWidget* chocedCategoryListWidget = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* okButton = nullptr;

public slots:
    void on_cancelButton_clicked();
    void on_okButton_clicked();
    void operatorTheFirstCol(QString name, int childId, int childNum, CategoryWidgetItem* selectedItem);
    void deleteItem(QString name, int childId, int childNum, CategoryWidgetItem* delItem);
    void setTheThirdCol(QString name, int childId, int childNum, CategoryWidgetItem* item);
    void onApiGetCategoryFinished(void* response);
    void onApiGetCategoryListDataFinished(void* response1);

private:
    void requestCategories(int parentId, void (EditProductCategory::*slot)(void*));
    CategoryWidgetItem* addRow(QListWidget* list, const QString& name, int id, int childNum, int kind);
    void addChosen(const QString& name, int id, int childNum);

    QList<int> chosenIds;
    // The category whose children the middle list shows or waits for.
    int expandedParent = -1;
    QList<OrganCategoryInfo> preselected;
    QMap<int, QString> selection;
};
