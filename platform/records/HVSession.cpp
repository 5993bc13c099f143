#include "HVSession.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <algorithm>
#include <limits>

namespace {

Q_LOGGING_CATEGORY(lcSession, "hv_platform")

constexpr auto kCreateTimeFormat = "yyyy-MM-dd hh:mm:ss";

QString business()
{
    return QStringLiteral("business");
}

// Creation time of a message in seconds; unreadable times sort last of all.
quint32 creationTime(const HVMessage& message)
{
    const QVariantMap msgMap = message.getExtendParam(QStringLiteral("msg_map"), business()).toMap();
    const QString text = msgMap.value(QStringLiteral("createTime")).toString();
    const QDateTime time = QDateTime::fromString(text, QLatin1String(kCreateTimeFormat));
    if (!time.isValid())
        return std::numeric_limits<quint32>::max();
    const qint64 secs = time.toSecsSinceEpoch();
    if (secs < 0 || secs > std::numeric_limits<quint32>::max())
        return std::numeric_limits<quint32>::max();
    return static_cast<quint32>(secs);
}

// A copy that shares no data with the original, for lists taken out from
// under the lock: Qt decides whether to write shared data in place by a
// relaxed read of its count, so a shared copy read on another thread races
// with the next write once that copy is gone.
template <typename Container>
Container detached(const Container& source)
{
    Container copy = source;
    copy.detach();
    return copy;
}

bool isLater(const HVMessage& a, const HVMessage& b)
{
    const auto timeA = a.getTime();
    const auto timeB = b.getTime();
    if (timeA != timeB)
        return timeA > timeB;
    const quint32 createdA = creationTime(a);
    const quint32 createdB = creationTime(b);
    if (createdA != createdB)
        return createdA > createdB;
    // Lines of one millisecond (a forward, a burst of pictures) come in
    // their order.
    return a.arrival() > b.arrival();
}

} // namespace

HVSession::HVSession()
    : ValueObject(2)
{
    setState(HV_SESSION_READY);
}

HVSession::HVSession(const HVSession& other)
    : ValueObject(other)
    , m_dutyMap(other.m_dutyMap)
    , m_pic(other.m_pic)
    , m_self(other.m_self)
{
    std::lock_guard<std::mutex> lock(other.m_lock);
    m_members = detached(other.m_members);
    m_admins = detached(other.m_admins);
    m_lastMessage = other.m_lastMessage;
    m_lastHeld = other.m_lastHeld;
    m_messages = detached(other.m_messages);
    m_retired = detached(other.m_retired);
}

HVSession::HVSession(std::shared_ptr<ParamTable> params, unsigned int type)
    : ValueObject(std::move(params), type)
{
}

std::shared_ptr<const HVSession> HVSession::snapshotCopy() const
{
    std::shared_ptr<HVSession> copy(new HVSession(std::make_shared<ParamTable>(snapshot()), getValueType()));
    copy->setOwnId(getID());
    std::lock_guard<std::mutex> lock(m_lock);
    copy->m_members = detached(m_members);
    copy->m_admins = detached(m_admins);
    return copy;
}

HVSession& HVSession::operator=(const HVSession& other)
{
    copy(other);
    return *this;
}

HVSession::~HVSession() = default;

void HVSession::copy(const HVSession& other)
{
    if (this == &other)
        return;
    // Sessions that share a table already hold the same entries: clearing it
    // first would wipe the source as well.
    if (sharedParams() != other.sharedParams())
        clearParams();
    ValueObject::copy(other);
    // The source's lists are taken under its lock and copied outside it, so
    // the two locks are never held together.
    QList<QString> members;
    QHash<QString, MessagePtr> source;
    {
        std::lock_guard<std::mutex> lock(other.m_lock);
        members = detached(other.m_members);
        source = detached(other.m_messages);
    }
    QHash<QString, MessagePtr> copied;
    copied.reserve(source.size());
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        copied.insert(it.key(), std::make_shared<HVMessage>(*it.value()));
    std::lock_guard<std::mutex> lock(m_lock);
    m_members = std::move(members);
    for (const auto& message : qAsConst(m_messages))
        m_retired.append(message);
    m_messages = std::move(copied);
    m_lastMessage = nullptr;
    m_lastHeld.reset();
}

