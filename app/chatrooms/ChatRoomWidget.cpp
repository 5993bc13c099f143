/*
 * Shows the members of one room grouped by organisation, and lets the user search, invite, remove
 * and leave. setRoomId() selects the room, and updateMemberTree() rebuilds the whole tree from its
 * session; searches, fetched users, invitations, removals and server reloads all end there. Slow
 * work goes through startRoomTask(), whose first function fills a result and whose second takes
 * ownership of it and updates the panel. Events from EventMessageReceiver enter at
 * onUpdateMember(). Because answers can arrive after the panel has moved to another room, tasks
 * carry the room or group id they were started for wherever it matters.
 */
#include "ChatRoomWidget.h"

#include "ApiService.h"
#include "BusiGroupMembersBody.h"
#include "CHVMessageBox.h"
#include "CLineEditSearch.h"
#include "ChatMessage.h"
#include "ChatRoomItemWidget.h"
#include "ChatRoomOrganItemWidget.h"
#include "ChatSession.h"
#include "EventMessageReceiver.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "HVUtils.h"
#include "IContextService.h"
#include "IImAccountService.h"
#include "NoticeMessage.h"
#include "PeerText.h"
#include "PinyinInitials.h"
#include "QIconPushButton.h"
#include "RoomTask.h"
#include "RosterProvider.h"
#include "SelectUsersDlg.h"

#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// onUpdateMember() acts on these two event types only, and among added messages only on those of
// the notice type.
constexpr uint kEventMessageAdded = 16;
constexpr uint kEventMembersChanged = 20;
constexpr unsigned kNoticeType = 12;
// My own invitation reaches the server's member list a little later.
constexpr int kOwnInviteReloadDelayMs = 2000;

constexpr auto kFrameStyle = ".QFrame{background-color:#f9fafc;border-left:1px solid #d3dce6;border-right:0px;"
                             "border-top:0px;border-bottom:0px;}";
constexpr auto kTitleStyle = ".QLabel{border:0px;background:transparent;color:#454545;font:bold 14px }";
constexpr auto kCloseStyle = ".QPushButton{border-image:url(:/Resources/msgpage/sysbtn1.png);}"
                             ".QPushButton:hover{border-image:url(:/Resources/msgpage/sysbtn2.png);}"
                             ".QPushButton:pressed{border-image:url(:/Resources/msgpage/sysbtn3.png);}";
constexpr auto kSearchStyle = "QLineEdit{background:#e8e8e8;border:1px solid #d3dce6;}"
                              "QLineEdit:focus{background:#ffffff;border:1px solid #20a0ff;}";
constexpr auto kTreeStyle = "QTreeWidget{background:transparent;border:0px;}"
                            "QTreeWidget::item:hover{background:#E1EDF7;}"
                            "QTreeWidget::item:selected{background:#C6E3F8;}"
                            "QScrollBar:vertical{width:7px;background:transparent;}"
                            "QScrollBar::handle:vertical{background:#d3dce6;border-radius:3px;}"
                            "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}";
constexpr auto kExitStyle = ".QPushButton{background:rgba(237,237,237,255);color:rgba(102,102,102,255);border:0px;}";
constexpr auto kAddTextNormal = "QLabel{font:14px;color:#20a0ff;border:0px;background-color:transparent;}";
constexpr auto kAddTextActive = "QLabel{font:14px;color:#6cc0ff;border:0px;background-color:transparent;}";

// Per business group, so a room of one group never shows the complaint rule
// of another group whose members were fetched later.
QHash<int, QList<int>> g_busiGroupOrganIds;

// Cancelling gives an empty list, the same as choosing nobody, and onButtonAddClicked() treats
// both as nothing to do.
QStringList chooseWithDialog(QWidget* parent, int unionId)
{
    SelectUsersDlg dialog(parent);
    dialog.setFixedHeight(500);
    dialog.setSelectParams(11, unionId, QString());
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();
    return dialog.selectedIds();
}

// Returned by reference so that setMemberChooser() can replace it. The function-local static is
// one chooser for all panels, created on first use.
ChatRoomWidget::MemberChooser& memberChooser()
{
    static ChatRoomWidget::MemberChooser chooser = &chooseWithDialog;
    return chooser;
}

IContextService* context()
{
    return HVPlatform::instance()->getContextService();
}

