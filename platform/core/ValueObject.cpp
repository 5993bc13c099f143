#include "ValueObject.h"

#include "SharedTexts.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <shared_mutex>

namespace {

constexpr auto kBusinessPrefix = "business_";
constexpr auto kTempPrefix = "temp_";
constexpr auto kExtendParamKey = "extendParam";

// Tables are shared by pointer, also by records that adopt a table through
// the protected constructor, so the lock is found through the table's
// address. No code path holds two of these locks at once. Standard locks:
// ThreadSanitizer cannot follow Qt's in an uninstrumented Qt.
// Every record read takes one, on every thread: a stripe per cache line, so
// that readers of unrelated records neither wait on a writer of another nor
// pass one line between processors.
constexpr int kLockStripeBits = 8;
constexpr std::size_t kLockStripes = std::size_t(1) << kLockStripeBits;

struct alignas(64) LockStripe
{
    std::shared_mutex lock;
};

std::array<LockStripe, kLockStripes>& lockStripes()
{
    static std::array<LockStripe, kLockStripes> locks;
    return locks;
}

std::size_t stripeOf(const ValueObject::ParamTable* table)
{
    // A table sits at the same offset in every block the allocator hands out
    // (16 bytes into a 16-aligned one), so its address's low bits say
    // nothing: all of them are mixed in (Fibonacci hashing) and the top ones
    // taken.
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(table));
    return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> (64 - kLockStripeBits));
}

std::shared_mutex& lockFor(const ValueObject::ParamTable* table)
{
    return lockStripes()[stripeOf(table)].lock;
}

QString groupKey(const QString& key, const QString& group)
{
    // Every business value read or written goes through here.
    QString result;
    result.reserve(group.size() + 1 + key.size());
    result.append(group).append(QLatin1Char('_')).append(key);
    return result;
}

// Text as QJsonDocument writes it; false for text with surrogates, whose
// broken pairs it writes its own way.
bool appendJsonText(QByteArray& out, const QString& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= 0x80) {
            if (c.isSurrogate())
                return false;
            if (u < 0x800) {
                out += char(0xc0 | (u >> 6));
            } else {
                out += char(0xe0 | (u >> 12));
                out += char(0x80 | ((u >> 6) & 0x3f));
            }
            out += char(0x80 | (u & 0x3f));
            continue;
        }
        switch (u) {
        case 0x22: out += "\\\""; break;
        case 0x5c: out += "\\\\"; break;
        case 0x08: out += "\\b"; break;
        case 0x0c: out += "\\f"; break;
        case 0x0a: out += "\\n"; break;
        case 0x0d: out += "\\r"; break;
        case 0x09: out += "\\t"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += kHex[u >> 4];
                out += kHex[u & 0xf];
            } else {
                out += char(u);
            }
        }
    }
    out += '"';
    return true;
}

// The business group as stored: an indented JSON object. Each stored message
// and session carries one, so texts and lists of texts, the usual values, are
// written here; anything else goes through QJsonDocument, which writes the
// same for them.
QString extendJson(const QVariantMap& extend)
{
    QByteArray out("{\n");
    for (auto it = extend.cbegin(); it != extend.cend(); ++it) {
        const int type = it.value().userType();
        if (type != QMetaType::QString && type != QMetaType::QStringList) {
            out.clear();
            break;
        }
        out += "    ";
        if (!appendJsonText(out, it.key())) {
            out.clear();
            break;
        }
        out += ": ";
        bool written = true;
        if (type == QMetaType::QString) {
            written = appendJsonText(out, it.value().toString());
        } else {
            // A session's member lists.
            const QStringList items = it.value().toStringList();
            out += "[\n";
            for (int i = 0; written && i < items.size(); ++i) {
                out += "        ";
                written = appendJsonText(out, items.at(i));
                out += i + 1 == items.size() ? "\n" : ",\n";
            }
            out += "    ]";
        }
        if (!written) {
            out.clear();
            break;
        }
        out += std::next(it) == extend.cend() ? "\n" : ",\n";
    }
    if (out.isEmpty())
        return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(extend)).toJson(QJsonDocument::Indented));
    out += "}\n";
    return QString::fromUtf8(out);
}

