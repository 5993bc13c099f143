#include "ChatSession.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "ChatMessage.h"
#include "ChatRoomDetail.h"
#include "DefaultPersistenceService.h"
#include "EventMessageReceiver.h"
#include "HVConfiger.h"
#include "HVEventMessage.h"
#include "HVFileInfo.h"
#include "HVMessage.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "HVUtils.h"
#include "IContextService.h"
#include "IDataPersitenceService.h"
#include "IHVCodec.h"
#include "IImAccountService.h"
#include "MsgRecordsBody.h"
#include "RosterProvider.h"
#include "ServiceRespBody.h"
#include "SessionData.h"
#include "SessionListBody.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

Q_LOGGING_CATEGORY(lcChatSession, "tks")

constexpr auto kCreateTimeFormat = "yyyy-MM-dd hh:mm:ss";
constexpr uint kAppEventShowMessagePage = 1001;
constexpr int kOpenWaitSeconds = 6;
constexpr int kOpenPollMs = 100;
constexpr int kTrimThreshold = 500;
constexpr int kMessagesKept = 100;
constexpr auto kLocalUnionId = "-1";
constexpr auto kLocalUnionName = "本地调货";
constexpr auto kServiceName = "锦栈通客服";
constexpr auto kAgentLost = "客服暂时失联，请稍候再试...";
constexpr auto kServiceDown = "后台服务凌乱中，请稍候再试...";
const int kPushCategories[] = { 100, 200, 300, 500, 600 };

QString business()
{
    return QStringLiteral("business");
}

IContextService* context()
{
    return HVPlatform::instance()->getContextService();
}

IImAccountService* imService()
{
    return HVPlatform::instance()->getImAccountService();
}

QString myId()
{
    HVUser* me = context()->GetMySelf();
    return me ? me->getID() : QString();
}

// One mutex per session id, made on first use and kept for the run.
QMutex& sessionMutex(QHash<QString, std::shared_ptr<QMutex>>& locks, QMutex& guard, const QString& sessionId)
{
    QMutexLocker locker(&guard);
    auto& lock = locks[sessionId];
    if (!lock)
        lock = std::make_shared<QMutex>();
    return *lock;
}

// Member lists have no lock of their own: every change made here to one
// session's lists, and every read of them, runs under this short lock.
QMutex& memberLock(const QString& sessionId)
{
    static QMutex guard;
    static QHash<QString, std::shared_ptr<QMutex>> locks;
    return sessionMutex(locks, guard, sessionId);
}

// Serialises the completions of one session; held across REST calls, so
// nothing else waits for it.
QMutex& completionLock(const QString& sessionId)
{
    static QMutex guard;
    static QHash<QString, std::shared_ptr<QMutex>> locks;
    return sessionMutex(locks, guard, sessionId);
}

QStringList adminsOf(const HVSession* session)
{
    QMutexLocker locker(&memberLock(session->getID()));
    return QStringList(session->admins());
}

QStringList membersOf(const HVSession* session)
{
    QMutexLocker locker(&memberLock(session->getID()));
    return QStringList(session->members());
}

bool isClosingDown()
{
    return !QCoreApplication::instance() || QCoreApplication::closingDown();
}

void sendOpenRequest(const QString& sessionId)
{
    HVEventMessage message;
    message.setID(sessionId);
    EventMessageReceiver::instance()->sendEvent(kAppEventShowMessagePage, message);
}

quint32 createTimeOf(HVMessage* message)
{
    const QVariantMap msgMap = message->getExtendParam(QStringLiteral("msg_map"), business()).toMap();
    const QDateTime time = QDateTime::fromString(
        msgMap.value(QStringLiteral("createTime")).toString(), QLatin1String(kCreateTimeFormat));
    if (!time.isValid())
        return std::numeric_limits<quint32>::max();
    const qint64 secs = time.toSecsSinceEpoch();
    if (secs < 0 || secs > std::numeric_limits<quint32>::max())
        return std::numeric_limits<quint32>::max();
    return static_cast<quint32>(secs);
}