QString myId()
{
    HVUser* me = context() ? context()->GetMySelf() : nullptr;
    return me ? me->getID() : QString();
}

// "nick-short organisation name", or the nick alone for a personal user;
// each name of the user's choosing cleaned and isolated, as rows show it.
QString displayName(const HVUser* user)
{
    // A null user gives an empty name, so a GetUser() result can be passed in unchecked.
    if (!user)
        return QString();
    QString name = PeerText::name(user->getNick());
    if (user->BelongingtoEnterprise())
        name += QLatin1Char('-') + PeerText::name(user->getOrgsName());
    return name;
}

NoticeMessage roomNotice(const QString& roomId, const QString& businessType, const QString& text)
{
    NoticeMessage notice;
    // The room id followed by a fresh GUID keeps two notices of the same room apart.
    notice.setID(roomId + QLatin1Char('_') + HVUtils::createObjGuid());
    notice.setSenderId(myId());
    notice.setSessionId(roomId);
    notice.setSubtype(0); // "all"
    notice.setBusinessType(businessType);
    notice.setText(text);
    return notice;
}

void sendNotice(const QString& roomId, const NoticeMessage& notice)
{
    if (IImAccountService* im = HVPlatform::instance()->getImAccountService())
        im->SendIMMessage(roomId, notice);
}

// Working set of one updateMemberTree() run. The three maps share their keys with organs, and
// since QMap iterates in key order, the keys also settle the order of the headings. Personal users
// need no key because they share a single heading.
struct MemberGroups
{
    QMap<QString, QStringList> admins; // organisations of the room's admins
    QMap<QString, QStringList> strict; // strict-selection organisations
    QMap<QString, QStringList> regular; // other organisations
    QStringList personal;
    QHash<QString, QPair<QString, QString>> organs; // key -> (id, name)
};

} // namespace

ChatRoomWidget::ChatRoomWidget(QWidget* parent)
    : QWidget(parent)
{
    buildForm();
    connect(pushButtonClose, &QPushButton::clicked, this, &ChatRoomWidget::onButtonCloseClicked);
    connect(pushButtonAdd, &QPushButton::clicked, this, &ChatRoomWidget::onButtonAddClicked);
    connect(pushButtonDelAndExit, &QPushButton::clicked, this, &ChatRoomWidget::onButtonExitClicked);
    connect(lineEditSearch, &QLineEdit::textChanged, this, &ChatRoomWidget::onSearchItem);
    // The receiver reports events of all rooms, so onUpdateMember() has to filter by room id.
    connect(
        EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived, this, &ChatRoomWidget::onUpdateMember);
}

