/*
 * Moves files to and from object storage, either through a queue that pooled workers drain or
 * directly on the caller's thread; both ways end in innerDownloadFile or innerUploadFile. InitOss
 * has to come first, since a transfer without a client fails. m_lock guards the queue, and
 * m_settingsLock guards the client and its settings, which a transfer copies out so that it runs
 * without holding either lock. The outcome is stored in the TaskItem's state and progress before
 * notifyEvent turns it into a signal. UninitOss aborts running requests and waits for the workers
 * to leave.
 */
#include "HVOssInterface.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegExp>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <QtConcurrent>

#include <mutex>

#include "HVOssEvent.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "HVSingletonHolder.h"
#include "HvPaths.h"
#include "OssClient.h"

// Matches the scaling suffix of an object key: "@200w_100h.jpg" captures 200, 100 and jpg. Sizes
// need two to four digits, the format three lower-case letters.
const QRegExp HVOssInterface::m_scaleReg(QStringLiteral("[@]{1}([0-9]{2,4})[hw]{1}_([0-9]{2,4})[hw]{1}[.]{1}([a-z]{3})"),
                                         Qt::CaseSensitive, QRegExp::RegExp);

namespace {

constexpr uint kSucceeded = 200;
constexpr uint kFailed = 4294967295u;

// Folders inside the program's own tree hold message files and stay private;
// a folder the user chose elsewhere keeps the user's own permissions.
void makeTargetFolder(const QString& localPath)
{
    const QString folder = QFileInfo(localPath).absolutePath();
    // cleanPath drops a trailing slash, so the test below can add exactly one. That slash keeps
    // siblings out: with base /opt/app, the folder /opt/app2 does not match.
    const QString base = QDir::cleanPath(HvPaths::baseDir());
    if (folder == base || folder.startsWith(base + QLatin1Char('/')))
        HvPaths::makePrivateDir(folder);
    else
        QDir().mkpath(folder);
}
constexpr qint64 kDownloadPartSize = 1048576;
constexpr int kDownloadThreads = 2;
// A worker's index is also the lowest priority it accepts, so this has to match the TaskPrior
// values 0 to 2. A fourth worker, index 3, would find no task to take.
constexpr int kWorkers = 3;
// The suffix "@200w_100h.jpg" turns this into
// "image/quality,Q_60/resize,m_lfit,w_200,h_100/format,jpg".
constexpr auto kThumbnailProcess = "image/quality,Q_60/resize,m_lfit,w_%1,h_%2/format,%3";

// Signed URLs carry their signature in the query: logs get the rest only.
QString loggable(const QString& url)
{
    const int query = url.indexOf(QLatin1Char('?'));
    return query < 0 ? url : url.left(query) + QStringLiteral("?…");
}

bool safePhone(const QString& phone)
{
    // Slashes are outside the character set, but dots are in it, so the folder names "." and ".."
    // need their own test on the next line.
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z_+@.-]{1,64}$"));
    return pattern.match(phone).hasMatch() && phone != QLatin1String(".") && phone != QLatin1String("..");
}

// The workers use the context service and the object-storage client: stop
// them while the application object goes away, before those do.
void stopWorkersAtExit()
{
    HVOssInterface::GetInstance()->UninitOss();
}

} // namespace

HVOssInterface* HVOssInterface::createInstance()
{
    // The constructor is private, so the singleton holder is given this function to build the
    // object.
    return new HVOssInterface();
}

HVOssInterface* HVOssInterface::GetInstance()
{
    return HVSingletonHolder<HVOssInterface>::instance(&HVOssInterface::createInstance);
}

HVOssInterface::HVOssInterface()
{
    // Workers emit signals that carry an HVFileInfo. Qt can queue such an argument to a receiver
    // in another thread only if the type is registered.
    qRegisterMetaType<HVFileInfo>("HVFileInfo");
    // Each TaskThread occupies its pool thread until shutdown; with a smaller limit, a worker
    // would sit unstarted until another one left.
    m_workerThreads.setMaxThreadCount(kWorkers);
    m_event = new HVOssEvent();
}

HVOssInterface::~HVOssInterface()
{
    // Workers still running would outlive the object.
    UninitOss();
    // Workers emit through this object, so it is deleted after UninitOss. It has no QObject parent
    // that would delete it.
    delete m_event;
}

