#pragma once

#include <QObject>

#include "HVFileInfo.h"

// Progress and completion signals of the transfer queue. ret is 200 for
// success and 4294967295 for failure; progress is a whole percentage.
class HVOssEvent : public QObject
{
    Q_OBJECT

public:
    explicit HVOssEvent(QObject* parent = nullptr);

signals:
    void DownloadFinished(const HVFileInfo& file, uint ret);
    void DownloadProcess(const HVFileInfo& file, uint progress);
    void UploadFinished(const HVFileInfo& file, uint ret);
    void UploadProcess(const HVFileInfo& file, uint progress);
};
