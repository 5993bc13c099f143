#include "CMsgChatList.h"

#include "Announcement.h"
#include "ApiResponse.h"
#include "ApiService.h"
#include "BackgroundWorker.h"
#include "CFriendsImpl.h"
#include "CHVList.h"
#include "CHVListItem.h"
#include "CLineEditSearch.h"
#include "CListItemWidgetData.h"
#include "CStickMsgItem.h"
#include "ChatListItemWidget.h"
#include "ChatSession.h"
#include "EventMessageReceiver.h"
#include "HVConfiger.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "IDataPersitenceService.h"
#include "JsOperations.h"
#include "PushMessageReceiver.h"
#include "RosterProvider.h"
#include "ServiceOrganInfo.h"
#include "ServicePhoneWnd.h"
#include "RoomHistoryService.h"
#include "ServiceSessionListBody.h"
#include "SessionData.h"

#include <QGridLayout>
#include <QPair>
#include <QScrollBar>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QVector>

#include <algorithm>
#include <deque>
#include <limits>
#include <utility>

namespace {

constexpr uint kEventMessageAdded = 16;
constexpr uint kEventSessionAdded = 18;
// A room caught up from its history; option bits: the service answered,
// lines were added.
constexpr uint kEventRoomCaughtUp = 27;
constexpr uint kCaughtUpAnswered = 1;
constexpr uint kCaughtUpBrought = 2;
constexpr uint kCaughtUpCounted = 4;
constexpr uint kAppEventOpenSession = 1001;
constexpr uint kAppEventUpdateAgent = 1014;
constexpr uint kAppEventReportOperation = 1019;
constexpr uint kReportServiceClicked = 5;
constexpr int kRowWidth = 260;
constexpr int kRowHeight = 60;
IContextService* context()
{
    return HVPlatform::instance()->getContextService();
}

void saveSession(HVSession* session)
{
    if (IDataPersitenceService* store = HVPlatform::instance()->getDataPersistence())
        store->SaveSession(session);
}

// Rooms whose messages the service keeps.
bool hasRoomHistory(int kind)
{
    return kind == ChatSessionOrgan || kind == ChatSessionUnion || kind == ChatSessionGroup
        || kind == ChatSessionKeyedGroup || kind == ChatSessionService || kind == ChatSessionGroupService;
}

// A room whose history tells its row's text and unread lines: one without
// lines here, or one new in this home that holds only the lines kept for
// the user while away. Rooms this home held lines of before keep counting
// what comes, without a request.
bool awaitsRoomHistory(HVSession* session)
{
    ChatSession chat(session);
    return hasRoomHistory(chat.getSessionKind()) && chat.awaitsHistory();
}

// A row ranks by its newest line's full time, then by the order that line
// came in. Push sessions keep their last time in seconds, the others in
// milliseconds: seconds are taken as milliseconds, never the other way, so
// rows of one second keep their order.
CHVList::Activity activityOf(const HVSession* session)
{
    constexpr unsigned long long kFirstMillisecondTime = 10000000000ull;
    unsigned long long last = session->getLastTime();
    if (last < kFirstMillisecondTime)
        last *= 1000;
    const HVMessage* newest = session->getLastMessage();
    return { static_cast<qint64>(last), newest ? newest->arrival() : 0 };
}

// What the pool fetched for one service session; the sessions themselves
// are made on the GUI thread.
struct ServiceSessionFetch
{
    ServiceSession record;
    bool userFound = false;
    QString userId;
    QString avatar;
};

CHVList::Activity rowActivity(const CHVListItem* row)
{
    if (row->getItemType() == CChatListBase::ItemService)
        return std::numeric_limits<qint64>::min();
    HVSession* stored = ChatSession::findSession(row->getSessionID());
    return stored ? activityOf(stored) : CHVList::Activity(std::numeric_limits<qint64>::min());
}

QPointer<CMsgChatList>& liveList()
{
    static QPointer<CMsgChatList> list;
    return list;
}

void loadDetailInBackground(const QString& id, bool force)
{
    QThreadPool::globalInstance()->start([id, force] {
        // Details found as they were repaint nothing.
        if (!ChatSession::loadSessionDetail(id, force))
            return;
        if (HVSession* session = ChatSession::findSession(id))
            context()->OnUpdateSession(*session, 0);
    });
}

CMsgChatList::DetailLoader& detailLoader()
{
    static CMsgChatList::DetailLoader loader;
    return loader;
}

} // namespace

