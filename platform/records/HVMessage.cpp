/*
 * Reads and writes the fields of a message in the parameter table of ValueObject: plain entries,
 * extended ones grouped under "business", and temporary ones. A new message starts out shown and
 * stamped with the current time, while one made for a stored row or a snapshot skips both. Time
 * and arrival together give messages their order, and timesOf() and arrivalsOf() fetch them for a
 * whole list at once. toMap() and loadMap() carry the entries to and from the map form.
 */
#include "HVMessage.h"

#include "HVUtils.h"

#include <atomic>

namespace {

QString business()
{
    return QStringLiteral("business");
}

QString timeKey()
{
    return QStringLiteral("msg_time");
}

// The temporary entry setTempParam("arrival") makes, named once: each held
// line is given its arrival and asked for it as a start puts it in place.
QString arrivalKey()
{
    return QStringLiteral("temp_arrival");
}

std::vector<const ValueObject*> asRecords(const QList<HVMessage*>& messages)
{
    // The pointers are borrowed, so the messages must outlive the use of the result; their order
    // is kept.
    return std::vector<const ValueObject*>(messages.cbegin(), messages.cend());
}

} // namespace

HVMessage::HVMessage()
    : ValueObject(3)
{
    // A room's lines are put in order by their times, thousands at once.
    keepBeside(timeKey());
    // HVSession lets only shown messages become its last message when they are put in.
    setIsShow(true);
    setTime(HVUtils::getCurrentTimestamp());
}

HVMessage::HVMessage(std::shared_ptr<ParamTable> params, unsigned int type)
    : ValueObject(std::move(params), type)
{
    // Repeated because this constructor does not go through the default one. It sets neither the
    // shown flag nor the time, which would overwrite those in the table handed in.
    keepBeside(timeKey());
}

HVMessage HVMessage::forStoredRow()
{
    // The type number must stay the same as in the default constructor.
    return HVMessage(nullptr, 3);
}

std::shared_ptr<const HVMessage> HVMessage::snapshotCopy() const
{
    // The constructor is private, so std::make_shared cannot reach it. It takes only a table and a
    // type, which is why the id is handed over separately.
    std::shared_ptr<HVMessage> copy(new HVMessage(std::make_shared<ParamTable>(snapshot()), getValueType()));
    copy->setOwnId(getID());
    return copy;
}

void HVMessage::setType(unsigned int type)
{
    setParam(QStringLiteral("msg_type"), type);
}

unsigned int HVMessage::getType() const
{
    return getParam(QStringLiteral("msg_type")).toUInt();
}

void HVMessage::setSubtype(unsigned int subtype)
{
    setTempParam(QStringLiteral("subtype"), subtype);
}

unsigned int HVMessage::getSubType() const
{
    return getTempParam(QStringLiteral("subtype")).toUInt();
}

void HVMessage::setArrival(quint64 arrival)
{
    setParam(arrivalKey(), arrival);
}

quint64 HVMessage::arrival() const
{
    // An invalid value converts to 0, which HVSession::putMessage() takes as not yet met and
    // answers with a fresh number.
    return getParam(arrivalKey()).toULongLong();
}