// Whether this UTF-8 JSON text may wait: no escapes (which could spell any
// key) and every key, a string followed by a colon, with the business
// prefix (keys of nested objects too, which only reads a text sooner).
// Without escapes a string is the text between two quotes; no byte of a
// multi-byte character is a quote, a colon or a space.
bool mayWait(const QByteArray& json)
{
    const char* text = json.constData();
    const char* end = text + json.size();
    if (std::memchr(text, '\\', json.size()))
        return false;
    const std::size_t prefix = std::strlen(kBusinessPrefix);
    for (const char* at = text;;) {
        const auto* open = static_cast<const char*>(std::memchr(at, '"', end - at));
        if (!open)
            return true;
        const auto* close = static_cast<const char*>(std::memchr(open + 1, '"', end - open - 1));
        if (!close)
            return false;
        const char* next = close + 1;
        while (next != end && (*next == ' ' || *next == '\n' || *next == '\r' || *next == '\t'))
            ++next;
        if (next != end && *next == ':'
            && (std::size_t(close - open - 1) < prefix || std::memcmp(open + 1, kBusinessPrefix, prefix) != 0))
            return false;
        at = close + 1;
    }
}

QVariant sharedValue(const QVariant& value)
{
    return value.type() == QVariant::String ? QVariant(SharedTexts::share(value.toString())) : value;
}

} // namespace

void ValueObject::ParamTable::hold(const QString& json)
{
    settle();
    if (json.isEmpty())
        return;
    // The bytes a read at once would parse.
    const QByteArray utf8 = json.toUtf8();
    if (!mayWait(utf8)) {
        m_pending = utf8;
        settle();
        return;
    }
    // The conversion leaves room for three bytes a character: kept, a copy
    // of the exact size.
    m_pending = QByteArray(utf8.constData(), utf8.size());
}

bool ValueObject::ParamTable::waitsFor(const QString* key) const
{
    return !m_pending.isNull() && (!key || key->startsWith(QLatin1String(kBusinessPrefix)));
}

void ValueObject::ParamTable::settle()
{
    if (m_pending.isNull())
        return;
    // Keys and short values are shared with the other rows read alike
    // (SharedTexts), which thousands of held lines repeat.
    const QJsonObject extend = QJsonDocument::fromJson(m_pending).object();
    m_pending = QByteArray();
    reserve(size() + extend.size());
    for (auto it = extend.constBegin(); it != extend.constEnd(); ++it)
        put(SharedTexts::share(it.key()), sharedValue(it.value().toVariant()));
}

void ValueObject::ParamTable::put(const QString& key, const QVariant& value)
{
    insert(key, value);
    if (keepsBeside(key))
        m_beside = value;
}

void ValueObject::ParamTable::wipe()
{
    clear();
    m_beside = QVariant();
    m_pending = QByteArray();
}

void ValueObject::ParamTable::keepBeside(const QString& key)
{
    m_besideKey = key;
    m_beside = value(key);
}

template <typename Read> auto ValueObject::readSettled(const QString* key, Read read) const
{
    std::shared_mutex& lock = lockFor(m_params.get());
    {
        std::shared_lock<std::shared_mutex> locker(lock);
        if (!m_params->waitsFor(key))
            return read(*m_params);
    }
    std::unique_lock<std::shared_mutex> locker(lock);
    m_params->settle();
    return read(*m_params);
}

ValueObject::ValueObject(unsigned int type)
    : m_params(std::make_shared<ParamTable>())
    , m_valueType(type)
{
}

ValueObject::ValueObject(const ValueObject& other)
    : IMapConvertible(other)
    , m_params(other.m_params)
    , m_id(other.m_id)
    , m_valueType(other.m_valueType)
{
}

ValueObject::ValueObject(std::shared_ptr<ParamTable> params, unsigned int type)
    : m_params(params ? std::move(params) : std::make_shared<ParamTable>())
    , m_valueType(type)
{
}

ValueObject& ValueObject::operator=(const ValueObject& other)
{
    if (this != &other) {
        assignFrom(other);
        m_valueType = other.m_valueType;
    }
    return *this;
}

ValueObject::~ValueObject() = default;

void ValueObject::copy(const ValueObject& other)
{
    if (this != &other)
        assignFrom(other);
}