void ChatRoomWidget::buildForm()
{
    setObjectName(QStringLiteral("ChatRoomWidget"));
    resize(200, 600);
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setStyleSheet(QString::fromLatin1(kFrameStyle));
    gridLayout->addWidget(frame, 0, 0);

    gridLayout_2 = new QGridLayout(frame);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(6);
    gridLayout_2->setHorizontalSpacing(4);
    gridLayout_2->setContentsMargins(11, 4, 11, 11);

    labelTitle = new QLabel(QStringLiteral("聊天成员"), frame);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    QFont bold = labelTitle->font();
    bold.setBold(true);
    labelTitle->setFont(bold);
    labelTitle->setStyleSheet(QString::fromLatin1(kTitleStyle));
    labelTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    pushButtonClose = new QPushButton(frame);
    pushButtonClose->setObjectName(QStringLiteral("pushButtonClose"));
    pushButtonClose->setFixedSize(14, 14);
    pushButtonClose->setStyleSheet(QString::fromLatin1(kCloseStyle));
    pushButtonClose->setToolTip(QStringLiteral("关闭聊天成员列表"));

    pushButtonAdd = new QIconPushButton(frame);
    pushButtonAdd->setObjectName(QStringLiteral("pushButtonAdd"));
    pushButtonAdd->setMinimumSize(50, 20);
    pushButtonAdd->setStyleSheet(QStringLiteral(".QPushButton{background:transparent;border:0px;}"));
    pushButtonAdd->SetIcon(QStringLiteral(":/Resources/friendpage/operator/add1.png"),
        QStringLiteral(":/Resources/friendpage/operator/add2.png"),
        QStringLiteral(":/Resources/friendpage/operator/add2.png"), 18);
    pushButtonAdd->SetText(QStringLiteral("添加"), QString::fromLatin1(kAddTextNormal),
        QString::fromLatin1(kAddTextActive), QString::fromLatin1(kAddTextActive));
    pushButtonAdd->SetToolTip(1, QStringLiteral("添加聊天成员"), 300);
    pushButtonAdd->setCursor(Qt::PointingHandCursor);

    gridLayout_2->addWidget(labelTitle, 0, 0);
    gridLayout_2->addWidget(pushButtonClose, 0, 1);
    gridLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    gridLayout_2->addWidget(pushButtonAdd, 0, 3);

    lineEditSearch = new CLineEditSearch(frame);
    lineEditSearch->setObjectName(QStringLiteral("lineEditSearch"));
    lineEditSearch->setFixedHeight(30);
    lineEditSearch->setPlaceholderText(QStringLiteral("搜索"));
    lineEditSearch->setStyleSheet(QString::fromLatin1(kSearchStyle));
    gridLayout_2->addWidget(lineEditSearch, 1, 0, 1, 4);

    treeWidgetChatMemberList = new QTreeWidget(frame);
    treeWidgetChatMemberList->setObjectName(QStringLiteral("treeWidgetChatMemberList"));
    treeWidgetChatMemberList->setHeaderHidden(true);
    // No indentation, no branch marks and no expanding by the user make the tree look like a flat
    // list. Headings therefore cannot be opened by hand, and updateMemberTree() has to expand
    // them.
    treeWidgetChatMemberList->setIndentation(0);
    treeWidgetChatMemberList->setRootIsDecorated(false);
    treeWidgetChatMemberList->setItemsExpandable(false);
    treeWidgetChatMemberList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeWidgetChatMemberList->setDropIndicatorShown(false);
    treeWidgetChatMemberList->setStyleSheet(QString::fromLatin1(kTreeStyle));
    gridLayout_2->addWidget(treeWidgetChatMemberList, 2, 0, 1, 4);

    pushButtonDelAndExit = new QPushButton(QStringLiteral("删除并退出"), frame);
    pushButtonDelAndExit->setObjectName(QStringLiteral("pushButtonDelAndExit"));
    pushButtonDelAndExit->setFixedSize(176, 30);
    pushButtonDelAndExit->setFont(QFont(QStringLiteral("微软雅黑"), 12));
    pushButtonDelAndExit->setCursor(Qt::PointingHandCursor);
    pushButtonDelAndExit->setStyleSheet(QString::fromLatin1(kExitStyle));
    gridLayout_2->addWidget(pushButtonDelAndExit, 3, 0, 1, 4);
}

QList<int> ChatRoomWidget::busiGroupOrganIds(int grpId)
{
    // A group that has not been fetched yields an empty list, which keeps the complaint buttons
    // hidden.
    return g_busiGroupOrganIds.value(grpId);
}

// Affects every ChatRoomWidget, not one panel; an empty function brings the dialog back.
void ChatRoomWidget::setMemberChooser(MemberChooser chooser)
{
    memberChooser() = chooser ? std::move(chooser) : MemberChooser(&chooseWithDialog);
}

void ChatRoomWidget::setRoomId(const QString& roomId)
{
    // Set before the first rebuild, because the rebuild may start a user fetch whose completion
    // reads m_roomId.
    m_roomId = roomId;
    updateMemberTree(roomId);
    HVSession* session = ChatSession::findSession(roomId);
    if (!session) {
        // Nothing of an earlier room may stay.
        treeWidgetChatMemberList->clear();
        labelTitle->setText(QStringLiteral("聊天成员(0)"));
        return;
    }
    const ChatSession chat(session);
    const int kind = chat.getSessionKind();
    if (kind == ChatSessionOrgan || kind == ChatSessionUnion)
        pushButtonAdd->hide();
    // This hide() lasts: for an admin who is a member, updateMemberTree() leaves the exit button's
    // visibility alone, and it shows the button only to members who are not admins.
    if (session->admins().contains(myId()))
        pushButtonDelAndExit->hide();
    if (kind == ChatSessionGroup || kind == ChatSessionKeyedGroup)
        pushButtonDelAndExit->setText(QStringLiteral("退出主题群"));
    // toInt() gives 0 for an empty or non-numeric union id, so a room without a business group
    // asks for nothing.
    const int grpId = chat.getUnionId().toInt();
    if (grpId > 0)
        loadBusiGroupMembers(grpId);
}

