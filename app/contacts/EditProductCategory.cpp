/*
 * Builds a three-column category picker and keeps the chosen ids in step with the rows that show
 * them. The constructor asks for the categories under parent 0, and the reply fills the first
 * column. A click there either chooses a childless category or asks for its children, which fill
 * the second column. Row clicks arrive through dealWithBtnOperation and end in addChosen or
 * deleteItem, which change chosenIds and the third list together. The result map is written only
 * when OK is clicked, so the caller reads it after acceptance.
 */
#include "EditProductCategory.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "CategoryBody.h"
#include "CategoryWidgetItem.h"
#include "ContactTask.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

using CategoryReply = ApiResponse<CategoryBody>;

// Set on the content widget, from where Qt style sheets cascade to the scroll bars of the lists
// inside it. Zero-sized add-line and sub-line parts remove the arrow buttons.
constexpr auto kFormStyle
    = "QScrollBar:vertical,QScrollBar:horizontal{width:7px;height:7px;background:#F6F7F9;border:0px;}"
      "QScrollBar::handle:vertical,QScrollBar::handle:horizontal{background:rgba(100,100,100,20%);border-radius:3px;}"
      "QScrollBar::handle:vertical:hover,QScrollBar::handle:horizontal:hover{background:rgba(100,100,100,40%);}"
      "QScrollBar::add-line,QScrollBar::sub-line{height:0px;width:0px;}"
      "QScrollBar::add-page,QScrollBar::sub-page{background:none;}";
constexpr auto kListStyle = "QListWidget{border:1px solid #EAEDF4;border-radius:5px;background:transparent;}"
                            "QListWidget::item{height:30px;width:180px;background:transparent;}"
                            "QListWidget::item:hover{background:#E1EDF7;}"
                            "QListWidget::item:selected{background:#C7E4F9;}";
constexpr auto kLabelStyle = "QLabel{border:0px;background:transparent;color:#454545;font:bold 14px }";
// The leading dot limits the rule to QPushButton itself; subclasses do not match.
constexpr auto kButtonStyle = ".QPushButton{font:14px;color:white;background:#29A1F7;border:0px;border-radius:2px;}"
                              ".QPushButton:hover{background:#4ab0fb;}"
                              ".QPushButton:pressed{background:#2087d3;}";

// The parent owns the list. Without a vertical bar the list still scrolls by wheel or keyboard;
// only the bar is hidden.
QListWidget* makeList(QWidget* parent, const char* name, bool verticalBar)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setFrameShape(QFrame::Box);
    list->setVerticalScrollBarPolicy(verticalBar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setAutoScroll(true);
    list->setStyleSheet(QString::fromLatin1(kListStyle));
    return list;
}

// The layout installs itself on the frame, so callers add their widgets through frame->layout(). A
// column without a caption passes a top margin equal to the caption height to line its list up
// with the others.
QFrame* makeColumn(QWidget* parent, const char* name, int topMargin)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setMinimumWidth(160);
    auto* layout = new QVBoxLayout(frame);
    layout->setSpacing(0);
    layout->setContentsMargins(2, topMargin, 2, 0);
    return frame;
}

QLabel* makeCaption(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setMinimumHeight(30);
    label->setStyleSheet(QString::fromLatin1(kLabelStyle));
    return label;
}

} // namespace

