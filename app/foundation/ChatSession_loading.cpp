#include "ChatSession.h"
#include "ChatSessionParts.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "ChatRoomDetail.h"
#include "DefaultPersistenceService.h"
#include "EventUpdateUI.h"
#include "HVConfiger.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "IDataPersitenceService.h"
#include "IHVCodec.h"
#include "MsgRecordsBody.h"
#include "RoomHistoryPager.h"
#include "RoomHistoryService.h"
#include "RosterProvider.h"
#include "ServerClock.h"
#include "SessionData.h"
#include "SessionListBody.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThreadPool>

#include <algorithm>

using ChatSessionParts::adminsOf;
using ChatSessionParts::completionLock;
using ChatSessionParts::context;
using ChatSessionParts::lcChatSession;
using ChatSessionParts::memberLock;
using ChatSessionParts::saveSession;

namespace {

constexpr int kTrimThreshold = 500;
constexpr int kMessagesKept = 100;
constexpr auto kLocalUnionId = "-1";
constexpr auto kLocalUnionName = "本地调货";

QStringList membersOf(const HVSession* session)
{
    QMutexLocker locker(&memberLock(session->getID()));
    return QStringList(session->members());
}

// "%1-%2" (nick, organisation short name) for a user of an enterprise.
QString userLabel(const HVUser* user, const QString& nick)
{
    if (user->BelongingtoEnterprise())
        return QStringLiteral("%1-%2").arg(nick, user->getOrgsName());
    return nick;
}

QString userLabel(const HVUser* user)
{
    return userLabel(user, user->getNick());
}

// What a detail load may change of a session, as its row and header show it.
struct DetailState
{
    QString name;
    QString owner;
    QStringList members;
    QStringList admins;
    QHash<QString, QVariant> business;

    bool operator==(const DetailState& other) const
    {
        return name == other.name && owner == other.owner && members == other.members && admins == other.admins
            && business == other.business;
    }
};

DetailState detailState(const HVSession* session)
{
    QMutexLocker locker(&memberLock(session->getID()));
    return { session->getName(), session->getOwner(), session->members(), session->admins(),
        session->getExtendParams(ChatSessionParts::business()) };
}

QString addressOf(const void* object)
{
    return QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(object), 0, 16);
}

void fetchUnionName(ChatSession& chat, const QString& unionId)
{
    ApiResponse<SessionListBody> reply;
    reply.quiet = true;
    ApiService::instance()->getSessionInfos({ qMakePair(3, unionId) }, &reply);
    if (reply.isSuccess() && !reply.body.sessionInfoList.isEmpty())
        chat.setUnionName(reply.body.sessionInfoList.first().abbr);
}

void completeOrganChat(ChatSession& chat, const QStringList& parts)
{
    HVSession* session = chat.session();
    RosterProvider* roster = RosterProvider::instance();

    const int unionPart = parts.at(1).toInt();
    if (unionPart == -1) {
        chat.setUnionId(QLatin1String(kLocalUnionId));
        chat.setUnionName(QString::fromUtf8(kLocalUnionName));
    } else if (chat.getUnionName().isEmpty() && unionPart > 0) {
        chat.setUnionId(parts.at(1));
        fetchUnionName(chat, parts.at(1));
    }

    {
        QMutexLocker locker(&memberLock(session->getID()));
        session->clearUsers();
    }
    ChatSession::loadRoomMembers(session->getID());

    // The two principal users become admins.
    int exts[2] = { parts.at(4).toInt(), parts.at(5).toInt() };
    std::sort(exts, exts + 2);
    QStringList principals;
    for (const QString& member : membersOf(session)) {
        HVUser* user = roster->getUserByBuId(member, QString(), false);
        if (user && (user->getExtID() == exts[0] || user->getExtID() == exts[1]))
            principals << member;
    }
    {
        QMutexLocker locker(&memberLock(session->getID()));
        for (const QString& member : qAsConst(principals))
            session->addAdmin(member);
    }

    const UserInfo me = SessionData::getUserInfo();
    if (me.id == exts[0] || me.id == exts[1]) {
        const int peerExt = parts.at(4).toInt() == me.id ? parts.at(5).toInt() : parts.at(4).toInt();
        HVUser* peer = roster->getUserById(peerExt, QString(), false);
        if (!peer) {
            qCWarning(lcChatSession).noquote() << "get user info failed:" << addressOf(session);
            return;
        }
        QString buid = peer->getID();
        for (const QString& member : membersOf(session)) {
            if (member.contains(buid)) {
                buid = member;
                break;
            }
        }
        chat.setPeerUser(peer, buid);
        chat.setTitleNames({ userLabel(peer) });
        return;
    }

    HVUser* a = roster->getUserById(exts[0], QString(), false);
    HVUser* b = roster->getUserById(exts[1], QString(), false);
    if (!a || !b) {
        qCWarning(lcChatSession).noquote() << "get user info failed:" << addressOf(session);
        return;
    }
    const QString myOrgan = QString::number(me.organID);
    // The principal of my own organisation is named second.
    if (a->getOrgId() != myOrgan && b->getOrgId() == myOrgan) {
        chat.setTitleNames({ userLabel(a), userLabel(b) });
        chat.setAvatarLocal(QStringLiteral("%1;%2").arg(a->getAvatar(), b->getAvatar()));
    } else {
        chat.setTitleNames({ userLabel(b), userLabel(a) });
        chat.setAvatarLocal(QStringLiteral("%1;%2").arg(b->getAvatar(), a->getAvatar()));
    }
}

