/*
 * Keeps key and value pairs in a list, where findIndex, a linear scan, serves the lookups,
 * insertions and removals. Both constructors and loadMap go through insert, so a known key gets
 * its new value in place. toMap and toJson lose the list's order, since a QVariantMap sorts by
 * key.
 */
#include "HvProperties.h"

#include <QJsonDocument>

// Lets get() return a reference even for an absent key.
const QVariant HvProperties::m_defaultVar;

HvProperties::HvProperties(const QVariantMap& map)
{
    loadMap(map);
}

// A QHash has no defined order, so neither have the positions of the keys added here.
HvProperties::HvProperties(const QHash<QString, QVariant>& hash)
{
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        insert(it.key(), it.value());
}

QVariant& HvProperties::operator[](const QString& key)
{
    const int index = findIndex(key);
    if (index >= 0)
        return m_list[index].value();
    m_list.append(HvProperty(key, QVariant()));
    // The reference is good only until the list next changes.
    return m_list.last().value();
}

const QVariant& HvProperties::get(const QString& key) const
{
    const int index = findIndex(key);
    return index >= 0 ? m_list.at(index).value() : m_defaultVar;
}

void HvProperties::insert(const QString& key, const QVariant& value)
{
    const int index = findIndex(key);
    if (index < 0)
        m_list.append(HvProperty(key, value));
    else
        m_list[index].setValue(value);
}

void HvProperties::remove(const QString& key)
{
    const int index = findIndex(key);
    if (index >= 0)
        m_list.removeAt(index);
}

int HvProperties::findIndex(const QString& key) const
{
    for (int i = 0; i < m_list.size(); ++i) {
        if (m_list.at(i).key() == key)
            return i;
    }
    return -1;
}

QStringList HvProperties::keys() const
{
    QStringList out;
    out.reserve(m_list.size());
    for (const HvProperty& p : m_list)
        out << p.key();
    return out;
}

QString HvProperties::toJson() const
{
    return QString::fromUtf8(QJsonDocument::fromVariant(toMap()).toJson(QJsonDocument::Compact));
}

QVariantMap HvProperties::toMap() const
{
    QVariantMap map;
    for (const HvProperty& p : m_list)
        map.insert(p.key(), p.value());
    return map;
}

// Merges: keys not in the map stay. New ones are appended in sorted order, "local" before "url".
void HvProperties::loadMap(const QVariantMap& map)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        insert(it.key(), it.value());
}