EditProductCategory::EditProductCategory(QWidget* parent)
    : CTKSDialogTemplate<qss_dialog_universal, 0, 0>(parent)
{
    QWidget* content = getParent();
    // The widgets go inside the template's content widget, not directly on the dialog.
    content->resize(620, 550);
    content->setStyleSheet(QString::fromLatin1(kFormStyle));
    auto* root = new QVBoxLayout(content);
    root->setObjectName(QStringLiteral("verticalLayout_9"));
    root->setSpacing(6);
    root->setContentsMargins(11, 11, 11, 11);
    auto* boundaryFrame = new QFrame(content);
    boundaryFrame->setObjectName(QStringLiteral("boundaryFrame"));
    boundaryFrame->setFrameShape(QFrame::StyledPanel);
    boundaryFrame->setStyleSheet(QStringLiteral("background-color:#FFFFFF;border:0px;"));
    root->addWidget(boundaryFrame);
    auto* boundary = new QVBoxLayout(boundaryFrame);
    boundary->setSpacing(0);
    boundary->setContentsMargins(0, 0, 0, 0);

    auto* contentFrame = new QFrame(boundaryFrame);
    contentFrame->setObjectName(QStringLiteral("contentFrame"));
    contentFrame->setMinimumSize(450, 360);
    contentFrame->setStyleSheet(QStringLiteral(".QWidget{background:#ffffff;border:0px}"));
    auto* columns = new QHBoxLayout(contentFrame);
    columns->setSpacing(10);
    columns->setContentsMargins(11, 11, 11, 11);
    QFrame* first = makeColumn(contentFrame, "addCategoryFrame", 0);
    first->layout()->addWidget(makeCaption(first, "addCategoryLabel", QStringLiteral("添加主营品类")));
    addCategoryListWidget = makeList(first, "addCategoryListWidget", false);
    first->layout()->addWidget(addCategoryListWidget);
    // This column has no caption: the margin of 30 stands in for the 30-pixel caption of its
    // neighbours, as the column spacing is 0.
    QFrame* second = makeColumn(contentFrame, "level_2CategoryFrame", 30);
    level_2CategoryListWidget = makeList(second, "level_2CategoryListWidget", true);
    second->layout()->addWidget(level_2CategoryListWidget);
    QFrame* chosen = makeColumn(contentFrame, "chocedCategoryFrame", 0);
    QLabel* chosenCaption = makeCaption(chosen, "chocedCategoryLabel", QStringLiteral("已选品类"));
    QFont bold = chosenCaption->font();
    bold.setWeight(75);
    chosenCaption->setFont(bold);
    chosen->layout()->addWidget(chosenCaption);
    chocedCategoryListWidget = makeList(chosen, "chocedCategoryListWidget", true);
    chosen->layout()->addWidget(chocedCategoryListWidget);
    columns->addWidget(first);
    columns->addWidget(second);
    columns->addWidget(chosen);
    boundary->addWidget(contentFrame);

    auto* responseFrame = new QFrame(boundaryFrame);
    responseFrame->setObjectName(QStringLiteral("responseFrame"));
    responseFrame->setFrameShape(QFrame::StyledPanel);
    responseFrame->setFrameShadow(QFrame::Raised);
    auto* buttons = new QHBoxLayout(responseFrame);
    buttons->setSpacing(6);
    buttons->setContentsMargins(11, 11, 11, 11);
    buttons->addStretch();
    cancelButton = new QPushButton(QStringLiteral("取消"), responseFrame);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setMinimumSize(60, 30);
    okButton = new QPushButton(QStringLiteral("确认"), responseFrame);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setMinimumSize(70, 30);
    for (QPushButton* button : { cancelButton, okButton }) {
        button->setMaximumHeight(30);
        // Without focus the buttons react to the mouse but take no part in tabbing.
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(QString::fromLatin1(kButtonStyle));
        buttons->addWidget(button);
    }
    boundary->addWidget(responseFrame);

    connect(cancelButton, &QPushButton::clicked, this, &EditProductCategory::on_cancelButton_clicked);
    connect(okButton, &QPushButton::clicked, this, &EditProductCategory::on_okButton_clicked);
    setFixedSize(650, 600);
    setTitle(QStringLiteral("编辑品类"));
    // Comes last because the reply slot fills lists that must exist by then. Parent 0 stands for
    // the top of the tree.
    requestCategories(0, &EditProductCategory::onApiGetCategoryFinished);
}