quint64 HVMessage::nextArrival()
{
    // One counter serves the whole process. Relaxed order is enough: fetch_add alone makes each
    // number unique, and no other data is published through it.
    static std::atomic<quint64> next { 1 };
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::vector<unsigned long long> HVMessage::timesOf(const QList<HVMessage*>& messages)
{
    // HVSession::getLatestMessage() pairs times with messages by index, so there must be one value
    // for each message, in the same places.
    const std::vector<QVariant> values = readParams(asRecords(messages), timeKey());
    std::vector<unsigned long long> times;
    times.reserve(values.size());
    for (const QVariant& value : values)
        times.push_back(value.toULongLong());
    return times;
}

std::vector<quint64> HVMessage::arrivalsOf(const QList<HVMessage*>& messages)
{
    // readTempParams() takes the short name, while setArrival() writes the full one from
    // arrivalKey(); the two must change together.
    const std::vector<QVariant> values = readTempParams(asRecords(messages), QStringLiteral("arrival"));
    std::vector<quint64> arrivals;
    arrivals.reserve(values.size());
    for (const QVariant& value : values)
        arrivals.push_back(value.toULongLong());
    return arrivals;
}

void HVMessage::setSessionId(const QString& id)
{
    setParam(QStringLiteral("session_id"), id);
}

QString HVMessage::getSessionId() const
{
    return getParam(QStringLiteral("session_id")).toString();
}

void HVMessage::setSenderId(const QString& id)
{
    setParam(QStringLiteral("sender_id"), id);
}

QString HVMessage::getSenderId() const
{
    return getParam(QStringLiteral("sender_id")).toString();
}

void HVMessage::setTime(unsigned long long msecs)
{
    setParam(timeKey(), static_cast<qulonglong>(msecs));
}

unsigned long long HVMessage::getTime() const
{
    return getParam(timeKey()).toULongLong();
}

void HVMessage::setBody(const QString& body)
{
    setParam(QStringLiteral("msg_body"), body);
}

QString HVMessage::getBody() const
{
    return getParam(QStringLiteral("msg_body")).toString();
}

void HVMessage::setSendStatus(SendStatus status)
{
    setParam(QStringLiteral("msg_send_status"), static_cast<int>(status));
}

unsigned int HVMessage::getSendStatus() const
{
    // A value that does not convert to a number comes back as 0, the same as Sending.
    return getParam(QStringLiteral("msg_send_status")).toUInt();
}

void HVMessage::setIsShow(bool show)
{
    setParam(QStringLiteral("isShow"), show);
}

bool HVMessage::getIsShow() const
{
    return getParam(QStringLiteral("isShow")).toBool();
}

void HVMessage::setDelay(bool delayed)
{
    // The getter must name the same "business" group, or it looks for the entry elsewhere.
    setExtendParam(QStringLiteral("isDelay"), delayed, business());
}

bool HVMessage::isDelay() const
{
    return getExtendParam(QStringLiteral("isDelay"), business()).toBool();
}

void HVMessage::setKept(bool kept)
{
    setExtendParam(QStringLiteral("isKept"), kept, business());
}

bool HVMessage::isKept() const
{
    return getExtendParam(QStringLiteral("isKept"), business()).toBool();
}

void HVMessage::setRoommates(const QString& ids)
{
    setExtendParam(QStringLiteral("roommates"), ids, business());
}

QString HVMessage::roommates() const
{
    return getExtendParam(QStringLiteral("roommates"), business()).toString();
}

void HVMessage::setReadmates(const QString& ids)
{
    setExtendParam(QStringLiteral("readmates"), ids, business());
}

QString HVMessage::readmates() const
{
    return getExtendParam(QStringLiteral("readmates"), business()).toString();
}

QMap<QString, QVariant> HVMessage::toMap() const
{
    // The base map comes first, since insert() replaces entries of the same name: the typed values
    // below win, so a status held as the text "2" leaves as the number 2.
    QMap<QString, QVariant> map = ValueObject::toMap();
    map.insert(QStringLiteral("id"), getID());
    map.insert(QStringLiteral("msg_type"), getType());
    map.insert(QStringLiteral("data_status"), getDataStatus());
    map.insert(QStringLiteral("session_id"), getSessionId());
    map.insert(QStringLiteral("sender_id"), getSenderId());
    map.insert(QStringLiteral("msg_time"), static_cast<qulonglong>(getTime()));
    map.insert(QStringLiteral("msg_body"), getBody());
    map.insert(QStringLiteral("msg_send_status"), static_cast<int>(getSendStatus()));
    return map;
}

void HVMessage::loadMap(const QMap<QString, QVariant>& map)
{
    // The main program keeps its file description there and reads it itself.
    // Rows without it, the usual case, are loaded without a copy.
    const QString fileInfo = QStringLiteral("msg_file_info");
    if (!map.contains(fileInfo)) {
        ValueObject::loadMap(map);
        return;
    }
    // The caller's map is const and stays whole; the entry is removed from a copy, which detaches
    // from it on remove().
    QMap<QString, QVariant> rest = map;
    rest.remove(fileInfo);
    ValueObject::loadMap(rest);
}
