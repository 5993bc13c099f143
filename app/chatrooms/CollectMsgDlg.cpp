/*
 * Lets the user file a set of chat messages, with one common remark, either ungrouped or into a
 * group picked from a paged table or newly created. The current table row, the row check boxes,
 * the two radio buttons and m_chosenGroup describe one choice and are kept in step by
 * OnTableItemChanged and on_radioButtonProject_toggled. Both server exchanges go through
 * startRoomTask: a first function fills a heap object without touching the dialog, a second one
 * receives it as a raw pointer, takes ownership and updates the widgets. Messages that could not
 * be stored stay queued, so pressing Ok again repeats only those.
 */
#include "CollectMsgDlg.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "CHVMessageBox.h"
#include "ChatMessage.h"
#include "CollectSuccessDlg.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "MsgCollectProjects.h"
#include "ProjectFile.h"
#include "RoomTask.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// The first two values are the type argument of addCollectProjectFile: a job starts as 1 and
// becomes 2 when the group radio button is checked.
constexpr int kCollectUngrouped = 1;
constexpr int kCollectIntoGroup = 2;
constexpr int kFileSourceChat = 2;

// The leading dot limits the rules to QPushButton itself; widgets of derived classes are not
// matched.
constexpr auto kBlueButtonStyle = ".QPushButton{font:14px;color:white;background:#29A1F7;border:0px;border-radius:2px;}\n"
                                  ".QPushButton:hover{background-color:#4ab0fb;}\n"
                                  ".QPushButton:pressed{background-color:#2087d3;}";
constexpr auto kRemarkStyle = "QLineEdit{border:1px solid #d3dce6;color:#222222;font:14px}\n"
                              "QLineEdit:focus{border:1px solid #20a0ff;}\n"
                              "QLineEdit:disabled{border:1px solid #d3dce6;color:#c9d0d5;}\n";
constexpr auto kRadioStyle = "QRadioButton{background:#F4F3F2;padding-left:10px;}"
                             "QRadioButton::indicator{width:16px;height:16px;}"
                             "QRadioButton::indicator:unchecked{image:url(:/Resources/mine/radio_unchecked.png);}"
                             "QRadioButton::indicator:checked{image:url(:/Resources/mine/radio_checked.png);}";
// Draws the check boxes with the radio button images, because only one row can be chosen at a
// time.
constexpr auto kRowCheckStyle = "QCheckBox{padding-left:7px;background:transparent;}"
                                "QCheckBox::indicator{width:16px;height:16px;}"
                                "QCheckBox::indicator:unchecked{image:url(:/Resources/mine/radio_unchecked.png);}"
                                "QCheckBox::indicator:checked{image:url(:/Resources/mine/radio_checked.png);}";
constexpr auto kNewNameStyle
    = "QLineEdit{background:white;border:1px solid #D7D7D7;padding:0px 2px 0px 2px;color:#404040;font:14px;}";
constexpr auto kTableStyle
    = "QTableWidget{color:black;gridline-color:#D4DCE6;background:transparent;"
      "selection-background-color:#E7F1FC;selection-color:black;border:1px solid #D3DCE6;}"
      "QHeaderView::section{font:14px;color:#282828;background:#E7F1FC;min-height:30px;border:0px;"
      "border-right:1px solid #D4DCE6;border-bottom:1px solid #D4DCE6;}"
      "QScrollBar:vertical{width:7px;background:#F6F7F9;border:0px;}"
      "QScrollBar::handle:vertical{background:rgba(0,0,0,60);border-radius:3px;min-height:20px;}"
      "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
      "QScrollBar:horizontal{height:7px;background:#F6F7F9;border:0px;}"
      "QScrollBar::handle:horizontal{background:rgba(0,0,0,60);border-radius:3px;min-width:20px;}"
      "QScrollBar::add-line:horizontal,QScrollBar::sub-line:horizontal{width:0px;}";

// Values of ChatMessage::getType() that fileOf tells apart: text fills only the text field, the
// other three share the file fields.
enum MessageType
{
    kText = 2,
    kImage = 5,
    kFile = 6,
    kAudio = 7,
};

