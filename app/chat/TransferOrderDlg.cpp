#include "TransferOrderDlg.h"

#include "ApiService.h"
#include "CHVChatViewConfiguration.h"
#include "CHVChatViewItem.h"
#include "CHVChatViewScene.h"
#include "CHVMessageBox.h"
#include "CTKSGraphicsView.h"
#include "ChatDialogStyles.h"
#include "ChatSession.h"
#include "CommunityCalendar.h"
#include "GroupServiceStaffInfoListBody.h"
#include "HVSession.h"
#include "HVUser.h"
#include "MyChatViewModelAccess.h"
#include "OrganMemberBody.h"
#include "PeerText.h"
#include "PickerCandidates.h"
#include "RoomTask.h"
#include "ServiceStaffListBody.h"
#include "SessionData.h"
#include "UserItemWidget.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {


constexpr int kLastMessages = 100;
// The candidates of each mode.
constexpr CandidateSource kTransferSources[]
    = { CandidateSource::Colleagues, CandidateSource::PlatformStaff, CandidateSource::GroupStaff };
constexpr int kSecondsPerDay = 86400;

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

TransferOrderDlg::TransferOrderDlg(QWidget* parent)
    : TransferOrderDlg(0, false, false, parent)
{
}

TransferOrderDlg::TransferOrderDlg(int mode, bool singleChoice, bool showExcluded, QWidget* parent)
    : CTKSDialogTemplate<qss_dialog_universal>(parent)
    , m_mode(mode)
    , m_singleChoice(singleChoice)
    , m_showExcluded(showExcluded)
{
    buildForm();
    QMetaObject::connectSlotsByName(this);
    setFixedSize(600, 600);
    m_labelCalendarVal->setText(dateText(CommunityCalendar::today()));

    m_calendar = std::make_unique<CommunityCalendar>();
    connect(m_calendar.get(), &QCalendarWidget::clicked, this, &TransferOrderDlg::on_calendar_clicked);

    setTitle(QStringLiteral("转单"));
    static const char* const captions[] = { "选择一个同事：", "锦栈通客服列表：", "生意群客服列表：" };
    if (mode >= 0 && mode < int(std::size(captions)))
        m_labelSelText->setText(QString::fromUtf8(captions[mode]));
}

TransferOrderDlg::~TransferOrderDlg() = default;

