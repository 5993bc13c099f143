#pragma once

#include "IMapConvertible.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// A property bag shared between copies: copy construction shares the table
// with the source, assignment copies its entries into this object's table.
// The shared table is guarded by a lock, so a copy may be read on one thread
// while another thread writes through the source.
class ValueObject : public IMapConvertible
{
public:
    // A record's entries. One of them may also be kept beside the hash
    // (keepBeside): reading it for thousands of records at once, as putting
    // a room's lines in order does, then needs no look-up each. Written
    // only through put and wipe, which keep the two in step, under the
    // table's lock.
    // The business group of a loaded record may wait as its stored JSON
    // text (hold) until an entry it may hold is asked for (settle): a start
    // reads thousands of held lines whose business values nothing reads
    // before they are shown. The table's own readers (the iterators, value,
    // contains, keys, size) see only settled entries: the record settles
    // the table under its lock before it reads what the text may hold.
    class ParamTable : private QHash<QString, QVariant>
    {
        using Hash = QHash<QString, QVariant>;

    public:
        using Hash::cbegin;
        using Hash::cend;
        using Hash::constFind;
        using Hash::contains;
        using Hash::keys;
        using Hash::reserve;
        using Hash::size;
        using Hash::value;
        // The entries as a plain hash, for callers that take one.
        const Hash& entries() const { return *this; }

        void put(const QString& key, const QVariant& value);
        void wipe();
        void keepBeside(const QString& key);
        bool keepsBeside(const QString& key) const { return !m_besideKey.isNull() && m_besideKey == key; }
        const QVariant& beside() const { return m_beside; }
        // A copy that shares no data with the table it came from (snapshot).
        void detach()
        {
            Hash::detach();
            m_beside.detach();
        }

        // The business group as stored: kept as text when every key it can
        // hold has the business prefix, put into the table now otherwise.
        void hold(const QString& json);
        // Whether the text waiting may hold this key (any key for a null one).
        bool waitsFor(const QString* key) const;
        // Puts the waiting text's entries into the table, over what it holds.
        void settle();

    private:
        QString m_besideKey;
        QVariant m_beside;
        QByteArray m_pending; // UTF-8: half a text's size in most business values
    };

    explicit ValueObject(unsigned int type = 5);
    ValueObject(const ValueObject& other);
    ValueObject& operator=(const ValueObject& other);
    ~ValueObject() override;

    // Like assignment, but keeps this object's value type.
    void copy(const ValueObject& other);

    virtual void setID(QString id);
    QString getID() const;

    void setName(QString name);
    QString getName() const;

    void setDataStatus(unsigned int status);
    unsigned int getDataStatus() const;

    void setExtendParam(const QString& key, const QVariant& value, const QString& group);
    QVariant getExtendParam(const QString& key, const QString& group) const;
    QHash<QString, QVariant> getExtendParams(const QString& group) const;
    bool containsExtendParam(const QString& key, const QString& group) const;

    void setTempParam(const QString& key, const QVariant& value);
    QVariant getTempParam(const QString& key) const;

    unsigned int getValueType() const;

    QMap<QString, QVariant> toMap() const override;
    void loadMap(const QMap<QString, QVariant>& map) override;

protected:
    // Adopts an existing table (sub-records that share their parent's entries).
    ValueObject(std::shared_ptr<ParamTable> params, unsigned int type);

    void setParam(const QString& key, const QVariant& value);
    QVariant getParam(const QString& key) const;
    QStringList getKeys() const;
    // Sets only the id member; the "id" entry stays as it is.
    void setOwnId(const QString& id) { m_id = id; }
    // Empties the table (also for every object that shares it).
    void clearParams();
    // Keeps the entry of this key beside the table (ParamTable), for every
    // object that shares it and for copies of it.
    void keepBeside(const QString& key);

    // The table itself, for records that hand it to a sub-record.
    std::shared_ptr<ParamTable> sharedParams() const { return m_params; }

    // A consistent copy of every entry, taken under the table's lock.
    ParamTable snapshot() const;

    // One entry of each record, in the records' order (invalid where a record
    // has none), each read under its table's lock. For walks over thousands
    // of records: a read a record waits for each record's memory in turn
    // behind its lock's fence; here each lock is taken once for all records
    // under it and their reads overlap.
    static std::vector<QVariant> readParams(const std::vector<const ValueObject*>& records, const QString& key);
    // The same for a temporary entry (setTempParam).
    static std::vector<QVariant> readTempParams(const std::vector<const ValueObject*>& records, const QString& key);

private:
    void assignFrom(const ValueObject& other);
    // Runs read on the table under its lock, the waiting business text put
    // in first when it may hold key (any key for a null one).
    template <typename Read> auto readSettled(const QString* key, Read read) const;

    std::shared_ptr<ParamTable> m_params;
    QString m_id;
    unsigned int m_valueType;
};