using PageReply = ApiResponse<MsgCollectProjects>;

// What one press of Ok sends, and what came back.
struct CollectJob
{
    // The defaults describe an ungrouped collection, so OnPushButtonOkClicked sets type,
    // createGroup and groupName only in group mode.
    int type = kCollectUngrouped;
    int group = CollectMsgDlg::kNoGroup;
    bool createGroup = false;
    QString groupName;
    // ids and files run in parallel: files[i] was built from the message ids[i]. Reporting a
    // failed file by its id depends on this.
    QStringList ids;
    QList<ProjectFile> files;

    // From here on the fields are results. groupFailed means that the group could not be created
    // and therefore no file was sent at all.
    bool groupFailed = false;
    QString groupError;
    QStringList failedIds;
    // The first non-empty error text among the failed files; later ones are dropped, so the user
    // sees one reason, not a list.
    QString collectError;
};

// Makes a paging button whose look comes from four numbered images. arg() replaces each %1, so
// image 2 gives 2-1.png at rest, 2-2.png under the mouse, 2-3.png when pressed and 2-0.png when
// disabled. The tip is decoded as UTF-8 because it holds Chinese text.
QPushButton* pageButton(QWidget* parent, const char* name, const char* tip, int image)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(30, 30);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QString::fromUtf8(tip));
    button->setStyleSheet(
        QStringLiteral(".QPushButton{border-image:url(:/Resources/Historyrecord/%1-1.png);}"
                       ".QPushButton:hover{border-image:url(:/Resources/Historyrecord/%1-2.png);}"
                       ".QPushButton:pressed{border-image:url(:/Resources/Historyrecord/%1-3.png);}"
                       ".QPushButton:disabled{border-image:url(:/Resources/Historyrecord/%1-0.png);}")
            .arg(image));
    return button;
}

QRadioButton* radioButton(QWidget* parent, const char* name, const char* text)
{
    auto* button = new QRadioButton(QString::fromUtf8(text), parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumHeight(24);
    QFont font = button->font();
    font.setPointSize(11);
    button->setFont(font);
    button->setStyleSheet(QLatin1String(kRadioStyle));
    return button;
}

// Makes a centred cell that can be selected but not edited; without clearing the flag a double
// click would open an editor over the group's number or name.
QTableWidgetItem* textItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Turns a stored message into the record sent to the server. The remark is the same for every
// message of a job. linkOrganID comes from the sender and keeps its default when the context
// service or the user is not available; an organisation id that is not a number gives 0.
ProjectFile fileOf(const HVMessage& stored, const QString& remark)
{
    ProjectFile file;
    file.remarks = remark;
    file.fileSource = kFileSourceChat;
    IContextService* context = HVPlatform::instance()->getContextService();
    if (HVUser* sender = context ? context->GetUser(stored.getSenderId()) : nullptr)
        file.linkOrganID = sender->getOrgId().toInt();

    const ChatMessage message(stored);
    switch (message.getType()) {
    case kText:
        file.text = message.getText();
        break;
    case kImage:
    case kFile:
    case kAudio:
        file.fileName = message.getName();
        file.fileUrl = message.getUrl();
        file.fileSize = double(message.getSize());
        file.fileType = message.getExt();
        break;
    // Other types leave the content fields at their defaults; the record still carries the remark,
    // the source and the organisation.
    default:
        break;
    }
    return file;
}

} // namespace

