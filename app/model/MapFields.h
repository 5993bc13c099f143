#pragma once

#include "IMapConvertible.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <type_traits>

// Reads and writes a value object through its key table. A record lists its
// Members once, in declaration order, in a static template
//
//     template <class S, class V> static void fields(S& s, V& v)
//     {
//         v("id", s.id);
//         v("userName", s.userName);
//     }
//
// And derives from MapRecord<Self> (or calls MapFields itself where it has
// Special cases). Every listed key is read and written, whether present or
// Not: a missing key resets a scalar, text or map and loads a nested record
// From an empty map; lists are appended to, never cleared.
class MapFields final
{
public:
    // An identifier the server sends as a number and the record holds as its
    // decimal text: read as an integer ("0" when missing), written as text.
    template <class Text> struct IntText
    {
        Text& text;
    };
    static IntText<QString> intText(QString& text) { return { text }; }
    static IntText<const QString> intText(const QString& text) { return { text }; }

    // A 64-bit identifier read as a number (or its text) and written as its
    // decimal text, so that no reader of the map rounds it through a double.
    template <class Int> struct Int64Text
    {
        Int& number;
    };
    static Int64Text<qint64> int64Text(qint64& number) { return { number }; }
    static Int64Text<const qint64> int64Text(const qint64& number) { return { number }; }

    // Keys that only one side uses: read but never written, written but
    // never read (loading leaves the member as it was), read under one key and
    // written under another, or written only when the member is not empty.
    template <class M> struct ReadOnly
    {
        M& member;
    };
    template <class M> struct WriteOnly
    {
        M& member;
    };
    template <class M> struct WrittenAs
    {
        const char* writeKey;
        M& member;
    };
    template <class M> struct OmitEmpty
    {
        M& member;
    };
    template <class M> static ReadOnly<M> readOnly(M& member) { return { member }; }
    template <class M> static WriteOnly<M> writeOnly(M& member) { return { member }; }
    template <class M> static WrittenAs<M> writtenAs(const char* writeKey, M& member) { return { writeKey, member }; }
    template <class M> static OmitEmpty<M> omitEmpty(M& member) { return { member }; }

    // For the few map forms that the server never needs in one direction.
    [[noreturn]] static void notImplemented();

    template <class R> static QVariantMap toMap(const R& record)
    {
        Writer writer;
        R::fields(record, writer);
        return writer.map;
    }

    template <class R> static void loadMap(R& record, const QVariantMap& map)
    {
        Reader reader { map };
        R::fields(record, reader);
    }

    struct Reader
    {
        const QVariantMap& map;

        QVariant value(const char* key) const { return map.value(QString::fromLatin1(key)); }

        void operator()(const char* key, QString& member) const;
        void operator()(const char* key, int& member) const;
        void operator()(const char* key, qint64& member) const;
        void operator()(const char* key, double& member) const;
        void operator()(const char* key, bool& member) const;
        void operator()(const char* key, uint& member) const;
        void operator()(const char* key, QVariantMap& member) const;
        void operator()(const char* key, QStringList& member) const;
        void operator()(const char* key, IntText<QString> member) const;
        void operator()(const char* key, Int64Text<qint64> member) const;

        template <class M> void operator()(const char* key, ReadOnly<M> f) const { (*this)(key, f.member); }
        template <class M> void operator()(const char*, WriteOnly<M>) const { }
        template <class M> void operator()(const char* key, WrittenAs<M> f) const { (*this)(key, f.member); }
        template <class M> void operator()(const char* key, OmitEmpty<M> f) const { (*this)(key, f.member); }

        template <class T, std::enable_if_t<std::is_base_of_v<IMapConvertible, T>, int> = 0>
        void operator()(const char* key, T& member) const
        {
            member.loadMap(value(key).toMap());
        }

        template <class T, std::enable_if_t<std::is_base_of_v<IMapConvertible, T>, int> = 0>
        void operator()(const char* key, QList<T>& member) const
        {
            const QVariantList list = value(key).toList();
            for (const QVariant& element : list) {
                T item;
                item.loadMap(element.toMap());
                member.append(item);
            }
        }
    };

    struct Writer
    {
        QVariantMap map;

        void put(const char* key, const QVariant& value) { map.insert(QString::fromLatin1(key), value); }

        void operator()(const char* key, const QString& member);
        void operator()(const char* key, int member);
        void operator()(const char* key, qint64 member);
        void operator()(const char* key, double member);
        void operator()(const char* key, bool member);
        void operator()(const char* key, uint member);
        void operator()(const char* key, const QVariantMap& member);
        void operator()(const char* key, const QStringList& member);
        void operator()(const char* key, IntText<const QString> member);
        void operator()(const char* key, Int64Text<const qint64> member);

        template <class M> void operator()(const char*, ReadOnly<M>) { }
        template <class M> void operator()(const char* key, WriteOnly<M> f) { (*this)(key, f.member); }
        template <class M> void operator()(const char*, WrittenAs<M> f) { (*this)(f.writeKey, f.member); }
        template <class M> void operator()(const char* key, OmitEmpty<M> f)
        {
            if (!f.member.isEmpty())
                (*this)(key, f.member);
        }

        template <class T, std::enable_if_t<std::is_base_of_v<IMapConvertible, T>, int> = 0>
        void operator()(const char* key, const T& member)
        {
            put(key, member.toMap());
        }

        template <class T, std::enable_if_t<std::is_base_of_v<IMapConvertible, T>, int> = 0>
        void operator()(const char* key, const QList<T>& member)
        {
            QVariantList list;
            list.reserve(member.size());
            for (const T& item : member)
                list.append(item.toMap());
            put(key, list);
        }
    };
};

// Base of the plain value objects: both operations through the key table.
template <class R> struct MapRecord : public IMapConvertible
{
    QVariantMap toMap() const override { return MapFields::toMap(static_cast<const R&>(*this)); }
    void loadMap(const QVariantMap& map) override { MapFields::loadMap(static_cast<R&>(*this), map); }
};