void ChatRoomWidget::loadBusiGroupMembers(int grpId)
{
    using Reply = ApiResponse<BusiGroupMembersBody>;
    startRoomTask<Reply>(
        this,
        [grpId](Reply* reply) {
            // The group id travels with the reply, so the answer is filed under the group that was
            // asked for even if the panel shows another room by then.
            reply->context.insert(QStringLiteral("grpId"), grpId);
            ApiService::instance()->getBusiGroupMembers(grpId, QString(), 0, reply);
        },
        [this](void* data) { onApiGetBusiGroupMembersFinished(data); });
}

void ChatRoomWidget::onApiGetBusiGroupMembersFinished(void* respon)
{
    // Takes ownership of the reply, so each return below frees it.
    std::unique_ptr<ApiResponse<BusiGroupMembersBody>> reply(static_cast<ApiResponse<BusiGroupMembersBody>*>(respon));
    // A failed request keeps what an earlier one found.
    if (!reply || !reply->isSuccess())
        return;
    const int grpId = reply->context.value(QStringLiteral("grpId")).toInt();
    QList<int> organs;
    for (const BusiGroupMembers& member : reply->body.grpMembers)
        organs << member.organId;
    // An organisation with several members appears several times in the list, which does no harm
    // as the headings only test contains().
    g_busiGroupOrganIds.insert(grpId, organs);
    // The rows built before the answer get their complaint buttons now.
    HVSession* session = ChatSession::findSession(m_roomId);
    // An answer for group 7 that arrives while the panel shows a room of group 9 is stored above
    // but causes no rebuild.
    if (session && ChatSession(session).getUnionId().toInt() == grpId)
        updateMemberTree(m_roomId);
}