void ValueObject::assignFrom(const ValueObject& other)
{
    // Snapshot first: never hold the source's and our lock together.
    const ParamTable source = other.snapshot();
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        setParam(it.key(), it.value());
    m_id = other.m_id;
}

ValueObject::ParamTable ValueObject::snapshot() const
{
    return readSettled(nullptr, [](const ParamTable& table) {
        // Not shared with the table: Qt decides whether to write shared data
        // in place by a relaxed read of its count, so a shared copy read on
        // another thread races with the next write once that copy is gone.
        ParamTable copy = table;
        copy.detach();
        return copy;
    });
}

std::vector<QVariant> ValueObject::readParams(const std::vector<const ValueObject*>& records, const QString& key)
{
    std::vector<QVariant> values(records.size());
    // A look-up waits for memory at each step (the record, its table, the
    // table's data, its bucket, its node), one record after the other behind
    // each lock's fence: for thousands of records those waits are the cost.
    // Here each lock is taken once for the records under it, and a first
    // pass, whose steps do not depend on each other, brings their tables in
    // together. Each table is still read under its own lock, and no two locks
    // are held at once.
    std::vector<std::uint32_t> firstOf(kLockStripes + 1, 0);
    std::vector<const ParamTable*> tables(records.size());
    std::vector<std::uint16_t> stripes(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        tables[i] = records[i]->m_params.get();
        __builtin_prefetch(tables[i]);
        stripes[i] = static_cast<std::uint16_t>(stripeOf(tables[i]));
        ++firstOf[stripes[i] + 1];
    }
    for (std::size_t stripe = 0; stripe < kLockStripes; ++stripe)
        firstOf[stripe + 1] += firstOf[stripe];
    std::vector<std::uint32_t> grouped(records.size());
    std::vector<std::uint32_t> next(firstOf.begin(), firstOf.end() - 1);
    for (std::size_t i = 0; i < records.size(); ++i)
        grouped[next[stripes[i]]++] = static_cast<std::uint32_t>(i);
    // Tables whose business text may hold the key are read last, settled.
    std::vector<std::uint32_t> waiting;
    // Kept, or the compiler drops the pass that loads the tables' data.
    volatile int touched = 0;
    for (std::size_t stripe = 0; stripe < kLockStripes; ++stripe) {
        const std::uint32_t first = firstOf[stripe];
        const std::uint32_t end = firstOf[stripe + 1];
        if (first == end)
            continue;
        std::shared_lock<std::shared_mutex> locker(lockStripes()[stripe].lock);
        // The data of tables to look in, all at once: only their sizes are
        // read. An entry kept beside its table needs neither.
        int sizes = 0;
        for (std::uint32_t at = first; at < end; ++at) {
            const ParamTable* table = tables[grouped[at]];
            if (!table->keepsBeside(key))
                sizes += table->size();
        }
        touched = touched + sizes;
        for (std::uint32_t at = first; at < end; ++at) {
            const std::uint32_t i = grouped[at];
            const ParamTable* table = tables[i];
            if (table->waitsFor(&key))
                waiting.push_back(i);
            else
                values[i] = table->keepsBeside(key) ? table->beside() : table->value(key);
        }
    }
    for (const std::uint32_t i : waiting)
        values[i] = records[i]->getParam(key);
    return values;
}

std::vector<QVariant> ValueObject::readTempParams(const std::vector<const ValueObject*>& records, const QString& key)
{
    return readParams(records, groupKey(key, QStringLiteral("temp")));
}

void ValueObject::setID(QString id)
{
    if (id.isEmpty())
        return;
    m_id = id;
    setParam(QStringLiteral("id"), id);
}

QString ValueObject::getID() const
{
    return m_id;
}

void ValueObject::setName(QString name)
{
    setParam(QStringLiteral("showname"), name);
}

QString ValueObject::getName() const
{
    return getParam(QStringLiteral("showname")).toString();
}

void ValueObject::setDataStatus(unsigned int status)
{
    setParam(QStringLiteral("data_status"), status);
}

unsigned int ValueObject::getDataStatus() const
{
    return getParam(QStringLiteral("data_status")).toUInt();
}