// Builds the form first, then connects the signals, then asks for page 1. The table has no rows
// until that reply arrives, so helpers that look into it must cope with an empty table.
CollectMsgDlg::CollectMsgDlg(QWidget* parent)
    : CTKSDialogTemplate(parent)
{
    setupUi();
    setTitle(QStringLiteral("收藏"));
    setFixedSize(430, 395);

    tableWidgetProjects->setColumnWidth(0, 30);
    tableWidgetProjects->setColumnWidth(1, 120);
    tableWidgetProjects->horizontalHeader()->setStretchLastSection(true);
    tableWidgetProjects->horizontalHeader()->setSectionsClickable(false);
    tableWidgetProjects->horizontalHeader()->setHighlightSections(false);
    lineEdit->setFocus();

    connect(tableWidgetProjects, &QTableWidget::currentItemChanged, this, &CollectMsgDlg::OnTableItemChanged);
    connect(radioButtonProject, &QRadioButton::toggled, this, &CollectMsgDlg::on_radioButtonProject_toggled);
    connect(pushButtonFirstPage, &QPushButton::clicked, this, &CollectMsgDlg::on_pushButtonFirstPage_clicked);
    connect(pushButtonPageup, &QPushButton::clicked, this, &CollectMsgDlg::on_pushButtonPageup_clicked);
    connect(pushButtonPagedown, &QPushButton::clicked, this, &CollectMsgDlg::on_pushButtonPagedown_clicked);
    connect(pushButtonLastPage, &QPushButton::clicked, this, &CollectMsgDlg::on_pushButtonLastPage_clicked);
    connect(pushButtonOk, &QPushButton::clicked, this, &CollectMsgDlg::OnPushButtonOkClicked);
    connect(pushButtonCancel, &QPushButton::clicked, this, &CollectMsgDlg::OnPushButtonCancelClicked);

    loadPage(1, m_pageSize);
}

// Creates the whole form inside m_form, which fills the widget returned by getParent(). No signal
// is connected yet, so setting the initial states here runs none of the dialog's slots.
void CollectMsgDlg::setupUi()
{
    auto* contentLayout = new QVBoxLayout(getParent());
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_form = new QWidget(getParent());
    m_form->setObjectName(QStringLiteral("CollectMsgDlg"));
    m_form->resize(430, 357);
    m_form->setWindowTitle(QStringLiteral("收藏"));
    contentLayout->addWidget(m_form);

    verticalLayout = new QVBoxLayout(m_form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);

    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(6);
    label = new QLabel(QStringLiteral("备注："), m_form);
    label->setObjectName(QStringLiteral("label"));
    QFont labelFont = label->font();
    labelFont.setPointSize(11);
    label->setFont(labelFont);
    horizontalLayout_2->addWidget(label);
    lineEdit = new QLineEdit(m_form);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setMinimumHeight(26);
    QFont editFont = lineEdit->font();
    editFont.setWeight(50);
    editFont.setItalic(false);
    lineEdit->setFont(editFont);
    lineEdit->setStyleSheet(QLatin1String(kRemarkStyle));
    lineEdit->setPlaceholderText(QStringLiteral("选填，限20字"));
    horizontalLayout_2->addWidget(lineEdit);
    verticalLayout->addLayout(horizontalLayout_2);

    // Both radio buttons have m_form as parent, which makes them exclusive: checking one unchecks
    // the other. That is why the dialog listens to radioButtonProject alone.
    radioButtonBackup = radioButton(m_form, "radioButtonBackup", "收藏至未分组文件");
    radioButtonBackup->setChecked(true);
    verticalLayout->addWidget(radioButtonBackup);
    radioButtonProject = radioButton(m_form, "radioButtonProject", "收藏至文件分组");
    verticalLayout->addWidget(radioButtonProject);

    tableWidgetProjects = new QTableWidget(m_form);
    tableWidgetProjects->setObjectName(QStringLiteral("tableWidgetProjects"));
    // Column 0 holds the check box, column 1 the group number, column 2 the name. newGroupEdit,
    // rowCheckBox and OnTableItemChanged rely on these positions.
    tableWidgetProjects->setColumnCount(3);
    tableWidgetProjects->setHorizontalHeaderLabels(
        { QString(), QStringLiteral("文件分组编号"), QStringLiteral("文件分组名称") });
    tableWidgetProjects->setFixedHeight(207);
    tableWidgetProjects->setFocusPolicy(Qt::NoFocus);
    // One whole row at most is selected, matching the single group that a job can carry.
    tableWidgetProjects->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidgetProjects->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidgetProjects->horizontalHeader()->setMinimumSectionSize(26);
    tableWidgetProjects->verticalHeader()->setMinimumSectionSize(26);
    tableWidgetProjects->verticalHeader()->setVisible(false);
    tableWidgetProjects->setStyleSheet(QLatin1String(kTableStyle));
    verticalLayout->addWidget(tableWidgetProjects);

    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    pushButtonFirstPage = pageButton(m_form, "pushButtonFirstPage", "首页", 1);
    pushButtonPageup = pageButton(m_form, "pushButtonPageup", "上一页", 2);
    pushButtonPagedown = pageButton(m_form, "pushButtonPagedown", "下一页", 3);
    pushButtonLastPage = pageButton(m_form, "pushButtonLastPage", "尾页", 4);
    horizontalLayout->addWidget(pushButtonFirstPage);
    horizontalLayout->addWidget(pushButtonPageup);
    horizontalLayout->addWidget(pushButtonPagedown);
    horizontalLayout->addWidget(pushButtonLastPage);
    // Takes up the free width, so paging stays at the left and Cancel and Ok at the right.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButtonCancel = new QPushButton(QStringLiteral("取消"), m_form);
    pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
    pushButtonCancel->setMinimumSize(60, 30);
    pushButtonCancel->setStyleSheet(QLatin1String(kBlueButtonStyle));
    horizontalLayout->addWidget(pushButtonCancel);
    pushButtonOk = new QPushButton(QStringLiteral("确定"), m_form);
    pushButtonOk->setObjectName(QStringLiteral("pushButtonOk"));
    pushButtonOk->setMinimumSize(60, 30);
    pushButtonOk->setStyleSheet(QLatin1String(kBlueButtonStyle));
    horizontalLayout->addWidget(pushButtonOk);
    verticalLayout->addLayout(horizontalLayout);
}

