#include "CreateChatRoomDlg.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "CFriendsImpl.h"
#include "CHVMessageBox.h"
#include "CLineEditSearch.h"
#include "CListItemWidget.h"
#include "ContactTask.h"
#include "HVOrganize.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "OrganMemberBody.h"
#include "SessionData.h"
#include "SimpleOrganBody.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

using PageReply = ApiResponse<SimpleOrganBody>;
using EmployeeReply = ApiResponse<OrganMemberBody>;

// Up to 30 CJK ideographs (U+4E00..U+9FA5), ASCII letters, digits, "_", "-", ".".
constexpr auto kThemePattern = "^[\\x{4E00}-\\x{9FA5}_a-zA-Z_0-9\\-\\.]{30}$";

constexpr auto kScrollBars = "QScrollBar:vertical{max-width:7px;background:#F6F7F9;border:0px;}"
                             "QScrollBar::handle:vertical{background:rgba(100,100,100,20%);border-radius:3px;}"
                             "QScrollBar::handle:vertical:hover{background:rgba(100,100,100,40%);}"
                             "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}"
                             "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}";
constexpr auto kTreeStyle = "QTreeWidget{outline:0px;border:0px;background:transparent;}"
                            "QTreeWidget::item{background:transparent;}"
                            "QTreeWidget::item:hover{background:#E1EDF7;}"
                            "QTreeWidget::item:selected,QTreeWidget::item:selected:!active{background:#C6E3F8;}";
constexpr auto kCaptionStyle = ".QLabel{font:bold 14px;color:black;}";
constexpr auto kButtonStyle = "QPushButton{font:14px;color:white;background:#29A1F7;border:0px;border-radius:2px;}"
                              "QPushButton:hover{background:#4ab0fb;}"
                              "QPushButton:pressed{background:#2087d3;}";

QTreeWidget* makeTree(QWidget* parent, const char* name)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QString::fromLatin1(name));
    tree->setColumnCount(1);
    tree->setHeaderLabels({ QStringLiteral("1") });
    tree->header()->setVisible(false);
    tree->setIndentation(0);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setStyleSheet(QString::fromLatin1(kTreeStyle) + QString::fromLatin1(kScrollBars));
    return tree;
}

CListItemWidget* addRow(QTreeWidget* tree, int type, const QString& id, const QString& name)
{
    auto* row = new CListItemWidget(type, id, name, true);
    auto* item = new QTreeWidgetItem(tree);
    item->setSizeHint(0, QSize(0, row->height()));
    tree->setItemWidget(item, 0, row);
    return row;
}

CListItemWidget* rowOf(QTreeWidget* tree, QTreeWidgetItem* item)
{
    return item ? qobject_cast<CListItemWidget*>(tree->itemWidget(item, 0)) : nullptr;
}

QPushButton* makePageButton(QWidget* parent, const char* name, int image, const QString& tip)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(30, 30);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tip);
    button->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/Resources/Historyrecord/%1-1.png);}"
                                         "QPushButton:hover{border-image:url(:/Resources/Historyrecord/%1-2.png);}"
                                         "QPushButton:pressed{border-image:url(:/Resources/Historyrecord/%1-3.png);}"
                                         "QPushButton:disabled{border-image:url(:/Resources/Historyrecord/%1-0.png);}")
                              .arg(image));
    return button;
}

} // namespace

CreateChatRoomDlg::CreateChatRoomDlg(QWidget* parent)
    : CTKSDialogTemplate<qss_dialog_universal, 0, 0>(parent)
{
    buildForm();
    setTitle(QStringLiteral("选择好友"));
    setFixedSize(720, 560);
    frameChatTheme->hide();
    lineEditTheme->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(kThemePattern)), lineEditTheme));
    connect(organTreeWidget, &QTreeWidget::itemClicked, this, [this] { ShowUserList(); });
    connect(pushButtonChatRoom, &QPushButton::clicked, this, &CreateChatRoomDlg::OnAccept);
    connect(lineEditSearch, &QLineEdit::textChanged, this, qOverload<const QString&>(&CreateChatRoomDlg::ShowOrganList));
    connect(pushButtonCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(pushButtonFirPage, &QPushButton::clicked, this, &CreateChatRoomDlg::on_pushButtonFirPage_clicked);
    connect(pushButtonPreviousPage, &QPushButton::clicked, this, &CreateChatRoomDlg::on_pushButtonPreviousPage_clicked);
    connect(pushButtonNextPage, &QPushButton::clicked, this, &CreateChatRoomDlg::on_pushButtonNextPage_clicked);
    connect(pushButtonEndPage, &QPushButton::clicked, this, &CreateChatRoomDlg::on_pushButtonEndPage_clicked);
}

