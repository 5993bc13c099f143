#include "RosterProvider.h"

#include "ApiService.h"
#include "ChatSession.h"
#include "HVFileInfo.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVSingletonHolder.h"
#include "HVUser.h"
#include "IContextService.h"
#include "SessionUserInfo.h"
#include "UserFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QThreadPool>

Q_LOGGING_CATEGORY(lcRoster, "rosterprovider")

namespace {

IContextService* context()
{
    return HVPlatform::instance()->getContextService();
}

// The base buId: the text before the single-group suffix.
QString baseBuId(const QString& buId)
{
    const int at = buId.indexOf(QLatin1Char('a'));
    return at >= 0 ? buId.left(at) : buId;
}

void fillUser(HVUser& user, const SessionUserInfo& info)
{
    user.setName(info.nickName);
    user.setNick(info.nickName);
    user.setOrgId(QString::number(info.organId));
    user.setOrgName(info.organName);
    user.setOrgsName(info.organAbbr);
    user.setExtID(info.userId);
    user.setStaffName(info.staffName);
    user.setIsBoss(info.isMain != 0);
    user.setBelongingtoEnterprise(info.mode == 0);
}

// Makes room for one more entry: drops those whose time has passed and,
// still full, the one that ends first. A full table refusing every new entry
// would let one peer's made-up ids stop every look-up.
template <typename Held, typename Until>
void rosterMakeRoom(Held& held, int limit, qint64 now, Until until)
{
    if (held.size() < limit)
        return;
    for (auto it = held.begin(); it != held.end();) {
        if (until(it.value()) <= now)
            it = held.erase(it);
        else
            ++it;
    }
    while (held.size() >= limit && !held.isEmpty()) {
        auto oldest = held.begin();
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (until(it.value()) < until(oldest.value()))
                oldest = it;
        }
        held.erase(oldest);
    }
}

} // namespace

RosterProvider* RosterProvider::createInstance()
{
    return new RosterProvider;
}

RosterProvider* RosterProvider::instance()
{
    return HVSingletonHolder<RosterProvider>::instance(&RosterProvider::createInstance);
}

bool RosterProvider::isUserComplete(const HVUser* user)
{
    return user && !user->getID().isEmpty() && user->getExtID() > 0 && !user->getNick().isEmpty()
        && !user->getOrgId().isEmpty() && !user->getOrgsName().isEmpty();
}

HVUser* RosterProvider::getUserById(int userId, const QString& sessionId, bool forceRefresh)
{
    if (userId < 1) {
        qCWarning(lcRoster).noquote() << QStringLiteral("invalid user id：") + QString::number(userId);
        return nullptr;
    }
    HVUser* user = findUserById(userId);
    if (isUserComplete(user) && !forceRefresh) {
        downloadAvatar(sessionId, user);
        return user;
    }
    fetchUserById(userId, sessionId);
    user = findUserById(userId);
    if (!user)
        qCWarning(lcRoster).noquote() << QStringLiteral("获取用户信息失败：") + QString::number(userId);
    return user;
}

HVUser* RosterProvider::getUserByBuId(const QString& buId, const QString& sessionId, bool forceRefresh)
{
    if (buId.isEmpty()) {
        qCWarning(lcRoster).noquote() << QStringLiteral("invalid user buid：") + buId;
        return nullptr;
    }
    HVUser* user = context()->GetUser(buId);
    if (isUserComplete(user) && !forceRefresh) {
        if (user->getAvatar().isEmpty())
            downloadAvatar(sessionId, user);
        return user;
    }
    fetchUserByBuId(baseBuId(buId), sessionId);
    user = context()->GetUser(buId);
    if (!user)
        qCWarning(lcRoster).noquote() << QStringLiteral("获取用户信息失败：") + buId;
    return user;
}

HVUser* RosterProvider::requestUserById(
    int userId, const QString& sessionId, bool forceRefresh, const QString& askedBy)
{
    if (userId < 1) {
        qCWarning(lcRoster).noquote() << QStringLiteral("invalid user id：") + QString::number(userId);
        return nullptr;
    }
    HVUser* user = findUserById(userId);
    if (user && !forceRefresh) {
        if (user->getAvatar().isEmpty())
            downloadAvatar(sessionId, user);
        return user;
    }
    // Lines name user ids of their own choosing: an id the service does not
    // know is not asked about line after line.
    const QString key = QStringLiteral("id/") + QString::number(userId);
    if (!forceRefresh && !holdLookup(key, askedBy))
        return nullptr;
    QThreadPool::globalInstance()->start([this, userId, sessionId, key, forceRefresh] {
        fetchUserById(userId, sessionId);
        if (!forceRefresh)
            lookupDone(key, findUserById(userId) != nullptr);
    });
    return nullptr;
}

