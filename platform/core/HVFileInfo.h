#pragma once

#include "IMapConvertible.h"

#include <QFileInfo>
#include <QMetaType>
#include <QString>

// One file moved as a chat attachment; callers use the fields directly.
class HVFileInfo : public QFileInfo, public IMapConvertible
{
public:
    HVFileInfo();
    explicit HVFileInfo(const QString& path);
    HVFileInfo(const HVFileInfo& other);
    HVFileInfo& operator=(const HVFileInfo& other);
    ~HVFileInfo() override;

    // Points at the path; name, suffix and size follow the file when it exists.
    void setFile(const QString& path);

    QMap<QString, QVariant> toMap() const override;
    void loadMap(const QMap<QString, QVariant>& map) override;

    QString name;
    QString suffix;
    QString msg_id;
    QString key_id;
    QString local_path;
    QString url;
    qint64 height = 0;
    qint64 width = 0;
    qint64 size = 0;
    qint64 audio_length = 0;
    int busiType = 0;
    bool override = false;
};

Q_DECLARE_METATYPE(HVFileInfo)