void CMsgChatList::setDetailLoader(DetailLoader loader)
{
    detailLoader() = std::move(loader);
}

CMsgChatList::CMsgChatList(QWidget* parent)
    : CChatListBase(parent)
    , m_detailLoader(detailLoader() ? detailLoader() : DetailLoader(&loadDetailInBackground))
{
    m_detailTimer.setInterval(1000);
    m_detailTimer.setSingleShot(true);
    connect(&m_detailTimer, &QTimer::timeout, this, &CMsgChatList::on_updateTimeOut);
    connect(searchEdit(), &QLineEdit::textChanged, this, &CMsgChatList::onSearchItem);
    connect(PushMessageReceiver::instance(), &PushMessageReceiver::messageReceived, this,
            &CMsgChatList::on_pushMessage);

    // Rooms catch up from the service's histories while a list shows them.
    if (IContextService* held = context())
        held->SetRoomHistorySource(RoomHistoryService::instance());

    m_itemData = new CListItemWidgetData;
    list()->setItemData(m_itemData);
    // Conversation rows get their widgets while they are in sight.
    list()->setRowWidgetFactory([this](CHVListItem*) { return new ChatListItemWidget(list()->viewport()); });

    if (!SessionData::isCustomerService()) {
        addServiceRow();
        // The look-up may ask the server; the row learns the id on this thread.
        BackgroundWorker::instance()->start(
            [] {
                HVSession* session = ChatSession::getServiceSession();
                return session ? static_cast<void*>(new QString(session->getID())) : nullptr;
            },
            this, &CMsgChatList::onServiceSessionFound);
    }

    m_announcementHost = new QWidget(mainFrame());
    m_announcementHost->setObjectName(QStringLiteral("AnnMain"));
    m_announcementHost->setStyleSheet(QStringLiteral("background-color: rgb(255, 249, 212);"));
    auto* grid = new QGridLayout(m_announcementHost);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(10, 0, 0, 0);
    m_announcement = new Announcement(m_announcementHost);
    m_announcement->setObjectName(QStringLiteral("msgAnnouncement"));
    m_announcement->setFixedHeight(30);
    m_announcement->hide();
    grid->addWidget(m_announcement, 0, 0);
    mainLayout()->insertWidget(1, m_announcementHost);
    connect(this, &CMsgChatList::sg_Show, m_announcement, &Announcement::UpdateAnnouncement);

    connect(list()->verticalScrollBar(), &QScrollBar::valueChanged, this, &CMsgChatList::on_scrollbarValueChanged);
    // Wheel, bar and its buttons: the user's own moves, not the list's.
    connect(list()->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { m_userScrolled = true; });

    initSessions();
}

CMsgChatList::~CMsgChatList()
{
    // Catch-ups under way end first: their answers would reach no list.
    if (IContextService* held = context())
        held->SetRoomHistorySource(nullptr);
}

bool CMsgChatList::isServiceKind(int kind)
{
    const int serviceKind =
        HVConfiger::instance()->getSingleGroup().isEmpty() ? ChatSessionService : ChatSessionGroupService;
    return kind == serviceKind;
}

void CMsgChatList::initSessions()
{
    if (SessionData::isCustomerService()) {
        loadServiceSessions();
        return;
    }
    loadSessions(storedSessions());
}

QList<HVSession*>* CMsgChatList::storedSessions()
{
    auto* sessions = new QList<HVSession*>;
    for (void* item : context()->GetSpecificList(QStringLiteral("Session"))) {
        auto* stored = static_cast<HVSession*>(item);
        if (!stored)
            continue;
        ChatSession session(stored);
        const int kind = session.getSessionKind();
        if (session.getIsHidden() || kind == ChatSessionOther || isServiceKind(kind))
            continue;
        if (kind == ChatSessionPush && session.getSubType() == 0)
            continue;
        sessions->append(stored);
    }
    return sessions;
}