HVUser* RosterProvider::requestUserByBuId(
    const QString& buId, const QString& sessionId, bool forceRefresh, const QString& askedBy)
{
    if (buId.isEmpty()) {
        qCWarning(lcRoster).noquote() << QStringLiteral("invalid user buid：") + buId;
        return nullptr;
    }
    HVUser* user = context()->GetUser(buId);
    if (user && !forceRefresh) {
        downloadAvatar(sessionId, user);
        return user;
    }
    const QString key = QStringLiteral("bu/") + buId;
    if (!forceRefresh && !holdLookup(key, askedBy))
        return nullptr;
    QThreadPool::globalInstance()->start([this, buId, sessionId, key, forceRefresh] {
        fetchUserByBuId(buId, sessionId);
        if (!forceRefresh)
            lookupDone(key, context()->GetUser(buId) != nullptr);
    });
    return nullptr;
}

void RosterProvider::updateUser(ChatMemberInfo member)
{
    IContextService* ctx = context();
    HVUser* stored = ctx->GetUser(member.buId);
    HVUser fresh;
    // Each setter of a stored user is atomic under its table's lock; the id
    // is left alone, readers may hold it.
    HVUser& user = stored ? *stored : fresh;
    const QString oldNick = stored ? stored->getNick() : QString();
    if (!stored)
        user.setID(member.buId);
    user.setUserName(member.bindPhone);
    user.setPhone(member.bindPhone);
    user.setName(member.nickName);
    user.setNick(member.nickName);
    user.setOrgId(QString::number(member.organId));
    user.setOrgName(member.organName);
    user.setOrgsName(member.organAbbr);
    user.setExtID(member.userId);
    user.setStaffName(member.staffName);
    user.setIsBoss(member.isMain != 0);
    user.setStrictSelect(member.strictSelection);
    user.setBelongingtoEnterprise(member.mode == 0);
    if (!stored)
        ctx->OnAddUser(fresh);
    else
        renamed(member.buId, oldNick);
}

void RosterProvider::nameSeen(const QString& buId, const QString& nick)
{
    if (buId.isEmpty() || nick.isEmpty())
        return;
    // Unknown or incomplete users are fetched whole elsewhere.
    HVUser* user = context()->GetUser(buId);
    if (!user || user->getNick().isEmpty() || user->getNick() == nick)
        return;
    const QString base = baseBuId(buId);
    {
        const qint64 now = nowMs();
        QMutexLocker locker(&m_lookupLock);
        auto it = m_nameChecks.find(base);
        if (it != m_nameChecks.end()) {
            if (now < it->until || it->nick == nick)
                return;
            *it = { nick, now + kNameCheckMs };
        } else {
            rosterMakeRoom(m_nameChecks, heldLimit(), now, [](const NameCheck& check) { return check.until; });
            m_nameChecks.insert(base, { nick, now + kNameCheckMs });
        }
    }
    QThreadPool::globalInstance()->start([this, base] { fetchUserByBuId(base, QString()); });
}

bool RosterProvider::holdLookup(const QString& key, const QString& askedBy)
{
    const qint64 now = nowMs();
    QMutexLocker locker(&m_lookupLock);
    auto it = m_heldLookups.find(key);
    if (it != m_heldLookups.end() && now < it.value())
        return false;
    // Each line may claim an id of its sender's choosing: a sender's lines
    // cost a few look-ups a window, however many ids they make up.
    if (!askedBy.isEmpty()) {
        const QString sender = baseBuId(askedBy);
        auto spent = m_senderLookups.find(sender);
        if (spent == m_senderLookups.end() || spent->until <= now) {
            if (spent == m_senderLookups.end()) {
                rosterMakeRoom(m_senderLookups, heldLimit(), now, [](const SenderLookups& s) { return s.until; });
                spent = m_senderLookups.insert(sender, {});
            }
            *spent = { 0, now + kUnknownIdMs };
        }
        if (spent->started >= kLookupsPerSender)
            return false;
        ++spent->started;
    }
    // Held while it runs too: lines that come meanwhile wait for its answer.
    if (it != m_heldLookups.end()) {
        it.value() = now + kUnknownIdMs;
        return true;
    }
    rosterMakeRoom(m_heldLookups, heldLimit(), now, [](qint64 until) { return until; });
    m_heldLookups.insert(key, now + kUnknownIdMs);
    return true;
}