// "%1-%2" (nick, organisation short name) for a user of an enterprise.
QString userLabel(const HVUser* user)
{
    if (user->BelongingtoEnterprise())
        return QStringLiteral("%1-%2").arg(user->getNick(), user->getOrgsName());
    return user->getNick();
}

QString addressOf(const void* object)
{
    return QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(object), 0, 16);
}

// Ids of two users' organisations and ext ids, each pair ascending.
bool principalIds(const QString& buid1, const QString& buid2, int organs[2], int exts[2])
{
    RosterProvider* roster = RosterProvider::instance();
    HVUser* a = roster->getUserByBuId(buid1, QString(), false);
    HVUser* b = roster->getUserByBuId(buid2, QString(), false);
    if (!a || !b)
        return false;
    organs[0] = a->getOrgId().toInt();
    organs[1] = b->getOrgId().toInt();
    exts[0] = a->getExtID();
    exts[1] = b->getExtID();
    std::sort(organs, organs + 2);
    std::sort(exts, exts + 2);
    return true;
}

void fetchUnionName(ChatSession& chat, const QString& unionId)
{
    ApiResponse<SessionListBody> reply;
    reply.quiet = true;
    ApiService::instance()->getSessionInfos({ qMakePair(3, unionId) }, &reply);
    if (reply.isSuccess() && !reply.body.sessionInfoList.isEmpty())
        chat.setUnionName(reply.body.sessionInfoList.first().abbr);
}

void saveSession(HVSession* session)
{
    if (IDataPersitenceService* store = HVPlatform::instance()->getDataPersistence())
        store->SaveSession(session);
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
        session->setName(userLabel(peer));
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
        session->setName(QStringLiteral("%1、%2").arg(userLabel(a), userLabel(b)));
        chat.setAvatarLocal(QStringLiteral("%1;%2").arg(a->getAvatar(), b->getAvatar()));
    } else {
        session->setName(QStringLiteral("%1、%2").arg(userLabel(b), userLabel(a)));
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

QString pushSessionId(int category)
{
    return QStringLiteral("pushSession_") + QString::number(category);
}

NoticeMessage makeRoomNotice(const QString& sessionId, const QString& businessType, const QString& what)
{
    HVUser* me = context()->GetMySelf();
    NoticeMessage notice;
    notice.setID(sessionId + QLatin1Char('_') + HVUtils::createObjGuid());
    notice.setSenderId(myId());
    notice.setSessionId(sessionId);
    notice.setSubtype(0); // "all"
    notice.setBusinessType(businessType);
    const QString nick = me ? me->getNick() : QString();
    const QString organ = me ? me->getOrgsName() : QString();
    notice.setText(nick + QLatin1Char('-') + organ + what);
    return notice;
}

// The customer-service session found in this run.
std::atomic<HVSession*> g_serviceSession { nullptr };
QMutex g_serviceLock;

} // namespace

ChatSession::ChatSession()
    : m_own(std::make_shared<HVSession>())
    , m_session(m_own.get())
{
    setUnionId(QStringLiteral("0"));
    setUnionName(QString());
    setIsHidden(false);
}

ChatSession::ChatSession(HVSession* session)
    : m_session(session)
{
}

// ---- Parameters -------------------------------------------------------------

#define CHAT_TEXT_PARAM(getter, setter, key)                                                                           \
    QString ChatSession::getter() const                                                                                \
    {                                                                                                                  \
        return m_session->getExtendParam(QStringLiteral(key), business()).toString();                                  \
    }                                                                                                                  \
    void ChatSession::setter(const QString& value)                                                                     \
    {                                                                                                                  \
        m_session->setExtendParam(QStringLiteral(key), value, business());                                             \
    }