bool HVOssInterface::InitOss(const QString& endpoint, const QString& accessKeyId, const QString& accessKeySecret,
                             const QString& bucket, const QString& host)
{
    const QString checkpointDir = HvPaths::path(QStringLiteral("checkpoint"));
    HvPaths::makePrivateDir(checkpointDir);
    auto client = std::make_shared<OssClient>(endpoint, accessKeyId, accessKeySecret);
    {
        QMutexLocker locker(&m_settingsLock);
        m_checkpointDir = checkpointDir;
        m_client = client; // transfers in flight keep the previous one alive
        m_host = host;
        m_bucket = bucket;
        m_endpoint = endpoint;
    }
    // Set before the workers start, because TaskThread leaves at once when it reads false.
    m_running = true;
    // Three workers in all, however often this runs; each counts itself out.
    static std::once_flag exitHook;
    std::call_once(exitHook, [] { qAddPostRoutine(&stopWorkersAtExit); });
    int expected = 0;
    // Succeeds only when the count is 0 and raises it to 3 in the same step. A repeated InitOss
    // finds 3 and starts no more workers.
    if (m_runningWorkers.compare_exchange_strong(expected, kWorkers)) {
        for (int worker = 0; worker < kWorkers; ++worker)
            QtConcurrent::run(&m_workerThreads, [this, worker] { TaskThread(worker); });
    }
    m_initialized = true;
    return true;
}

void HVOssInterface::UninitOss()
{
    // The exchange lets one caller do the shutdown; a second call, or one without InitOss, returns
    // here.
    if (!m_running.exchange(false))
        return;
    // A worker in the middle of a request comes back early with an error instead of finishing the
    // transfer.
    if (const auto current = client())
        current->disableRequest();
    // A worker tests m_running and starts waiting under this same lock, so the wake-up cannot fall
    // between the two and be lost.
    QMutexLocker locker(&m_lock);
    m_taskAdded.wakeAll();
    // Waiting releases m_lock, which the workers need in order to remove their task and count
    // themselves out. The count is read again after 100 ms at the latest.
    while (m_runningWorkers.load() > 0)
        m_taskAdded.wait(&m_lock, 100);
}

bool HVOssInterface::isInitialized() const
{
    return m_initialized.load();
}

std::shared_ptr<OssClient> HVOssInterface::client() const
{
    // The returned copy shares ownership, so the client stays valid for the caller even if InitOss
    // replaces it meanwhile.
    QMutexLocker locker(&m_settingsLock);
    return m_client;
}

void HVOssInterface::setUserPhoneSource(std::function<QString()> source)
{
    QMutexLocker locker(&m_settingsLock);
    m_phoneSource = std::move(source);
}

QString HVOssInterface::taskKey(const HVFileInfo& info)
{
    // With both ids empty the key is empty, which AddTask and DownloadFile treat as no identity:
    // they skip the search for duplicates.
    return info.key_id.isEmpty() ? info.msg_id : info.key_id;
}

void HVOssInterface::AddTask(const HVFileInfo& info, TaskType type, TaskPrior prior)
{
    const QString key = taskKey(info);
    auto item = std::make_shared<TaskItem>();
    item->info = info;
    item->type = type;
    item->prior = prior;
    // Taken before the lock, so two callers may append in the opposite order of their numbers.
    // Selection goes by queue position, not by seq.
    item->seq = m_sequence++;
    QMutexLocker locker(&m_lock);
    // Checked under the same lock as the append, so two callers cannot both queue a key.
    if (!key.isEmpty()) {
        // A running task is still in the queue, so its key blocks a new task too. The ignored call
        // gets no signal of its own.
        for (const auto& queued : qAsConst(m_queue)) {
            if (taskKey(queued->info) == key)
                return;
        }
    }
    m_queue.append(item);
    // Wakes all workers because not each may take the task: if a low-priority task woke only
    // worker 2, that worker would go back to sleep and the task would wait.
    m_taskAdded.wakeAll();
}

