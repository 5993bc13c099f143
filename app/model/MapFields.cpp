/*
 * Moves single values between a QVariantMap and record members, one call operator per member type.
 * A record's fields template calls them key by key, and overload resolution on the member's type
 * picks the conversion. Reader sees a missing key as an invalid QVariant, which converts to zero,
 * false or empty, so an old scalar is overwritten. Writer gathers the values in its own map, which
 * MapFields::toMap then returns.
 */
#include "MapFields.h"

#include <limits>
#include <stdexcept>

void MapFields::Reader::operator()(const char* key, QString& member) const
{
    member = value(key).toString();
}

void MapFields::Reader::operator()(const char* key, int& member) const
{
    // QVariant::toInt keeps only the low 32 bits of a wider number; a value
    // out of range (a time in milliseconds, say) does not convert and gives 0.
    bool ok = false;
    const qlonglong wide = value(key).toLongLong(&ok);
    // The limits are inclusive: 2147483647 is kept, while 2147483648 becomes 0 instead of wrapping
    // to -2147483648.
    member = ok && wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max() ? int(wide) : 0;
}

void MapFields::Reader::operator()(const char* key, qint64& member) const
{
    member = value(key).toLongLong();
}

void MapFields::Reader::operator()(const char* key, double& member) const
{
    member = value(key).toDouble();
}

void MapFields::Reader::operator()(const char* key, bool& member) const
{
    // For text, QVariant gives false on an empty string, "0" or "false" in any letter case, and
    // true on other text.
    member = value(key).toBool();
}

void MapFields::Reader::operator()(const char* key, uint& member) const
{
    // Same as for int: no silent cut to 32 bits, and no negative number
    // wrapped round to a large one.
    const QVariant v = value(key);
    bool ok = false;
    const qlonglong wide = v.toLongLong(&ok);
    // 4294967295 passes and 4294967296 gives 0; -1 also gives 0, where a bare cast would yield
    // 4294967295.
    if (ok && wide >= 0 && wide <= qlonglong(std::numeric_limits<uint>::max())) {
        member = uint(wide);
        return;
    }
    member = 0;
}

void MapFields::Reader::operator()(const char* key, QVariantMap& member) const
{
    member = value(key).toMap();
}

void MapFields::Reader::operator()(const char* key, QStringList& member) const
{
    // A missing key yields an empty list, so the member keeps what it already held; a second load
    // adds to the first.
    const QVariantList list = value(key).toList();
    for (const QVariant& element : list)
        member.append(element.toString());
}

void MapFields::Writer::operator()(const char* key, const QString& member)
{
    put(key, member);
}

void MapFields::Writer::operator()(const char* key, int member)
{
    put(key, member);
}

void MapFields::Writer::operator()(const char* key, qint64 member)
{
    put(key, static_cast<qlonglong>(member));
}

void MapFields::Writer::operator()(const char* key, double member)
{
    put(key, member);
}

void MapFields::Writer::operator()(const char* key, bool member)
{
    put(key, member);
}

void MapFields::Writer::operator()(const char* key, uint member)
{
    put(key, member);
}

void MapFields::Writer::operator()(const char* key, const QVariantMap& member)
{
    put(key, member);
}

void MapFields::Writer::operator()(const char* key, const QStringList& member)
{
    // Written as a list of texts, not as a QStringList value.
    QVariantList list;
    list.reserve(member.size());
    for (const QString& text : member)
        list.append(text);
    put(key, list);
}

void MapFields::Reader::operator()(const char* key, IntText<QString> member) const
{
    // The wrapper is passed by value but holds a reference, so this assignment reaches the record.
    // The text is normalised on the way: "007" becomes "7", and text that is no number becomes
    // "0".
    member.text = QString::number(value(key).toInt());
}

void MapFields::Writer::operator()(const char* key, IntText<const QString> member)
{
    put(key, member.text);
}

void MapFields::Reader::operator()(const char* key, Int64Text<qint64> member) const
{
    member.number = value(key).toLongLong();
}

void MapFields::Writer::operator()(const char* key, Int64Text<const qint64> member)
{
    // A double holds whole numbers exactly only up to 9007199254740992; as text, 9007199254740993
    // keeps its last digit.
    put(key, QString::number(member.number));
}

void MapFields::notImplemented()
{
    throw std::logic_error("The method or operation is not implemented.");
}