CHAT_TEXT_PARAM(getUnionId, setUnionId, "unionId")
CHAT_TEXT_PARAM(getUnionName, setUnionName, "unionName")
CHAT_TEXT_PARAM(getNick, setNick, "nick")
CHAT_TEXT_PARAM(getUserId, setUserId, "userId")
CHAT_TEXT_PARAM(getBuid, setBuid, "buid")
CHAT_TEXT_PARAM(getOrganId, setOrganId, "organId")
CHAT_TEXT_PARAM(getOrganName, setOrganName, "organName")
CHAT_TEXT_PARAM(getOrganAbbr, setOrganAbbr, "organAbbr")
CHAT_TEXT_PARAM(getAvatarUrl, setAvatarUrl, "avatar_url")
CHAT_TEXT_PARAM(getAvatarLocal, setAvatarLocal, "avatar_local")

#undef CHAT_TEXT_PARAM

bool ChatSession::getIsHidden() const
{
    return m_session->getExtendParam(QStringLiteral("isHidden"), business()).toBool();
}

void ChatSession::setIsHidden(bool hidden)
{
    m_session->setExtendParam(QStringLiteral("isHidden"), hidden, business());
}

qint64 ChatSession::getStickTime() const
{
    return m_session->getExtendParam(QStringLiteral("stickTime"), business()).toLongLong();
}

void ChatSession::setStickTime(qint64 msecs)
{
    m_session->setExtendParam(QStringLiteral("stickTime"), msecs, business());
}

void ChatSession::saveStick(const QString& id, bool stuck)
{
    HVSession* session = findSession(id);
    if (!session)
        return;
    ChatSession chat(session);
    if ((chat.getStickTime() > 0) == stuck)
        return;
    // Later pins lead: two in the same millisecond still keep their order.
    static qint64 last = 0;
    last = std::max(last + 1, QDateTime::currentMSecsSinceEpoch());
    chat.setStickTime(stuck ? last : 0);
    saveSession(session);
}

int ChatSession::getSubType() const
{
    return m_session->getExtendParam(QStringLiteral("subType"), business()).toInt();
}

void ChatSession::setSubType(int category)
{
    m_session->setExtendParam(QStringLiteral("subType"), category, business());
}

bool ChatSession::isDetailLoaded() const
{
    return m_session->getTempParam(QStringLiteral("isDetailLoad")).toBool();
}

void ChatSession::setDetailLoaded(bool loaded)
{
    m_session->setTempParam(QStringLiteral("isDetailLoad"), loaded);
}

bool ChatSession::isHistoryLoaded() const
{
    return m_session->getTempParam(QStringLiteral("isHistoryLoad")).toBool();
}

void ChatSession::setHistoryLoaded(bool loaded)
{
    m_session->setTempParam(QStringLiteral("isHistoryLoad"), loaded);
}

// ---- Kind, name, peer ---------------------------------------------------------

int ChatSession::getSessionKind() const
{
    return getSessionKind(m_session->getID());
}

int ChatSession::getSessionKind(const QString& id)
{
    static const QList<QPair<QString, int>> prefixes {
        { QStringLiteral("organ_0_"), ChatSessionOrgan },
        { QStringLiteral("union_"), ChatSessionUnion },
        { QStringLiteral("jzt_1_"), ChatSessionGroup },
        { QStringLiteral("jzt_2_"), ChatSessionGroup },
        { QStringLiteral("hctprojectroom_"), ChatSessionProjectRoom },
        { QStringLiteral("hctcoroom_"), ChatSessionCoRoom },
        { QStringLiteral("jzt_3_"), ChatSessionKeyedGroup },
        { QStringLiteral("pushSession_"), ChatSessionPush },
        { QStringLiteral("jzt_0_"), ChatSessionService },
        { QStringLiteral("jzt_4_"), ChatSessionGroupService },
    };
    for (const auto& prefix : prefixes) {
        if (id.startsWith(prefix.first))
            return prefix.second;
    }
    return ChatSessionOther;
}