// The name edit sits in row 0, column 2. The result is null before the first page has arrived, so
// callers must check it. It must not be kept across a page change, since rebuildTable makes a new
// edit each time.
QLineEdit* CollectMsgDlg::newGroupEdit() const
{
    if (tableWidgetProjects->rowCount() < 1)
        return nullptr;
    return qobject_cast<QLineEdit*>(tableWidgetProjects->cellWidget(0, 2));
}

// Null if the row has no check box, for instance while the table is being rebuilt.
QCheckBox* CollectMsgDlg::rowCheckBox(int row) const
{
    return qobject_cast<QCheckBox*>(tableWidgetProjects->cellWidget(row, 0));
}

// Switches all four buttons together, whatever the page; the click handlers themselves check that
// the target page is in range.
void CollectMsgDlg::setPageButtonsEnabled(bool enabled)
{
    pushButtonFirstPage->setEnabled(enabled);
    pushButtonPageup->setEnabled(enabled);
    pushButtonPagedown->setEnabled(enabled);
    pushButtonLastPage->setEnabled(enabled);
}

// Starts fetching a page of groups. The current page changes at once, not when the reply comes, so
// a second click on "next" during loading counts from the page already asked for. The choice is
// dropped because its row may not be on the new page.
void CollectMsgDlg::loadPage(int page, int pageSize)
{
    m_currentPage = page;
    m_pageSize = pageSize;
    m_chosenGroup = kNoGroup;
    if (radioButtonProject->isChecked())
        setPageButtonsEnabled(false);

    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    // Without a known own user, 0 is sent as the user id.
    const int userId = me ? me->getExtID() : 0;

    // Only the latest page request counts: an older reply would show a page
    // other than the one the buttons point at.
    const quint64 request = ++m_pageRequest;
    // The request number travels inside the reply, since the finishing function gets nothing but
    // the pointer. It is captured by value: m_pageRequest may have moved on by the time the reply
    // is handled.
    startRoomTask<PageReply>(
        this,
        [page, pageSize, userId, request](PageReply* reply) {
            reply->context.insert(QStringLiteral("request"), request);
            ApiService::instance()->getMsgCollectProjects(page, pageSize, userId, QString(), reply);
        },
        [this](void* data) { on_apiGetMsgCollectProjects_finished(data); });
}