void completeGroupChat(ChatSession& chat)
{
    HVSession* session = chat.session();
    ApiResponse<ChatRoomDetail> reply;
    reply.quiet = true;
    ApiService::instance()->getChatRoomDetail(session->getID(), 1, &reply);
    if (!reply.isSuccess())
        return;
    const ChatRoomInfo& info = reply.body.info;
    session->setOwner(info.domains);
    session->setName(info.title);
    chat.setUnionName(info.grpAbbr);
    chat.setUnionId(QString::number(info.grpId));

    HVUser* me = context()->GetMySelf();
    const QString myOrgan = me ? me->getOrgId() : QString();
    RosterProvider* roster = RosterProvider::instance();
    // The roster look-ups may block on the network: done before the lists
    // are touched.
    QList<HVUser*> users;
    for (const ChatMemberInfo& member : reply.body.list) {
        roster->updateUser(member);
        users << roster->getUserByBuId(member.buId, QString(), false);
    }
    QString avatars;
    QMutexLocker locker(&memberLock(session->getID()));
    session->clearUsers();
    for (int i = 0; i < reply.body.list.size(); ++i) {
        const ChatMemberInfo& member = reply.body.list.at(i);
        HVUser* user = users.at(i);
        if (member.isDomains != 0) {
            session->addAdmin(member.buId);
            // The last administrator of another organisation wins.
            if (user && myOrgan != user->getOrgId())
                chat.setUserId(QString::number(member.userId));
        } else {
            session->addUser(member.buId);
        }
        if (i < 2)
            avatars += (user ? user->getAvatar() : QString()) + QLatin1Char(';');
    }
    chat.setAvatarLocal(avatars);
}

// A line of a room's history as the program holds it.
HVMessage historyLine(const QString& sessionId, const RoomHistoryLine& line)
{
    HVMessage message;
    message.setSessionId(sessionId);
    message.setSendStatus(HVMessage::Sent);
    message.setSenderId(line.senderId);
    message.setTime(static_cast<unsigned long long>(line.time));
    message.setRoommates(line.roommates);
    message.setReadmates(line.readmates);
    if (IHVCodec* codec = HVPlatform::instance()->getCodecImpl())
        codec->Decode(message, line.body);
    return message;
}

HVMessage historyLine(const QString& sessionId, const MsgRecord& record, const QString& domain)
{
    return historyLine(sessionId, RoomHistoryService::lineOf(record, domain));
}

// A gap's page: lines before its end, newest first.
constexpr int kGapPage = 100;
const QString kHistoryGaps = QStringLiteral("historyGaps");

