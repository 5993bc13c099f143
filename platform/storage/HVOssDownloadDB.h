#pragma once

#include "SqliteDB.h"

class HVFileInfo;

// URL -> local path of every file the transfer queue downloaded.
class HVOssDownloadDB : public SqliteDB
{
public:
    HVOssDownloadDB();

    void addRecord(const HVFileInfo& info);
    // Null when the URL was never stored; the file itself is not checked.
    QString getLocal(const QString& url);

protected:
    void initTables() override;
};