void HVSession::setType(HVSessionType)
{
    // Every session is a room.
}

HVSessionType HVSession::getType() const
{
    return HV_SESSION_ROOM;
}

void HVSession::setInc(unsigned int unread)
{
    setParam(QStringLiteral("msg_unread"), unread);
}

unsigned int HVSession::getInc() const
{
    return getParam(QStringLiteral("msg_unread")).toUInt();
}

void HVSession::setState(HVSessionState state)
{
    setTempParam(QStringLiteral("session_state"), static_cast<int>(state));
}

unsigned int HVSession::getState() const
{
    return getTempParam(QStringLiteral("session_state")).toUInt();
}

void HVSession::setOwner(const QString& owner)
{
    setExtendParam(QStringLiteral("owner"), owner, business());
}

QString HVSession::getOwner() const
{
    return getExtendParam(QStringLiteral("owner"), business()).toString();
}

void HVSession::setLastTime(unsigned long long msecs)
{
    setParam(QStringLiteral("last_time"), static_cast<qulonglong>(msecs));
}

unsigned long long HVSession::getLastTime() const
{
    return getParam(QStringLiteral("last_time")).toULongLong();
}

void HVSession::addUser(QString id)
{
    if (id.isEmpty() || id == QLatin1String("tks") || id == QLatin1String("tks@tks"))
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_members.contains(id))
            m_members.append(id);
    }
    qCDebug(lcSession).noquote() << getID() << " add user " << id;
}

void HVSession::addAdmin(QString id)
{
    addUser(id);
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_admins.contains(id))
        m_admins.append(id);
}

void HVSession::removeUser(QString id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_members.removeOne(id);
    m_admins.removeOne(id);
}

bool HVSession::hasUser(QString id) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_admins.contains(id) || m_members.contains(id);
}

void HVSession::clearUsers()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_members.clear();
    m_admins.clear();
}

QList<QString> HVSession::members() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return detached(m_members);
}

QList<QString> HVSession::admins() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return detached(m_admins);
}

const QVariantMap& HVSession::dutyMap() const
{
    return m_dutyMap;
}

void HVSession::setDutyMap(QVariantMap map)
{
    m_dutyMap = std::move(map);
}

int HVSession::self() const
{
    return m_self;
}

void HVSession::setSelf(int self)
{
    m_self = self;
}

QPixmap HVSession::getPic() const
{
    return m_pic ? *m_pic : QPixmap();
}

void HVSession::setPic(const QPixmap& pic)
{
    m_pic = pic;
}

void HVSession::putMessage(const HVMessage& message)
{
    // The held copy shares the given message's entries, so later changes
    // through the caller's object (status, time, read state) show here too.
    auto held = std::make_shared<HVMessage>(message);
    const QString id = held->getID();
    const bool shown = held->getIsShow();
    const auto time = held->getTime();
    std::lock_guard<std::mutex> lock(m_lock);
    // One that it replaces may still be in a reader's hands; the new copy
    // keeps its place among messages of the same time.
    const auto previous = m_messages.constFind(id);
    if (previous != m_messages.cend()) {
        if (const quint64 arrival = previous.value()->arrival())
            held->setArrival(arrival);
        m_retired.append(previous.value());
    }
    if (held->arrival() == 0)
        held->setArrival(HVMessage::nextArrival());
    m_messages.insert(id, held);
    if (!shown)
        return;
    if (m_lastMessage && !isLater(*held, *m_lastMessage))
        return;
    m_lastMessage = held.get();
    m_lastHeld = std::move(held);
    // Under the lock: the last time moves with the last message.
    setLastTime(time);
}

void HVSession::addMessage(const HVMessage& message)
{
    qCDebug(lcSession).noquote() << "in HVSession::addMessage " << message.getID();
    putMessage(message);
    qCDebug(lcSession).noquote() << "out HVSession::addMessage " << message.getID();
}

void HVSession::batchMessage(QMap<QString, HVMessage> messages)
{
    qCDebug(lcSession).noquote() << "in HVSession::batchMessage " << messages.size();
    for (auto it = messages.cbegin(); it != messages.cend(); ++it)
        putMessage(it.value());
    qCDebug(lcSession).noquote() << "out HVSession::batchMessage " << messages.size();
}