// Asks the page of a gap's lines (from `from` on) just before `before`,
// widening through a millisecond that fills it; adds them oldest first. Sets
// `left` where what stays missing ends: the oldest millisecond may go on
// before the page, so its lines come whole with the next one and keep their
// order; one that filled the widest page (`tooWide`) cannot come whole and
// stays. False when the service failed.
bool gapPage(
    const QString& sessionId, qint64 from, qint64 before, QList<RoomHistoryLine>* page, qint64* left, bool* tooWide)
{
    RoomHistoryPager pager(RoomHistoryPager::Direction::Backward, before, kGapPage);
    QList<RoomHistoryLine> lines;
    do {
        QList<RoomHistoryLine> answer;
        if (!RoomHistoryService::instance()->LinesBefore(sessionId, pager.edge(), pager.size(), &answer))
            return false;
        lines += pager.take(std::move(answer));
    } while (pager.widening() && pager.edge() > from);
    std::reverse(lines.begin(), lines.end());
    *left = from - 1;
    *tooWide = false;
    if (!pager.atEnd() && !lines.isEmpty() && lines.constFirst().time >= from) {
        const qint64 oldest = lines.constFirst().time;
        *left = oldest;
        *tooWide = pager.tooWide();
        if (!*tooWide)
            lines.erase(lines.begin(), std::find_if(lines.begin(), lines.end(), [oldest](const RoomHistoryLine& line) {
                return line.time != oldest;
            }));
    }
    *page += lines;
    return true;
}

// Guards the gaps' read and rewrite: the login's catch-up and the view's
// fill may change them on two threads.
QMutex& gapLock()
{
    static QMutex lock;
    return lock;
}

// Where this run's trim cut each room's stored lines (the oldest line kept),
// under the gap lock. A catch-up's pass may store its lines before the trim
// and tell them fetched after it: below the cut they are no longer held.
QHash<QString, qint64>& trimmedAt()
{
    static QHash<QString, qint64> cuts;
    return cuts;
}

// A room of more stored lines than the threshold keeps its newest in the
// store; what lies above the oldest line kept is a gap like any other,
// fetched a page at a time as she scrolls, in the next run.
void trimStoredLines(const QString& id)
{
    HVSession* session = ChatSession::findSession(id);
    if (!session)
        return;
    const QList<HVMessage*> sorted = ChatSession::getSortedMessages(session);
    if (sorted.size() <= kTrimThreshold)
        return;
    // Rewritten oldest first: rows of one time are read back in the order
    // they were written.
    const QList<HVMessage*> newest = sorted.mid(sorted.size() - kMessagesKept);
    const qint64 cut = static_cast<qint64>(newest.constFirst()->getTime());
    // Delete and rewrite together: a failure leaves the stored messages as
    // they were.
    auto* store = dynamic_cast<DefaultPersistenceService*>(HVPlatform::instance()->getDataPersistence());
    if (!store)
        return;
    // Known before the rows go: a catch-up's pass that stored lines below
    // the cut may tell them fetched at any moment.
    {
        QMutexLocker locker(&gapLock());
        trimmedAt()[id] = std::max(cut, trimmedAt().value(id));
    }
    if (store->replaceSessionMessages(id, newest))
        ChatSession::markHistoryGap(id, 0, cut);
}

// Kept as "from-to" pairs, oldest first, joined by ","; "-u" after a pair
// whose lines count as unread.
QList<ChatSession::HistoryGap> readGaps(const HVSession* session)
{
    QList<ChatSession::HistoryGap> gaps;
    const QString text = session->getExtendParam(kHistoryGaps, ChatSessionParts::business()).toString();
    for (const QString& pair : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool fromOk = false;
        bool toOk = false;
        const ChatSession::HistoryGap gap { pair.section(QLatin1Char('-'), 0, 0).toLongLong(&fromOk),
            pair.section(QLatin1Char('-'), 1, 1).toLongLong(&toOk),
            pair.section(QLatin1Char('-'), 2, 2) == QLatin1String("u") };
        if (fromOk && toOk && gap.from >= 0 && gap.from <= gap.to)
            gaps << gap;
    }
    return gaps;
}

void writeGaps(HVSession* session, QList<ChatSession::HistoryGap> gaps)
{
    std::sort(gaps.begin(), gaps.end(),
        [](const ChatSession::HistoryGap& a, const ChatSession::HistoryGap& b) { return a.from < b.from; });
    QStringList pairs;
    for (const ChatSession::HistoryGap& gap : qAsConst(gaps))
        pairs << QStringLiteral("%1-%2%3").arg(gap.from).arg(gap.to).arg(gap.unread ? QStringLiteral("-u") : QString());
    session->setExtendParam(kHistoryGaps, pairs.join(QLatin1Char(',')), ChatSessionParts::business());
}