std::shared_ptr<TaskItem> HVOssInterface::getTaskItem(const QString& key)
{
    QMutexLocker locker(&m_lock);
    for (const auto& item : qAsConst(m_queue)) {
        if (taskKey(item->info) == key)
            return item;
    }
    return nullptr;
}

// Runs under m_lock when called on the live queue. With waiting priorities 0, 2, 1, 2, workers 0
// to 2 would each pick index 1; once that runs, the next pick is index 3. For a queue of low
// tasks, workers 1 and 2 get -1.
int HVOssInterface::selectTask(const QList<std::shared_ptr<TaskItem>>& queue, int worker)
{
    int chosen = -1;
    for (int i = 0; i < queue.size(); ++i) {
        const auto& item = queue.at(i);
        if (item->state.load() != 0 || item->prior < worker)
            continue;
        // The strict comparison keeps the earlier of two equally urgent tasks.
        if (chosen < 0 || item->prior > queue.at(chosen)->prior)
            chosen = i;
    }
    return chosen;
}

void HVOssInterface::TaskThread(int worker)
{
    while (m_running.load()) {
        std::shared_ptr<TaskItem> item;
        {
            // Selecting a task and marking it as running happen under one lock, otherwise two
            // workers could take the same task.
            QMutexLocker locker(&m_lock);
            const int index = selectTask(m_queue, worker);
            if (index < 0) {
                // Only a new task or the end gives work, and both wake the
                // workers under this lock: an idle worker sleeps until then.
                if (m_running.load())
                    m_taskAdded.wait(&m_lock);
                // Starts over after a wake-up, as another worker may have taken the task or the
                // shutdown may have begun.
                continue;
            }
            item = m_queue.at(index);
            item->state = 1;
        }
        qDebug().noquote() << QThread::currentThread() << ": start task " << item->seq << " url-"
                           << loggable(item->info.url);
        if (item->type == TaskDownload)
            innerDownloadFile(item, true, OssConfigInfo());
        else
            innerUploadFile(item, true);
        // The task leaves the queue after its finished signal. A slot that runs directly on this
        // thread and adds the same key again is therefore still ignored as a duplicate.
        QMutexLocker locker(&m_lock);
        m_queue.removeOne(item);
    }
    QMutexLocker locker(&m_lock);
    // Lowered under the lock that UninitOss waits with, then announced, so that it sees the last
    // worker leave.
    --m_runningWorkers;
    m_taskAdded.wakeAll();
}

bool HVOssInterface::DownloadFile(HVFileInfo& info, const OssConfigInfo& config)
{
    // Blocks while a queued task with the same key is unfinished. The call below can then reuse
    // the file which that task recorded, or try the transfer itself if it failed.
    const QString key = taskKey(info);
    if (!key.isEmpty()) {
        if (const auto queued = getTaskItem(key)) {
            while (queued->state.load() != 3 && queued->state.load() != 4) {
                // After shutdown a waiting task would not reach a final state, so the loop would
                // not end by itself.
                if (!m_running.load())
                    return false;
                QThread::msleep(100);
            }
        }
    }
    auto item = std::make_shared<TaskItem>();
    item->info = info;
    item->type = TaskDownload;
    return innerDownloadFile(item, false, config);
}

bool HVOssInterface::UploadFile(HVFileInfo& info)
{
    auto item = std::make_shared<TaskItem>();
    item->info = info;
    item->type = TaskUpload;
    return innerUploadFile(item, false);
}

std::function<void(qint64, qint64)> HVOssInterface::progressHandler(const std::shared_ptr<TaskItem>& item)
{
    // The handler shares ownership of the item, which therefore lives as long as the transfer can
    // report. It knows nothing of notify, so synchronous transfers signal progress too.
    return [this, item](qint64 transferred, qint64 total) {
        // 512 of 2048 bytes gives 25.0; an unknown total of 0 gives 0 instead of a division by
        // zero.
        item->progress = total > 0 ? transferred * 100.0 / total : 0.0;
        notifyEvent(item, item->type == TaskDownload ? RegDownloadProcess : RegUploadProcess);
    };
}

