#include "OssFileDownload.h"

#include "FileUtils.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegExp>
#include <QSet>
#include <QStringList>

namespace {

QMutex downloadsLock;
QStringList downloadsInProgress;

const QSet<QString>& openableSuffixes()
{
    static const QSet<QString> suffixes {
        // documents
        QStringLiteral("pdf"), QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("xls"),
        QStringLiteral("xlsx"), QStringLiteral("ppt"), QStringLiteral("pptx"), QStringLiteral("wps"),
        QStringLiteral("et"), QStringLiteral("dps"), QStringLiteral("odt"), QStringLiteral("ods"),
        QStringLiteral("odp"), QStringLiteral("rtf"),
        // text
        QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("log"), QStringLiteral("md"),
        // pictures
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
        QStringLiteral("bmp"), QStringLiteral("webp"), QStringLiteral("tif"), QStringLiteral("tiff"),
        // sound and video
        QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("m4a"), QStringLiteral("aac"),
        QStringLiteral("amr"), QStringLiteral("ogg"), QStringLiteral("flac"), QStringLiteral("wma"),
        QStringLiteral("mp4"), QStringLiteral("avi"), QStringLiteral("mov"), QStringLiteral("wmv"),
        QStringLiteral("mkv"), QStringLiteral("flv"), QStringLiteral("webm"), QStringLiteral("3gp"),
        QStringLiteral("mpg"), QStringLiteral("mpeg"),
    };
    return suffixes;
}

} // namespace

bool isOpenableFileType(const QString& path)
{
    QString name = path;
    // An object address may carry a query or a fragment.
    const int end = name.indexOf(QRegExp(QStringLiteral("[?#]")));
    if (end >= 0)
        name.truncate(end);
    const QString fileName = name.section(QLatin1Char('/'), -1);
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    return openableSuffixes().contains(fileName.mid(dot + 1).toLower());
}

namespace ossfile {

void resolveLocalPath(HVFileInfo& info)
{
    if (info.local_path.isEmpty())
        info.local_path = getOssLocalPath(info.url);
}

bool isCached(const QString& localPath)
{
    return !localPath.isEmpty() && QFileInfo(localPath).isFile();
}

bool claimDownload(const QString& url)
{
    QMutexLocker locker(&downloadsLock);
    if (downloadsInProgress.contains(url))
        return false;
    downloadsInProgress.append(url);
    return true;
}

void* download(const HVFileInfo& info, const OssConfigInfo& config)
{
    auto* result = new HVFileInfo(info);
    // The storage layer writes to a temporary name and renames only a
    // complete file, so the cache path never holds a partial one.
    if (!result->local_path.isEmpty())
        HVOssInterface::GetInstance()->DownloadFile(*result, config);
    {
        QMutexLocker locker(&downloadsLock);
        downloadsInProgress.removeAll(info.url);
    }
    return result;
}

} // namespace ossfile