void CMsgChatList::loadServiceSessions()
{
    BackgroundWorker::instance()->start(
        [] {
            auto* fetched = new QList<ServiceSessionFetch>;
            ApiResponse<ServiceSessionListBody> reply;
            ApiService::instance()->getServiceSessions(&reply);
            if (!reply.isSuccess())
                return static_cast<void*>(fetched);
            for (const ServiceSession& record : qAsConst(reply.body.list)) {
                if (record.roomId.isEmpty())
                    continue;
                ServiceSessionFetch entry;
                entry.record = record;
                if (HVUser* user = RosterProvider::instance()->getUserById(record.userId, record.roomId, false)) {
                    entry.userFound = true;
                    entry.userId = user->getID();
                    entry.avatar = user->getAvatar();
                }
                fetched->append(entry);
            }
            return static_cast<void*>(fetched);
        },
        this, &CMsgChatList::onServiceSessionsFetched);
}

void CMsgChatList::onServiceSessionsFetched(void* data)
{
    std::unique_ptr<QList<ServiceSessionFetch>> fetched(static_cast<QList<ServiceSessionFetch>*>(data));
    // An agent keeps the rows every user keeps (the rooms and chats she was
    // in before), besides the service sessions she has now: a restart
    // alone takes none away.
    auto* sessions = storedSessions();
    if (!fetched) {
        loadSessions(sessions);
        return;
    }
    for (const ServiceSessionFetch& entry : qAsConst(*fetched)) {
        const ServiceSession& record = entry.record;
        HVSession* stored = context()->GetSession(record.roomId);
        if (!stored) {
            HVSession fresh;
            fresh.setType(HV_SESSION_ROOM);
            fresh.setID(record.roomId);
            fresh.setExtendParam(QStringLiteral("unionId"), QStringLiteral("0"), QStringLiteral("business"));
            fresh.setExtendParam(QStringLiteral("unionName"), QString(), QStringLiteral("business"));
            fresh.setExtendParam(QStringLiteral("isHidden"), false, QStringLiteral("business"));
            const int last = std::max(record.userLastMsgTime, record.csLastMsgTime);
            fresh.setLastTime(QString::number(last).left(10).toULongLong());
            stored = context()->OnAddSession(fresh);
            if (!stored)
                continue;
        }
        // The store dates a session without a time by when it was added (a
        // login): one nobody has written in yet has no time to show.
        if (std::max(record.userLastMsgTime, record.csLastMsgTime) <= 0 && stored->getMsgList().isEmpty())
            stored->setLastTime(0);
        ChatSession session(stored);
        session.setUserId(QString::number(record.userId));
        session.setNick(record.nickName);
        session.setOrganAbbr(record.organAbbr);
        session.setOrganId(QString::number(record.organId));
        if (entry.userFound) {
            session.setAvatarLocal(entry.avatar);
            if (record.isSelf != 0) {
                session.setBuid(!record.buID.isEmpty() ? record.buID
                                                       : entry.userId + QLatin1Char('a') + QString::number(record.grpID));
                session.setUnionId(QString::number(record.grpID));
            }
        }
        if (!sessions->contains(stored))
            sessions->append(stored);
    }
    loadSessions(sessions);
}