void CreateChatRoomDlg::buildForm()
{
    QWidget* content = getParent();
    content->resize(680, 460);
    content->setStyleSheet(QString::fromLatin1(kScrollBars));
    auto* root = new QVBoxLayout(content);
    root->setObjectName(QStringLiteral("verticalLayout_4"));
    root->setSpacing(0);
    root->setContentsMargins(0, 0, 0, 0);

    frameChatTheme = new QFrame(content);
    frameChatTheme->setObjectName(QStringLiteral("frameChatTheme"));
    frameChatTheme->setFrameShape(QFrame::StyledPanel);
    frameChatTheme->setFrameShadow(QFrame::Raised);
    auto* themeRow = new QHBoxLayout(frameChatTheme);
    themeRow->setSpacing(6);
    themeRow->setContentsMargins(10, 6, 10, 6);
    auto* labelTheme = new QLabel(QStringLiteral("聊天主题："), frameChatTheme);
    labelTheme->setObjectName(QStringLiteral("labelTheme"));
    labelTheme->setMinimumHeight(30);
    labelTheme->setStyleSheet(QStringLiteral("QLabel{border:0px;font:14px;background:transparent;color:#222222;}"));
    lineEditTheme = new QLineEdit(frameChatTheme);
    lineEditTheme->setObjectName(QStringLiteral("lineEditTheme"));
    lineEditTheme->setMinimumHeight(30);
    lineEditTheme->setPlaceholderText(QStringLiteral("例如：一汽大众 polo(最长20个字)"));
    lineEditTheme->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid #d3dce6;color:#222222;font:14px;}"
                                                "QLineEdit:focus{border:1px solid #20a0ff;}"
                                                "QLineEdit:disabled{color:#c9d0d5;}"));
    themeRow->addWidget(labelTheme);
    themeRow->addWidget(lineEditTheme);
    root->addWidget(frameChatTheme);

    auto* frameContent = new QFrame(content);
    frameContent->setObjectName(QStringLiteral("frameContent"));
    frameContent->setFrameShape(QFrame::StyledPanel);
    frameContent->setFrameShadow(QFrame::Raised);
    auto* columns = new QHBoxLayout(frameContent);
    columns->setSpacing(0);
    columns->setContentsMargins(0, 0, 0, 0);

    auto* organContent = new QWidget(frameContent);
    organContent->setObjectName(QStringLiteral("organContent"));
    organContent->setStyleSheet(QStringLiteral(".QWidget{border-right:1px solid #D3DCE6; background-color:transparent}"));
    auto* organColumn = new QVBoxLayout(organContent);
    organColumn->setSpacing(10);
    organColumn->setContentsMargins(10, 10, 10, 10);
    auto* label = new QLabel(QStringLiteral("选择企业"), organContent);
    label->setObjectName(QStringLiteral("label"));
    label->setStyleSheet(QString::fromLatin1(kCaptionStyle));
    lineEditSearch = new CLineEditSearch(organContent);
    lineEditSearch->setObjectName(QStringLiteral("lineEditSearch"));
    lineEditSearch->setMinimumHeight(30);
    lineEditSearch->setStyleSheet(
        QStringLiteral("QLineEdit{background:#F9FAFC;border:1px solid #D3DCE6;padding:0 4px;color:#222222;font:14px;}"
                       "QLineEdit:focus{border:1px solid #20A0FF;}"
                       "QLineEdit:disabled{color:#C9D0D5;}"));
    organTreeWidget = makeTree(organContent, "organTreeWidget");
    auto* framePageOperator = new QFrame(organContent);
    framePageOperator->setObjectName(QStringLiteral("framePageOperator"));
    framePageOperator->setStyleSheet(QStringLiteral(".QFrame{background-color:transparent;border:0px;}"));
    auto* pageRow = new QHBoxLayout(framePageOperator);
    pageRow->setSpacing(4);
    pageRow->setContentsMargins(0, 0, 0, 0);
    pageRow->addStretch();
    pushButtonFirPage = makePageButton(framePageOperator, "pushButtonFirPage", 1, QStringLiteral("首页"));
    pushButtonPreviousPage = makePageButton(framePageOperator, "pushButtonPreviousPage", 2, QStringLiteral("上一页"));
    pushButtonNextPage = makePageButton(framePageOperator, "pushButtonNextPage", 3, QStringLiteral("下一页"));
    pushButtonEndPage = makePageButton(framePageOperator, "pushButtonEndPage", 4, QStringLiteral("尾页"));
    for (QPushButton* button : { pushButtonFirPage, pushButtonPreviousPage, pushButtonNextPage, pushButtonEndPage })
        pageRow->addWidget(button);
    pageRow->addStretch();
    organColumn->addWidget(label);
    organColumn->addWidget(lineEditSearch);
    organColumn->addWidget(organTreeWidget);
    organColumn->addWidget(framePageOperator);

    auto* employeeContent = new QWidget(frameContent);
    employeeContent->setObjectName(QStringLiteral("employeeContent"));
    employeeContent->setStyleSheet(QStringLiteral(".QWidget{border-right:1px solid #D3DCE6;}"));
    auto* employeeColumn = new QVBoxLayout(employeeContent);
    employeeColumn->setSpacing(10);
    employeeColumn->setContentsMargins(10, 10, 10, 10);
    auto* label_2 = new QLabel(QStringLiteral("选择员工"), employeeContent);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setStyleSheet(QString::fromLatin1(kCaptionStyle));
    employeeTreeWidget = makeTree(employeeContent, "employeeTreeWidget");
    employeeColumn->addWidget(label_2);
    employeeColumn->addWidget(employeeTreeWidget);

    auto* selectContent = new QWidget(frameContent);
    selectContent->setObjectName(QStringLiteral("selectContent"));
    selectContent->setStyleSheet(QStringLiteral(".QWidget{border:0px ; background-color:transparent}"));
    auto* selectColumn = new QVBoxLayout(selectContent);
    selectColumn->setSpacing(10);
    selectColumn->setContentsMargins(10, 10, 10, 10);
    label_3 = new QLabel(QStringLiteral("已选员工（0）"), selectContent);
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setStyleSheet(QString::fromLatin1(kCaptionStyle));
    selectTreeWidget = makeTree(selectContent, "selectTreeWidget");
    selectColumn->addWidget(label_3);
    selectColumn->addWidget(selectTreeWidget);

    columns->addWidget(organContent);
    columns->addWidget(employeeContent);
    columns->addWidget(selectContent);
    root->addWidget(frameContent);

    auto* frameMenu = new QFrame(content);
    frameMenu->setObjectName(QStringLiteral("frameMenu"));
    frameMenu->setFixedHeight(50);
    frameMenu->setFrameShape(QFrame::StyledPanel);
    frameMenu->setFrameShadow(QFrame::Raised);
    frameMenu->setStyleSheet(QStringLiteral(".QFrame{border:1px solid #D3DCE6;}"));
    auto* menuRow = new QHBoxLayout(frameMenu);
    menuRow->setSpacing(10);
    menuRow->setContentsMargins(10, 10, 10, 10);
    menuRow->addStretch();
    pushButtonChatRoom = new QPushButton(QStringLiteral("确定"), frameMenu);
    pushButtonChatRoom->setObjectName(QStringLiteral("pushButtonChatRoom"));
    pushButtonCancel = new QPushButton(QStringLiteral("取消"), frameMenu);
    pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
    for (QPushButton* button : { pushButtonChatRoom, pushButtonCancel }) {
        button->setFixedSize(90, 30);
        button->setStyleSheet(QString::fromLatin1(kButtonStyle));
        menuRow->addWidget(button);
    }
    root->addWidget(frameMenu);
}

