#include "PHPUpdater.h"

#include "ApiService.h"
#include "AppUpdateInfo.h"
#include "FileUtils.h"
#include "HVOssInterface.h"
#include "HvPaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QThreadPool>
#include <QUrl>

namespace {

Q_LOGGING_CATEGORY(lcUpdater, "tks")

constexpr auto kDownloadTries = 3;
constexpr auto kNoVersion = "0.0.0.0";
// Every file of a web-content package lies below this folder.
constexpr auto kContentFolder = "static";

QString readVersion()
{
    QFile file(PHPUpdater::versionFilePath());
    QString version;
    if (file.open(QIODevice::ReadOnly))
        version = QString::fromUtf8(file.readAll());
    return version.isEmpty() ? QString::fromLatin1(kNoVersion) : version;
}

bool writeVersion(const QString& version)
{
    QDir().mkpath(QFileInfo(PHPUpdater::versionFilePath()).absolutePath());
    QSaveFile file(PHPUpdater::versionFilePath());
    return file.open(QIODevice::WriteOnly) && file.write(version.toUtf8()) >= 0 && file.commit();
}

// Every entry of the unpacked package, relative to the unpack folder, lies in
// the content folder.
bool staysInContentFolder(const QString& unpackFolder, const QStringList& paths)
{
    const QString folder = QString::fromLatin1(kContentFolder);
    for (const QString& path : paths) {
        QString relative = path.mid(unpackFolder.size() + 1);
        if (relative.endsWith(QLatin1Char('/')))
            relative.chop(1);
        if (!path.startsWith(unpackFolder + QLatin1Char('/'))
            || (relative != folder && !relative.startsWith(folder + QLatin1Char('/')))) {
            qCWarning(lcUpdater) << "package entry outside" << folder << relative;
            return false;
        }
    }
    return true;
}

// True when a path, percent-decoded and with backslashes read as slashes
// (as some servers take them), has a "." or ".." segment.
bool leavesItsFolder(const QString& path)
{
    QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
    decoded.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList segments = decoded.split(QLatin1Char('/'));
    return segments.contains(QLatin1String(".")) || segments.contains(QLatin1String(".."));
}

} // namespace

PHPUpdater::PHPUpdater()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &PHPUpdater::requestStop, Qt::DirectConnection);
}

PHPUpdater::~PHPUpdater() = default;

QString PHPUpdater::versionFilePath()
{
    return HvPaths::path(QStringLiteral("static/version.txt"));
}

void PHPUpdater::start()
{
    QThreadPool::globalInstance()->start([this] { run(); });
}

void PHPUpdater::setTiming(const Timing& timing)
{
    m_timing = timing;
}

void PHPUpdater::requestStop()
{
    QMutexLocker locker(&m_pauseLock);
    m_stop = true;
    m_wake.wakeAll();
}

bool PHPUpdater::isStopping() const
{
    return m_stop.load() || !QCoreApplication::instance() || QCoreApplication::closingDown();
}

bool PHPUpdater::pause(int ms)
{
    QDeadlineTimer deadline(ms);
    QMutexLocker locker(&m_pauseLock);
    while (!isStopping() && !deadline.hasExpired())
        m_wake.wait(&m_pauseLock, deadline);
    return !isStopping();
}

void PHPUpdater::setPackageDigest(const QString& algorithm, const QString& hex)
{
    m_digestAlgorithm = algorithm;
    m_digest = hex.toLower();
}

void PHPUpdater::run()
{
    while (!isStopping()) {
        runOnce();
        // One wait for the whole interval: a stop (aboutToQuit among them)
        // wakes it, so steps of 300 ms only woke an idle program.
        if (!pause(m_timing.pollSteps * m_timing.pollStepMs))
            return;
    }
}