// Both levels use the same request and differ only in the parent and in the slot that receives the
// reply. The slot gets the reply as a bare pointer and must take ownership of it, as both slots
// here do with a unique_ptr. The parent id is captured by value, so the request does not depend on
// this call's stack.
void EditProductCategory::requestCategories(int parentId, void (EditProductCategory::*slot)(void*))
{
    startContactTask<CategoryReply>(
        this,
        [parentId](CategoryReply* reply) { ApiService::instance()->getCategoryList(parentId, QString(), reply); },
        slot);
}

// Constructing the item with the list as parent appends it, so rows appear in call order. The row
// widget is then laid over the item and belongs to the list. The kind selects the row's role: Add,
// Expand or Delete. The row is returned unconnected, and each caller attaches the slot that fits
// its column.
CategoryWidgetItem* EditProductCategory::addRow(
    QListWidget* list, const QString& name, int id, int childNum, int kind)
{
    auto* row = new CategoryWidgetItem(name, id, childNum, kind);
    auto* item = new QListWidgetItem(list);
    // A row widget does not size its item by itself; without the hint the item would not follow
    // the widget's height.
    item->setSizeHint(row->size());
    list->setItemWidget(item, row);
    return row;
}

// The one place where an id and its row are added, which keeps chosenIds and the third list equal.
// It does not test for duplicates: callers check chosenIds first.
void EditProductCategory::addChosen(const QString& name, int id, int childNum)
{
    chosenIds.append(id);
    CategoryWidgetItem* row = addRow(chocedCategoryListWidget, name, id, childNum, CategoryWidgetItem::Delete);
    connect(row, &CategoryWidgetItem::dealWithBtnOperation, this, &EditProductCategory::deleteItem);
}

// Replaces whatever is chosen at the time, rather than adding to it. With ids 5, 7, 5 the list
// ends up with two rows, 5 and 7.
void EditProductCategory::setSelectedCategories(const QList<OrganCategoryInfo>& categories)
{
    preselected = categories;
    chocedCategoryListWidget->clear();
    // Has to go with the rows: an id left behind would make the loop below skip a category that is
    // no longer shown.
    chosenIds.clear();
    // A repeated id is shown once; the records after it still are.
    for (const OrganCategoryInfo& category : categories) {
        if (!chosenIds.contains(category.id))
            addChosen(category.categoryName, category.id, 0);
    }
}

// Fills the first column in two passes, so that categories which can be chosen directly stand
// above those that expand. For A with 3 children, B with none, C with 2 and D with none, the order
// is B, D, A, C. Records with another parent are passed over. A failed reply returns before
// anything is cleared, and the chosen list is not touched in either case.
void EditProductCategory::onApiGetCategoryFinished(void* response)
{
    std::unique_ptr<CategoryReply> reply(static_cast<CategoryReply*>(response));
    if (!reply || !reply->isSuccess())
        return;
    addCategoryListWidget->clear();
    level_2CategoryListWidget->clear();
    const QList<CIndustryList>& records = reply->body.industryList;
    for (const CIndustryList& record : records) {
        // No children: the row itself can be chosen, hence the Add kind.
        if (record.parentID == 0 && record.childCnt == 0) {
            CategoryWidgetItem* row = addRow(addCategoryListWidget, record.name, record.id, 0, CategoryWidgetItem::Add);
            connect(row, &CategoryWidgetItem::dealWithBtnOperation, this, &EditProductCategory::operatorTheFirstCol);
        }
    }
    for (const CIndustryList& record : records) {
        if (record.parentID == 0 && record.childCnt > 0) {
            // The child count travels with the row and comes back in its signal, where
            // operatorTheFirstCol uses it to tell the two kinds apart.
            CategoryWidgetItem* row
                = addRow(addCategoryListWidget, record.name, record.id, record.childCnt, CategoryWidgetItem::Expand);
            connect(row, &CategoryWidgetItem::dealWithBtnOperation, this, &EditProductCategory::operatorTheFirstCol);
        }
    }
}