// Tries a file recorded for the same URL first, then fetches in one of three ways: a whole URL, a
// scaled image, or a plain object key by resumable download.
bool HVOssInterface::innerDownloadFile(std::shared_ptr<TaskItem> item, bool notify, const OssConfigInfo& config)
{
    HVFileInfo& info = item->info;
    const auto fail = [&] {
        item->state = 4;
        if (notify)
            notifyEvent(item, RegDownloadFinished);
        return false;
    };
    if (info.url.isEmpty())
        return fail();

    if (!info.override) {
        const QString earlier = m_downloadDb.getLocal(info.url);
        // A record alone is not enough: the file may have been deleted or left empty since.
        if (!earlier.isEmpty() && QFileInfo(earlier).isFile() && QFileInfo(earlier).size() > 0) {
            if (info.local_path.isEmpty()) {
                info.setFile(earlier);
            } else if (info.local_path != earlier) {
                makeTargetFolder(info.local_path);
                QFile::copy(earlier, info.local_path);
            }
            // If no file is at the target after the step above, control falls through to a real
            // download.
            if (QFile::exists(info.local_path)) {
                item->state = 3;
                item->progress = 100;
                notifyEvent(item, RegDownloadFinished);
                return true;
            }
        }
    }

    if (!info.local_path.isEmpty())
        makeTargetFolder(info.local_path);

    std::shared_ptr<OssClient> oss;
    QString bucket;
    QString checkpointDir;
    {
        // Read together under one lock, so that a concurrent InitOss cannot pair the old client
        // with the new bucket.
        QMutexLocker locker(&m_settingsLock);
        oss = m_client;
        bucket = m_bucket;
        checkpointDir = m_checkpointDir;
    }
    if (!config.endpoint.isEmpty()) {
        oss = std::make_shared<OssClient>(config.endpoint, config.accessKeyId, config.accessKeySecret);
        bucket = config.bucketName;
    }
    if (!oss || info.local_path.isEmpty())
        return fail();

    // Streamed data goes to a neighbour such as "photo.jpg.temp", so a broken transfer leaves no
    // partial file under the final name.
    const QString tempPath = info.local_path + QStringLiteral(".temp");
    QFile temp(tempPath);
    bool streamed = false;
    OssOutcome outcome;
    const auto progress = progressHandler(item);
    if (info.url.startsWith(QLatin1String("http"))) {
        // https stays https: the certificate is checked like any other.
        streamed = true;
        if (temp.open(QIODevice::ReadWrite | QIODevice::Truncate))
            outcome = oss->getObjectByUrl(info.url, &temp, progress);
        else
            outcome.message = QStringLiteral("cannot write %1").arg(tempPath);
    } else {
        QString process;
        const int at = info.url.lastIndexOf(QLatin1Char('@'));
        // A QRegExp stores its captures in itself, so each call matches with its own copy rather
        // than the shared object.
        QRegExp scale = m_scaleReg;
        if (at > 0 && scale.exactMatch(info.url.mid(at)))
            process = QString::fromLatin1(kThumbnailProcess).arg(scale.cap(1), scale.cap(2), scale.cap(3));
        if (process.isEmpty()) {
            OssDownloadRequest request;
            request.bucket = bucket;
            request.key = info.url;
            request.filePath = info.local_path;
            request.checkpointDir = checkpointDir;
            request.partSize = kDownloadPartSize;
            request.threadNum = kDownloadThreads;
            request.progress = progress;
            outcome = oss->resumableDownloadObject(request);
        } else {
            streamed = true;
            if (temp.open(QIODevice::ReadWrite | QIODevice::Truncate))
                outcome = oss->getObject(bucket, info.url.left(at), &temp, process, progress);
            else
                outcome.message = QStringLiteral("cannot write %1").arg(tempPath);
        }
    }
    // Closing writes out buffered data, and Windows does not rename a file that is still open.
    if (temp.isOpen())
        temp.close();

    bool ok = outcome.isSuccess();
    if (ok && streamed) {
        // QFile::rename does not overwrite, so an older file has to go first.
        QFile::remove(info.local_path);
        if (!QFile::rename(tempPath, info.local_path)) {
            if (QFile::copy(tempPath, info.local_path)) {
                QFile::remove(tempPath);
            } else {
                // Reporting success here would hand out a path with no file.
                ok = false;
                outcome.code = QStringLiteral("ClientError");
                outcome.message = QStringLiteral("cannot move the download to %1").arg(info.local_path);
            }
        }
    }
    if (ok) {
        item->state = 3;
        item->progress = 100;
        m_downloadDb.addRecord(info);
    } else {
        item->state = 4;
        // Also reached when the move failed. A resumable download manages its own files, which are
        // left alone here.
        if (streamed)
            QFile::remove(tempPath);
        qInfo().noquote() << "download failed, code:" << outcome.code << "msg:" << outcome.message
                          << "id:" << outcome.requestId;
    }
    if (notify)
        notifyEvent(item, RegDownloadFinished);
    return ok;
}

