#include "SessionItem.h"

#include <QStringList>

void SessionItem::loadMap(const QVariantMap& map)
{
    MapFields::loadMap(*this, map);

    // An ext without a comma carries no parts: the derived members stay as they were.
    if (ext.isEmpty() || !ext.contains(QLatin1Char(',')))
        return;
    const QStringList parts = ext.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() >= 1)
        extFirst = parts.at(0);
    if (parts.size() >= 2)
        extSecond = parts.at(1);
}
