/*
 * Drives the page of one conversation: first load, title and title menu, sending with an optional
 * service notice, join prompts, and the menu's actions. Each step looks the session up again by
 * m_sessionId instead of keeping a pointer, because sessions can be deleted while the page is
 * open. Server calls run on pool threads with copied values, and results that touch sessions or
 * widgets are posted back to the GUI thread through qApp. Title lines and buttons are worked out
 * by updateTitleInfo from the session kind and the user's role; questions to the user go through
 * the replaceable entries of dialogs().
 */
#include "CMsgChatView.h"

#include "ApiService.h"
#include "AttachmentSendQueue.h"
#include "BackgroundWorker.h"
#include "CDetailsPage.h"
#include "CHVMessageBox.h"
#include "CListItemWidgetData.h"
#include "CTKSGraphicsView.h"
#include "ChatMessage.h"
#include "ChatNotices.h"
#include "ChatRoomWidget.h"
#include "ChatSession.h"
#include "ChatThemeDlg.h"
#include "ComplainDlg.h"
#include "EventMessageReceiver.h"
#include "GroupChat.h"
#include "HVConfiger.h"
#include "HVEventMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "HVUtils.h"
#include "IContextService.h"
#include "IImAccountService.h"
#include "JsOperations.h"
#include "MsgChatViewForm.h"
#include "NoticeMessage.h"
#include "PackMessage.h"
#include "PushMessageReceiver.h"
#include "QIconMenuButton.h"
#include "SelQuoteUserDlg.h"
#include "SelectUsersDlg.h"
#include "SessionData.h"
#include "TransferOrderDlg.h"
#include "addRoomMembers.h"

#include <QCheckBox>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <atomic>

namespace {

constexpr uint kMessageAdded = 16;
constexpr uint kChatRoomError = 26;
// Reported for a room this user cannot take part in as a member; onMessageEvent answers it with a
// prompt to join or to apply.
constexpr uint kAppEventShowMessagePage = 1001;
constexpr uint kAppEventOpenWebRoute = 1006;
constexpr uint kSessionDetailUpdate = 20;
// Number of messages asked for when a room's history has not been loaded yet; the other sessions
// show what is already held.
constexpr int kHistoryCount = 100;
constexpr int kPromptLookBack = 10;
// Message type compared first in addJoinPromptOnce, so that only notices are wrapped in a
// ChatMessage and examined further.
constexpr int kNoticeType = 12;

// Read once when a wait starts, so a new value counts for later waits and leaves a running one
// alone. Atomic, so it may be set from another thread.
std::atomic_int g_serviceNoticeWaitMs { 30000 };

const QString kBusiness = QStringLiteral("business");
const QString kIconFolder = QStringLiteral(":/Resources/msgpage/chatTitleMenu/");
const QString kTextNormal = QStringLiteral("QLabel{color:#7D8790;font:12px;border:0px;background-color:transparent;}");
const QString kTextHover = QStringLiteral("QLabel{color:#20A0FF;font:12px;border:0px;background-color:transparent;}");

// One row for each title button. The slot takes a bool because both toggled and clicked deliver
// one, which lets addTitleMenuButtons connect either signal to the same kind of member.
struct ButtonSpec
{
    CMsgChatView::TitleMenuFlag flag;
    // Serves as the button's label and as the stem of its picture files, so changing the label
    // means renaming the pictures too (see setIconAndText).
    const char* icon;
    const char* tip;
    // Becomes part of the object name through QLatin1String, so keep it plain ASCII, unlike the
    // two UTF-8 texts above.
    const char* name;
    void (CMsgChatView::*slot)(bool);
};

// The builder's fixed order.
const ButtonSpec kButtons[] = {
    { CMsgChatView::EditTitle, "主题", "编辑聊天主题", "EditTitle", &CMsgChatView::on_pushButtonEditTitle_clicked },
    { CMsgChatView::ChatStick, "置顶", "置顶聊天", "ChatStick", &CMsgChatView::on_pushButtonChatStick_clicked },
    { CMsgChatView::Purchase, "代购", "代购", "Purchase", &CMsgChatView::on_pushButtonPurchase_clicked },
    { CMsgChatView::Quote, "报价", "制作报价单", "Quote", &CMsgChatView::on_pushButtonQuote_clicked },
    { CMsgChatView::TransferOrder, "转单", "转单给其他同事", "TransferOrder",
        &CMsgChatView::on_pushButtonTransferOrder_clicked },
    { CMsgChatView::GroupChat, "群聊", "发起主题聊天", "GroupChat", &CMsgChatView::on_pushButtonGroupChat_clicked },
    { CMsgChatView::OrganDetail, "企业", "查看企业详情", "OrganDetail",
        &CMsgChatView::on_pushButtonOrganDetail_clicked },
    { CMsgChatView::ChatMember, "成员", "查看聊天成员", "ChatMember", &CMsgChatView::on_pushButtonChatMember_clicked },
    { CMsgChatView::Complain, "投诉", "发起投诉", "Complain", &CMsgChatView::on_pushButtonComplain_clicked },
    { CMsgChatView::ExitChat, "挂断", "结束服务", "ExitChat", &CMsgChatView::on_pushButtonExitChat_clicked },
};

// Treated as possibly null by the callers here, as are imService() and mySelf(); keep that test in
// new code.
IContextService* context()
{
    return HVPlatform::instance()->getContextService();
}

IImAccountService* imService()
{
    return HVPlatform::instance()->getImAccountService();
}

HVUser* mySelf()
{
    IContextService* ctx = context();
    return ctx ? ctx->GetMySelf() : nullptr;
}

QString myId()
{
    HVUser* me = mySelf();
    return me ? me->getID() : QString();
}

// Users as the store holds them; the background detail load fetched the
// session's users, so the GUI thread never waits for the server here.
HVUser* knownUser(const QString& buid)
{
    IContextService* ctx = context();
    return ctx && !buid.isEmpty() ? ctx->GetUser(buid) : nullptr;
}

// "nick-organisation" of each user (the organisation only for members of
// one), joined with "、".
QString memberTopic(const QList<HVUser*>& users)
{
    // For example, A of organisation X together with B, who belongs to none, gives "A-X、B". An
    // empty list gives an empty topic.
    QStringList names;
    for (HVUser* user : users) {
        QString name = user->getNick();
        if (user->BelongingtoEnterprise())
            name += QLatin1Char('-') + user->getOrgsName();
        names << name;
    }
    return names.join(QStringLiteral("、"));
}

// True once a single group is configured. updateTitleInfo then leaves out the quote and purchase
// buttons it asks for by name, and onAddIndoorStaff lengthens the staff id.
bool singleGroup()
{
    return !HVConfiger::instance()->getSingleGroup().isEmpty();
}

void setIconAndText(QIconMenuButton* button, const QString& icon)
{
    // Pictures are found by the label: "置顶" uses "置顶-默认.png" at rest and "置顶-选中.png" for the two
    // other states. A label without such a pair in the resource folder has no picture.
    const QString selected = kIconFolder + icon + QStringLiteral("-选中.png");
    button->SetIcon(kIconFolder + icon + QStringLiteral("-默认.png"), selected, selected, 24);
    button->SetText(icon, kTextNormal, kTextHover, kTextHover);
}

// Types that sendMessage hands to the upload queue instead of sending them directly.
bool isFileType(uint type)
{
    return type == 5 || type == 6 || type == 7;
}

} // namespace