bool HVOssInterface::innerUploadFile(std::shared_ptr<TaskItem> item, bool notify)
{
    const HVFileInfo& info = item->info;
    std::shared_ptr<OssClient> oss;
    QString bucket;
    QString checkpointDir;
    {
        QMutexLocker locker(&m_settingsLock);
        oss = m_client;
        bucket = m_bucket;
        checkpointDir = m_checkpointDir;
    }
    // A client is needed even for a signed URL, since it carries out the request.
    if (!oss || info.url.isEmpty()) {
        item->state = 4;
        if (notify)
            notifyEvent(item, RegUploadFinished);
        return false;
    }

    OssOutcome outcome;
    const auto progress = progressHandler(item);
    if (info.url.startsWith(QLatin1String("http"))) {
        QFile file(info.local_path);
        if (file.open(QIODevice::ReadOnly))
            outcome = oss->putObjectByUrl(info.url, &file, progress);
        else
            outcome.message = QStringLiteral("cannot read %1").arg(info.local_path);
    } else {
        OssUploadRequest request;
        request.bucket = bucket;
        request.key = info.url;
        request.filePath = info.local_path;
        request.checkpointDir = checkpointDir;
        request.progress = progress;
        outcome = oss->resumableUploadObject(request);
    }

    // The state has to be final before notifyEvent, which derives the signal's result code from
    // it.
    if (outcome.isSuccess()) {
        item->state = 3;
        item->progress = 100;
    } else {
        item->state = 4;
        qInfo().noquote() << "upload failed,  code:" + outcome.code + " msg:" + outcome.message
                                 + " id:" + outcome.requestId;
    }
    if (notify)
        notifyEvent(item, RegUploadFinished);
    return outcome.isSuccess();
}

// Emits on the calling thread, so directly connected slots run inside the transfer. The percentage
// is cut to a whole number: 99.9 is reported as 99.
void HVOssInterface::notifyEvent(std::shared_ptr<TaskItem> item, RegisterType kind)
{
    if (!item || !m_event)
        return;
    const uint ret = item->state.load() == 3 ? kSucceeded : kFailed;
    const uint progress = static_cast<uint>(item->progress.load());
    switch (kind) {
    case RegUploadProcess:
        emit m_event->UploadProcess(item->info, progress);
        break;
    case RegDownloadProcess:
        emit m_event->DownloadProcess(item->info, progress);
        break;
    case RegUploadFinished:
        emit m_event->UploadFinished(item->info, ret);
        break;
    case RegDownloadFinished:
        emit m_event->DownloadFinished(item->info, ret);
        break;
    }
}

void HVOssInterface::RegisterEvent(QObject* receiver, const char* slot, RegisterType kind)
{
    if (!m_event)
        return;
    // Stays null for a combination of bits such as 3, and then nothing is connected. The leading
    // "2" in the strings is the mark that Qt's SIGNAL macro puts before a signature.
    const char* signal = nullptr;
    switch (kind) {
    case RegUploadProcess:
        signal = "2UploadProcess(const HVFileInfo&,uint)";
        break;
    case RegUploadFinished:
        signal = "2UploadFinished(const HVFileInfo&, uint)";
        break;
    case RegDownloadProcess:
        signal = "2DownloadProcess(const HVFileInfo&, uint)";
        break;
    case RegDownloadFinished:
        signal = "2DownloadFinished(const HVFileInfo&, uint)";
        break;
    }
    if (signal)
        QObject::connect(m_event, signal, receiver, slot);
}

const HVOssEvent* HVOssInterface::eventObject() const
{
    return m_event;
}