void RosterProvider::lookupDone(const QString& key, bool found)
{
    const qint64 now = nowMs();
    QMutexLocker locker(&m_lookupLock);
    auto it = m_heldLookups.find(key);
    if (found) {
        if (it != m_heldLookups.end())
            m_heldLookups.erase(it);
    } else if (it != m_heldLookups.end()) {
        it.value() = now + kUnknownIdMs;
    } else {
        // Made room for another while it ran.
        rosterMakeRoom(m_heldLookups, heldLimit(), now, [](qint64 until) { return until; });
        m_heldLookups.insert(key, now + kUnknownIdMs);
    }
}

qint64 RosterProvider::nowMs() const
{
    return QDeadlineTimer::current().deadline();
}

void RosterProvider::renamed(const QString& buId, const QString& oldNick)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || oldNick.isEmpty())
        return;
    HVUser* user = context()->GetUser(buId);
    if (!user || user->getNick() == oldNick)
        return;
    // Sessions are changed on the GUI thread only.
    QMetaObject::invokeMethod(app, [buId, oldNick] { ChatSession::renameUser(buId, oldNick); }, Qt::QueuedConnection);
}

HVUser* RosterProvider::findUserById(int userId)
{
    // A copy of the list: the store may grow it on another thread.
    const QList<HVUser*> users = context()->getUsers();
    for (HVUser* user : users) {
        if (user && user->getExtID() == userId)
            return user;
    }
    return nullptr;
}

void RosterProvider::fetchUserById(int userId, const QString& sessionId)
{
    ApiResponse<SessionUserInfo> reply;
    ApiService::instance()->getSessionUserInfo(userId, &reply);
    if (reply.isSuccess())
        storeSessionUserInfo(reply.body, sessionId);
}

void RosterProvider::fetchUserByBuId(const QString& buId, const QString& sessionId)
{
    ApiResponse<SessionUserInfo> reply;
    ApiService::instance()->getSessionUserInfoByBuId(buId, &reply);
    if (!reply.isSuccess())
        return;
    SessionUserInfo info = reply.body;
    info.buId = buId;
    storeSessionUserInfo(info, sessionId);
}

void RosterProvider::storeSessionUserInfo(const SessionUserInfo& info, const QString& sessionId)
{
    if (info.buId.isEmpty())
        return;
    IContextService* ctx = context();
    HVUser fresh;
    fresh.setID(info.buId);
    fillUser(fresh, info);
    HVUser* stored = ctx->GetUser(fresh.getID());
    if (stored) {
        const QString oldNick = stored->getNick();
        ctx->OnUpdateUser(fresh);
        renamed(fresh.getID(), oldNick);
    } else {
        stored = ctx->OnAddUser(fresh);
    }
    downloadAvatar(sessionId, stored);
    if (sessionId.isEmpty() || !stored)
        return;
    if (HVSession* session = ChatSession::findSession(sessionId)) {
        ChatSession(session).setPeerUser(stored, QString());
        ctx->OnUpdateSession(*session, 19);
    }
}

void RosterProvider::downloadAvatar(const QString& sessionId, HVUser* user)
{
    if (!user)
        return;
    const int userId = user->getExtID();
    HVFileInfo task;
    task.msg_id = sessionId;
    task.url = QStringLiteral("logo/user/%1_logo@100h_100w.png").arg(userId);
    // Queued under its own object key: a session id shared by several users
    // would let only the first of their avatars into the queue.
    task.key_id = task.url;
    const QString folder = getUserFileDir(QStringLiteral("avatar"));
    user->setAvatarUrl(task.url);
    // Without the logged-in user's folder there is nowhere to put it.
    if (folder.isEmpty())
        return;
    task.local_path = folder + QStringLiteral("avatar_user_%1@100h_100w.png").arg(userId);
    user->setAvatar(task.local_path);
    HVOssInterface::GetInstance()->AddTask(task, TaskDownload, TaskPriorNormal);
}
