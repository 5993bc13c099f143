/*
 * Remembers in one table, keyed by "url", where each download was saved, with FileRecord shaping
 * the rows.
 */
#include "HVOssDownloadDB.h"

#include "FileRecord.h"
#include "HVFileInfo.h"

namespace {
constexpr auto kTable = "downloadfile";
}

HVOssDownloadDB::HVOssDownloadDB()
    : SqliteDB(QStringLiteral("downloadfile"), false)
{
}

void HVOssDownloadDB::initTables()
{
    // An empty record serves as the sample, so the schema follows the keys of FileRecord::toMap.
    registeTable(QString::fromLatin1(kTable), QStringLiteral("url"), HvProperties(FileRecord().toMap()));
}

void HVOssDownloadDB::addRecord(const HVFileInfo& info)
{
    FileRecord record;
    record.url = info.url;
    record.local = info.local_path;
    save(QString::fromLatin1(kTable), QVariant(record.toMap()));
}

QString HVOssDownloadDB::getLocal(const QString& url)
{
    FileRecord record;
    select(QString::fromLatin1(kTable), url, &record);
    // A URL still empty after select means no row was loaded.
    return record.url.isEmpty() ? QString() : record.local;
}