void CMsgChatList::loadSessions(void* data)
{
    std::unique_ptr<QList<HVSession*>> given(static_cast<QList<HVSession*>*>(data));
    if (!given)
        return;

    if (!SessionData::isCustomerService()) {
        ChatSession::initSystemPushSession();
        HVSession* system = ChatSession::getPushSession(300, false);
        if (system && !given->contains(system) && !ChatSession(system).getIsHidden())
            given->append(system);
    }

    // New sessions enter the store first, so their rows read the stored copy.
    QList<HVSession*> sessions;
    for (HVSession* session : qAsConst(*given)) {
        if (!session)
            continue;
        if (!context()->GetSession(session->getID())) {
            HVSession* stored = context()->OnAddSession(*session);
            delete session;
            session = stored;
        }
        if (session)
            sessions.append(session);
    }

    // Newest first; each time read once, not once a comparison.
    QVector<CHVList::Activity> activities;
    {
        QVector<QPair<CHVList::Activity, HVSession*>> byTime;
        byTime.reserve(sessions.size());
        for (HVSession* session : qAsConst(sessions))
            byTime.append({ activityOf(session), session });
        std::stable_sort(byTime.begin(), byTime.end(),
            [](const QPair<CHVList::Activity, HVSession*>& a, const QPair<CHVList::Activity, HVSession*>& b) {
                return a.first > b.first;
            });
        activities.reserve(byTime.size());
        for (int i = 0; i < byTime.size(); ++i) {
            sessions[i] = byTime.at(i).second;
            activities.append(byTime.at(i).first);
        }
    }
    for (int i = 0; i < sessions.size(); ++i) {
        HVSession* session = sessions.at(i);
        const QString id = session->getID();
        if (findItemBySessionId(id))
            continue;
        if (CHVListItem* row = addSession(session)) {
            row->setActivity(activities.at(i));
            row->update();
        }
        if (i < DetailRows && context()->GetSession(id))
            m_detailLoader(id, false);
    }
    // Each room's history: for a room this client holds no line of
    // (listed by the server before this list was made, as an agent's list
    // waits for her service sessions, or stored so by an earlier run) its
    // row text, time and unread lines before it is opened; for a room this
    // home held lines of at login what came while it was away. The platform
    // asks each room once a run and passes over the others on its own
    // threads: hundreds of rooms cost this thread one call.
    QStringList rooms;
    for (HVSession* session : qAsConst(sessions)) {
        if (hasRoomHistory(ChatSession::getSessionKind(session->getID())))
            rooms << session->getID();
    }
    context()->CatchUpRooms(rooms);
    // Pins of earlier runs, pinned again in their order.
    QVector<QPair<qint64, HVSession*>> pinned;
    for (HVSession* session : qAsConst(sessions)) {
        const qint64 stuck = ChatSession(session).getStickTime();
        if (stuck > 0)
            pinned.append({ stuck, session });
    }
    std::stable_sort(pinned.begin(), pinned.end(),
        [](const QPair<qint64, HVSession*>& a, const QPair<qint64, HVSession*>& b) { return a.first < b.first; });
    for (const auto& pin : qAsConst(pinned)) {
        CHVListItem* row = findItemBySessionId(pin.second->getID());
        if (row && row->getStickRank() == 0)
            list()->setListItemStick(list()->row(row), true);
    }

    liveList() = this;
    JsOperations::setSessionProvider([] {
        // The views stay valid until the next call; callers use them at once.
        static std::deque<ChatSession> held;
        held.clear();
        QList<ChatSession*> sessions;
        for (HVSession* session : currentSessions()) {
            held.emplace_back(session);
            sessions << &held.back();
        }
        return sessions;
    });
}

QList<HVSession*> CMsgChatList::currentSessions()
{
    QList<HVSession*> result;
    CMsgChatList* self = liveList();
    if (!self)
        return result;
    CHVList* rows = self->list();
    // Rows out of sight have no widget: their avatars are drawn on one
    // spare widget.
    std::unique_ptr<ChatListItemWidget> spare;
    for (int i = 0; i < rows->count(); ++i) {
        auto* row = CHVListItem::from(rows->item(i));
        if (!row || row->isHidden() || row->getStickRank() != 0 || row->getSessionID().isEmpty())
            continue;
        HVSession* session = ChatSession::findSession(row->getSessionID());
        if (!session)
            continue;
        const int kind = ChatSession(session).getSessionKind();
        if (kind == ChatSessionOther || kind == ChatSessionPush)
            continue;
        if (auto* widget = dynamic_cast<ChatListItemWidget*>(row->attachedWidget())) {
            session->setPic(widget->avatarPixmap());
        } else {
            if (!spare) {
                spare = std::make_unique<ChatListItemWidget>();
                spare->resize(spare->sizeHint());
            }
            spare->updateAvatar(row->getSessionID());
            session->setPic(spare->avatarPixmap());
        }
        result.append(session);
    }
    return result;
}

CHVListItem* CMsgChatList::createItem(const QString& sessionId, int itemType)
{
    // The widget comes when the row is in sight; the row's data comes before
    // it joins the list, as a login adds hundreds.
    auto* row = new CHVListItem(nullptr);
    row->setSessionID(sessionId);
    row->setItemType(itemType);
    row->setSizeHint(QSize(kRowWidth, kRowHeight));
    return list()->addPreparedRow(row);
}

void CMsgChatList::onServiceSessionFound(void* data)
{
    std::unique_ptr<QString> id(static_cast<QString*>(data));
    if (!id)
        return;
    CHVListItem* row = serviceRow();
    if (!row)
        return;
    row->setSessionID(*id);
    // What came before this run is still unread: the dot says so, as the
    // unread total counts it.
    HVSession* session = ChatSession::findSession(*id);
    if (auto* stick = dynamic_cast<CStickMsgItem*>(list()->itemWidget(row)); stick && session)
        stick->setUnread(static_cast<int>(session->getInc()));
}