void CreateChatRoomDlg::setOkButtonText(const QString& text)
{
    pushButtonChatRoom->setText(text);
}

void CreateChatRoomDlg::setThemeVisible(bool visible, const QString& text)
{
    frameChatTheme->setVisible(visible);
    if (visible) {
        lineEditTheme->setFocus();
        lineEditTheme->setText(text);
    }
}

QStringList CreateChatRoomDlg::getSelectedIds()
{
    selectedIds.clear();
    for (auto it = selection.cbegin(); it != selection.cend(); ++it) {
        if (it.value())
            selectedIds.append(it.key());
    }
    return selectedIds;
}

void CreateChatRoomDlg::requestFriendOrgans(int pageIndex)
{
    const int pageSize = pageIndex <= 1 ? 9 : 10;
    startContactTask<PageReply>(
        this,
        [pageIndex, pageSize](PageReply* reply) {
            ApiService::instance()->getFriendOrgans(0, QString(), pageIndex, pageSize, reply);
        },
        &CreateChatRoomDlg::on_apiGetFriends_finished,
        [pageIndex](PageReply* reply) { reply->context.insert(QStringLiteral("pageIndex"), pageIndex); });
}

void CreateChatRoomDlg::requestOrganEmployees(int organId)
{
    employeeRequests.insert(organId);
    const bool own = organId == SessionData::getUserInfo().organID;
    startContactTask<EmployeeReply>(
        this,
        [organId, own](EmployeeReply* reply) {
            if (own)
                ApiService::instance()->getEmployeeList(QString(), reply);
            else
                ApiService::instance()->getOrganEmployees(organId, 2, 0, reply);
        },
        &CreateChatRoomDlg::on_apiGetEmployeeList_finished,
        [organId](EmployeeReply* reply) { reply->context.insert(QStringLiteral("organID"), organId); });
}

