#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

// Every record that travels as a flat variant map implements this pair.
class IMapConvertible
{
public:
    IMapConvertible() = default;
    IMapConvertible(const IMapConvertible&) = default;
    IMapConvertible(IMapConvertible&&) = default;
    IMapConvertible& operator=(const IMapConvertible&) = default;
    IMapConvertible& operator=(IMapConvertible&&) = default;
    virtual ~IMapConvertible() = default;

    virtual QMap<QString, QVariant> toMap() const = 0;
    virtual void loadMap(const QMap<QString, QVariant>& map) = 0;
};
