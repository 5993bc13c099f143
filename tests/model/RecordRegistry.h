#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// The value-object types that tst_valueobjects checks. Register a type with
// one line in a records_*.cpp file of this folder:
//
//     QUORVEL_RECORD(UserInfo, "id userName passWord ...");
//
// giving the keys its toMap writes (any order, space-separated). A record
// that writes keys its loadMap does not read (or reads under another name)
// lists them as a third argument, nested ones as paths ("list.checkInfo"):
//
//     QUORVEL_RECORD_UNREAD(GoodsInfo, "id ... makeID", "supplierName makeID");
//
// and the round trip expects them back empty.
struct RecordType
{
    QString name;
    QStringList keys;
    QStringList unread; // written but not read back: empty after a round trip
    std::function<QVariantMap()> defaultMap; // toMap of a default object
    std::function<QVariantMap(const QVariantMap&)> loadAndWrite; // fresh object, loadMap, toMap
};

class RecordRegistry final
{
public:
    static QList<RecordType>& types()
    {
        static QList<RecordType> list;
        return list;
    }

    template <class T> static bool add(const char* name, const char* keys, const char* unread = "")
    {
        RecordType type;
        type.name = QString::fromLatin1(name);
        type.keys = QString::fromLatin1(keys).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        type.unread = QString::fromLatin1(unread).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        type.defaultMap = [] { return T().toMap(); };
        type.loadAndWrite = [](const QVariantMap& map) {
            T record;
            record.loadMap(map);
            return record.toMap();
        };
        types().append(type);
        return true;
    }
};

#define QUORVEL_RECORD(Type, keys)                                                                                     \
    namespace {                                                                                                        \
    const bool registered##Type = RecordRegistry::add<Type>(#Type, keys);                                              \
    }

#define QUORVEL_RECORD_UNREAD(Type, keys, unread)                                                                      \
    namespace {                                                                                                        \
    const bool registered##Type = RecordRegistry::add<Type>(#Type, keys, unread);                                      \
    }