// Rebuilds everything rather than patching: the old items and their row widgets are deleted, so no
// pointer to a row may be kept across a call. If the session is missing it returns before touching
// the tree, which is why setRoomId() clears the tree itself.
void ChatRoomWidget::updateMemberTree(const QString& roomId)
{
    HVSession* session = ChatSession::findSession(roomId);
    if (!session)
        return;
    const QStringList members = session->members();
    const QStringList admins = session->admins();
    // Counts all member ids, so neither a search text nor users still to be fetched lower the
    // number.
    labelTitle->setText(QStringLiteral("聊天成员(%1)").arg(members.size()));
    treeWidgetChatMemberList->clear();

    // Users missing from the store are fetched in one batch in the
    // background; the tree is rebuilt when they are in.
    QStringList unknown;
    auto lookUp = [&unknown](const QString& id) -> HVUser* {
        HVUser* user = context() ? context()->GetUser(id) : nullptr;
        // An incomplete user is noted for fetching but still returned, so the member can have a
        // row at once; a null one gets its row after the fetch. An admin who is also a member may
        // be noted twice, and fetchUnknownUsers() drops the repeat.
        if (!RosterProvider::isUserComplete(user))
            unknown << id;
        return user;
    };

    // Organisations of the admins, gathered before the members are sorted, because a colleague of
    // an admin may come earlier in the member list than the admin.
    QStringList adminOrgans;
    for (const QString& id : admins) {
        if (HVUser* user = lookUp(id))
            adminOrgans << user->getOrgId();
    }

    const QString search = lineEditSearch->text();
    MemberGroups groups;
    for (const QString& id : members) {
        HVUser* user = lookUp(id);
        if (!user)
            continue;
        const QString organId = user->getOrgId();
        const QString organName = user->getOrgName();
        // A match on either nick or organisation name is enough, so searching for an organisation
        // keeps all of its members whose data is loaded.
        if (!search.isEmpty() && !user->getNick().contains(search, Qt::CaseInsensitive)
            && !organName.contains(search, Qt::CaseInsensitive))
            continue;
        // The initials sort the headings and the id keeps organisations with equal initials apart:
        // initials "ab" with ids 12 and 7 give "ab_12" and "ab_7". These compare as text, so
        // "ab_12" comes first.
        const QString key = getPinyinInitials(organName) + QLatin1Char('_') + organId;
        groups.organs.insert(key, qMakePair(organId, organName));
        // The order of the tests matters: an admin's organisation wins over the rest. If
        // organisation 12 has an admin, a member of it with strict value 2 goes to the admins' map
        // and not to strict, and its heading is drawn without the badge.
        if (adminOrgans.contains(organId))
            groups.admins[key] << id;
        else if (!user->BelongingtoEnterprise())
            groups.personal << id;
        else if (user->getStrictSelect() == 2)
            groups.strict[key] << id;
        else
            groups.regular[key] << id;
    }

    auto addHeading = [this, &roomId](const QString& organId, const QString& name, bool strict) {
        auto* item = new QTreeWidgetItem(treeWidgetChatMemberList);
        auto* row = new ChatRoomOrganItemWidget(roomId, organId, name, strict);
        // The row's constructor has fixed its height, 26 for a heading and 36 for a member, so
        // height() is right before the row is ever shown.
        item->setSizeHint(0, QSize(0, row->height()));
        treeWidgetChatMemberList->setItemWidget(item, 0, row);
        return item;
    };
    auto addMembers = [this, &roomId, &admins](QTreeWidgetItem* heading, const QStringList& ids) {
        for (const QString& id : ids) {
            auto* item = new QTreeWidgetItem(heading);
            auto* row = new ChatRoomItemWidget(roomId, id, admins.contains(id));
            item->setSizeHint(0, QSize(0, row->height()));
            treeWidgetChatMemberList->setItemWidget(item, 0, row);
            // Queued: the rebuild after a removal deletes the row that asked.
            connect(row, &ChatRoomItemWidget::sgDelete, this, &ChatRoomWidget::onDelMember, Qt::QueuedConnection);
        }
    };
    // Headings appear in this order: the admins' organisations, strict ones, the others, and
    // personal users last. The flag beside each map switches the badge.
    const QList<QPair<const QMap<QString, QStringList>*, bool>> ordered { { &groups.admins, false },
        { &groups.strict, true }, { &groups.regular, false } };
    for (const auto& group : ordered) {
        for (auto it = group.first->cbegin(); it != group.first->cend(); ++it) {
            const QPair<QString, QString> organ = groups.organs.value(it.key());
            addMembers(addHeading(organ.first, organ.second, group.second), it.value());
        }
    }
    if (!groups.personal.isEmpty())
        addMembers(addHeading(QString(), QStringLiteral("个人用户"), false), groups.personal);
    // Has to follow the filling, as it opens only the items that exist at this moment.
    treeWidgetChatMemberList->expandAll();

    const QString me = myId();
    // Someone who is not in the room, for instance after being removed, can still see the list but
    // can neither invite nor leave.
    if (!members.contains(me)) {
        pushButtonAdd->hide();
        pushButtonDelAndExit->hide();
    } else {
        const int kind = ChatSession(session).getSessionKind();
        pushButtonAdd->setVisible(kind != ChatSessionOrgan && kind != ChatSessionUnion);
        if (!admins.contains(me))
            pushButtonDelAndExit->show();
    }

    if (!unknown.isEmpty())
        fetchUnknownUsers(unknown);
}

// Runs one batch at a time and asks for an id once. For the ids a, b, a the batch is a, b; if b
// cannot be found, the rebuild reports b again, the batch comes out empty and the cycle stops. Ids
// that turn up during a running fetch are dropped here, and the rebuild at its end reports them
// again.
void ChatRoomWidget::fetchUnknownUsers(const QStringList& ids)
{
    if (m_fetchingUsers)
        return;
    QStringList batch;
    for (const QString& id : ids) {
        if (!m_requestedUsers.contains(id) && !batch.contains(id))
            batch << id;
    }
    if (batch.isEmpty())
        return;
    for (const QString& id : batch)
        m_requestedUsers.insert(id);
    m_fetchingUsers = true;
    startRoomTask<QStringList>(
        this,
        [batch](QStringList* found) {
            for (const QString& id : batch) {
                if (RosterProvider::instance()->getUserByBuId(id, QString(), false))
                    *found << id;
            }
        },
        [this](void* data) {
            // The list of found ids is only freed; the rebuild reads the users from the store.
            std::unique_ptr<QStringList> found(static_cast<QStringList*>(data));
            // Cleared before the rebuild, so that the rebuild can start the next batch, such as
            // the users of a room chosen in the meantime.
            m_fetchingUsers = false;
            updateMemberTree(m_roomId);
        });
}