QString ChatSession::getDisplayName() const
{
    switch (getSessionKind()) {
    case ChatSessionOrgan: {
        const UserInfo me = SessionData::getUserInfo();
        if (!adminsOf(m_session).contains(me.buID))
            return m_session->getName();
        if (getOrganId().toInt() == me.organID)
            return getNick();
        HVUser* user = RosterProvider::instance()->getUserByBuId(getBuid(), QString(), false);
        if (!user || user->BelongingtoEnterprise())
            return m_session->getName();
        return getNick();
    }
    case ChatSessionService:
        if (SessionData::isCustomerService())
            return QStringLiteral("%1-%2").arg(getNick(), getOrganAbbr());
        return QString::fromUtf8(kServiceName);
    case ChatSessionGroupService:
        if (SessionData::isCustomerService())
            return QStringLiteral("%1-%2").arg(getNick(), getOrganAbbr());
        return QStringLiteral("客服-%1").arg(getUnionName());
    case ChatSessionProjectRoom:
        return QStringLiteral("%1-%2").arg(getNick(), getOrganAbbr());
    case ChatSessionGroup:
    case ChatSessionKeyedGroup:
    case ChatSessionUnion:
    case ChatSessionCoRoom:
        return m_session->getName();
    default:
        return QString();
    }
}

void ChatSession::setPeerUser(HVUser* user, const QString& buid)
{
    if (!user)
        return;
    const int kind = getSessionKind();
    if (kind == ChatSessionGroup || kind == ChatSessionKeyedGroup)
        return;
    if (kind == ChatSessionOrgan || kind == ChatSessionUnion || kind == ChatSessionProjectRoom) {
        setAvatarUrl(user->getAvatarUrl());
        setAvatarLocal(user->getAvatar());
    }
    setUserId(QString::number(user->getExtID()));
    setBuid(buid.isEmpty() ? user->getID() : buid);
    setNick(user->getNick());
    setOrganId(user->getOrgId());
    setOrganAbbr(user->getOrgsName());
    setOrganName(user->getOrgName());
}

void ChatSession::updateFromMessage(HVMessage* message, bool notify)
{
    if (!message)
        return;
    const QString sender = message->getSenderId();
    if (sender == myId())
        return;
    const int kind = getSessionKind();
    if (kind != ChatSessionOrgan && kind != ChatSessionUnion)
        return;
    // Only messages between the two principal users count.
    const QStringList admins = adminsOf(m_session);
    if (!admins.contains(sender) || !admins.contains(SessionData::getUserInfo().buID))
        return;

    const ChatMessage chatMessage(*message);
    bool changed = false;
    for (const char* key : { "nick", "userId", "organId", "organName", "organAbbr" }) {
        const QString name = QLatin1String(key);
        const QString value = chatMessage.getBusinessParam(name).toString();
        if (!value.isEmpty() && value != m_session->getExtendParam(name, business()).toString()) {
            m_session->setExtendParam(name, value, business());
            changed = true;
        }
    }
    setBuid(sender);
    if (changed && notify)
        context()->OnUpdateSession(*m_session, 0);
}

// ---- Look-ups and order ---------------------------------------------------------

HVSession* ChatSession::findSession(const QString& id)
{
    if (id.isEmpty())
        return nullptr;
    return context()->GetSession(id);
}

HVSession* ChatSession::getSession(const QString& id)
{
    return findSession(id);
}

HVMessage* ChatSession::findMessage(const QString& sessionId, const QString& messageId)
{
    return context()->GetHVMessage(sessionId, messageId);
}

QList<HVMessage*> ChatSession::getSortedMessages(HVSession* session)
{
    if (!session)
        return {};
    QList<HVMessage*> messages = session->getMsgList();
    std::sort(messages.begin(), messages.end(), &ChatSession::messageTimeLess);
    return messages;
}