// One that overlaps or touches an older one of its rule joins it (times are
// not negative: the differences cannot overflow). Where rules meet, what is
// owed to her stays owed: a stretch left out takes only what lies outside.
void addGap(QList<ChatSession::HistoryGap>* gaps, ChatSession::HistoryGap added)
{
    if (!added.unread) {
        const QList<ChatSession::HistoryGap> before = *gaps;
        for (const ChatSession::HistoryGap& owed : before) {
            if (!owed.unread || owed.from >= added.to || owed.to <= added.from)
                continue;
            if (added.from < owed.from)
                addGap(gaps, { added.from, owed.from, false });
            if (owed.to < added.to)
                addGap(gaps, { owed.to, added.to, false });
            return;
        }
    }
    QList<ChatSession::HistoryGap> kept;
    const auto apart = [](qint64 earlier, qint64 later) { return earlier < later && later - earlier > 1; };
    for (const ChatSession::HistoryGap& gap : qAsConst(*gaps)) {
        if (apart(gap.to, added.from) || apart(added.to, gap.from)) {
            kept << gap;
        } else if (gap.unread != added.unread) {
            if (gap.from < added.from)
                kept << ChatSession::HistoryGap { gap.from, added.from, gap.unread };
            if (gap.to > added.to)
                kept << ChatSession::HistoryGap { added.to, gap.to, gap.unread };
        } else {
            added.from = std::min(added.from, gap.from);
            added.to = std::max(added.to, gap.to);
        }
    }
    kept << added;
    *gaps = kept;
}

} // namespace

// ---- Details and members -------------------------------------------------------

bool ChatSession::loadSessionDetail(const QString& id, bool force)
{
    HVSession* session = findSession(id);
    if (!session)
        return false;
    ChatSession chat(session);
    const int kind = chat.getSessionKind();
    if (kind == ChatSessionPush)
        return false;
    // One completion of a session at a time: a second one waits and then
    // finds the work done.
    QMutexLocker locker(&completionLock(id));
    if (!force && chat.isDetailLoaded())
        return false;
    // A restart loads the details of every room in sight again, mostly to
    // find them as stored: only a change is worth a repaint.
    const DetailState before = detailState(session);

    switch (kind) {
    case ChatSessionService:
        if (SessionData::isCustomerService()) {
            const QString myBuid = SessionData::getUserInfo().buID;
            for (const QString& member : membersOf(session)) {
                if (member == myBuid)
                    continue;
                if (HVUser* user = RosterProvider::instance()->getUserByBuId(member, QString(), false))
                    chat.setPeerUser(user, member);
                break;
            }
        }
        break;
    case ChatSessionGroupService: {
        const QStringList parts = id.split(QLatin1Char('_'), Qt::SkipEmptyParts);
        if (parts.size() > 3 && chat.getUnionName().isEmpty() && parts.at(2).toInt() > 0) {
            chat.setUnionId(parts.at(2));
            fetchUnionName(chat, parts.at(2));
        }
        break;
    }
    case ChatSessionOrgan:
    case ChatSessionUnion: {
        const QStringList parts = id.split(QLatin1Char('_'), Qt::SkipEmptyParts);
        if (parts.size() != 6)
            qCWarning(lcChatSession).noquote() << "invalid session :" << addressOf(session);
        else
            completeOrganChat(chat, parts);
        break;
    }
    case ChatSessionGroup:
    case ChatSessionKeyedGroup:
        completeGroupChat(chat);
        break;
    case ChatSessionCoRoom: {
        ApiResponse<QString> reply;
        ApiService::instance()->getHctProjectRoomTitle(id, &reply);
        if (reply.isSuccess())
            session->setName(reply.body);
        loadRoomMembers(id);
        break;
    }
    default:
        break;
    }
    saveSession(session);
    chat.setDetailLoaded(true);
    return !(detailState(session) == before);
}