void ChatRoomWidget::onButtonCloseClicked()
{
    // The panel is hidden, not closed: it keeps its room and goes on following events, so its rows
    // stay current for the next time it is shown.
    hide();
}

void ChatRoomWidget::onSearchItem(QString key)
{
    Q_UNUSED(key)
    updateMemberTree(m_roomId);
}

void ChatRoomWidget::onButtonAddClicked()
{
    HVSession* session = ChatSession::findSession(m_roomId);
    // Without a session, or with a union id that is no number, the chooser is given 0.
    const int unionId = session ? ChatSession(session).getUnionId().toInt() : 0;
    const QStringList ids = memberChooser()(this, unionId);
    if (ids.isEmpty())
        return;
    inviteMembers(ids);
}

void ChatRoomWidget::inviteMembers(const QStringList& ids)
{
    // Users the chooser offered may still be unknown here: looked up off the
    // GUI thread.
    const QString roomId = m_roomId;
    // Split in two: the task's first function looks up each id and reports those it could find,
    // and the second changes the session, tells the IM service and rebuilds the tree. Ids that
    // cannot be found are left out silently.
    startRoomTask<QStringList>(
        this,
        [ids](QStringList* found) {
            for (const QString& id : ids) {
                if (RosterProvider::instance()->getUserByBuId(id, QString(), false))
                    *found << id;
            }
        },
        [this, roomId](void* data) {
            std::unique_ptr<QStringList> found(static_cast<QStringList*>(data));
            HVSession* session = ChatSession::findSession(roomId);
            if (!session)
                return;
            IImAccountService* im = HVPlatform::instance()->getImAccountService();
            QString invitees;
            for (const QString& id : *found) {
                // Someone already in the room gets no AddMembers() call and no mention in the
                // notice: inviting a and b while b is inside names only a.
                if (session->hasUser(id))
                    continue;
                session->addUser(id);
                // Only the new member goes to the room, never the whole list.
                if (im)
                    im->AddMembers(roomId, id);
                if (!invitees.isEmpty())
                    invitees += QStringLiteral("、");
                invitees += displayName(context()->GetUser(id));
            }
            updateMemberTree(roomId);
            // With nobody new there is nothing to announce, so the room receives no notice.
            if (invitees.isEmpty())
                return;
            HVUser* me = context()->GetMySelf();
            const QString text = displayName(me) + QStringLiteral(" 邀请 ") + invitees + QStringLiteral(" 加入群聊");
            sendNotice(roomId, roomNotice(roomId, QStringLiteral("muc_addmember"), text));
        });
}

// Once the user confirms, the server is asked first; session, IM service and notice follow in
// onMemberRemoved() only if it agrees. A refused request leaves the panel as it was.
void ChatRoomWidget::onDelMember(QString buId)
{
    if (CHVMessageBox::question(this, QStringLiteral("移出聊天成员"), QStringLiteral("确认移出该聊天成员？"), 10)
        != CHVMessageBox::Yes)
        return;
    const QString roomId = m_roomId;
    using Reply = ApiResponse<void*>;
    startRoomTask<Reply>(
        this,
        [roomId, buId](
            Reply* reply) { ApiService::instance()->removeRoomMembers(roomId, 1, QStringList { buId }, reply); },
        [this, roomId, buId](void* data) {
            std::unique_ptr<Reply> reply(static_cast<Reply*>(data));
            // Finished even when the panel shows another room by now: the
            // server has removed the member, so the room must hear of it.
            if (reply->isSuccess())
                onMemberRemoved(roomId, buId);
        });
}

