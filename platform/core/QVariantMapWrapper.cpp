/*
 * Holds a map and merges loaded entries into it: {a:1, b:2} loaded with {b:3} becomes {a:1, b:3}.
 */
#include "QVariantMapWrapper.h"

QVariantMapWrapper::QVariantMapWrapper(const QVariantMap& map)
    : m_map(map)
{
}

QMap<QString, QVariant> QVariantMapWrapper::toMap() const
{
    return m_map;
}

void QVariantMapWrapper::loadMap(const QMap<QString, QVariant>& map)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        m_map.insert(it.key(), it.value());
}
