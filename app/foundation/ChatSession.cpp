#include "ChatSession.h"
#include "ChatSessionParts.h"

#include "ChatMessage.h"
#include "HVFileInfo.h"
#include "HVMessage.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "HVUtils.h"
#include "IContextService.h"
#include "IDataPersitenceService.h"
#include "IImAccountService.h"
#include "PeerText.h"
#include "RosterProvider.h"
#include "SessionData.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QThread>

#include <algorithm>
#include <limits>
#include <vector>

using ChatSessionParts::adminsOf;
using ChatSessionParts::business;
using ChatSessionParts::context;
using ChatSessionParts::imService;
using ChatSessionParts::myId;
using ChatSessionParts::saveSession;

namespace {

constexpr auto kCreateTimeFormat = "yyyy-MM-dd hh:mm:ss";
constexpr auto kServiceName = "锦栈通客服";

// One mutex per session id, made on first use and kept for the run.
QMutex& sessionMutex(QHash<QString, std::shared_ptr<QMutex>>& locks, QMutex& guard, const QString& sessionId)
{
    QMutexLocker locker(&guard);
    auto& lock = locks[sessionId];
    if (!lock)
        lock = std::make_shared<QMutex>();
    return *lock;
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

} // namespace

namespace ChatSessionParts {

Q_LOGGING_CATEGORY(lcChatSession, "tks")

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

void saveSession(HVSession* session)
{
    if (IDataPersitenceService* store = HVPlatform::instance()->getDataPersistence())
        store->SaveSession(session);
}

} // namespace ChatSessionParts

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

bool ChatSession::getUnreadBeyondBound() const
{
    return m_session->getExtendParam(QStringLiteral("unreadBeyondBound"), business()).toBool();
}

void ChatSession::setUnreadBeyondBound(bool beyond)
{
    m_session->setExtendParam(QStringLiteral("unreadBeyondBound"), beyond, business());
}

QString ChatSession::unreadText() const
{
    const unsigned int count = m_session->getInc();
    if (count == 0)
        return QString();
    if (count > static_cast<unsigned int>(kUnreadBound) && getUnreadBeyondBound())
        return QString::number(kUnreadBound) + QLatin1Char('+');
    return QString::number(count);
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

bool ChatSession::awaitsHistory() const
{
    if (m_session->getMsgList().isEmpty())
        return true;
    if (m_session->getTempParam(QStringLiteral("isHistorySeeded")).toBool())
        return false;
    IContextService* held = context();
    return held && !held->HeldLinesAtLogin(m_session->getID());
}

void ChatSession::setHistorySeeded(bool seeded)
{
    m_session->setTempParam(QStringLiteral("isHistorySeeded"), seeded);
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
    return displayNames().join(QChar(PeerText::kSeparator));
}

QStringList ChatSession::displayNames() const
{
    switch (getSessionKind()) {
    case ChatSessionOrgan: {
        const UserInfo me = SessionData::getUserInfo();
        if (!adminsOf(m_session).contains(me.buID))
            return titleNames();
        if (getOrganId().toInt() == me.organID)
            return { getNick() };
        HVUser* user = RosterProvider::instance()->getUserByBuId(getBuid(), QString(), false);
        if (!user || user->BelongingtoEnterprise()) {
            QStringList names = titleNames();
            HVUser* self = context()->GetMySelf();
            // An agent's service session with the same person has this very
            // title: her own chat names both its members, as others' chats do.
            if (!SessionData::isCustomerService() || !self || names.isEmpty() || names.size() > 1)
                return names;
            const QString organ = self->getOrgsName();
            names << self->getNick() + (organ.isEmpty() ? QString() : QLatin1Char('-') + organ);
            return names;
        }
        return { getNick() };
    }
    case ChatSessionService:
        if (SessionData::isCustomerService())
            return { QStringLiteral("%1-%2").arg(getNick(), getOrganAbbr()) };
        return { QString::fromUtf8(kServiceName) };
    case ChatSessionGroupService:
        if (SessionData::isCustomerService())
            return { QStringLiteral("%1-%2").arg(getNick(), getOrganAbbr()) };
        return { QStringLiteral("客服-%1").arg(getUnionName()) };
    case ChatSessionProjectRoom:
        return { QStringLiteral("%1-%2").arg(getNick(), getOrganAbbr()) };
    case ChatSessionUnion:
        return titleNames();
    case ChatSessionGroup:
    case ChatSessionKeyedGroup:
    case ChatSessionCoRoom:
        return { m_session->getName() };
    default:
        return {};
    }
}

QStringList ChatSession::titleNames() const
{
    const QString name = m_session->getName();
    if (name.isEmpty())
        return {};
    // The labels kept beside the title while they still make it; a title
    // stored without them (or changed since) reads as it always did.
    const QStringList names
        = m_session->getExtendParam(QStringLiteral("titleNames"), business()).toStringList();
    if (!names.isEmpty() && names.join(QChar(PeerText::kSeparator)) == name)
        return names;
    return name.split(QChar(PeerText::kSeparator));
}

void ChatSession::setTitleNames(const QStringList& names)
{
    m_session->setExtendParam(QStringLiteral("titleNames"), names, business());
    m_session->setName(names.join(QChar(PeerText::kSeparator)));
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
    const QList<HVMessage*> messages = session->getMsgList();
    // Each field read takes the record's lock and a look-up: read once per
    // message, all messages together, not twice per comparison (a room of
    // 10,000 lines is opened with this order). The creation time is read
    // only for lines that share a millisecond.
    struct Keyed
    {
        HVMessage* message;
        unsigned long long time;
        quint64 arrival;
        mutable qint64 created;
    };
    const std::vector<unsigned long long> times = HVMessage::timesOf(messages);
    const std::vector<quint64> arrivals = HVMessage::arrivalsOf(messages);
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(messages.size()));
    for (int i = 0; i < messages.size(); ++i)
        keyed.push_back({ messages.at(i), times[size_t(i)], arrivals[size_t(i)], -1 });
    const auto createdOf = [](const Keyed& k) {
        if (k.created < 0)
            k.created = createTimeOf(k.message);
        return k.created;
    };
    std::sort(keyed.begin(), keyed.end(), [&createdOf](const Keyed& a, const Keyed& b) {
        if (a.time != b.time)
            return a.time < b.time;
        const qint64 createdA = createdOf(a);
        const qint64 createdB = createdOf(b);
        if (createdA != createdB)
            return createdA < createdB;
        return a.arrival < b.arrival;
    });
    QList<HVMessage*> sorted;
    sorted.reserve(messages.size());
    for (const Keyed& k : keyed)
        sorted.append(k.message);
    return sorted;
}

bool ChatSession::messageTimeLess(HVMessage* a, HVMessage* b)
{
    const auto timeA = a->getTime();
    const auto timeB = b->getTime();
    if (timeA != timeB)
        return timeA < timeB;
    const quint32 createdA = createTimeOf(a);
    const quint32 createdB = createTimeOf(b);
    if (createdA != createdB)
        return createdA < createdB;
    // Then the order the messages came in: a burst of one millisecond keeps
    // the server's order.
    return a->arrival() < b->arrival();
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
