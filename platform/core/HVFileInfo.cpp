/*
 * Describes a file through public fields that can be written to a variant map and read back.
 * setFile ties the fields to the file on disk, and loadMap ends with it so that an existing local
 * file overrides what the map said.
 */
#include "HVFileInfo.h"

HVFileInfo::HVFileInfo() = default;

HVFileInfo::HVFileInfo(const QString& path)
    : QFileInfo(path)
{
}

HVFileInfo::HVFileInfo(const HVFileInfo& other) = default;

HVFileInfo& HVFileInfo::operator=(const HVFileInfo& other) = default;

HVFileInfo::~HVFileInfo() = default;

// Hides the base method, which is not virtual: a call through a QFileInfo reference moves the path
// but leaves the fields as they were.
void HVFileInfo::setFile(const QString& path)
{
    QFileInfo::setFile(path);
    local_path = path;
    // For a missing file the name, suffix and size keep their earlier values, so a loaded record
    // can still describe a file that is not on this disk.
    if (exists()) {
        size = QFileInfo::size();
        name = fileName();
        suffix = QFileInfo::suffix();
    }
}

QMap<QString, QVariant> HVFileInfo::toMap() const
{
    QMap<QString, QVariant> map;
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("suffix"), suffix);
    map.insert(QStringLiteral("msg_id"), msg_id);
    map.insert(QStringLiteral("key_id"), key_id);
    map.insert(QStringLiteral("local_path"), local_path);
    map.insert(QStringLiteral("url"), url);
    map.insert(QStringLiteral("height"), height);
    map.insert(QStringLiteral("width"), width);
    map.insert(QStringLiteral("size"), size);
    map.insert(QStringLiteral("audio_length"), audio_length);
    map.insert(QStringLiteral("busiType"), busiType);
    map.insert(QStringLiteral("override"), override);
    return map;
}

// A key missing from the map resets its field to an empty text, 0 or false.
void HVFileInfo::loadMap(const QMap<QString, QVariant>& map)
{
    name = map.value(QStringLiteral("name")).toString();
    suffix = map.value(QStringLiteral("suffix")).toString();
    msg_id = map.value(QStringLiteral("msg_id")).toString();
    key_id = map.value(QStringLiteral("key_id")).toString();
    local_path = map.value(QStringLiteral("local_path")).toString();
    url = map.value(QStringLiteral("url")).toString();
    height = map.value(QStringLiteral("height")).toInt();
    width = map.value(QStringLiteral("width")).toInt();
    size = map.value(QStringLiteral("size")).toLongLong();
    audio_length = map.value(QStringLiteral("audio_length")).toLongLong();
    override = map.value(QStringLiteral("override")).toBool();
    busiType = map.value(QStringLiteral("busiType")).toInt();
    // Has to come last: if the map says size 10 but the local file has 2048 bytes, size ends as
    // 2048.
    setFile(local_path);
}