bool ChatSession::messageTimeLess(HVMessage* a, HVMessage* b)
{
    const auto timeA = a->getTime();
    const auto timeB = b->getTime();
    if (timeA != timeB)
        return timeA < timeB;
    return createTimeOf(a) < createTimeOf(b);
}

// ---- Ids ----------------------------------------------------------------------

QString ChatSession::newSessionId(int kind, const QString& extra)
{
    QString name;
    IImAccountService* im = imService();
    if (im && im->IsActive())
        name = im->RequestUniqueRoomName();
    if (name.isEmpty()) {
        name = HVUtils::createObjGuid();
        for (int i = 0; i < 3; ++i) {
            name += HVUtils::getRandChar();
            QThread::msleep(50);
        }
    }
    switch (kind) {
    case ChatSessionService:
        return QStringLiteral("jzt_0_") + name;
    case ChatSessionGroup:
        return QStringLiteral("jzt_1_") + name;
    case ChatSessionKeyedGroup:
        return QStringLiteral("jzt_3_") + name + QLatin1Char('_') + extra;
    case ChatSessionUnion:
        return QStringLiteral("union_") + name;
    case ChatSessionProjectRoom:
        return QStringLiteral("hctprojectroom_") + name;
    case ChatSessionCoRoom:
        return QStringLiteral("hctcoroom_") + name;
    default:
        return name;
    }
}

QString ChatSession::privateSessionId(const QString& buid1, const QString& buid2)
{
    int organs[2];
    int exts[2];
    if (!principalIds(buid1, buid2, organs, exts))
        return QString();
    return QStringLiteral("organ_0_%1_%2_%3_%4").arg(organs[1]).arg(organs[0]).arg(exts[1]).arg(exts[0]);
}

QString ChatSession::unionSessionId(const QString& unionId, const QString& buid1, const QString& buid2)
{
    int organs[2];
    int exts[2];
    if (!principalIds(buid1, buid2, organs, exts))
        return QString();
    return QStringLiteral("union_%1_%2_%3_%4_%5").arg(unionId).arg(organs[1]).arg(organs[0]).arg(exts[1]).arg(exts[0]);
}

void ChatSession::downloadSessionAvatar(const QString& sessionId)
{
    HVSession* session = findSession(sessionId);
    if (!session)
        return;
    ChatSession chat(session);
    const QString url = chat.getAvatarUrl();
    if (url.isEmpty())
        return;
    HVOssInterface* oss = HVOssInterface::GetInstance();
    QString address = url;
    if (!url.contains(QLatin1String("x-oss-process=image/resize")) && url.contains(oss->getBaseImgUrlHeader()))
        address += QStringLiteral("@100h_100w.png");
    const QString downloaded = oss->getDownloadedPath(address);
    if (!downloaded.isEmpty() && QFileInfo::exists(downloaded)) {
        chat.setAvatarLocal(downloaded);
        return;
    }
    QString local = chat.getAvatarLocal();
    if (local.isEmpty()) {
        local = oss->getLocalPath(address);
        HVFileInfo probe;
        probe.suffix = QFileInfo(local).suffix();
        if (!HVUtils::isImgFile(probe))
            local += QStringLiteral(".png");
    }
    HVFileInfo file;
    file.msg_id = sessionId;
    file.key_id = address;
    file.url = address;
    file.local_path = local;
    oss->AddTask(file, TaskDownload, TaskPriorNormal);
    chat.setAvatarLocal(local);
}

// ---- Details and members -------------------------------------------------------