void CreateChatRoomDlg::on_apiGetFriends_finished(void* respon)
{
    std::unique_ptr<PageReply> reply(static_cast<PageReply*>(respon));
    if (reply && reply->isSuccess()) {
        organs = reply->body.organs;
        CFriendsImpl::instance()->addSimpleOrgans(organs);
        const int page = reply->context.value(QStringLiteral("pageIndex")).toInt();
        if (page <= 1) {
            const OrganInfo own = SessionData::getOrganInfo();
            SimpleOrgan mine;
            mine.id = own.id;
            mine.organName = own.organName;
            mine.organAbbr = own.organAbbr;
            organs.prepend(mine);
        }
        // Page 1 holds the own organisation and 9 partners, later pages 10.
        pageCount = qMax(reply->total, 0) / 10 + 1;
        if (page == pageCount) {
            pushButtonNextPage->setEnabled(false);
            pushButtonEndPage->setEnabled(false);
            if (page > 1) {
                pushButtonFirPage->setEnabled(true);
                pushButtonPreviousPage->setEnabled(true);
            }
        }
        if (page == 1) {
            pushButtonFirPage->setEnabled(false);
            pushButtonPreviousPage->setEnabled(false);
            if (pageCount > 1) {
                pushButtonNextPage->setEnabled(true);
                pushButtonEndPage->setEnabled(true);
            }
        }
    }
    ShowOrganList();
}

void CreateChatRoomDlg::on_apiGetEmployeeList_finished(void* respon)
{
    std::unique_ptr<EmployeeReply> reply(static_cast<EmployeeReply*>(respon));
    if (!reply)
        return;
    const int organId = reply->context.value(QStringLiteral("organID")).toInt();
    employeeRequests.remove(organId);
    if (!reply->isSuccess()) {
        // Asked again the next time the organisation is clicked, never in a
        // loop. Another organisation's list on screen stays as it is.
        CListItemWidget* current = rowOf(organTreeWidget, organTreeWidget->currentItem());
        if (current && current->getId().toInt() == organId)
            employeeTreeWidget->clear();
        return;
    }
    IContextService* store = HVPlatform::instance()->getContextService();
    const QList<EmployeeExt>& members = reply->body.employeeList;
    const QString organText = QString::number(organId);
    if (HVOrganize* organ = store ? store->GetOrg(organText) : nullptr) {
        CFriendsImpl::instance()->addEmployees(organText, organ->getName(),
            organ->getExtendParam(QStringLiteral("organAbbreviation"), QStringLiteral("business")).toString(), members);
    }
    QStringList users;
    for (const EmployeeExt& member : members) {
        if (store && store->GetUser(member.buId))
            users.append(member.buId);
        selection.insert(member.buId, selection.value(member.buId, false));
    }
    // An empty list is kept as well: the organisation is asked for once.
    employeeCache.insert(organId, users);
    ShowUserList();
}

void CreateChatRoomDlg::ShowOrganList()
{
    ShowOrganList(QString());
}