void ChatSession::renameUser(const QString& buId, const QString& oldNick)
{
    HVUser* user = context()->GetUser(buId);
    if (!user || oldNick.isEmpty() || user->getNick().isEmpty() || user->getNick() == oldNick)
        return;
    const QString nick = user->getNick();
    const QString userId = user->getExtID() > 0 ? QString::number(user->getExtID()) : QString();
    const QString oldLabel = userLabel(user, oldNick);
    const QString label = userLabel(user);
    for (void* item : context()->GetSpecificList(QStringLiteral("Session"))) {
        auto* session = static_cast<HVSession*>(item);
        if (!session)
            continue;
        ChatSession chat(session);
        const int kind = chat.getSessionKind();
        const bool organChat = kind == ChatSessionOrgan || kind == ChatSessionUnion;
        if (!organChat && kind != ChatSessionProjectRoom && kind != ChatSessionService
            && kind != ChatSessionGroupService)
            continue;
        bool renamed = false;
        // A name the session was given otherwise stays.
        const bool peer = chat.getBuid() == buId || (!userId.isEmpty() && chat.getUserId() == userId);
        if (peer && chat.getNick() == oldNick) {
            chat.setNick(nick);
            renamed = true;
        }
        if (organChat) {
            // Named after its principals: "label" or "label、label", the
            // labels kept apart from the separator.
            QStringList parts = chat.titleNames();
            if (parts.contains(oldLabel)) {
                std::replace(parts.begin(), parts.end(), oldLabel, label);
                chat.setTitleNames(parts);
                renamed = true;
            }
        }
        if (!renamed)
            continue;
        saveSession(session);
        context()->OnUpdateSession(*session, 0);
    }
    // Avatars drawn from the name (its last character) repaint wherever the
    // user shows.
    EventUpdateUI::instance()->notifyUpdateUI(buId);
}

void ChatSession::loadRoomMembers(const QString& id)
{
    HVSession* session = findSession(id);
    if (!session)
        return;
    ApiResponse<ChatRoomDetail> reply;
    reply.quiet = true;
    ApiService::instance()->getChatRoomDetail(id, 1, &reply);
    if (!reply.isSuccess())
        return;
    RosterProvider* roster = RosterProvider::instance();
    // The roster look-ups may block on the network: done before the lists
    // are touched.
    for (const ChatMemberInfo& member : reply.body.list) {
        roster->updateUser(member);
        roster->getUserByBuId(member.buId, QString(), false);
    }
    QMutexLocker locker(&memberLock(id));
    session->clearUsers();
    session->setDutyMap(reply.body.dutyMap);
    session->setSelf(reply.body.info.self);
    for (const ChatMemberInfo& member : reply.body.list) {
        if (member.isDomains != 0)
            session->addAdmin(member.buId);
        else
            session->addUser(member.buId);
    }
}

bool ChatSession::hasMyOrganMember(const QString& id)
{
    if (id.isEmpty())
        return false;
    HVSession* session = findSession(id);
    if (!session) {
        ChatSession local;
        local->setID(id);
        local->setType(HV_SESSION_ROOM);
        local.setIsHidden(true);
        createSession(local.session(), true, false);
        session = findSession(id);
        if (!session)
            return false;
    }
    const int kind = getSessionKind(id);
    if (kind != ChatSessionOrgan && kind != ChatSessionUnion)
        return false;
    if (adminsOf(session).isEmpty())
        loadSessionDetail(id, false);
    const int myOrgan = SessionData::getUserInfo().organID;
    for (const QString& admin : adminsOf(session)) {
        HVUser* user = RosterProvider::instance()->getUserByBuId(admin, QString(), false);
        if (user && user->getOrgId().toInt() == myOrgan)
            return true;
    }
    return false;
}

// ---- History ---------------------------------------------------------------------

void ChatSession::loadHistoryAsync(HVSession* session, int count)
{
    if (!session)
        return;
    ChatSession chat(session);
    if (chat.isHistoryLoaded())
        return;
    chat.setHistoryLoaded(true);
    QThreadPool::globalInstance()->start([session, count] { loadHistory(session, count); });
}

