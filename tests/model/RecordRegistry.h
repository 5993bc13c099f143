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
// giving the keys its toMap writes (any order, space-separated).
struct RecordType
{
    QString name;
    QStringList keys;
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

    template <class T> static bool add(const char* name, const char* keys)
    {
        RecordType type;
        type.name = QString::fromLatin1(name);
        type.keys = QString::fromLatin1(keys).split(QLatin1Char(' '), Qt::SkipEmptyParts);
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