// Fills the middle list from the reply to an expansion. If 4 is expanded and then 9, the records
// of the reply for 4 carry parent 4, fail the comparison with 9 and leave no children to show.
void EditProductCategory::onApiGetCategoryListDataFinished(void* response1)
{
    std::unique_ptr<CategoryReply> reply(static_cast<CategoryReply*>(response1));
    if (!reply || !reply->isSuccess())
        return;
    // Only the children of the category expanded last: a reply for one
    // expanded before it is stale, whichever order the two come in.
    QList<CIndustryList> children;
    for (const CIndustryList& record : qAsConst(reply->body.industryList)) {
        if (record.level == 2 && record.parentID > 0 && record.parentID == expandedParent)
            children << record;
    }
    // Returning before the clear matters: a stale reply must not wipe rows that a newer one has
    // already put up.
    if (children.isEmpty())
        return;
    // The list was emptied on expansion, but the same category may have been expanded twice. Its
    // second reply would otherwise append every child again.
    level_2CategoryListWidget->clear();
    for (const CIndustryList& record : qAsConst(children)) {
        CategoryWidgetItem* row
            = addRow(level_2CategoryListWidget, record.name, record.id, record.childCnt, CategoryWidgetItem::Add);
        connect(row, &CategoryWidgetItem::dealWithBtnOperation, this, &EditProductCategory::setTheThirdCol);
    }
}

// Handles a click in the first column. A childless category goes straight to the chosen list; one
// with children is expanded and is not itself chosen.
void EditProductCategory::operatorTheFirstCol(
    QString name, int childId, int childNum, CategoryWidgetItem* selectedItem)
{
    if (childNum < 1) {
        setTheThirdCol(name, childId, childNum, selectedItem);
        return;
    }
    // Emptied at once, so the children of the previous category do not stand there while the
    // request runs or after it fails.
    level_2CategoryListWidget->clear();
    // Set before the request is started, since the reply is matched against it.
    expandedParent = childId;
    requestCategories(childId, &EditProductCategory::onApiGetCategoryListDataFinished);
}

// Serves the rows of both levels. Choosing the same id again does nothing, and the comparison is
// by id, so two categories with equal names can both be chosen.
void EditProductCategory::setTheThirdCol(QString name, int childId, int childNum, CategoryWidgetItem*)
{
    if (chosenIds.contains(childId))
        return;
    addChosen(name, childId, childNum);
}

// Finds the list item through its row widget, because the signal carries the widget and not the
// item. An unknown widget changes nothing.
void EditProductCategory::deleteItem(QString, int childId, int, CategoryWidgetItem* delItem)
{
    for (int row = 0; row < chocedCategoryListWidget->count(); ++row) {
        QListWidgetItem* item = chocedCategoryListWidget->item(row);
        if (chocedCategoryListWidget->itemWidget(item) != delItem)
            continue;
        // takeItem only detaches the item and passes ownership to the caller, which is why it is
        // deleted below.
        chocedCategoryListWidget->takeItem(row);
        // Frees the id, so that the category can be chosen again.
        chosenIds.removeOne(childId);
        // The row widget sent the click that runs here: it goes later.
        delItem->hide();
        delItem->deleteLater();
        delete item;
        // The row indexes have shifted after the removal, so the loop must not go on.
        return;
    }
}

// Collects the result from the rows of the third list. The map is keyed by id, so the caller gets
// the categories in id order, not in the order they were chosen.
void EditProductCategory::on_okButton_clicked()
{
    for (int row = 0; row < chocedCategoryListWidget->count(); ++row) {
        if (auto* widget = qobject_cast<CategoryWidgetItem*>(
                chocedCategoryListWidget->itemWidget(chocedCategoryListWidget->item(row))))
            selection.insert(widget->id(), widget->name());
    }
    // Follows the loop, so the result is complete by the time the caller learns of the acceptance.
    accept();
}

// Closes without copying the rows into the result, so edits made in the lists do not reach
// selectedCategories().
void EditProductCategory::on_cancelButton_clicked()
{
    close();
}
