#include "MapFields.h"

void MapFields::Reader::operator()(const char* key, QString& member) const
{
    member = value(key).toString();
}

void MapFields::Reader::operator()(const char* key, int& member) const
{
    member = value(key).toInt();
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
    member = value(key).toBool();
}

void MapFields::Reader::operator()(const char* key, uint& member) const
{
    member = value(key).toUInt();
}

void MapFields::Reader::operator()(const char* key, QVariantMap& member) const
{
    member = value(key).toMap();
}

void MapFields::Reader::operator()(const char* key, QStringList& member) const
{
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
    member.text = QString::number(value(key).toInt());
}

void MapFields::Writer::operator()(const char* key, IntText<const QString> member)
{
    put(key, member.text);
}