void ValueObject::setExtendParam(const QString& key, const QVariant& value, const QString& group)
{
    if (key.isEmpty())
        return;
    setParam(group.isEmpty() ? key : groupKey(key, group), value);
}

QVariant ValueObject::getExtendParam(const QString& key, const QString& group) const
{
    return getParam(group.isEmpty() ? key : groupKey(key, group));
}

QHash<QString, QVariant> ValueObject::getExtendParams(const QString& group) const
{
    const ParamTable all = snapshot();
    if (group.isEmpty())
        return all.entries();
    const QString prefix = group + QLatin1Char('_');
    QHash<QString, QVariant> result;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.key().startsWith(prefix))
            result.insert(it.key().mid(prefix.size()), it.value());
    }
    return result;
}

bool ValueObject::containsExtendParam(const QString& key, const QString& group) const
{
    const QString entry = groupKey(key, group);
    return readSettled(&entry, [&](const ParamTable& table) { return table.contains(entry); });
}

void ValueObject::setTempParam(const QString& key, const QVariant& value)
{
    setParam(groupKey(key, QStringLiteral("temp")), value);
}

QVariant ValueObject::getTempParam(const QString& key) const
{
    return getParam(groupKey(key, QStringLiteral("temp")));
}

unsigned int ValueObject::getValueType() const
{
    return m_valueType;
}

void ValueObject::setParam(const QString& key, const QVariant& value)
{
    if (key.isEmpty())
        return;
    std::unique_lock<std::shared_mutex> locker(lockFor(m_params.get()));
    // The stored value first, so that this one overrides it.
    if (m_params->waitsFor(&key))
        m_params->settle();
    const auto it = m_params->constFind(key);
    if (it == m_params->cend() || it.value() != value)
        m_params->put(key, value);
}

QVariant ValueObject::getParam(const QString& key) const
{
    return readSettled(&key, [&](const ParamTable& table) {
        return table.keepsBeside(key) ? table.beside() : table.value(key);
    });
}

QStringList ValueObject::getKeys() const
{
    return readSettled(nullptr, [](const ParamTable& table) { return table.keys(); });
}

void ValueObject::clearParams()
{
    std::unique_lock<std::shared_mutex> locker(lockFor(m_params.get()));
    m_params->wipe();
}

void ValueObject::keepBeside(const QString& key)
{
    std::unique_lock<std::shared_mutex> locker(lockFor(m_params.get()));
    if (m_params->waitsFor(&key))
        m_params->settle();
    m_params->keepBeside(key);
}

QMap<QString, QVariant> ValueObject::toMap() const
{
    QMap<QString, QVariant> result;
    QVariantMap extend;
    // Read in place under the lock, the waiting business text put in first:
    // the entries are copied into the map as a snapshot would copy them,
    // without a copy of the table first (the store writes every row this way).
    readSettled(nullptr, [&](const ParamTable& table) {
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            const QString& key = it.key();
            if (key.startsWith(QLatin1String(kBusinessPrefix)))
                extend.insert(key, it.value());
            else if (!key.startsWith(QLatin1String(kTempPrefix)))
                result.insert(key, it.value());
        }
        return 0;
    });
    result.insert(QLatin1String(kExtendParamKey), extendJson(extend));
    return result;
}

void ValueObject::loadMap(const QMap<QString, QVariant>& map)
{
    // Keys and short values are shared with the other rows of a read
    // (SharedTexts), which thousands of held lines repeat; the business
    // group waits as its text until it is asked for (ParamTable::hold).
    const auto extendIt = map.constFind(QLatin1String(kExtendParamKey));
    const auto idIt = map.constFind(QStringLiteral("id"));
    {
        std::unique_lock<std::shared_mutex> locker(lockFor(m_params.get()));
        // What an earlier load left waiting goes in under what this one brings.
        m_params->settle();
        m_params->reserve(m_params->size() + map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // An id is its row's own: sharing it would only fill the scope.
            if (it != extendIt)
                m_params->put(SharedTexts::share(it.key()), it == idIt ? it.value() : sharedValue(it.value()));
        }
        if (extendIt != map.cend())
            m_params->hold(extendIt.value().toString());
    }
    if (idIt != map.cend())
        m_id = idIt.value().toString();
}