// Brings the rest in line after the server's removal: session first, then the IM service, then the
// tree if this room is still displayed, and the notice last. The name in the notice comes from the
// user store, so it can still be read after the member has left the session.
void ChatRoomWidget::onMemberRemoved(const QString& roomId, const QString& buId)
{
    HVSession* session = ChatSession::findSession(roomId);
    if (!session)
        return;
    session->removeUser(buId);
    if (IImAccountService* im = HVPlatform::instance()->getImAccountService())
        im->RemoveMembers(roomId, buId);
    if (roomId == m_roomId)
        updateMemberTree(roomId);
    const QString text = displayName(context()->GetUser(buId)) + QStringLiteral(" 被群主 ")
        + displayName(context()->GetMySelf()) + QStringLiteral(" 移出群聊");
    NoticeMessage notice = roomNotice(roomId, QStringLiteral("muc_removemember"), text);
    // The text is for people; this parameter carries the removed id, which the receiving panel
    // reads with getLinkNo() in onUpdateMember().
    notice.setContentParam(QStringLiteral("linkNo"), buId);
    sendNotice(roomId, notice);
}

void ChatRoomWidget::onButtonExitClicked()
{
    if (CHVMessageBox::question(
            this, QStringLiteral("退出聊天室"), QStringLiteral("退出后将不会再接收此群聊消息，确认退出该聊天室？"), 10)
        != CHVMessageBox::Yes)
        return;
    // Leaving is left to ChatSession; the panel changes none of its own state here.
    ChatSession::exitChatRoom(m_roomId);
}

void ChatRoomWidget::onUpdateMember(uint type, HVEventMessage msg)
{
    if (m_roomId.isEmpty() || msg.getID() != m_roomId)
        return;
    HVSession* session = ChatSession::findSession(m_roomId);
    if (!session)
        return;
    if (type == kEventMembersChanged) {
        // A membership event needs no server request, since the rebuild takes the members the
        // session holds now.
        updateMemberTree(m_roomId);
        return;
    }
    if (type != kEventMessageAdded)
        return;
    // The event carries only the message's id, so the message is looked up in the session;
    // ordinary chat messages end at the type test below.
    HVMessage* message = session->getMessage(msg.getInfoString());
    if (!message || message->getType() != kNoticeType)
        return;
    const ChatMessage notice(*message);
    const QString businessType = notice.getBusinessType();
    // Another member's invitation reloads without delay, one's own after 2000 ms. Before that the
    // server could still answer without the invited users, who are already in the local session.
    if (businessType == QLatin1String("muc_addmember"))
        reloadMembers(message->getSenderId() == myId() ? kOwnInviteReloadDelayMs : 0);
    else if (businessType == QLatin1String("muc_removemember"))
        onRemovalNotice(message->getSenderId(), notice.getLinkNo());
}

void ChatRoomWidget::onRemovalNotice(const QString& senderId, const QString& removedId)
{
    if (removedId.isEmpty())
        return;
    HVSession* session = ChatSession::findSession(m_roomId);
    if (!session)
        return;
    // Any member can send such a notice: it is trusted for a member leaving
    // or from the room's owner or an admin; otherwise the server says who is
    // still in the room.
    const bool leaving = senderId == removedId;
    // The test for an empty sender keeps a notice without one from matching an owner id that is
    // empty too. With owner 3, a notice that 5 is gone removes 5 when it comes from 5 or 3; from
    // plain member 7 it leads to a reload.
    const bool manager
        = !senderId.isEmpty() && (session->getOwner() == senderId || session->admins().contains(senderId));
    if (leaving || manager) {
        session->removeUser(removedId);
        updateMemberTree(m_roomId);
    } else {
        reloadMembers(0);
    }
}

// Fetches the room's details from the server after the delay and rebuilds from them. Even a delay
// of 0 goes through the event loop, so the caller finishes first; the timer is tied to this panel
// and does not fire once it is destroyed.
void ChatRoomWidget::reloadMembers(int delayMs)
{
    const QString roomId = m_roomId;
    QTimer::singleShot(delayMs, this, [this, roomId] {
        startRoomTask<QString>(
            this,
            [roomId](QString* id) {
                // The details go into the session store; only the room id is handed back, to tell
                // which room the answer is for.
                ChatSession::loadSessionDetail(roomId, true);
                *id = roomId;
            },
            [this](void* data) { onApiGetChatRoomDetailFinished(data); });
    });
}

void ChatRoomWidget::onApiGetChatRoomDetailFinished(void* respon)
{
    std::unique_ptr<QString> roomId(static_cast<QString*>(respon));
    // If the panel has moved to another room during the reload, the tree is left alone.
    if (roomId && *roomId == m_roomId)
        updateMemberTree(m_roomId);
}
