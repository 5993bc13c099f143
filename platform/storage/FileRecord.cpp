/*
 * Converts a download row to and from a map; a key missing on loading gives an empty string.
 */
#include "FileRecord.h"

QVariantMap FileRecord::toMap() const
{
    return {{QStringLiteral("url"), url}, {QStringLiteral("local"), local}};
}

void FileRecord::loadMap(const QVariantMap& map)
{
    url = map.value(QStringLiteral("url")).toString();
    local = map.value(QStringLiteral("local")).toString();
}
