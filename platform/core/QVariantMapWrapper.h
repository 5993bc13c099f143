#pragma once

#include "IMapConvertible.h"

#include <QVariantMap>

// A plain map that reads and writes itself like a record.
class QVariantMapWrapper : public IMapConvertible
{
public:
    QVariantMapWrapper() = default;
    explicit QVariantMapWrapper(const QVariantMap& map);

    QMap<QString, QVariant> toMap() const override;
    // Merges: entries with the same key are replaced, the others stay.
    void loadMap(const QMap<QString, QVariant>& map) override;

private:
    QVariantMap m_map;
};