CHVListItem* CMsgChatList::addServiceRow()
{
    CHVListItem* row = createStickRow(ItemService, 1);
    row->setData(ServiceRowKey, QString());
    return row;
}

CHVListItem* CMsgChatList::addServiceOrganRow()
{
    CHVListItem* row = createStickRow(ItemServiceOrgan, 2);
    row->setData(ServiceOrganRowKey, QString());
    return row;
}

CHVListItem* CMsgChatList::serviceRow() const
{
    return findItemByType(ItemService);
}

CHVListItem* CMsgChatList::serviceOrganRow() const
{
    return findItemByType(ItemServiceOrgan);
}

QList<CHVListItem*> CMsgChatList::rowsLackingDetails() const
{
    QList<CHVListItem*> lacking;
    CHVList* rows = list();
    QListWidgetItem* top = rows->itemAt(0, 0);
    int start = top ? rows->row(top) : 0;
    int counted = 0;
    for (int i = std::max(0, start); i < rows->count() && counted < DetailRows; ++i) {
        auto* row = CHVListItem::from(rows->item(i));
        if (!row || row->getSessionID().isEmpty() || row->getItemType() == ItemService || row->isHidden())
            continue;
        ++counted;
        HVSession* session = ChatSession::findSession(row->getSessionID());
        if (!session)
            continue;
        // Notice rows have no details: loading them again would only
        // repaint them.
        ChatSession chat(session);
        if (chat.getSessionKind() != ChatSessionPush && !chat.isDetailLoaded())
            lacking.append(row);
    }
    return lacking;
}

void CMsgChatList::on_scrollbarValueChanged(int value)
{
    if (value <= list()->verticalScrollBar()->minimum())
        m_userScrolled = false;
    // A move that leaves only rows with their details in sight (the list
    // filling at start, a range change) wakes nothing later.
    m_detailTimer.stop();
    if (!rowsLackingDetails().isEmpty())
        m_detailTimer.start();
}

void CMsgChatList::on_updateTimeOut()
{
    m_detailTimer.stop();
    for (CHVListItem* row : rowsLackingDetails())
        m_detailLoader(row->getSessionID(), false);
}

void CMsgChatList::showOnTop(CHVListItem* row)
{
    row->setHidden(false);
    row->setActivity(rowActivity(row));
    list()->setListItemMsgTop(list()->row(row));
    scrollToTopUnlessScrolled();
}

void CMsgChatList::placeByActivity(CHVListItem* row)
{
    // A line from history or a backlog is not always the newest in the
    // list: its room goes below the rooms with newer lines. The others keep
    // the activity they were placed by, so that a line costs one look-up
    // and one row's move however many rooms there are.
    list()->placeListItem(row, rowActivity(row));
}

void CMsgChatList::scrollToTopUnlessScrolled()
{
    // A row coming to the top does not pull the list from under a user who
    // holds its bar or has moved it away from the top.
    QScrollBar* bar = list()->verticalScrollBar();
    if (bar->isSliderDown() || (m_userScrolled && bar->value() > bar->minimum()))
        return;
    list()->scrollToTop();
}

void CMsgChatList::unhide(CHVListItem* row, HVSession* session)
{
    row->setHidden(false);
    ChatSession(session).setIsHidden(false);
    m_detailLoader(session->getID(), true);
}