QString HVOssInterface::getLocalPath(QString url)
{
    if (url.isEmpty())
        return QString();
    const int com = url.indexOf(QLatin1String(".com/"));
    // Skips four of the five matched characters, so the path keeps its leading slash like the
    // paths cut out below.
    if (com >= 0)
        url = url.mid(com + 4);
    const int query = url.indexOf(QLatin1Char('?'));
    if (query >= 0)
        url = url.left(query);
    bool fromUrl = com >= 0;
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://")}) {
        if (url.startsWith(scheme)) {
            url.remove(scheme);
            const int slash = url.indexOf(QLatin1Char('/'));
            url = slash < 0 ? QString() : url.mid(slash);
            fromUrl = true;
            break;
        }
    }
    // The path of a URL starts with its separator; a bare key must be relative.
    QString relative = QUrl::fromPercentEncoding(url.toUtf8());
    // Done after decoding and before splitting, so an encoded ".." or a backslash cannot slip past
    // the segment check.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Drops one slash at most. "//x", or a bare key "/x", still yields an empty segment and is
    // refused.
    if (fromUrl && relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    const QStringList segments = relative.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")
            || segment.contains(QChar(0)))
            return QString();
    }

    std::function<QString()> source;
    {
        // The callback is copied and then called without the lock; one that called back into this
        // class would otherwise deadlock.
        QMutexLocker locker(&m_settingsLock);
        source = m_phoneSource;
    }
    QString phone;
    // Tells a missing user, which is refused, from a user whose phone is empty, which is accepted.
    bool haveUser = false;
    if (source) {
        phone = source();
        haveUser = true;
    } else if (IContextService* context = HVPlatform::instance()->getContextService()) {
        if (HVUser* me = context->GetMySelf()) {
            phone = me->getPhone();
            haveUser = true;
        }
    }
    // An empty phone leaves out its folder level; a phone with path characters is refused.
    if (!haveUser || (!phone.isEmpty() && !safePhone(phone)))
        return QString();

    QString root = HvPaths::baseDir() + QStringLiteral("/rec/files");
    if (!phone.isEmpty())
        root += QLatin1Char('/') + phone;
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + segments.join(QLatin1Char('/')));
    // A second barrier after the segment check: the cleaned path must still lie below the root.
    if (!path.startsWith(root + QLatin1Char('/')))
        return QString();
    HvPaths::makePrivateDir(QFileInfo(path).absolutePath());
    return path;
}

QString HVOssInterface::getDownloadedPath(QString url)
{
    return m_downloadDb.getLocal(url);
}

QString HVOssInterface::endpoint() const
{
    QMutexLocker locker(&m_settingsLock);
    return m_endpoint;
}

QString HVOssInterface::bucket() const
{
    QMutexLocker locker(&m_settingsLock);
    return m_bucket;
}

QString HVOssInterface::getBaseImgUrlHeader()
{
    QMutexLocker locker(&m_settingsLock);
    return QStringLiteral("http://") + m_bucket + QLatin1Char('.') + m_host;
}

// Blocks on a network request. Without a client, or when the request fails, the result keeps its
// zero sizes and empty format.
ImageInfo HVOssInterface::getImageInfo(const QString& key)
{
    ImageInfo info;
    std::shared_ptr<OssClient> oss;
    QString bucket;
    {
        QMutexLocker locker(&m_settingsLock);
        oss = m_client;
        bucket = m_bucket;
    }
    if (!oss)
        return info;
    QByteArray body;
    QBuffer sink(&body);
    sink.open(QIODevice::WriteOnly);
    if (!oss->getObject(bucket, key, &sink, QStringLiteral("image/info")).isSuccess())
        return info;
    const QJsonObject json = QJsonDocument::fromJson(body).object();
    // Reads replies shaped like {"FileSize":{"value":"1234"}}; the variant converts text and
    // numbers alike. A missing name or malformed JSON ends as 0 or an empty string.
    const auto value = [&](const char* name) {
        return json.value(QLatin1String(name)).toObject().value(QLatin1String("value")).toVariant();
    };
    info.fileSize = value("FileSize").toUInt();
    info.format = value("Format").toString();
    info.height = value("ImageHeight").toUInt();
    info.width = value("ImageWidth").toUInt();
    return info;
}