void ChatSession::loadHistory(HVSession* session, int count)
{
    if (!session)
        return;
    const QString id = session->getID();
    ApiResponse<MsgRecordsBody> reply;
    reply.quiet = true;
    ApiService::instance()->getRoomMsgRecords(id, count, false, &reply);
    if (reply.isSuccess()) {
        // Asked newest first: merged in the archive's order, so that lines
        // of one millisecond keep it.
        std::reverse(reply.body.msgList.begin(), reply.body.msgList.end());
        const bool fullPage = reply.body.msgList.size() >= count;
        const qint64 pageOldest = reply.body.msgList.isEmpty() ? 0 : reply.body.msgList.constFirst().timePeg;
        mergeHistoryMessages(session, reply.body, false, false);
        if (fullPage) {
            // The room's newest page is all it holds: older lines wait above.
            // Marked before the view hears of the history, which shows it.
            // The first older line held settles it: a large room is not
            // read through before it opens.
            if (session->hasMessages() && !session->holdsMessageBefore(pageOldest))
                markHistoryGap(id, 0, pageOldest);
        }
    }
    // The view shows the room from memory: it waits neither for the order of
    // a large room's lines nor for the store's rewrite below, which takes a
    // room of 10,000 lines a few hundred milliseconds.
    if (HVSession* stored = findSession(id))
        context()->OnUpdateSession(*stored, 21);
    if (!reply.isSuccess())
        return;
    // Once the room's catch-up has ended: a pass that stored its lines
    // after the rewrite would leave rows below the cut.
    context()->AfterCatchUp(id, [id] { trimStoredLines(id); });
}

void ChatSession::loadHistoryAscending(HVSession* session, QDate day, bool persist)
{
    if (!session)
        return;
    ApiResponse<MsgRecordsBody> reply;
    ApiService::instance()->getRoomMsgRecordsOfDay(session->getID(), day, &reply);
    if (reply.isSuccess())
        mergeHistoryMessages(session, reply.body, persist, false);
}

void ChatSession::mergeHistoryMessages(
    HVSession* session, const MsgRecordsBody& body, bool persist, bool notify)
{
    if (!session)
        return;
    const QString id = session->getID();
    const bool stored = context()->GetSession(id) != nullptr;
    IDataPersitenceService* store = HVPlatform::instance()->getDataPersistence();
    const QString domain = HVConfiger::instance()->getDomain();
    QList<HVMessage> collected;
    for (const MsgRecord& record : body.msgList) {
        HVMessage message = historyLine(id, record, domain);
        if (stored)
            collected << message;
        else
            session->addMessage(message);
        if (persist && store)
            store->SaveMessage(&message);
    }
    if (stored) {
        context()->OnBatchAddMessage(collected);
        if (notify)
            context()->OnUpdateSession(*session, 21);
    }
}

// ---- Gaps in a room's history ---------------------------------------------------

QList<ChatSession::HistoryGap> ChatSession::historyGaps() const
{
    QMutexLocker locker(&gapLock());
    return readGaps(m_session);
}

void ChatSession::markHistoryGap(const QString& sessionId, qint64 from, qint64 to, bool unread)
{
    HVSession* session = findSession(sessionId);
    if (!session || from > to || from < 0)
        return;
    {
        QMutexLocker locker(&gapLock());
        QList<HistoryGap> gaps = readGaps(session);
        addGap(&gaps, { from, to, unread });
        writeGaps(session, gaps);
    }
    saveSession(session);
}

void ChatSession::unmarkHistoryGap(const QString& sessionId, qint64 after, qint64 before)
{
    HVSession* session = findSession(sessionId);
    if (!session || after >= before)
        return;
    {
        QMutexLocker locker(&gapLock());
        // Lines fetched below this run's trim may have lost their rows to
        // it: they stay marked, and a fill passes over those still held.
        after = std::max(after, trimmedAt().value(sessionId, after));
        if (after >= before)
            return;
        QList<HistoryGap> kept;
        for (const HistoryGap& gap : readGaps(session)) {
            // Its lines at `after` and `before` are held: what lies outside
            // stays a gap, ending or starting there.
            if (gap.to <= after || gap.from >= before) {
                kept << gap;
                continue;
            }
            if (gap.from < after)
                kept << HistoryGap { gap.from, after, gap.unread };
            if (gap.to > before)
                kept << HistoryGap { before, gap.to, gap.unread };
        }
        writeGaps(session, kept);
    }
    saveSession(session);
}