void TransferOrderDlg::buildForm()
{
    auto* host = new QVBoxLayout(getParent());
    host->setContentsMargins(0, 0, 0, 0);
    host->setSpacing(0);
    auto* form = new QWidget(getParent());
    form->setObjectName(QStringLiteral("TransferOrderDlg"));
    form->resize(600, 570);
    form->setStyleSheet(QString::fromLatin1(qss_chat_scrollbar));
    host->addWidget(form);

    auto* grid = new QGridLayout(form);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* frameCollege = new QFrame(form);
    frameCollege->setObjectName(QStringLiteral("frameCollege"));
    frameCollege->setFixedWidth(190);
    frameCollege->setStyleSheet(QStringLiteral(".QFrame{background-color:#f9fafc;border:0px;}"));
    auto* left = new QVBoxLayout(frameCollege);
    left->setSpacing(6);
    left->setContentsMargins(0, 6, 0, 0);
    m_labelSelText = new QLabel(frameCollege);
    m_labelSelText->setObjectName(QStringLiteral("labelSelText"));
    m_labelSelText->setStyleSheet(QStringLiteral("QLabel{border:0px;font:14px;background:transparent;color:#222222;}"));
    m_labelSelText->setIndent(8);
    m_labelSelText->setMargin(0);
    left->addWidget(m_labelSelText);
    m_tree = new QTreeWidget(frameCollege);
    m_tree->setObjectName(QStringLiteral("colleagueTreeWidget"));
    m_tree->setHeaderHidden(true);
    m_tree->headerItem()->setText(0, QStringLiteral("1"));
    m_tree->setIndentation(0);
    m_tree->setStyleSheet(QStringLiteral("QTreeWidget{background-color:#f9fafc;border:0px;outline:0px;}"
                                         "QTreeWidget::item{height:40px;border-bottom:1px solid #D3DCE6;}"
                                         "QTreeWidget::item:hover{background-color:#E1EDF7;}"
                                         "QTreeWidget::item:selected{background-color:#C6E3F8;}"));
    left->addWidget(m_tree);
    grid->addWidget(frameCollege, 0, 0);

    auto* frameMsgRecord = new QFrame(form);
    frameMsgRecord->setObjectName(QStringLiteral("frameMsgRecord"));
    frameMsgRecord->setStyleSheet(
        QStringLiteral(".QFrame{background-color:#f9fafc;border:0px;border-left:1px solid #d3dce6;}"));
    auto* right = new QGridLayout(frameMsgRecord);
    right->setObjectName(QStringLiteral("gridLayout"));
    right->setSpacing(0);
    right->setContentsMargins(0, 0, 0, 6);
    m_view = new CTKSGraphicsView(frameMsgRecord);
    m_view->setObjectName(QStringLiteral("graphicsViewChatAll"));
    m_view->setStyleSheet(QStringLiteral("QGraphicsView{ background-color:#f9fafc;border:0px; }"));
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    right->addWidget(m_view, 0, 0);

    auto* filter = new QWidget(frameMsgRecord);
    filter->setObjectName(QStringLiteral("widgetMsgFilter"));
    auto* filterRow = new QHBoxLayout(filter);
    filterRow->setSpacing(6);
    filterRow->setContentsMargins(10, 0, 0, 0);
    auto* frameDate = new QFrame(filter);
    frameDate->setObjectName(QStringLiteral("frameDate"));
    frameDate->setFrameShape(QFrame::Box);
    frameDate->setStyleSheet(QStringLiteral(".QFrame{border:none;}"));
    auto* dateRow = new QHBoxLayout(frameDate);
    dateRow->setContentsMargins(0, 0, 0, 0);
    const QString labelStyle = QStringLiteral(".QLabel{font:14px;color:#666666;background:transparent;border:0px;}");
    auto* labelCalendar = new QLabel(QStringLiteral("日期："), frameDate);
    labelCalendar->setObjectName(QStringLiteral("labelCalendar"));
    labelCalendar->setStyleSheet(labelStyle);
    dateRow->addWidget(labelCalendar);
    auto* frameCalendar = new QFrame(frameDate);
    frameCalendar->setObjectName(QStringLiteral("frameCalendar"));
    frameCalendar->setStyleSheet(QStringLiteral(".QFrame{background-color: #ffffff;border:0px;}"));
    auto* calendarRow = new QHBoxLayout(frameCalendar);
    calendarRow->setContentsMargins(0, 0, 0, 0);
    m_labelCalendarVal = new QLabel(QStringLiteral("2018-08-08"), frameCalendar);
    m_labelCalendarVal->setObjectName(QStringLiteral("labelCalendarVal"));
    m_labelCalendarVal->setStyleSheet(labelStyle);
    calendarRow->addWidget(m_labelCalendarVal);
    m_pushButtonCalendar = new QPushButton(frameCalendar);
    m_pushButtonCalendar->setObjectName(QStringLiteral("pushButtonCalendar"));
    m_pushButtonCalendar->setFixedSize(20, 20);
    m_pushButtonCalendar->setCursor(Qt::PointingHandCursor);
    m_pushButtonCalendar->setToolTip(QStringLiteral("日期"));
    m_pushButtonCalendar->setStyleSheet(
        QStringLiteral(".QPushButton{border:0px;background:transparent;"
                       "image:url(:/Resources/Historyrecord/calendar.png);}"
                       ".QPushButton:hover{image:url(:/Resources/Historyrecord/calendar2.png);}"));
    calendarRow->addWidget(m_pushButtonCalendar);
    dateRow->addWidget(frameCalendar);
    filterRow->addWidget(frameDate);
    filterRow->addItem(new QSpacerItem(191, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    right->addWidget(filter, 1, 0);
    grid->addWidget(frameMsgRecord, 0, 1);

    auto* frameButtons = new QFrame(form);
    frameButtons->setObjectName(QStringLiteral("frameButtons"));
    frameButtons->setStyleSheet(
        QStringLiteral(".QFrame{background-color:#f9fafc;border:0px;border-top:1px solid #d3dce6;}"));
    auto* buttons = new QHBoxLayout(frameButtons);
    buttons->setSpacing(6);
    const QMargins defaults = buttons->contentsMargins();
    buttons->setContentsMargins(defaults.left(), 10, 10, 10);
    buttons->addItem(new QSpacerItem(191, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pushButtonCancel = new QPushButton(QStringLiteral("取消"), frameButtons);
    m_pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
    m_pushButtonCancel->setFixedSize(90, 30);
    m_pushButtonCancel->setStyleSheet(QString::fromLatin1(qss_chat_button_white));
    buttons->addWidget(m_pushButtonCancel);
    m_pushButtonSend = new QPushButton(QStringLiteral("确定"), frameButtons);
    m_pushButtonSend->setObjectName(QStringLiteral("pushButtonSend"));
    m_pushButtonSend->setFixedSize(90, 30);
    m_pushButtonSend->setStyleSheet(QString::fromLatin1(qss_chat_button_blue));
    buttons->addWidget(m_pushButtonSend);
    grid->addWidget(frameButtons, 1, 0, 1, 2);
}

void TransferOrderDlg::setExcludedIds(const QStringList& ids)
{
    m_excludedIds = ids;
}

void TransferOrderDlg::setGroupId(int groupId)
{
    m_groupId = groupId;
}

void TransferOrderDlg::loadMembers()
{
    m_candidates.clear();
    m_selectedUserIds.clear();
    if (m_mode >= 0 && m_mode < int(std::size(kTransferSources)))
        loadCandidates(this, kTransferSources[m_mode], m_groupId, &m_candidates, [this] { ShowMembers(QString()); });
}

void TransferOrderDlg::ShowMembers()
{
    ShowMembers(QString());
}

void TransferOrderDlg::ShowMembers(QString filter)
{
    m_tree->clear();
    if (m_mode < 0 || m_mode >= int(std::size(kTransferSources)))
        return;
    const CandidateSource source = kTransferSources[m_mode];
    if (source == CandidateSource::Colleagues) {
        for (HVUser* user : matchingColleagues(m_candidates, filter)) {
            const QString colour = user->getStatus() ? QStringLiteral("#57A64A") : QStringLiteral("#999999");
            addRow(user->getID(), colleagueRowText(*user, colour));
        }
    }
    for (const StaffCandidate& entry : staffCandidates(m_candidates, source))
        addRow(storeStaffUser(entry.userId, entry.organId, entry.name), PeerText::name(entry.name).toHtmlEscaped());
}

void TransferOrderDlg::addRow(const QString& id, const QString& text)
{
    const bool excluded = m_excludedIds.contains(id);
    if (excluded && !m_showExcluded)
        return;
    auto* item = new QTreeWidgetItem(m_tree);
    auto* row = new UserItemWidget(id, text);
    if (excluded) {
        row->indicator()->setChecked(true);
        row->setEnabled(false);
    }
    m_tree->setItemWidget(item, 0, row);
}

void TransferOrderDlg::on_colleagueTreeWidget_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (previous) {
        if (auto* row = qobject_cast<UserItemWidget*>(m_tree->itemWidget(previous, 0))) {
            row->indicator()->setChecked(false);
            OnSelMember(row->id(), false);
        }
    }
    if (current) {
        if (auto* row = qobject_cast<UserItemWidget*>(m_tree->itemWidget(current, 0))) {
            row->indicator()->setChecked(true);
            OnSelMember(row->id(), true);
        }
    }
}

void TransferOrderDlg::OnSelMember(QString id, bool isAdd)
{
    if (isAdd && !m_selectedUserIds.contains(id))
        m_selectedUserIds << id;
    else if (!isAdd)
        m_selectedUserIds.removeAll(id);
}

void TransferOrderDlg::setSessionId(const QString& sessionId)
{
    m_view->clearMessages();
    HVSession* session = ChatSession::findSession(sessionId);
    if (!session)
        return;
    m_view->setSession(session);
    // A view takes one configuration for its life.
    if (!m_view->getModelAccess()) {
        m_view->configure(
            new CHVChatViewConfiguration(CHVChatViewMode(0), 1000, new MyChatViewModelAccess(session), 5));
    }
    m_view->loadLastMessages(kLastMessages, CTKSGraphicsView::kAllTypes);
    m_view->setAllCanSelected(true, true);
    m_view->setItemsHasUnread(false);
    preselectNewest();
}

void TransferOrderDlg::preselectNewest()
{
    // From the newest back: only those rows' bubbles are built.
    int selected = 0;
    for (int i = m_view->getCount() - 1; i >= 0 && selected < kPreselected; --i) {
        CHVChatViewItem* item = m_view->getItem(i);
        // Notice lines and the more-messages row are not messages to pass on.
        if (!item || item->getItemType() == ITEMTYPE_NOTICE || item->isMore())
            continue;
        item->setIsSelected(true);
        m_view->modifySelectItem(item, true);
        ++selected;
    }
}

void TransferOrderDlg::on_pushButtonCalendar_clicked()
{
    m_calendar->move(mapToGlobal(QPoint(200, height() - 290)));
    m_calendar->show();
}

void TransferOrderDlg::on_calendar_clicked(QDate date)
{
    m_calendar->hide();
    m_view->clearMessages();
    m_labelCalendarVal->setText(dateText(date));
    // The community's day, as in the history window.
    m_dayStart = uint(CommunityCalendar::dayStart(date));
    m_dayEnd = m_dayStart + kSecondsPerDay;
    int added = 0;
    m_view->loadMessagesBetween(m_dayStart, m_dayEnd, CTKSGraphicsView::kAllTypes, &added);
    m_view->setAllCanSelected(true, true);
    m_view->setItemsHasUnread(false);
}

void TransferOrderDlg::OnSearchDateMsgsComplete()
{
    OnSearchDateMsgsComplete(false);
}

void TransferOrderDlg::OnSearchDateMsgsComplete(bool bDefaultSel)
{
    int added = 0;
    m_view->loadMessagesBetween(m_dayStart, m_dayEnd, CTKSGraphicsView::kAllTypes, &added);
    if (bDefaultSel)
        preselectNewest();
}

void TransferOrderDlg::on_pushButtonSend_clicked()
{
    m_selectedMessageIds = m_view->getSelectedMsgIds();
    if (m_selectedUserIds.isEmpty()) {
        CHVMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("请选择转单对象"), CHVMessageBox::Ok);
        return;
    }
    if (m_singleChoice && m_selectedUserIds.size() > 1) {
        CHVMessageBox::error(this, QStringLiteral("人数错误"), QStringLiteral("选择人数不能超过1人"));
        return;
    }
    accept();
}

void TransferOrderDlg::on_pushButtonCancel_clicked()
{
    close();
}