// Takes ownership of the reply, so an outdated one is freed by the early return as well.
void CollectMsgDlg::on_apiGetMsgCollectProjects_finished(void* respon)
{
    std::unique_ptr<PageReply> reply(static_cast<PageReply*>(respon));
    // If page 1 was request 1 and page 2 is request 2, a late reply 1 is dropped here because 1
    // differs from 2.
    if (reply->context.value(QStringLiteral("request")).toULongLong() != m_pageRequest)
        return;

    const int total = reply->total;
    // Rounds up: with 10 groups a page, 20 groups give 2 pages, 21 give 3, and none gives 0. The
    // page size must not be zero.
    m_lastPage = total / m_pageSize + (total % m_pageSize > 0 ? 1 : 0);
    m_groups = reply->body.projects;
    // The table shows group numbers while the server wants ids, so the numbers of this page are
    // mapped to ids. Two groups with the same number could not be told apart.
    m_groupNumbers.clear();
    for (const MsgCollectProject& group : qAsConst(m_groups))
        m_groupNumbers.insert(group.projectNo, group.id);

    rebuildTable();
    if (radioButtonProject->isChecked())
        setPageButtonsEnabled(true);
    // Sent only for the reply that is shown, after the table and the buttons are up to date.
    emit sgPageLoaded();
}

// The box is a mere indicator: it is disabled and lets mouse events through to the table, and
// OnTableItemChanged sets its state from the current row.
void CollectMsgDlg::addCheckBox(int row)
{
    auto* box = new QCheckBox(tableWidgetProjects);
    box->setEnabled(false);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A cell widget that takes focus would keep a click from making its row current.
    box->setFocusPolicy(Qt::NoFocus);
    box->setCursor(Qt::PointingHandCursor);
    box->setStyleSheet(QLatin1String(kRowCheckStyle));
    tableWidgetProjects->setCellWidget(row, 0, box);
}

// Replaces the rows by the "new group" row followed by the groups of the page, so the first group
// is in row 1. Row 0 is there even when the page has no groups. A name typed into it is lost on a
// page change.
void CollectMsgDlg::rebuildTable()
{
    // Done while the old items still exist, so that OnTableItemChanged gets a valid previous item
    // and can uncheck its box.
    tableWidgetProjects->setCurrentItem(nullptr);
    tableWidgetProjects->clearContents();
    tableWidgetProjects->setRowCount(0);

    tableWidgetProjects->insertRow(0);
    // Columns covered by a widget get an empty item too: currentItemChanged reports items, and a
    // cell without one would look like no current row.
    tableWidgetProjects->setItem(0, 0, textItem(QString()));
    addCheckBox(0);
    tableWidgetProjects->setItem(0, 1, textItem(QStringLiteral("新文件分组")));
    tableWidgetProjects->setItem(0, 2, textItem(QString()));
    auto* name = new QLineEdit(tableWidgetProjects);
    name->setObjectName(QStringLiteral("lineEditNewProject"));
    // The edit gets focus by a click or from OnTableItemChanged; the Tab key passes it by.
    name->setFocusPolicy(Qt::ClickFocus);
    name->setStyleSheet(QLatin1String(kNewNameStyle));
    name->setPlaceholderText(QStringLiteral("必填，限20字"));
    tableWidgetProjects->setCellWidget(0, 2, name);

    for (const MsgCollectProject& group : qAsConst(m_groups)) {
        const int row = tableWidgetProjects->rowCount();
        tableWidgetProjects->insertRow(row);
        tableWidgetProjects->setItem(row, 0, textItem(QString()));
        addCheckBox(row);
        tableWidgetProjects->setItem(row, 1, textItem(group.projectNo));
        tableWidgetProjects->setItem(row, 2, textItem(group.remarks));
    }
}

