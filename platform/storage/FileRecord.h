#pragma once

#include "IMapConvertible.h"

#include <QString>

// One row of the download table: where the file of a URL was saved.
struct FileRecord : public IMapConvertible
{
    QString url;
    QString local;

    QVariantMap toMap() const override;
    void loadMap(const QVariantMap& map) override;
};