void CMsgChatList::onEventMessage(uint type, HVEventMessage msg)
{
    CChatListBase::onEventMessage(type, msg);
    if (type == kAppEventUpdateAgent) {
        requestStickOrgan();
        return;
    }
    if (type == kEventRoomCaughtUp) {
        onRoomCaughtUp(msg.getID(), msg.getOptionEnum());
        return;
    }
    if (type != kEventMessageAdded && type != kEventSessionAdded && type != kAppEventOpenSession)
        return;
    const QString id = msg.getID();
    HVSession* session = ChatSession::findSession(id);
    if (!session)
        return;
    ChatSession chat(session);
    CHVListItem* row = findItemBySessionId(id);

    if (type == kEventMessageAdded) {
        HVMessage* message = context()->GetHVMessage(id, msg.getInfoString());
        if (!message || !message->getIsShow())
            return;
        // What the user sent from another device does not reopen a closed chat.
        if (chat.getIsHidden() && message->getSenderId() == SessionData::getUserInfo().buID)
            return;
        if (!row)
            row = addSession(session);
        if (!row)
            return;
        if (chat.getIsHidden())
            unhide(row, session);
        // The conversation on screen is read as its messages arrive.
        if (row == currentItem() && isVisible())
            updateUnread();
        if (row->getItemType() == ItemService && row != currentItem()) {
            if (auto* stick = dynamic_cast<CStickMsgItem*>(list()->itemWidget(row)))
                stick->setUnread(static_cast<int>(session->getInc()));
        }
        emit sg_notifyMsgNumber();
        row->update();
        placeByActivity(row);
        return;
    }

    if (type == kEventSessionAdded) {
        if (!row) {
            if (chat.getIsHidden() || isServiceKind(chat.getSessionKind()))
                return;
            if (awaitsRoomHistory(session)) {
                seedRoom(id);
                if (session->getMsgList().isEmpty())
                    return;
                // The lines kept for the user while away came first: the
                // row shows them at once, the history adds what they lack.
            }
            row = addSession(session);
            if (!row)
                return;
            row->update();
        }
        // A room that comes with lines (kept for the user while away) takes
        // its place by them; one without comes to the top.
        if (session->getLastMessage()) {
            row->setHidden(false);
            placeByActivity(row);
            return;
        }
        showOnTop(row);
        return;
    }

    // Open this conversation.
    if (!row) {
        row = addSession(session);
        if (!row)
            return;
        row->update();
        showOnTop(row);
    }
    if (chat.getIsHidden())
        unhide(row, session);
    // A row hidden by an earlier deletion cannot be selected unseen.
    row->setHidden(false);
    selectItem(row);
}

void CMsgChatList::on_pushMessage(PushMessage msg)
{
    HVSession* session = ChatSession::getPushSession(msg.noticeType, true);
    if (session) {
        CHVListItem* row = findItemBySessionId(session->getID());
        if (!row)
            row = addSession(session);
        if (row) {
            showOnTop(row);
            row->update();
        }
        ChatSession chat(session);
        if (chat.getIsHidden()) {
            chat.setIsHidden(false);
            saveSession(session);
        }
    }
    emit sg_notifyMsgNumber();
}

void CMsgChatList::seedRoom(const QString& sessionId)
{
    context()->CatchUpRoom(sessionId);
}

void CMsgChatList::onRoomCaughtUp(const QString& id, unsigned int outcome)
{
    HVSession* session = ChatSession::findSession(id);
    if (!session)
        return;
    ChatSession chat(session);
    if ((outcome & kCaughtUpAnswered) && awaitsRoomHistory(session))
        chat.setHistorySeeded(true);
    CHVListItem* row = findItemBySessionId(id);
    // A listed row that gained nothing stays where the user sees it, and
    // is repainted only when lines it held count now.
    if (!(outcome & kCaughtUpBrought) && row) {
        if (outcome & kCaughtUpCounted) {
            row->update();
            emit sg_notifyMsgNumber();
        }
        return;
    }
    if (!row) {
        if (chat.getIsHidden())
            return;
        row = addSession(session);
        if (!row)
            return;
    }
    row->update();
    row->setHidden(false);
    // Its one row moves to its place by its newest line; the others stay.
    placeByActivity(row);
    if (row == currentItem() && isVisible())
        updateUnread();
    scrollToTopUnlessScrolled();
    emit sg_notifyMsgNumber();
}