// Makes the check boxes, the radio button and m_chosenGroup follow the current cell. It runs for
// user clicks and also when code sets the current item to null.
void CollectMsgDlg::OnTableItemChanged(QTableWidgetItem* pCurrent, QTableWidgetItem* pPrevious)
{
    // Unchecking comes before checking because both items can be in the same row: moving from
    // column 1 to column 2 unchecks the box and then checks it again.
    if (pPrevious) {
        if (QCheckBox* box = rowCheckBox(pPrevious->row()))
            box->setChecked(false);
    }
    // No current item only removes the mark. Resetting m_chosenGroup is left to loadPage and
    // on_radioButtonProject_toggled.
    if (!pCurrent)
        return;

    const int row = pCurrent->row();
    if (QCheckBox* box = rowCheckBox(row))
        box->setChecked(true);
    // Picking a row implies group mode. The resulting toggled(true) returns at once in its slot,
    // so it does not clear the row just picked.
    radioButtonProject->setChecked(true);

    QLineEdit* name = newGroupEdit();
    if (row == 0) {
        if (name)
            name->setFocus();
        m_chosenGroup = kNewGroup;
        return;
    }
    // Takes the caret out of the new name when an existing group is picked.
    if (name)
        name->clearFocus();
    // The number shown in the row leads back to the id: a row whose number is mapped to 7 makes
    // m_chosenGroup 7.
    const QTableWidgetItem* number = tableWidgetProjects->item(row, 1);
    if (number && m_groupNumbers.contains(number->text()))
        m_chosenGroup = m_groupNumbers.value(number->text());
}

// Only leaving group mode needs work: mark, selection, current item and choice are all cleared, so
// that returning to group mode starts without a group. Checking the button alone picks no row.
void CollectMsgDlg::on_radioButtonProject_toggled(bool bToggled)
{
    if (bToggled)
        return;
    if (QTableWidgetItem* current = tableWidgetProjects->currentItem()) {
        if (QCheckBox* box = rowCheckBox(current->row()))
            box->setChecked(false);
    }
    tableWidgetProjects->clearSelection();
    tableWidgetProjects->setCurrentItem(nullptr);
    m_chosenGroup = kNoGroup;
}

void CollectMsgDlg::on_pushButtonFirstPage_clicked()
{
    if (m_currentPage != 1)
        loadPage(1, m_pageSize);
}

void CollectMsgDlg::on_pushButtonPageup_clicked()
{
    if (m_currentPage > 1)
        loadPage(m_currentPage - 1, m_pageSize);
}

// m_lastPage was computed from the last accepted reply: on page 3 of 3 nothing is requested.
void CollectMsgDlg::on_pushButtonPagedown_clicked()
{
    if (m_currentPage < m_lastPage)
        loadPage(m_currentPage + 1, m_pageSize);
}

void CollectMsgDlg::on_pushButtonLastPage_clicked()
{
    // Without any group the last page is 0, which the server has not.
    if (m_lastPage != m_currentPage && m_lastPage > 0)
        loadPage(m_lastPage, m_pageSize);
}

void CollectMsgDlg::OnPushButtonCancelClicked()
{
    reject();
}