bool ChatSession::fillHistoryGap(const QString& sessionId, qint64 to)
{
    HVSession* session = findSession(sessionId);
    if (!session)
        return true;
    const QList<HistoryGap> gaps = ChatSession(session).historyGaps();
    const auto found = std::find_if(gaps.cbegin(), gaps.cend(), [to](const HistoryGap& gap) { return gap.to == to; });
    if (found == gaps.cend())
        return true;
    const HistoryGap gap = *found;
    // Asked before the gap's end, its own millisecond included, and no
    // later than the clock allows: a stored end far ahead, up to the largest
    // time, asks for the newest lines.
    QList<RoomHistoryLine> page;
    qint64 left = 0;
    bool tooWide = false;
    if (!gapPage(sessionId, gap.from, std::min(gap.to, ServerClock::latest()) + 1, &page, &left, &tooWide))
        return false;
    // A millisecond of more lines than the widest page: those of it the
    // page holds come, the rest stays marked on its own, and the gap goes on
    // before it, so what is older stays within reach.
    const qint64 wide = tooWide ? left : -1;
    if (tooWide) {
        left = gap.from - 1;
        QList<RoomHistoryLine> older;
        if (wide > gap.from && !gapPage(sessionId, gap.from, wide, &older, &left, &tooWide))
            return false;
        page = older + page;
    }
    IDataPersitenceService* store = HVPlatform::instance()->getDataPersistence();
    QList<HVMessage> lines;
    QList<bool> held;
    // Held in memory alone (its rows trimmed from the store this run): it
    // is stored again, or a later run would not reach it.
    QList<bool> stored;
    QSet<qint64> freshTimes;
    QSet<qint64> heldTimes;
    for (const RoomHistoryLine& record : qAsConst(page)) {
        if (record.time < gap.from)
            continue;
        lines << historyLine(sessionId, record);
        // Held lines stay as they are: matched by id, in memory or stored.
        const QString id = lines.constLast().getID();
        stored << (store && store->HasMessage(sessionId, id));
        held << (stored.constLast() || context()->GetHVMessage(sessionId, id));
        (held.constLast() ? heldTimes : freshTimes).insert(record.time);
    }
    // A millisecond whose lines an earlier page split takes the page's
    // order again, in memory and in the store (its rows of one time are
    // read back in the order they were written).
    const QSet<qint64> split = QSet<qint64>(freshTimes).intersect(heldTimes);
    auto* rows = dynamic_cast<DefaultPersistenceService*>(store);
    QList<HVMessage> fresh;
    for (int i = 0; i < lines.size(); ++i) {
        if (!held.at(i))
            fresh << lines.at(i);
        else if (rows && split.contains(static_cast<qint64>(lines.at(i).getTime())))
            rows->removeMessage(sessionId, lines.at(i).getID());
    }
    // Lines she scrolls to are read, not unread, unless they came while
    // she was away.
    if (!fresh.isEmpty())
        context()->OnBatchAddGapMessage(fresh, gap.unread);
    for (int i = 0; i < lines.size(); ++i) {
        const bool again = split.contains(static_cast<qint64>(lines.at(i).getTime()));
        HVMessage* inMemory = context()->GetHVMessage(sessionId, lines.at(i).getID());
        if (again && inMemory)
            inMemory->setArrival(HVMessage::nextArrival());
        if (store && (!held.at(i) || !stored.at(i) || (again && rows)))
            store->SaveMessage(inMemory ? inMemory : &lines[i]);
    }
    {
        QMutexLocker locker(&gapLock());
        QList<HistoryGap> now = readGaps(session);
        for (int i = 0; i < now.size(); ++i) {
            if (now.at(i).to != gap.to)
                continue;
            const bool unread = now.at(i).unread;
            if (left < now.at(i).from)
                now.removeAt(i);
            else
                now[i].to = left;
            if (wide >= 0)
                now << HistoryGap { wide, wide, unread };
            break;
        }
        writeGaps(session, now);
    }
    saveSession(session);
    // A gap of one millisecond it cannot fetch whole is asked again only
    // when she scrolls to its mark again.
    return wide < 0 || wide > gap.from;
}