namespace {

// The program's own dialogs where they exist; the others stay empty until
// their dialogs fill them in.
CMsgChatView::Dialogs defaultDialogs()
{
    // The entries that return a bool write their output arguments only after the dialog was
    // accepted. On false the caller must treat those arguments as unset and stop.
    CMsgChatView::Dialogs dialogs;
    dialogs.editTheme = [](QWidget* parent, const QString& theme, QString& chosen) {
        ChatThemeDlg dialog(parent);
        dialog.setTitle(QStringLiteral("编辑聊天主题"));
        dialog.setTheme(theme);
        dialog.setOkButtonText(QStringLiteral("确定"));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosen = dialog.theme();
        return true;
    };
    dialogs.complain = [](QWidget* parent, int unionId, int myOrganId, int organId) {
        ComplainDlg dialog(false, parent);
        dialog.setComplainInfo(unionId, myOrganId, organId, QString(), QString());
        dialog.exec();
    };
    dialogs.selectUsers = [](QWidget* parent, const QStringList& memberIds, int unionId, const QString& topic,
                              QStringList& chosenIds, QString& chosenTopic) {
        SelectUsersDlg dialog(parent);
        dialog.setMemberIds(memberIds);
        dialog.setSelectParams(11, unionId, topic);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosenIds = dialog.selectedIds();
        chosenTopic = dialog.topic();
        return true;
    };
    dialogs.selectQuoteUser = [](QWidget* parent, const QString& sessionId, QStringList& chosenIds) {
        SelQuoteUserDlg dialog(sessionId, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosenIds = dialog.selectedIds();
        return true;
    };
    dialogs.pickServiceStaff = [](QWidget* parent, int mode, int groupId, QStringList& chosenIds) {
        // Mode 3 is the one that needs a group id, and it is set before loadMembers runs.
        // on_pushButtonTransferOrder_clicked passes mode 2 with group 0 for a service session, and
        // mode 3 with the union id for a group service session.
        addRoomMembers dialog(mode, true, false, parent);
        if (mode == 3)
            dialog.setGroupId(groupId);
        dialog.loadMembers();
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosenIds = dialog.selectedIds();
        return true;
    };
    dialogs.pickColleague = [](QWidget* parent, const QString& excludedId, const QString& sessionId,
                                QStringList& userIds, QStringList& messageIds) {
        // The excluded id, the user's own in transferToColleague, is set before the members are
        // loaded. The user may accept without picking messages, so messageIds can come back empty.
        TransferOrderDlg dialog(0, true, false, parent);
        dialog.setExcludedIds(QStringList { excludedId });
        dialog.loadMembers();
        dialog.setSessionId(sessionId);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        userIds = dialog.selectedUserIds();
        messageIds = dialog.selectedMessageIds();
        return true;
    };
    dialogs.showOrganDetail = [](QWidget* parent, int organId) {
        CDetailsPage dialog(parent);
        // Zero or less means that no organisation is known; the dialog then opens without one
        // being set.
        if (organId > 0)
            dialog.setOrganId(organId);
        dialog.exec();
    };
    dialogs.confirmExit = [](QWidget* parent) {
        // Compared with Yes, so cancelling or any other result counts as a refusal.
        return CHVMessageBox::question(parent, QStringLiteral("退出聊天室"),
                   QStringLiteral("退出后将不会再接收此群聊消息，确认退出该聊天室？"),
                   CHVMessageBox::Yes | CHVMessageBox::Cancel)
            == CHVMessageBox::Yes;
    };
    return dialogs;
}

} // namespace

// One set shared by every view, built at the first call and handed out by reference so that
// entries can be replaced. Handlers test an entry before calling it, since calling an empty
// std::function throws; an empty entry simply switches that action off.
CMsgChatView::Dialogs& CMsgChatView::dialogs()
{
    static Dialogs instance = defaultDialogs();
    return instance;
}

void CMsgChatView::setServiceNoticeWaitMs(int ms)
{
    g_serviceNoticeWaitMs.store(ms);
}

CMsgChatView::CMsgChatView(QWidget* parent, const QString& sessionId)
    : CChatViewBase(parent, sessionId)
{
    connect(PushMessageReceiver::instance(), &PushMessageReceiver::messageReceived, this, &CMsgChatView::onPushMessage);
    initView();
}

// The body runs before this class's own members are destroyed, so the bubbles are gone before
// m_transientNotices frees the notices they refer to.
CMsgChatView::~CMsgChatView()
{
    // The chat view's bubbles point at the view-owned notices.
    m_ui->graphicsViewChat->clearMessages();
}

void CMsgChatView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

// ---- First load, title and title menu ----------------------------------------------

void CMsgChatView::initView()
{
    // Two loads start side by side: the details in the background, ending in onInitCompleted, and
    // the messages. The background task gets only a copy of the id and finds the session itself,
    // so it never touches the view from its own thread. For an unknown session neither load
    // starts.
    if (HVSession* session = ChatSession::findSession(m_sessionId)) {
        const QString id = m_sessionId;
        BackgroundWorker::instance()->start(
            [id]() -> void* {
                ChatSession::loadSessionDetail(id, false);
                return ChatSession::findSession(id);
            },
            static_cast<CChatViewBase*>(this), &CChatViewBase::onInitCompleted);
        // Only a room whose history is still missing needs fetching.
        // on_pushButtonGroupChat_clicked marks its new room as loaded, so that room takes the
        // direct path here.
        if (session->getType() != HV_SESSION_ROOM || ChatSession(session).isHistoryLoaded())
            loadSessionMessages();
        else
            ChatSession::loadHistoryAsync(session, kHistoryCount);
    }
    // UniqueConnection keeps a repeated initView from connecting twice, which would announce each
    // stick change twice.
    connect(
        m_ui->graphicsViewChat, &CTKSGraphicsView::sgChatStick, this, &CMsgChatView::onChatStick, Qt::UniqueConnection);
}

// Builds the title lines and asks for buttons by session kind and role. It may run again, for
// instance once details have arrived: the lines are then replaced, while buttons are only added,
// never removed here. Users come from the store, so someone not yet known there is left out until
// a later call.
void CMsgChatView::updateTitleInfo()
{
    HVSession* session = ChatSession::findSession(m_sessionId);
    if (!session)
        return;
    const ChatSession chat(session);
    HVUser* me = mySelf();
    const QString mine = me ? me->getID() : QString();
    const QString myOrgan = me ? me->getOrgId() : QString();
    const bool agent = SessionData::isCustomerService();
    const bool single = singleGroup();
    // Decides the role in most branches: an admin of an organisation session sees the other party,
    // a member who is not one sees the admins.
    const bool admin = session->admins().contains(mine);
    QStringList lines;

    switch (chat.getSessionKind()) {
    case ChatSessionOrgan:
    case ChatSessionUnion: {
        const bool alliance = chat.getSessionKind() == ChatSessionUnion;
        // The other side belongs to the user's own organisation, so the nick alone is enough and
        // no trade buttons are asked for.
        if (chat.getOrganId() == myOrgan) {
            lines << chat.getNick();
            m_ui->pushButtonPhone->show();
            addTitleMenuButtons(ChatStick);
            addTitleMenuButtons(GroupChat);
        } else if (!admin) {
            addTitleMenuButtons(ChatStick);
            // Each known admin adds two lines, organisation then nick: admins A of X and B of Y
            // give X, A, Y, B. One admin from the user's own organisation is enough for the quote
            // button, and a second one adds nothing because existing buttons are skipped.
            for (const QString& adminId : session->admins()) {
                HVUser* user = knownUser(adminId);
                if (!user)
                    continue;
                lines << user->getOrgsName() << user->getNick();
                if (user->getOrgId() == myOrgan && !single)
                    addTitleMenuButtons(Quote);
            }
            addTitleMenuButtons(TitleMenuFlags(0x50));
        } else {
            // The store is needed only to decide on the organisation line. The nick comes from the
            // session, so the title still has a line when the peer is not known yet.
            HVUser* peer = knownUser(chat.getBuid());
            if (peer && peer->BelongingtoEnterprise())
                lines << chat.getOrganAbbr();
            lines << chat.getNick();
            m_ui->pushButtonPhone->show();
            m_ui->pushButtonApplyStick->show();
            addTitleMenuButtons(ChatStick);
            if (!single) {
                if (SessionData::isVekOrgan())
                    addTitleMenuButtons(Purchase);
                addTitleMenuButtons(Quote);
            }
            // The two masks differ in bit 0x4 alone, so a ChatSessionUnion session asks for one
            // flag more than a ChatSessionOrgan one. Both include the 0x50 used for members who
            // are not admins. Changing the enum's values changes what these masks select.
            addTitleMenuButtons(TitleMenuFlags(alliance ? 0x156 : 0x152));
        }
        break;
    }
    case ChatSessionService:
        // The two ends see different titles: the agent sees who is asking, the customer sees a
        // fixed service name.
        if (agent) {
            lines << chat.getOrganAbbr() << chat.getNick();
            m_ui->pushButtonQuickReply->show();
            m_ui->pushButtonPhone->show();
            addTitleMenuButtons(TitleMenuFlags(0x10a));
        } else {
            lines << QStringLiteral("锦栈通客服");
            m_ui->pushButtonPhone->show();
        }
        break;
    case ChatSessionGroup:
    case ChatSessionKeyedGroup: {
        lines << session->getName();
        if (admin)
            m_ui->pushButtonApplyStick->show();
        addTitleMenuButtons(ChatStick);
        if (admin)
            addTitleMenuButtons(EditTitle);
        // Counts the different organisations among the members the store knows: members of 7, 7
        // and 9 give two, which is enough for a quote. Members not found are not counted, so the
        // button may appear only at a later call.
        QSet<QString> organs;
        for (const QString& member : session->members()) {
            if (HVUser* user = knownUser(member))
                organs.insert(user->getOrgId());
        }
        if (organs.size() >= 2 && !single)
            addTitleMenuButtons(Quote);
        addTitleMenuButtons(ChatMember);
        break;
    }
    case ChatSessionGroupService:
        if (agent) {
            lines << chat.getOrganAbbr() << chat.getNick();
            m_ui->pushButtonPhone->show();
            if (!single)
                addTitleMenuButtons(ChatStick);
            addTitleMenuButtons(TitleMenuFlags(0x10a));
        } else {
            lines << (single ? QStringLiteral("客服") : QStringLiteral("客服-") + chat.getUnionName());
            m_ui->pushButtonPhone->show();
            if (!single)
                addTitleMenuButtons(ChatStick);
        }
        break;
    default:
        break;
    }
    // Also reached for an unlisted kind, with no lines at all; only the union name is then passed
    // on.
    setTitleLines(lines, chat.getUnionName());
}

// Creates the flagged buttons that do not exist yet, so overlapping masks and repeated calls are
// harmless. Table order holds only within one call, since each button is appended to the layout:
// in a group, ChatStick is requested before EditTitle and therefore stands first, although the
// table lists them the other way round.
void CMsgChatView::addTitleMenuButtons(TitleMenuFlags flags)
{
    for (const ButtonSpec& spec : kButtons) {
        if (!flags.testFlag(spec.flag) || m_titleButtons.contains(spec.flag))
            continue;
        auto* button = new QIconMenuButton(this);
        const bool stick = spec.flag == ChatStick;
        button->setObjectName(QStringLiteral("titleMenu") + QLatin1String(spec.name));
        button->setFixedSize(stick ? 50 : 40, 40);
        button->setCheckable(stick);
        button->setStyleSheet(QStringLiteral("QPushButton{border:0px;background-color:transparent;}"));
        setIconAndText(button, QString::fromUtf8(spec.icon));
        button->SetToolTip(1, QString::fromUtf8(spec.tip), 300);
        button->setCursor(Qt::PointingHandCursor);
        m_ui->horizontalLayoutTitleMenu->addWidget(button);
        m_titleButtons.insert(spec.flag, button);
        // The stick button is checkable and reports its new state through toggled; the others
        // report plain clicks. Any setChecked on it therefore needs blocked signals, as in
        // dressStickButton.
        connect(button, stick ? &QPushButton::toggled : &QPushButton::clicked, this, spec.slot);
    }
    // The state may have been set before the button existed, so it is applied again now.
    if (flags.testFlag(ChatStick))
        setStickState(m_stuck);
}

// Keeps the state even when there is no stick button yet; addTitleMenuButtons dresses the button
// from m_stuck once it is made.
void CMsgChatView::setStickState(bool stuck)
{
    m_stuck = stuck;
    dressStickButton();
}

void CMsgChatView::dressStickButton()
{
    QIconMenuButton* button = m_titleButtons.value(ChatStick);
    if (!button)
        return;
    // The look follows the state without raising toggled again.
    const QSignalBlocker blocker(button);
    button->setChecked(m_stuck);
    button->SetChecked(m_stuck);
    setIconAndText(button, m_stuck ? QStringLiteral("取消置顶") : QStringLiteral("置顶"));
    button->SetToolTip(1, m_stuck ? QStringLiteral("取消置顶聊天") : QStringLiteral("置顶聊天"), 300);
}

// Stick request from the chat area. It takes the same path as the title button, telling the
// listeners first and then updating the button, so both controls stay in step.
void CMsgChatView::onChatStick(bool bStick)
{
    emit sgChatStick(bStick);
    setStickState(bStick);
}

void CMsgChatView::on_pushButtonChatStick_clicked(bool checked)
{
    emit sgChatStick(checked);
    setStickState(checked);
}

void CMsgChatView::onCloseSession(QString id)
{
    emit closeSession(id);
}

void CMsgChatView::onAddIndoorStaff()
{
    HVSession* session = ChatSession::findSession(m_sessionId);
    if (!session)
        return;
    // The duty map is keyed by organisation id as text; without an entry for the user's own
    // organisation nobody is added.
    const QString key = QString::number(SessionData::getUserInfo().organID);
    QString staff = session->dutyMap().value(key).toString();
    if (staff.isEmpty())
        return;
    // With a single group configured the id is extended by "a" and the group: staff 88 and group 5
    // give "88a5". The extended id is used both for the local session and for the service.
    if (singleGroup())
        staff += QLatin1Char('a') + HVConfiger::instance()->getSingleGroup();
    // Added to the local session before the member tree is refreshed at the end.
    session->addUser(staff);
    // Only the new member is written: a whole-list write could drop members
    // that arrived after this copy was read.
    if (IImAccountService* im = imService())
        im->AddMembers(m_sessionId, staff);
    m_ui->widgetChatRoom->updateMemberTree(m_sessionId);
}

// ---- Sending and notices ------------------------------------------------------------

void CMsgChatView::sendMessage(HVMessage message)
{
    HVSession* session = ChatSession::findSession(m_sessionId);
    const int kind = ChatSession::getSessionKind(m_sessionId);
    // A notice is asked for only when a customer writes into a service session that has exactly
    // one member, and no earlier request is still running. Once a request has ended and the
    // session still has one member, the next message asks again.
    const bool askNotice = !SessionData::isCustomerService() && session && session->members().size() == 1
        && (kind == ChatSessionService || kind == ChatSessionGroupService) && !m_waitingNotice;

    const QString me = myId();
    // Sender id, underscore, fresh GUID. The id is fixed before anything is stored, queued or
    // held, because those places later find the message by it.
    message.setID(me + QLatin1Char('_') + HVUtils::createObjGuid());
    message.setSenderId(me);

    // Files are not held back: the upload starts, the queue takes over the sending, and the store
    // shows the message at once. If a notice is due, the wait starts with nothing held, but text
    // typed during it is still held by the branch further down.
    if (isFileType(message.getType())) {
        ChatMessage::startUpload(&message);
        AttachmentSendQueue::instance()->add(message);
        if (IContextService* ctx = context())
            ctx->OnAddMessage(message, true);
        if (askNotice)
            waitForServiceNotice(false, message);
        return;
    }

    const QString body = message.getBody();
    // Each listed word found sends its own prompt, so two hits give two prompts, and the message
    // itself still goes on. Empty words are skipped because every text contains the empty string.
    for (const SensitiveWord& word : SessionData::getSensitiveWords()) {
        if (!word.sensitiveWord.isEmpty() && body.contains(word.sensitiveWord))
            sendNoticeMessage(word.prompt, 1, m_sessionId);
    }
    if (askNotice) {
        // Shown at once, sent once the agent request is over.
        waitForServiceNotice(true, message);
        return;
    }
    if (m_waitingNotice && m_noticeWait) {
        // Behind the held one: the order typed is the order sent.
        holdMessage(message);
        return;
    }
    if (IContextService* ctx = context())
        ctx->OnAddMessage(message, true);
    if (IImAccountService* im = imService())
        im->SendIMMessage(m_sessionId, message);
}

// State of one wait, shared by the view and the finish callback so that held messages outlive a
// closed view. It is used on the GUI thread only, hence no lock.
struct CMsgChatView::NoticeWait
{
    bool done = false;
    QList<HVMessage> held;
};

void CMsgChatView::holdMessage(const HVMessage& message)
{
    HVMessage copy;
    copy = message;
    m_noticeWait->held << copy;
    // The chat view learns that this id is on hold before the store is told of the message, so the
    // mark is in place by the time it is shown.
    m_ui->graphicsViewChat->holdSending(message.getID());
    if (IContextService* ctx = context())
        ctx->OnAddMessage(message, true);
}

// Starts the notice request in the pool together with a deadline. Whichever ends first sends the
// held messages in typed order and, if it was the request, the notice after them. Timer and
// watcher hang on qApp and not on the view, so closing the page does not lose what was typed.
void CMsgChatView::waitForServiceNotice(bool holdFirst, const HVMessage& message)
{
    m_waitingNotice = true;
    auto wait = std::make_shared<NoticeWait>();
    m_noticeWait = wait;
    if (holdFirst)
        holdMessage(message);
    const QString sessionId = m_sessionId;
    QPointer<CMsgChatView> view(this);

    // Runs once: at the task's end or at the deadline, whichever is first.
    auto finish = [wait, view, sessionId](const NoticeMessage* notice) {
        // The later of the two ends here. With a wait of 30000 ms and an answer after 40 s, the
        // held messages go out at 30 s and the late notice is dropped.
        if (wait->done)
            return;
        wait->done = true;
        // The view may have been closed meanwhile; only its own state and bubbles depend on it,
        // the sending below does not.
        if (view) {
            view->m_waitingNotice = false;
            if (view->m_noticeWait == wait)
                view->m_noticeWait.reset();
        }
        for (const HVMessage& held : qAsConst(wait->held)) {
            // Its send time-out counts from now.
            if (view)
                view->m_ui->graphicsViewChat->releaseSending(held.getID());
            if (IImAccountService* im = imService())
                im->SendIMMessage(sessionId, held);
        }
        if (notice && !notice->getText().isEmpty()) {
            if (IImAccountService* im = imService())
                im->SendIMMessage(sessionId, *notice);
        }
    };

    auto* watcher = new QFutureWatcher<NoticeMessage>(qApp);
    // Connected before setFuture, so a task that ends quickly cannot finish unnoticed. The watcher
    // deletes itself here even when the deadline has already done the work.
    QObject::connect(watcher, &QFutureWatcher<NoticeMessage>::finished, qApp, [watcher, finish] {
        const NoticeMessage notice = watcher->result();
        finish(&notice);
        watcher->deleteLater();
    });
    QTimer::singleShot(g_serviceNoticeWaitMs.load(), qApp, [finish] { finish(nullptr); });
    watcher->setFuture(
        QtConcurrent::run([sessionId] { return ChatSession::makeServiceNotice(ChatSession::findSession(sessionId)); }));
}

// Adapts the title or offers to join where needed, then passes the event to the base class. A room
// error for another session, or for one no longer known, stops here and does not reach the base.
void CMsgChatView::onMessageEvent(uint type, HVEventMessage msg)
{
    if (type == kMessageAdded && msg.getID() == m_sessionId) {
        IContextService* ctx = context();
        HVMessage* message = ctx ? ctx->GetHVMessage(m_sessionId, msg.getInfoString()) : nullptr;
        // Only rooms with this id prefix take their title from the latest message of someone else;
        // one's own messages leave it alone.
        if (message && message->getSenderId() != myId() && m_sessionId.startsWith(QLatin1String("hctprojectroom_"))) {
            // From the sender fields, never the content's own "nick".
            const QString business = QStringLiteral("business");
            setTitleLines({ message->getExtendParam(QStringLiteral("organAbbr"), business).toString()
                              + QLatin1Char('-') + message->getExtendParam(QStringLiteral("nick"), business).toString() },
                QString());
        }
    } else if (type == kChatRoomError) {
        if (msg.getID() != m_sessionId || !ChatSession::findSession(m_sessionId))
            return;
        addJoinPrompt();
    }
    CChatViewBase::onMessageEvent(type, msg);
}

// The caller must have checked that the session exists. The user is first taken out of the local
// member list, then a pool task looks for a colleague in the room: with one the prompt offers to
// join directly, without one to apply. Only the id is captured, so the prompt is added even if the
// page has been closed.
void CMsgChatView::addJoinPrompt()
{
    HVSession* session = ChatSession::findSession(m_sessionId);
    session->removeUser(SessionData::getUserInfo().buID);
    const QString sessionId = m_sessionId;
    // Finding a colleague may ask the server for the room's details.
    auto* watcher = new QFutureWatcher<bool>(qApp);
    QObject::connect(watcher, &QFutureWatcher<bool>::finished, qApp, [watcher, sessionId] {
        addJoinPromptOnce(sessionId, watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([sessionId] { return ChatSession::hasMyOrganMember(sessionId); }));
}

// Returns false when the session is gone or the same prompt is already near the end of the
// conversation, so repeated room errors do not pile up prompts.
bool CMsgChatView::addJoinPromptOnce(const QString& sessionId, bool direct)
{
    HVSession* session = ChatSession::findSession(sessionId);
    if (!session)
        return false;
    const QString businessType = direct ? QStringLiteral("muc_directJoin") : QStringLiteral("muc_applyjoin");
    const QString text = direct ? QStringLiteral("您当前未参与该会话，是否立即加入？")
                                : QStringLiteral("您当前未参与该会话，是否申请加入？");
    const QString linkText = direct ? QStringLiteral("立即加入") : QStringLiteral("申请加入");

    const QList<HVMessage*> messages = ChatSession::getSortedMessages(session);
    // Walks back from the end over at most ten messages of any type: with 12 messages, indices 11
    // down to 2 are looked at. Older prompts do not count, so the offer can appear again once
    // enough has been written after it.
    for (int i = messages.size() - 1, seen = 0; i >= 0 && seen < kPromptLookBack; --i, ++seen) {
        if (messages.at(i)->getType() != kNoticeType)
            continue;
        const ChatMessage notice(*messages.at(i));
        // Business type, text and link must all match; an offer to apply therefore does not
        // suppress one to join directly.
        if (notice.getBusinessType() == businessType && notice.getText() == text
            && notice.getLocalParam(QStringLiteral("linkText")).toString() == linkText)
            return false;
    }

    NoticeMessage prompt;
    prompt.setID(sessionId + QLatin1Char('_') + HVUtils::createObjGuid());
    prompt.setSenderId(myId());
    prompt.setSessionId(sessionId);
    prompt.setTime(HVUtils::getCurrentTimestamp());
    prompt.setSubtype(0);
    prompt.setText(text);
    setMessageLinkText(prompt, linkText);
    prompt.setBusinessType(businessType);
    if (IContextService* ctx = context())
        ctx->OnAddMessage(prompt, true);
    return true;
}

void CMsgChatView::onPushMessage(PushMessage message)
{
    // Text that is not a number converts to 0 and is ignored like any other code.
    const int code = message.busiType.toInt();
    if (code != 4003 && code != 4004)
        return;
    const QVariant organ = message.params.value(QStringLiteral("organId"));
    HVSession* session = ChatSession::findSession(m_sessionId);
    // Every open view receives each push, so only the one whose session belongs to the named
    // organisation may show it. A push without an organisation is dropped.
    if (!organ.isValid() || !session || organ.toString() != ChatSession(session).getOrganId())
        return;
    auto notice = std::make_unique<NoticeMessage>();
    notice->setID(m_sessionId + QLatin1Char('_') + HVUtils::createObjGuid());
    notice->setSessionId(m_sessionId);
    notice->setSenderId(myId());
    notice->setTime(HVUtils::getCurrentTimestamp());
    notice->setText(message.content);
    // Shown only here: neither stored nor sent, and owned by this view.
    m_ui->graphicsViewChat->addMessage(notice.get());
    // Moving the unique_ptr leaves the notice at the same address, so the pointer given to the
    // chat view above stays valid until the destructor clears the bubbles.
    m_transientNotices.push_back(std::move(notice));
}

// ---- Title-menu actions -------------------------------------------------------------

void CMsgChatView::openWebRoute(const QString& route, const QVariantMap& params)
{
    HVEventMessage event;
    event.setInfoString(makeOpenTabScript(route, params));
    EventMessageReceiver::instance()->sendEvent(kAppEventOpenWebRoute, event);
}

void CMsgChatView::on_pushButtonPurchase_clicked(bool)
{
    HVSession* session = ChatSession::findSession(m_sessionId);
    if (!session)
        return;
    const ChatSession chat(session);
    openWebRoute(QStringLiteral("t_behalfinquiry"),
        QVariantMap { { QStringLiteral("roomId"), m_sessionId }, { QStringLiteral("recvOID"), chat.getOrganId() },
            { QStringLiteral("recvOrg"), chat.getOrganAbbr() }, { QStringLiteral("recvUID"), chat.getUserId() },
            { QStringLiteral("recvName"), chat.getNick() }, { QStringLiteral("recvBuId"), chat.getBuid() },
            { QStringLiteral("quoUnionID"), chat.getUnionId() }, { QStringLiteral("union"), chat.getUnionName() } });
}

void CMsgChatView::on_pushButtonQuote_clicked(bool)
{
    HVSession* session = ChatSession::findSession(m_sessionId);
    if (!session)
        return;
    const ChatSession chat(session);
    // These stay empty when no recipient can be found, for example when a group dialog is accepted
    // without a choice or the chosen user is not in the store. The quote page is opened all the
    // same, with an empty recipient.
    QString organId, organ, userId, buid, nick;
    auto takeUser = [&](HVUser* user, const QString& memberId) {
        organId = user->getOrgId();
        organ = user->getOrgsName();
        userId = QString::number(user->getExtID());
        buid = memberId;
        nick = user->getNick();
    };
    HVUser* me = mySelf();
    switch (chat.getSessionKind()) {
    case ChatSessionOrgan:
    case ChatSessionUnion:
        // An admin of the session quotes to the other party, whose data the session itself
        // carries, so no user lookup is needed.
        if (me && session->admins().contains(me->getID())) {
            organId = chat.getOrganId();
            organ = chat.getOrganAbbr();
            userId = chat.getUserId();
            buid = chat.getBuid();
            nick = chat.getNick();
        } else {
            // The last admin of another organisation is the recipient.
            for (const QString& adminId : session->admins()) {
                HVUser* user = knownUser(adminId);
                if (user && (!me || user->getOrgId() != me->getOrgId()))
                    takeUser(user, adminId);
            }
        }
        break;
    case ChatSessionGroup:
    case ChatSessionKeyedGroup: {
        QStringList chosen;
        // Cancelling gives up the whole action, unlike accepting without a choice.
        if (!dialogs().selectQuoteUser || !dialogs().selectQuoteUser(this, m_sessionId, chosen))
            return;
        if (!chosen.isEmpty()) {
            if (HVUser* user = knownUser(chosen.first()))
                takeUser(user, user->getID());
        }
        break;
    }
    default:
        break;
    }
    openWebRoute(QStringLiteral("t_quotoactive"),
        QVariantMap { { QStringLiteral("roomId"), m_sessionId }, { QStringLiteral("recvOID"), organId },
            { QStringLiteral("recvOrg"), organ }, { QStringLiteral("recvUID"), userId },
            { QStringLiteral("recvName"), nick }, { QStringLiteral("recvBuid"), buid },
            { QStringLiteral("quoUnionID"), chat.getUnionId() }, { QStringLiteral("union"), chat.getUnionName() } });
}

// Customers' side and agents part here: other users pass chosen messages to a colleague, while an
// agent hands over the service session itself and may do so only for the two service kinds.
void CMsgChatView::on_pushButtonTransferOrder_clicked(bool)
{
    HVSession* session = ChatSession::findSession(m_sessionId);
    if (!session)
        return;
    if (!SessionData::isCustomerService()) {
        transferToColleague();
        return;
    }
    const int kind = ChatSession::getSessionKind(m_sessionId);
    if (kind != ChatSessionService && kind != ChatSessionGroupService)
        return;
    const int groupId = ChatSession(session).getUnionId().toInt();
    QStringList chosen;
    if (!dialogs().pickServiceStaff
        || !dialogs().pickServiceStaff(
            this, kind == ChatSessionService ? 2 : 3, kind == ChatSessionService ? 0 : groupId, chosen)
        || chosen.isEmpty())
        return;
    const int staffId = chosen.first().toInt();
    const QString sessionId = m_sessionId;
    // The dialog's result is reduced to numbers and strings before the task starts. The two
    // service kinds use different calls with different reply types, so only the success flag
    // leaves the branches.
    QtConcurrent::run([sessionId, staffId, groupId, kind] {
        bool success = false;
        if (kind == ChatSessionService) {
            ApiResponse<QString> reply;
            ApiService::instance()->transferServiceSession(sessionId, staffId, &reply);
            success = reply.isSuccess();
        } else {
            ApiResponse<void*> reply;
            ApiService::instance()->transferGroupServiceSession(sessionId, staffId, groupId, &reply);
            success = reply.isSuccess();
        }
        if (!success)
            return;
        // The conversation leaves this agent only once the server took it over.
        QMetaObject::invokeMethod(qApp, [sessionId] {
            // Looked up again on the GUI thread, since the session may have gone while the server
            // was answering.
            HVSession* handed = ChatSession::findSession(sessionId);
            if (handed && context())
                context()->OnDeleteSession(handed);
        });
    });
}

// Sends a colleague a card that refers to chosen messages of this session. Call it only when the
// session exists; on_pushButtonTransferOrder_clicked has checked that.
void CMsgChatView::transferToColleague()
{
    HVSession* session = ChatSession::findSession(m_sessionId);
    const ChatSession chat(session);
    QStringList colleagues;
    QStringList messageIds;
    if (!dialogs().pickColleague
        || !dialogs().pickColleague(this, SessionData::getUserInfo().buID, m_sessionId, colleagues, messageIds)
        || colleagues.isEmpty())
        return;
    HVUser* me = mySelf();
    const QString mine = me ? me->getID() : QString();
    const QString linkTitle
        = (me ? me->getNick() : QString()) + QLatin1Char('-') + chat.getNick() + QStringLiteral("聊天记录");
    QString linkDesc;
    // The description previews the last chosen message, while the card's text lists all ids:
    // picking a and b gives the text "a,b" and a preview of b. With nothing picked no description
    // is set.
    if (!messageIds.isEmpty()) {
        if (HVMessage* last = session->getMessage(messageIds.last()))
            linkDesc = CListItemWidgetData::lastMessageText(last, mine);
    }
    const QString colleague = colleagues.first();
    const QString peer = chat.getBuid();
    const QString unionId = chat.getUnionId();
    const QString sessionId = m_sessionId;
    // Opening the private session may ask the server and wait for it.
    QtConcurrent::run([=] {
        HVSession* target = ChatSession::openPrivateSession(colleague, peer, unionId, true);
        if (!target)
            return;
        const QString targetId = target->getID();
        ChatSession::joinChatRoom(targetId);
        // Leaves a second between joining the room and sending into it. This blocks a pool thread,
        // not the GUI.
        QThread::sleep(1);
        PackMessage pack;
        // Ids follow the sender's scheme: receivers, the room's echo included,
        // keep no other, so a pack under the colleague's id came back as a
        // second card and the first one was never confirmed.
        pack.setID(QStringLiteral("%1_%2").arg(mine, HVUtils::createObjGuid()));
        pack.setSessionId(targetId);
        pack.setSenderId(mine);
        pack.setContentParam(QStringLiteral("roomId"), sessionId);
        pack.setContentParam(QStringLiteral("linkTitle"), linkTitle);
        if (!messageIds.isEmpty())
            pack.setContentParam(QStringLiteral("linkDesc"), linkDesc);
        pack.setContentParam(QStringLiteral("text"), messageIds.join(QLatin1Char(',')));
        if (IImAccountService* im = imService())
            im->SendIMMessage(targetId, pack);
    });
}

void CMsgChatView::on_pushButtonComplain_clicked(bool)
{
    HVSession* session = ChatSession::findSession(m_sessionId);
    HVUser* me = mySelf();
    if (!session || !me || !dialogs().complain)
        return;
    const ChatSession chat(session);
    dialogs().complain(this, chat.getUnionId().toInt(), me->getOrgId().toInt(), chat.getOrganId().toInt());
}

void CMsgChatView::on_pushButtonOrganDetail_clicked(bool)
{
    if (!dialogs().showOrganDetail)
        return;
    HVSession* session = ChatSession::findSession(m_sessionId);
    // Opens even without a session: organisation 0 is passed, which the default dialog takes as
    // none.
    dialogs().showOrganDetail(this, session ? ChatSession(session).getOrganId().toInt() : 0);
}

// Creates a themed room from this chat's members and the people ticked, starting from a proposed
// topic. The dialog and all reading of users happen first on the GUI thread; only the building of
// the room and the server call go to the pool.
void CMsgChatView::on_pushButtonGroupChat_clicked(bool)
{
    HVSession* session = ChatSession::findSession(m_sessionId);
    HVUser* me = mySelf();
    if (!session || !me || !dialogs().selectUsers)
        return;
    const ChatSession chat(session);
    HVUser* peer = knownUser(chat.getBuid());
    QList<HVUser*> named { me };
    if (peer)
        named << peer;
    const QString topic = memberTopic(named);
    const int unionId = chat.getUnionId().toInt();
    QStringList chosen;
    QString chosenTopic;
    if (!dialogs().selectUsers(this, session->members(), unionId, topic, chosen, chosenTopic))
        return;
    // A topic the user left as offered names the people of the new room, the
    // ones ticked too: kept as it was, it named only the two of this chat.
    if (chosenTopic == topic) {
        for (const QString& id : chosen) {
            HVUser* user = knownUser(id);
            if (user && !named.contains(user))
                named << user;
        }
        chosenTopic = memberTopic(named);
    }

    // The pool task gets copies only; the button is reached through a guard.
    QPointer<QIconMenuButton> button = m_titleButtons.value(GroupChat);
    // Disabled until the server has replied, so a second click cannot start another room
    // meanwhile.
    if (button)
        button->setEnabled(false);
    const QString mine = me->getID();
    QString avatars = me->getAvatar();
    if (peer)
        avatars += QLatin1Char(';') + peer->getAvatar();
    const QStringList members = session->members();
    const QString unionText = chat.getUnionId();
    const QString unionName = chat.getUnionName();
    const QString buid = chat.getBuid();
    QtConcurrent::run([=] {
        // Without a positive union id the room gets a plain group id, otherwise one keyed by that
        // id. Text that is not a number converts to 0 and so counts as none.
        const QString roomId = unionId < 1 ? ChatSession::newSessionId(ChatSessionGroup, QString())
                                           : ChatSession::newSessionId(ChatSessionKeyedGroup, QString::number(unionId));
        ChatSession room;
        room->setID(roomId);
        room->setType(HV_SESSION_ROOM);
        room->setName(chosenTopic);
        room.setUnionId(unionText);
        room.setUnionName(unionName);
        room.setBuid(buid);
        room->setOwner(mine);
        room->addAdmin(mine);
        // The chosen people may already be members: a, b joined with b, c adds a, b and c once
        // each.
        for (const QString& id : members + chosen) {
            if (!room->members().contains(id))
                room->addUser(id);
        }
        room.setAvatarLocal(avatars);
        // Both flags say that there is nothing to fetch for a room just made, so opening its page
        // skips the history load in initView.
        room.setHistoryLoaded(true);
        room.setDetailLoaded(true);
        // The leading :: is needed, because inside this class GroupChat names the button flag.
        ApiResponse<::GroupChat> reply;
        ApiService::instance()->createChatRoom(roomId, chosenTopic, mine, mine, unionId, &reply);
        if (reply.isSuccess())
            ChatSession::createSession(room.session(), true, false);
        // Runs on the GUI thread, where the button's guard can be tested without the button being
        // destroyed in between.
        QMetaObject::invokeMethod(qApp, [button, roomId] {
            if (button)
                button->setEnabled(true);
            HVEventMessage open;
            open.setID(roomId);
            EventMessageReceiver::instance()->sendEvent(kAppEventShowMessagePage, open);
        });
    });
}

void CMsgChatView::on_pushButtonChatMember_clicked(bool)
{
    // Shows the panel but never hides it. Details are reloaded only when it has just become
    // visible.
    if (m_ui->widgetChatRoom->isVisible())
        return;
    m_ui->widgetChatRoom->show();
    // show() on a child of a hidden parent does not make it visible; nothing is loaded then, and a
    // later click tries again.
    if (!m_ui->widgetChatRoom->isVisible())
        return;
    const QString sessionId = m_sessionId;
    QtConcurrent::run([sessionId] {
        // Forced, unlike the load in initView, so the member list is fetched afresh even if the
        // details were loaded before. The update event then tells the listeners about it.
        ChatSession::loadSessionDetail(sessionId, true);
        HVSession* session = ChatSession::findSession(sessionId);
        if (session && context())
            context()->OnUpdateSession(*session, kSessionDetailUpdate);
    });
}

void CMsgChatView::on_pushButtonEditTitle_clicked(bool)
{
    QString theme;
    // The title as it stands, not as the label shows it (cut, isolated).
    HVSession* current = ChatSession::findSession(m_sessionId);
    if (!dialogs().editTheme || !dialogs().editTheme(this, current ? current->getName() : QString(), theme))
        return;
    const QString sessionId = m_sessionId;
    QPointer<CMsgChatView> view(this);
    // The view is passed as a guard and tested only on the GUI thread; if the page was closed
    // meanwhile, the session is still renamed and just the title is left out.
    QtConcurrent::run([sessionId, theme, view] {
        ApiResponse<void*> reply;
        ApiService::instance()->setRoomTitle(sessionId, theme, &reply);
        if (!reply.isSuccess())
            return;
        // The new name shows only once the server has it.
        QMetaObject::invokeMethod(qApp, [sessionId, theme, view] {
            if (HVSession* session = ChatSession::findSession(sessionId))
                session->setName(theme);
            if (view)
                view->setTitleLines({ theme }, QString());
        });
    });
}

// Other users are asked first and then leave the room. An agent is not asked: the service session
// is closed on the server and removed here only if that succeeded. For an agent any other kind of
// session does nothing.
void CMsgChatView::on_pushButtonExitChat_clicked(bool)
{
    HVSession* session = ChatSession::findSession(m_sessionId);
    if (!session)
        return;
    if (!SessionData::isCustomerService()) {
        if (dialogs().confirmExit && dialogs().confirmExit(this))
            ChatSession::exitChatRoom(m_sessionId);
        return;
    }
    const int kind = ChatSession::getSessionKind(m_sessionId);
    if (kind != ChatSessionService && kind != ChatSessionGroupService)
        return;
    const QString sessionId = m_sessionId;
    // Used only for the group service call; a plain service session is closed by its id alone.
    const int groupId = ChatSession(session).getUnionId().toInt();
    QtConcurrent::run([sessionId, groupId, kind] {
        ApiResponse<void*> reply;
        if (kind == ChatSessionService)
            ApiService::instance()->closeServiceSession(sessionId, &reply);
        else
            ApiService::instance()->closeGroupServiceSession(sessionId, groupId, &reply);
        if (!reply.isSuccess())
            return;
        QMetaObject::invokeMethod(qApp, [sessionId] {
            HVSession* ended = ChatSession::findSession(sessionId);
            if (ended && context())
                context()->OnDeleteSession(ended);
        });
    });
}