void PHPUpdater::runOnce()
{
    QString version = readVersion();
    QString url;
    m_digestAlgorithm.clear();
    m_digest.clear();
    if (!checkUpdate(version, url, &m_restartNeeded) || version.isEmpty() || url.isEmpty())
        return;
    if (m_digest.isEmpty() && !comesOverHttpsFromStore(url)) {
        qCWarning(lcUpdater) << "web content" << version
                             << "not installed: the reply gives no digest and the package does not come over https"
                                " from the object store's bucket";
        return;
    }

    const QString base = HvPaths::baseDir();
    m_workFolder = QStringLiteral("%1/up_temp_%2").arg(base).arg(QDateTime::currentSecsSinceEpoch());
    m_packagePath = m_workFolder + QStringLiteral("/up_php.zip");
    m_unzipFolder = m_workFolder + QStringLiteral("/unzip_php");
    m_backupFolder = m_workFolder + QStringLiteral("/bak_php");
    recreateFolder(m_workFolder);
    recreateFolder(m_unzipFolder);
    recreateFolder(m_backupFolder);
    m_newVersion = version;

    HVFileInfo info;
    info.url = url;
    info.local_path = m_packagePath;
    for (int attempt = 1; attempt <= kDownloadTries; ++attempt) {
        const bool loaded = HVOssInterface::GetInstance()->DownloadFile(info, OssConfigInfo());
        if (loaded && QFileInfo(m_packagePath).isFile())
            break;
        if (attempt == kDownloadTries || !pause(m_timing.retryPauseMs))
            break;
    }

    if (QFileInfo(m_packagePath).isFile() && !isStopping() && packageMatchesDigest())
        installPackage();
    else
        QDir(m_workFolder).removeRecursively();
}

bool PHPUpdater::packageMatchesDigest() const
{
    if (m_digest.isEmpty())
        return true; // its source was checked before the download
    const QString actual
        = m_digestAlgorithm == QLatin1String("sha256") ? getFileSha256(m_packagePath) : getFileMd5(m_packagePath);
    if (actual == m_digest)
        return true;
    qCWarning(lcUpdater) << "package digest mismatch" << m_digestAlgorithm;
    return false;
}

bool PHPUpdater::comesOverHttpsFromStore(const QString& url) const
{
    const HVOssInterface* oss = HVOssInterface::GetInstance();
    return comesOverHttpsFromStore(url, oss->endpoint(), oss->bucket());
}

bool PHPUpdater::comesOverHttpsFromStore(const QString& url, const QString& endpoint, const QString& bucket)
{
    QString storeAddress = endpoint.trimmed();
    if (!storeAddress.contains(QLatin1String("://")))
        storeAddress.prepend(QLatin1String("http://")); // the store's client reads a bare host so
    const QUrl store(storeAddress);
    const QString storeHost = store.host();
    if (storeHost.isEmpty() || bucket.isEmpty())
        return false;
    // An object key is fetched from the configured bucket at the endpoint.
    if (!url.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        return store.scheme() == QLatin1String("https") && !leavesItsFolder(url);
    const QUrl address(url);
    if (address.scheme() != QLatin1String("https") || !address.userInfo().isEmpty())
        return false;
    // The client resolves "." and ".." before it asks, encoded ones too: the
    // path checked below would not be the one fetched.
    if (leavesItsFolder(address.path(QUrl::FullyEncoded)))
        return false;
    // The bucket's own host "<bucket>.<host>", or the store's host with the
    // bucket as the path's first segment; any other bucket is anyone's.
    const QString host = address.host();
    if (host.compare(bucket + QLatin1Char('.') + storeHost, Qt::CaseInsensitive) == 0)
        return true;
    return host.compare(storeHost, Qt::CaseInsensitive) == 0
        && address.path().startsWith(QLatin1Char('/') + bucket + QLatin1Char('/'));
}

void PHPUpdater::installPackage()
{
    bool installed = false;
    if (pause(m_timing.installDelayMs)) {
        const QStringList paths = unzipFile(m_packagePath, m_unzipFolder);
        int files = 0;
        for (const QString& path : paths) {
            if (QFileInfo(path).isFile())
                ++files;
        }
        qCDebug(lcUpdater).noquote().nospace() << "unzip files " << files;
        if (files > 0 && staysInContentFolder(m_unzipFolder, paths)) {
            QMap<QString, QString> backups;
            backupFiles(m_backupFolder, m_unzipFolder, paths, backups, HvPaths::baseDir());
            QStringList moved;
            moveFolder(m_unzipFolder, HvPaths::baseDir(), moved);
            qCDebug(lcUpdater).noquote().nospace() << "copied files " << moved.size();
            installed = moved.size() == files && writeVersion(m_newVersion);
            if (!installed)
                restoreBackup(backups, moved);
        }
    }
    QDir(m_workFolder).removeRecursively();
    if (installed)
        emit updateFinish(m_restartNeeded);
}

bool PHPUpdater::checkUpdate(QString& version, QString& url, bool* restartNeeded)
{
    ApiResponse<AppUpdateInfo> reply;
    ApiService::instance()->checkAppUpdate(true, version, &reply);
    if (!reply.isSuccess())
        return false;
    version = reply.body.versionname;
    url = reply.body.downloadpath;
    if (restartNeeded)
        *restartNeeded = reply.body.isforcible != 0;
    return true;
}