bool CMsgChatList::matches(const QString& text) const
{
    for (const QString& keyword : m_keywords) {
        if (!text.contains(keyword, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

void CMsgChatList::onSearchItem(QString text)
{
    m_keywords = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    for (CHVListItem* row : sessionItems())
        row->setHidden(filterItem(row));
}

bool CMsgChatList::filterItem(CHVListItem* item)
{
    HVSession* stored = item ? ChatSession::findSession(item->getSessionID()) : nullptr;
    if (!stored)
        return true;
    ChatSession session(stored);
    if (session.getIsHidden())
        return true;
    if (session.getSessionKind() == ChatSessionPush)
        return !matches(m_itemData->getTitle(item));
    return !(matches(stored->getName()) || matches(session.getOrganAbbr()) || matches(session.getUnionName()));
}

void CMsgChatList::OnItemWidgetClicked(int type)
{
    if (type == ItemServiceOrgan) {
        if (CHVListItem* row = serviceOrganRow())
            emit sg_chatItemClicked(row);
        return;
    }
    CHVListItem* row = serviceRow();
    if (row) {
        HVEventMessage report;
        report.setOptionEnum(kReportServiceClicked);
        EventMessageReceiver::instance()->sendEvent(kAppEventReportOperation, report);
        emit sg_chatItemClicked(row);
    }
    onItemSelected(row);
    list()->setCurrentItem(row);
}

void CMsgChatList::on_pushButtonServiceTel_clicked(int type, QPoint pos)
{
    if (type != ItemService)
        return;
    if (!m_phoneWnd) {
        m_phoneWnd = std::make_unique<ServicePhoneWnd>();
        m_phoneWnd->hide();
    }
    m_phoneWnd->move(pos);
    m_phoneWnd->show();
}

void CMsgChatList::requestStickOrgan()
{
    BackgroundWorker::instance()->start(
        [] {
            auto* reply = new ApiResponse<ServiceOrganInfo>;
            ApiService::instance()->getStickOrgan(reply);
            return static_cast<void*>(reply);
        },
        this, &CMsgChatList::on_apiGetStickOrgan_finished);
}

void CMsgChatList::on_apiGetStickOrgan_finished(void* respon)
{
    std::unique_ptr<ApiResponse<ServiceOrganInfo>> reply(static_cast<ApiResponse<ServiceOrganInfo>*>(respon));
    if (!reply || !reply->isSuccess() || reply->body.organ.id <= 0
        || !HVConfiger::instance()->getSingleGroup().isEmpty())
        return;
    CFriendsImpl::instance()->addOrganize(reply->body.organ);
    CFriendsImpl::instance()->addUser(reply->body.user);
    SessionData::setServiceOrganInfo(reply->body);
    if (CHVListItem* row = serviceOrganRow()) {
        if (auto* stick = dynamic_cast<CStickMsgItem*>(list()->itemWidget(row)))
            stick->refresh();
    } else {
        addServiceOrganRow();
    }
}

void CMsgChatList::showEvent(QShowEvent* event)
{
    emit sg_Show();
    requestStickOrgan();
    emit sg_notifyMsgNumber();
    CChatListBase::showEvent(event);
}

void CMsgChatList::onItemSelected(CHVListItem* item)
{
    setCurrentRow(item);
    CChatListBase::onItemSelected(item);
    emit sg_notifyMsgNumber();
}

CHVListItem* CMsgChatList::closeCurrentSession()
{
    auto* row = CHVListItem::from(list()->currentItem());
    if (row) {
        if (HVSession* session = ChatSession::findSession(row->getSessionID())) {
            session->setInc(0);
            ChatSession(session).setIsHidden(true);
            context()->OnUpdateSession(*session, 0);
            emit sg_notifyMsgNumber();
        }
        emit sg_closeSession(row);
    }
    setCurrentRow(CHVListItem::from(list()->currentItem()));
    return currentItem();
}

void CMsgChatList::onStickItem(bool bStick)
{
    CHVListItem* row = currentItem();
    if (!row)
        return;
    list()->setListItemStick(list()->row(row), bStick);
    if (CHVContentWidget* widget = row->attachedWidget())
        widget->setStick(bStick);
    ChatSession::saveStick(row->getSessionID(), bStick);
}

int CMsgChatList::getUnreadTotal()
{
    // Counting repaints nothing: each row's badge is its own widget's, set
    // when the row changes.
    updateUnread();
    int total = 0;
    for (CHVListItem* row : sessionItems()) {
        // A row the search hides still counts; a closed or hidden session does not.
        HVSession* session = ChatSession::findSession(row->getSessionID());
        if (!session || ChatSession(session).getIsHidden())
            continue;
        total += m_itemData->getUnreadCount(row);
    }
    if (CHVListItem* row = serviceRow()) {
        if (HVSession* session = ChatSession::findSession(row->getSessionID()))
            total += static_cast<int>(session->getInc());
    }
    return total;
}