// Checks the input, copies all that the job needs, then sends it. A refused input returns before
// any state has changed, so the user can correct it and press Ok again.
void CollectMsgDlg::OnPushButtonOkClicked()
{
    // A second job while one is running would send the same messages twice.
    if (m_collecting)
        return;

    CollectJob job;
    const QString remark = lineEdit->text();
    if (radioButtonProject->isChecked()) {
        job.type = kCollectIntoGroup;
        if (m_chosenGroup == kNoGroup) {
            CHVMessageBox::error(this, QStringLiteral("收藏"), QStringLiteral("请选择文件分组或新建文件分组！"));
            return;
        }
        if (m_chosenGroup == kNewGroup) {
            const QLineEdit* name = newGroupEdit();
            const QString text = name ? name->text() : QString();
            // A missing name edit yields an empty text and ends in the same message as a name made
            // of blanks.
            if (text.trimmed().isEmpty()) {
                CHVMessageBox::error(this, QStringLiteral("新文件分组"), QStringLiteral("新文件分组名称不能为空！"));
                return;
            }
            job.createGroup = true;
            job.groupName = text;
        }
    }
    // In ungrouped mode this is kNoGroup. For a new group it is kNewGroup for now, and the job
    // replaces it with the real id once the group exists.
    job.group = m_chosenGroup;

    IContextService* context = HVPlatform::instance()->getContextService();
    for (const QString& id : qAsConst(m_messageIds)) {
        const HVMessage* stored = context ? context->GetHVMessage(m_sessionId, id) : nullptr;
        // A message that cannot be found is left out of both lists, which keeps their indexes
        // aligned.
        if (!stored)
            continue;
        job.ids << id;
        job.files << fileOf(*stored, remark);
    }

    // Set before the task starts; onCollected resets it, with the button, before looking at the
    // outcome.
    m_collecting = true;
    pushButtonOk->setEnabled(false);
    startRoomTask<CollectJob>(
        this,
        [job](CollectJob* j) {
            *j = job;
            // Failures are reported by this dialog, once, not by the REST client.
            if (j->createGroup) {
                // The group has to be created first because its id is an argument of each file
                // call. If that fails the job ends here with no file sent.
                ApiResponse<int> created;
                created.quiet = true;
                ApiService::instance()->addCollectProject(j->groupName, &created);
                if (!created.isSuccess()) {
                    j->groupFailed = true;
                    j->groupError = created.getReturnMsg();
                    return;
                }
                j->group = created.body;
            }
            // The files are sent one by one and a failure does not stop the rest: if the second of
            // three fails, the third is still sent and only the second id is noted.
            for (int i = 0; i < j->files.size(); ++i) {
                ApiResponse<void*> done;
                done.quiet = true;
                ApiService::instance()->addCollectProjectFile(j->type, j->group, j->files.at(i), &done);
                if (!done.isSuccess()) {
                    j->failedIds << j->ids.at(i);
                    if (j->collectError.isEmpty())
                        j->collectError = done.getReturnMsg();
                }
            }
        },
        [this](void* data) { onCollected(data); });
}

// Takes ownership of the finished job and reports it. Each path emits sgCollected once: false with
// the dialog left open, or true followed by closing it.
void CollectMsgDlg::onCollected(void* data)
{
    const std::unique_ptr<CollectJob> job(static_cast<CollectJob*>(data));
    m_collecting = false;
    pushButtonOk->setEnabled(true);

    // The message list and the choice are untouched here, so the next Ok tries to create the group
    // and send all messages again.
    if (job->groupFailed) {
        QString text = QStringLiteral("新文件分组创建失败！");
        if (!job->groupError.isEmpty())
            text += job->groupError;
        CHVMessageBox::error(this, QStringLiteral("新文件分组"), text);
        emit sgCollected(false);
        return;
    }
    if (job->createGroup)
        m_chosenGroup = job->group; // a second Ok must not create the group again

    if (!job->failedIds.isEmpty()) {
        // Only what failed is sent again on the next Ok.
        m_messageIds = job->failedIds;
        // Compared with the ids really sent, not with those first requested. Three failures out of
        // three give the general text; one out of three gives the text with the count 1.
        QString text = job->failedIds.size() == job->ids.size()
            ? QStringLiteral("收藏失败！")
            : QStringLiteral("%1条消息收藏失败！").arg(job->failedIds.size());
        if (!job->collectError.isEmpty())
            text += job->collectError;
        CHVMessageBox::error(this, QStringLiteral("收藏"), text);
        emit sgCollected(false);
        return;
    }

    // The dialog is still used after this signal and is the parent of the success dialog, so a
    // listener must not delete it directly.
    emit sgCollected(true);
    // Read before accept(), so the success dialog reflects the mode the user confirmed.
    const bool projectMode = radioButtonProject->isChecked();
    accept();
    CollectSuccessDlg success(this);
    success.setProjectMode(projectMode);
    success.exec();
}