void CreateChatRoomDlg::ShowOrganList(const QString& keyword)
{
    organTreeWidget->clear();
    for (const SimpleOrgan& organ : qAsConst(organs)) {
        if (!keyword.isEmpty() && !organ.organName.contains(keyword))
            continue;
        addRow(organTreeWidget, CListItemWidget::Organisation, QString::number(organ.id), organ.organName);
    }
    if (organTreeWidget->topLevelItemCount() > 0)
        organTreeWidget->setCurrentItem(organTreeWidget->topLevelItem(0));
    if (!organs.isEmpty())
        ShowUserList();
}

void CreateChatRoomDlg::ShowUserList()
{
    CListItemWidget* current = rowOf(organTreeWidget, organTreeWidget->currentItem());
    if (!current)
        return;
    employeeTreeWidget->clear();
    const int organId = current->getId().toInt();
    if (!employeeCache.contains(organId)) {
        if (!employeeRequests.contains(organId))
            requestOrganEmployees(organId);
        return;
    }
    IContextService* store = HVPlatform::instance()->getContextService();
    const QString me = SessionData::getUserInfo().buID;
    for (const QString& id : employeeCache.value(organId)) {
        HVUser* user = store ? store->GetUser(id) : nullptr;
        if (!user || id == me || excludedIds.contains(id)
            || user->getExtendParam(QStringLiteral("userStatus"), QStringLiteral("business")).toInt() == 1)
            continue;
        CListItemWidget* row = addRow(employeeTreeWidget, CListItemWidget::Employee, id, user->getNick());
        connect(row, &CListItemWidget::sgUpdateSelectList, this, &CreateChatRoomDlg::ShowSelectList);
        if (selection.value(id, false))
            row->setChecked(true);
    }
}

void CreateChatRoomDlg::ShowSelectList(QString employeeID, QString employeeName, bool isAdd)
{
    selection.insert(employeeID, isAdd);
    CListItemWidget* current = rowOf(organTreeWidget, organTreeWidget->currentItem());
    if (!current)
        return;
    if (isAdd) {
        CListItemWidget* row = addRow(selectTreeWidget, CListItemWidget::Chosen, employeeID,
            QStringLiteral("%1-%2").arg(current->getName(), employeeName));
        connect(row, &CListItemWidget::sgUpdateSelectList, this, &CreateChatRoomDlg::ShowSelectList);
        connect(row, &CListItemWidget::sgUpdateSelectList, this, &CreateChatRoomDlg::ShowUserList);
    } else {
        for (int i = 0; i < selectTreeWidget->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = selectTreeWidget->topLevelItem(i);
            CListItemWidget* row = rowOf(selectTreeWidget, item);
            if (row && row->getId() == employeeID) {
                // The row may be the sender of this very call: it goes later.
                selectTreeWidget->removeItemWidget(item, 0);
                row->hide();
                row->deleteLater();
                delete item;
                break;
            }
        }
    }
    label_3->setText(QStringLiteral("已选员工(%1)").arg(selectTreeWidget->topLevelItemCount()));
}

void CreateChatRoomDlg::OnAccept()
{
    theme = lineEditTheme->text().trimmed();
    if (!frameChatTheme->isHidden() && theme.isEmpty()) {
        CHVMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("聊天主题不能空！"), CHVMessageBox::Ok);
        return;
    }
    accept();
}

void CreateChatRoomDlg::on_pushButtonFirPage_clicked()
{
    currentPage = 1;
    requestFriendOrgans(1);
}

void CreateChatRoomDlg::on_pushButtonEndPage_clicked()
{
    currentPage = pageCount;
    requestFriendOrgans(currentPage);
}

void CreateChatRoomDlg::on_pushButtonNextPage_clicked()
{
    currentPage += 1;
    requestFriendOrgans(currentPage);
    if (currentPage >= pageCount)
        pushButtonNextPage->setEnabled(false);
    if (!pushButtonPreviousPage->isEnabled())
        pushButtonPreviousPage->setEnabled(true);
}

void CreateChatRoomDlg::on_pushButtonPreviousPage_clicked()
{
    currentPage -= 1;
    if (currentPage <= 1) {
        currentPage = 1;
        pushButtonPreviousPage->setEnabled(false);
    }
    requestFriendOrgans(currentPage);
    if (!pushButtonNextPage->isEnabled())
        pushButtonNextPage->setEnabled(true);
}