void ChatSession::loadSessionDetail(const QString& id, bool force)
{
    HVSession* session = findSession(id);
    if (!session)
        return;
    ChatSession chat(session);
    const int kind = chat.getSessionKind();
    if (kind == ChatSessionPush)
        return;
    // One completion of a session at a time: a second one waits and then
    // finds the work done.
    QMutexLocker locker(&completionLock(id));
    if (!force && chat.isDetailLoaded())
        return;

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
        mergeHistoryMessages(session, reply.body, false, false);
        const QList<HVMessage*> sorted = getSortedMessages(session);
        if (sorted.size() > kTrimThreshold) {
            QList<HVMessage*> newest;
            for (int i = sorted.size() - 1; i >= sorted.size() - kMessagesKept; --i)
                newest << sorted.at(i);
            // Delete and rewrite together: a failure leaves the stored
            // messages as they were.
            auto* store = dynamic_cast<DefaultPersistenceService*>(HVPlatform::instance()->getDataPersistence());
            if (store)
                store->replaceSessionMessages(id, newest);
        }
    }
    if (HVSession* stored = findSession(id))
        context()->OnUpdateSession(*stored, 21);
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

void ChatSession::mergeHistoryMessages(HVSession* session, const MsgRecordsBody& body, bool persist, bool notify)
{
    if (!session)
        return;
    const QString id = session->getID();
    const bool stored = context()->GetSession(id) != nullptr;
    const QString domain = HVConfiger::instance()->getDomain();
    IHVCodec* codec = HVPlatform::instance()->getCodecImpl();
    IDataPersitenceService* store = HVPlatform::instance()->getDataPersistence();
    QList<HVMessage> collected;
    for (const MsgRecord& record : body.msgList) {
        HVMessage message;
        message.setSessionId(id);
        message.setSendStatus(HVMessage::Sent);
        QString sender = record.sengderJid;
        sender.remove(domain, Qt::CaseSensitive);
        message.setSenderId(sender);
        message.setTime(static_cast<unsigned long long>(record.timePeg));
        message.setRoommates(record.roommates);
        message.setReadmates(record.readmates);
        if (codec)
            codec->Decode(message, record.body);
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

// ---- Push sessions ----------------------------------------------------------------

HVSession* ChatSession::getPushSession(int category, bool create)
{
    if (std::find(std::begin(kPushCategories), std::end(kPushCategories), category) == std::end(kPushCategories))
        return nullptr;
    for (void* item : context()->GetSpecificList(QStringLiteral("Session"))) {
        auto* session = static_cast<HVSession*>(item);
        if (!session)
            continue;
        ChatSession chat(session);
        if (chat.getSessionKind() == ChatSessionPush && chat.getSubType() == category)
            return session;
    }
    // The list may not be defined yet: the store itself knows the id.
    if (HVSession* session = findSession(pushSessionId(category)))
        return session;
    if (!create)
        return nullptr;
    ChatSession local;
    local->setType(HV_SESSION_ROOM);
    local->setID(pushSessionId(category));
    local.setSubType(category);
    local->setInc(0);
    local->setLastTime(0);
    return context()->OnAddSession(*local.session());
}

QList<PushMessage> ChatSession::getPushMessages(int category)
{
    QList<HVMessage*> messages = context()->GetAllNotifyMessage().values();
    if (HVSession* session = getPushSession(category, false))
        messages += getSortedMessages(session);
    std::sort(messages.begin(), messages.end(), &ChatSession::messageTimeLess);
    QList<PushMessage> result;
    for (HVMessage* message : qAsConst(messages)) {
        if (!message || message->getExtendParam(QStringLiteral("isDeleted"), business()).toInt() != 0)
            continue;
        PushMessage push;
        push.loadMap(message->getExtendParam(QStringLiteral("msg_map"), business()).toMap());
        push.setMessage(message);
        if (push.noticeType == category)
            result << push;
    }
    return result;
}

void ChatSession::initSystemPushSession()
{
    if (findSession(pushSessionId(300)))
        return;
    const QList<PushMessage> notices = getPushMessages(300);
    if (notices.isEmpty())
        return;
    HVSession* session = getPushSession(300, true);
    if (!session)
        return;
    const PushMessage& oldest = notices.first();
    if (oldest.sourceMessage)
        session->setLastMessage(oldest.sourceMessage);
    // Push sessions keep their last time in seconds.
    session->setLastTime(static_cast<unsigned long long>(std::max<qint64>(0, oldest.createTime.toSecsSinceEpoch())));
}

// ---- Opening, joining, leaving -------------------------------------------------------

void ChatSession::createSession(HVSession* session, bool waitForServer, bool open)
{
    if (!session)
        return;
    const QString id = session->getID();
    if (IImAccountService* im = imService())
        im->CreateSession(*session);
    if (waitForServer) {
        const bool arrived = waitFor([id] { return findSession(id) != nullptr; }, kOpenWaitSeconds, kOpenPollMs);
        if (!arrived && !findSession(id))
            context()->OnAddSession(*session);
        if (open)
            sendOpenRequest(id);
        return;
    }
    if (open) {
        // Opens the session once the platform has it; gives up after the
        // same time as the waiting form, or when the program ends.
        QThreadPool::globalInstance()->start([id] {
            if (waitFor([id] { return findSession(id) != nullptr; }, kOpenWaitSeconds, kOpenPollMs))
                sendOpenRequest(id);
        });
    }
}

HVSession* ChatSession::openPrivateSession(
    const QString& buid1, const QString& buid2, const QString& unionId, bool open)
{
    const QString id = unionId.toInt() != 0 ? unionSessionId(unionId, buid1, buid2) : privateSessionId(buid1, buid2);
    if (id.isEmpty())
        return nullptr;
    HVSession* session = findSession(id);
    if (!session) {
        ChatSession local;
        local->setID(id);
        local->setType(HV_SESSION_ROOM);
        local->setLastTime(HVUtils::getCurrentTimestamp());
        local->addUser(buid1);
        local->addUser(buid2);
        createSession(local.session(), true, false);
        session = context()->GetSession(id);
    }
    if (open && session)
        sendOpenRequest(id);
    return session;
}

bool ChatSession::joinChatRoom(const QString& id)
{
    HVSession* session = findSession(id);
    if (!session)
        return false;
    IImAccountService* im = imService();
    if (!im) {
        qCWarning(lcChatSession).noquote() << "join room without IM service:" << id;
        return false;
    }
    const QString me = myId();
    bool wasMember = false;
    {
        QMutexLocker locker(&memberLock(id));
        wasMember = session->members().contains(me);
        session->addUser(me);
    }
    im->AddMembers(id, me);
    if (wasMember) {
        sendOpenRequest(id);
        return true;
    }
    const NoticeMessage notice = makeRoomNotice(id, QStringLiteral("muc_addmember"), QStringLiteral(" 加入聊天"));
    QThreadPool::globalInstance()->start([id, notice] {
        // Lets the join reach the room before the notice.
        QThread::sleep(1);
        if (IImAccountService* service = imService())
            service->SendIMMessage(id, notice);
        sendOpenRequest(id);
    });
    return true;
}

bool ChatSession::exitChatRoom(const QString& roomId)
{
    IImAccountService* im = imService();
    if (!im) {
        qCWarning(lcChatSession).noquote() << "leave room without IM service:" << roomId;
        return false;
    }
    NoticeMessage notice = makeRoomNotice(roomId, QStringLiteral("muc_removemember"), QStringLiteral(" 退出聊天"));
    notice.setContentParam(QStringLiteral("linkNo"), myId());
    im->SendIMMessage(roomId, notice);
    im->QuitRoom(roomId);
    QThreadPool::globalInstance()->start([roomId] {
        ApiResponse<void*> reply;
        ApiService::instance()->removeRoomMembers(roomId, 2, QStringList(), &reply);
    });
    return true;
}

// ---- Customer service ---------------------------------------------------------------

HVSession* ChatSession::getServiceSession()
{
    if (HVSession* cached = g_serviceSession.load())
        return cached;
    QMutexLocker locker(&g_serviceLock);
    if (HVSession* cached = g_serviceSession.load())
        return cached;

    QString roomId;
    bool created = false;
    const QString me = myId();
    ApiService* api = ApiService::instance();
    const QString group = HVConfiger::instance()->getSingleGroup();
    if (!group.isEmpty()) {
        const int grpId = group.toInt();
        ApiResponse<QString> reply;
        api->getGroupServiceRoomId(grpId, &reply);
        if (reply.isSuccess()) {
            roomId = reply.body;
            if (roomId.isEmpty()) {
                created = true;
                const QString newId = newSessionId(ChatSessionGroupService, QString());
                ApiResponse<void*> createReply;
                api->createGroupServiceRoom(grpId, newId, &createReply);
                if (createReply.isSuccess())
                    roomId = newId;
            }
        }
    } else {
        ApiResponse<QString> reply;
        api->getServiceRoomId(&reply);
        if (reply.isSuccess()) {
            roomId = reply.body;
            if (roomId.isEmpty()) {
                created = true;
                const QString newId = newSessionId(ChatSessionService, QString());
                ApiResponse<void*> createReply;
                api->createServiceRoom(newId, &createReply);
                if (createReply.isSuccess())
                    roomId = newId;
            }
        }
    }
    if (roomId.isEmpty())
        return nullptr;

    if (HVSession* existing = findSession(roomId)) {
        QMutexLocker members(&memberLock(roomId));
        existing->clearUsers();
        existing->addUser(me);
    } else {
        ChatSession local;
        local->setID(roomId);
        local->setType(HV_SESSION_ROOM);
        local->addUser(me);
        IImAccountService* im = imService();
        if (im && im->IsActive())
            createSession(local.session(), true, false);
        else
            context()->OnAddSession(*local.session());
    }
    HVSession* session = findSession(roomId);
    if (session && !created) {
        ApiResponse<ChatRoomDetail> reply;
        api->getChatRoomDetail(roomId, 1, &reply);
        if (reply.isSuccess()) {
            QMutexLocker members(&memberLock(roomId));
            for (const ChatMemberInfo& member : reply.body.list)
                session->addUser(member.buId);
        }
    }
    g_serviceSession.store(session);
    return session;
}

NoticeMessage ChatSession::makeServiceNotice(HVSession* session)
{
    NoticeMessage notice;
    if (!session)
        return notice;
    const QString id = session->getID();
    notice.setID(QStringLiteral("%1_%2").arg(id, HVUtils::createObjGuid()));
    notice.setSenderId(myId());
    notice.setSessionId(id);
    notice.setSubtype(1); // "own"

    const int grpId = ChatSession(session).getUnionId().toInt();
    ApiResponse<ServiceRespBody> reply;
    ApiService::instance()->requestServiceAgent(grpId, &reply);
    if (!reply.isSuccess()) {
        notice.setText(QString::fromUtf8(kServiceDown));
    } else if (!reply.body.userJId.isEmpty()) {
        {
            QMutexLocker locker(&memberLock(id));
            session->addUser(reply.body.userJId);
        }
        if (IImAccountService* im = imService())
            im->ModifyMembers(id);
    } else if (!reply.body.prompt.isEmpty()) {
        notice.setText(reply.body.prompt);
    } else {
        notice.setText(QString::fromUtf8(kAgentLost));
    }
    return notice;
}

bool ChatSession::waitFor(std::function<bool()> condition, int seconds, int stepMs)
{
    QElapsedTimer clock;
    clock.start();
    QCoreApplication* app = QCoreApplication::instance();
    const bool guiThread = app && QThread::currentThread() == app->thread();
    while (!isClosingDown()) {
        if (condition())
            return true;
        if (clock.elapsed() >= qint64(seconds) * 1000)
            return false;
        if (guiThread) {
            QEventLoop loop;
            QTimer::singleShot(stepMs, &loop, &QEventLoop::quit);
            loop.exec();
        } else {
            QThread::msleep(static_cast<unsigned long>(stepMs));
        }
    }
    return false;
}