HVMessage* HVSession::getMessage(const QString& id) const
{
    // The message stays valid after the lock is released: a replaced or
    // cleared one lives on with the session.
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_messages.constFind(id);
    return it == m_messages.cend() ? nullptr : it.value().get();
}

QList<HVMessage*> HVSession::heldMessages() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    QList<HVMessage*> list;
    list.reserve(m_messages.size());
    for (const auto& message : m_messages)
        list.append(message.get());
    return list;
}

QList<HVMessage*> HVSession::getMsgList() const
{
    qCDebug(lcSession) << "in HVSession::getMsgList ";
    QList<HVMessage*> list = heldMessages();
    qCDebug(lcSession) << "out HVSession::getMsgList ";
    return list;
}

bool HVSession::holdsMessageBefore(qint64 msecs) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return std::any_of(m_messages.cbegin(), m_messages.cend(),
        [msecs](const MessagePtr& message) { return static_cast<qint64>(message->getTime()) < msecs; });
}

bool HVSession::hasMessages() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return !m_messages.isEmpty();
}

void HVSession::setLastMessage(HVMessage* message)
{
    if (!message) {
        // Nothing to take a time from: only forget the old one.
        std::lock_guard<std::mutex> lock(m_lock);
        m_lastMessage = nullptr;
        m_lastHeld.reset();
        return;
    }
    const QString id = message->getID();
    const auto time = message->getTime();
    std::lock_guard<std::mutex> lock(m_lock);
    m_lastMessage = message;
    m_lastHeld.reset();
    const auto it = m_messages.constFind(id);
    if (it != m_messages.cend() && it.value().get() == message)
        m_lastHeld = it.value();
    setLastTime(time);
}

HVMessage* HVSession::getLastMessage() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastMessage;
}

HVMessage* HVSession::getLatestMessage() const
{
    // Compared outside the lock: listed messages outlive the table entry.
    // Times first, all read together; the finer order, which parses each
    // line's creation date, only among lines of the newest millisecond:
    // compared against a running newest line, a burst of one millisecond
    // listed in its order would parse two dates a line.
    const QList<HVMessage*> held = heldMessages();
    const std::vector<unsigned long long> times = HVMessage::timesOf(held);
    HVMessage* latest = nullptr;
    unsigned long long newest = 0;
    for (int i = 0; i < held.size(); ++i) {
        const unsigned long long time = times[size_t(i)];
        if (latest && time < newest)
            continue;
        HVMessage* message = held.at(i);
        if (!latest || time > newest || isLater(*message, *latest)) {
            latest = message;
            newest = time;
        }
    }
    return latest;
}

void HVSession::clearMessages()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Readers may still hold pointers taken from the table.
    for (const auto& message : qAsConst(m_messages))
        m_retired.append(message);
    m_messages.clear();
    m_lastMessage = nullptr;
    m_lastHeld.reset();
}

QMap<QString, QVariant> HVSession::toMap() const
{
    // The lists travel inside "extendParam" and stay in the table afterwards.
    QStringList members;
    QStringList admins;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        members = detached(m_members);
        admins = detached(m_admins);
    }
    auto* self = const_cast<HVSession*>(this);
    self->setExtendParam(QStringLiteral("m_members"), members, business());
    self->setExtendParam(QStringLiteral("m_admins"), admins, business());

    QMap<QString, QVariant> map = ValueObject::toMap();
    map.insert(QStringLiteral("id"), getID());
    map.insert(QStringLiteral("showname"), getName());
    map.insert(QStringLiteral("msg_unread"), getInc());
    map.insert(QStringLiteral("session_type"), static_cast<int>(getType()));
    map.insert(QStringLiteral("data_status"), getDataStatus());
    map.insert(QStringLiteral("last_time"), static_cast<qulonglong>(getLastTime()));
    map.insert(QStringLiteral("owner"), getOwner());
    return map;
}

void HVSession::loadMap(const QMap<QString, QVariant>& map)
{
    ValueObject::loadMap(map);
    const QVariantList members = getExtendParam(QStringLiteral("m_members"), business()).toList();
    const QVariantList admins = getExtendParam(QStringLiteral("m_admins"), business()).toList();
    std::lock_guard<std::mutex> lock(m_lock);
    for (const QVariant& id : members)
        m_members.append(id.toString());
    for (const QVariant& id : admins)
        m_admins.append(id.toString());
}
