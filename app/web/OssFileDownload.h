#pragma once

#include "BackgroundWorker.h"
#include "HVFileInfo.h"
#include "HVOssInterface.h"

#include <QString>

namespace ossfile {
// Fills an empty local path with the object's cache path.
void resolveLocalPath(HVFileInfo& info);
// A file the cache holds (downloads land under their name only when complete).
bool isCached(const QString& localPath);
// Claims the object's download; false when one is running already.
bool claimDownload(const QString& url);
// Pool thread: downloads the object to its local path, then releases the
// claim. Returns a new HVFileInfo.
void* download(const HVFileInfo& info, const OssConfigInfo& config);
} // namespace ossfile

// True for the kinds of file a page may have opened on the desktop:
// documents, pictures, sound, video and plain text.
bool isOpenableFileType(const QString& path);

// Brings an object of storage into the local cache and hands a new
// HVFileInfo (which the slot deletes) to the receiver's slot: at once when
// the file is cached, else after the download, on the receiver's thread. A
// request for an object whose download is running gets no answer; that
// download answers its own receiver.
template <typename Receiver>
void downloadAndOpenOssFile(HVFileInfo info, OssConfigInfo config, Receiver* receiver, void (Receiver::*slot)(void*))
{
    ossfile::resolveLocalPath(info);
    if (ossfile::isCached(info.local_path)) {
        (receiver->*slot)(new HVFileInfo(info));
        return;
    }
    if (!ossfile::claimDownload(info.url))
        return;
    BackgroundWorker::instance()->start(
        [info, config]() -> void* { return ossfile::download(info, config); }, receiver, slot);
}
