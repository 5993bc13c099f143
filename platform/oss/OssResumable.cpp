// Resumable transfers of OssClient: ranged parts for downloads, multipart
// uploads, both with a checkpoint file so that a later call goes on where an
// interrupted one stopped.
#include "OssClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "HvPaths.h"

namespace {

// Appended to the target path, so the partial file sits in the target's own folder and takes the
// final name by a rename once every part is there.
constexpr auto kDownloadSuffix = ".ossdownload";
// A download's checkpoint is committed (written through to the disk) at most
// this often while parts arrive, and always when the download stops short:
// a commit per part made the disk, not the network, set the pace.
constexpr qint64 kDownloadCheckpointMs = 500;

// Names the checkpoint file by an MD5 over type, bucket, key and absolute file path, so each
// transfer finds its own state again without storing an index. The newlines keep the fields apart:
// bucket "ab" with key "c" does not hash like bucket "a" with key "bc". An empty folder gives an
// empty path, which the other checkpoint helpers take as "no checkpoint".
QString checkpointPath(const QString& folder, const char* type, const QString& bucket, const QString& key,
                       const QString& filePath)
{
    if (folder.isEmpty())
        return QString();
    const QByteArray id = QByteArray(type) + '\n' + bucket.toUtf8() + '\n' + key.toUtf8() + '\n'
                          + QFileInfo(filePath).absoluteFilePath().toUtf8();
    return folder + QLatin1Char('/')
           + QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Md5).toHex()) + QLatin1Char('.')
           + QLatin1String(type);
}

// A missing, unreadable or malformed checkpoint all end as an empty object. Its fields then fail
// the callers' comparisons with the request, so the transfer starts afresh instead of failing.
QJsonObject readCheckpoint(const QString& path)
{
    if (path.isEmpty())
        return QJsonObject();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Returns true for an empty path, so a caller that treats a failed write as an error still works
// with checkpoints turned off.
bool writeCheckpoint(const QString& path, const QJsonObject& state)
{
    if (path.isEmpty())
        return true;
    HvPaths::makePrivateDir(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old checkpoint only in commit(), so an
    // interrupted write leaves the previous state readable. commit() also returns false if an
    // earlier write failed, which is why write() is not checked on its own.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(state).toJson(QJsonDocument::Compact));
    return file.commit();
}

// Builds a failure that arose on this side. httpStatus stays 0 and the code "ClientError" tells it
// from an error code sent by the service.
OssOutcome clientError(const QString& message)
{
    OssOutcome outcome;
    outcome.code = QStringLiteral("ClientError");
    outcome.message = message;
    return outcome;
}

// Adds up the bytes of finished parts and of the parts in flight, and reports
// the sum from one thread at a time.
class ProgressSum
{
public:
    ProgressSum(const OssProgress& progress, int workers, qint64 total, qint64 alreadyDone)
        : m_progress(progress), m_current(static_cast<size_t>(workers), 0), m_total(total), m_done(alreadyDone)
    {
    }

    // bytes is the running count within the worker's current part, not an increment, so it
    // replaces the slot. Passing 0 takes back the bytes of a failed part, and the reported sum can
    // then go down.
    void setCurrent(int worker, qint64 bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_current[static_cast<size_t>(worker)] = bytes;
        report();
    }

    // Clearing the slot and adding to m_done happen under one lock. Otherwise another worker could
    // report a sum that counts this part twice or not at all.
    void finishPart(int worker, qint64 bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_current[static_cast<size_t>(worker)] = 0;
        m_done += bytes;
        report();
    }

private:
    // Must be called with m_mutex held. The callback runs under that lock too, so a slow one holds
    // up the other workers' reports, and one that called back into this object would deadlock.
    void report()
    {
        if (!m_progress)
            return;
        qint64 sum = m_done;
        for (qint64 bytes : m_current)
            sum += bytes;
        // Often the last setCurrent() already reported the full part, so finishPart() leaves the
        // sum unchanged and the callback is not called again.
        if (sum == m_last)
            return;
        m_last = sum;
        m_progress(sum, m_total);
    }

    OssProgress m_progress;
    std::mutex m_mutex;
    // One slot per worker, indexed by worker number. The callers size it by the requested thread
    // count, which is never below the number of workers runParts() starts.
    std::vector<qint64> m_current;
    qint64 m_total;
    qint64 m_done;
    // No real sum is -1, so the first report goes out even when it is 0.
    qint64 m_last = -1;
};

// Runs job(worker, index) for every index on up to threads threads (the
// calling one included); stops handing out work after the first failure.
template <typename Job>
OssOutcome runParts(QList<int> pending, int threads, Job job)
{
    std::mutex mutex;
    OssOutcome firstError;
    bool failed = false;
    auto body = [&](int worker) {
        for (;;) {
            int index = 0;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (failed || pending.isEmpty())
                    return;
                index = pending.takeFirst();
            }
            // The job runs outside the lock; holding it here would make the transfers run one
            // after another.
            OssOutcome outcome = job(worker, index);
            if (!outcome.isSuccess()) {
                std::lock_guard<std::mutex> lock(mutex);
                // Several workers can fail close together; the first to get here decides the error
                // that is returned.
                if (!failed) {
                    failed = true;
                    firstError = outcome;
                }
                return;
            }
        }
    };
    // No more workers than parts, but at least one: 3 threads and 2 parts give 2 workers, and an
    // empty list gives 1, which returns at once so that the result is success.
    const int count = std::max(1, std::min(threads, static_cast<int>(pending.size())));
    std::vector<std::thread> helpers;
    for (int worker = 1; worker < count; ++worker)
        helpers.emplace_back(body, worker);
    body(0);
    for (auto& helper : helpers)
        helper.join();
    if (failed)
        return firstError;
    OssOutcome success;
    success.success = true;
    return success;
}

} // namespace

OssOutcome OssClient::resumableDownloadObject(const OssDownloadRequest& request) const
{
    const OssOutcome head = headObject(request.bucket, request.key);
    if (!head.isSuccess())
        return head;
    bool sizeOk = false;
    // The size fixes the part boundaries and the length of the temporary file, so without a valid
    // content-length nothing can be planned.
    const qint64 total = head.headers.value("content-length").toLongLong(&sizeOk);
    if (!sizeOk || total < 0)
        return clientError(QStringLiteral("the object size is unknown"));
    const qint64 partSize = std::max<qint64>(request.partSize, 1);
    const QString etag = QString::fromLatin1(head.headers.value("etag"));
    const QString modified = QString::fromLatin1(head.headers.value("last-modified"));

    const QString target = request.filePath;
    const QString temp = target + QLatin1String(kDownloadSuffix);
    const QString checkpoint = checkpointPath(request.checkpointDir, "dcp", request.bucket, request.key, target);

    QJsonObject state = readCheckpoint(checkpoint);
    QSet<int> done;
    // Old parts count only if the object (etag, last-modified, size), the part size and the target
    // are all unchanged. Part indexes mean nothing under another part size, and a changed object
    // would mix two versions in one file. The temporary file must also still have its full length.
    const bool resumable = state.value(QLatin1String("bucket")).toString() == request.bucket
                           && state.value(QLatin1String("key")).toString() == request.key
                           && state.value(QLatin1String("filePath")).toString() == target
                           && state.value(QLatin1String("size")).toVariant().toLongLong() == total
                           && state.value(QLatin1String("partSize")).toVariant().toLongLong() == partSize
                           && state.value(QLatin1String("etag")).toString() == etag
                           && state.value(QLatin1String("lastModified")).toString() == modified
                           && QFileInfo(temp).size() == total;
    if (resumable) {
        const QJsonArray parts = state.value(QLatin1String("done")).toArray();
        for (const auto& part : parts)
            done.insert(part.toInt());
    } else {
        // The 64-bit numbers are stored as strings because JSON numbers are doubles, exact only up
        // to 2^53. The checks above read them back through toVariant().
        state = QJsonObject{{QStringLiteral("bucket"), request.bucket},
                            {QStringLiteral("key"), request.key},
                            {QStringLiteral("filePath"), target},
                            {QStringLiteral("size"), QString::number(total)},
                            {QStringLiteral("partSize"), QString::number(partSize)},
                            {QStringLiteral("etag"), etag},
                            {QStringLiteral("lastModified"), modified},
                            {QStringLiteral("done"), QJsonArray()}};
        QFile::remove(temp);
        QFile file(temp);
        // The file gets its full length up front so that parts can be written at their offsets in
        // any order. Its size therefore says nothing about progress; only the "done" list does.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(total))
            return clientError(QStringLiteral("cannot create %1").arg(temp));
        file.close();
        if (!writeCheckpoint(checkpoint, state))
            return clientError(QStringLiteral("cannot write the checkpoint"));
    }

    // Rounds up: 20 MiB in parts of 8 MiB gives 3 parts of 8, 8 and 4 MiB. An empty object gives 0
    // parts, and the empty temporary file simply becomes the target.
    const int partCount = static_cast<int>((total + partSize - 1) / partSize);
    QList<int> pending;
    qint64 doneBytes = 0;
    for (int index = 0; index < partCount; ++index) {
        const qint64 length = std::min(partSize, total - index * partSize);
        if (done.contains(index))
            doneBytes += length;
        else
            pending.append(index);
    }

    const int threads = std::max(1, request.threadNum);
    ProgressSum progress(request.progress, threads, total, doneBytes);
    // Guards state and sinceCommit, which all workers share.
    std::mutex stateMutex;
    QElapsedTimer sinceCommit;
    sinceCommit.start();
    const OssOutcome result = runParts(pending, threads, [&](int worker, int index) {
        const qint64 first = index * partSize;
        const qint64 length = std::min(partSize, total - first);
        QFile file(temp);
        // ReadWrite, because WriteOnly alone would truncate the file and wipe the parts already in
        // it. Each job opens its own QFile, since the workers need separate file positions.
        if (!file.open(QIODevice::ReadWrite) || !file.seek(first))
            return clientError(QStringLiteral("cannot write %1").arg(temp));
        // The range is inclusive, hence the -1: the third part of the 20 MiB example asks for
        // bytes 16777216 to 20971519.
        OssOutcome outcome = getObjectRange(request.bucket, request.key, first, first + length - 1, &file,
                                            [&](qint64 now, qint64) { progress.setCurrent(worker, now); });
        // QFile buffers writes, so a full disk may show only at the flush. It must come before the
        // part is entered as done, or a later call would skip bytes that never reached the file.
        if (outcome.isSuccess() && !file.flush())
            outcome = clientError(QStringLiteral("cannot write %1").arg(temp));
        file.close();
        if (!outcome.isSuccess()) {
            progress.setCurrent(worker, 0);
            return outcome;
        }
        progress.finishPart(worker, length);
        std::lock_guard<std::mutex> lock(stateMutex);
        QJsonArray parts = state.value(QLatin1String("done")).toArray();
        parts.append(index);
        state.insert(QStringLiteral("done"), parts);
        if (sinceCommit.hasExpired(kDownloadCheckpointMs)) {
            writeCheckpoint(checkpoint, state);
            sinceCommit.restart();
        }
        return outcome;
    });
    if (!result.isSuccess()) {
        // Every part that arrived counts for the next attempt.
        writeCheckpoint(checkpoint, state);
        return result;
    }

    // QFile::rename() does not overwrite an existing file, so the old target has to go first. It
    // stays in place until all parts have arrived.
    QFile::remove(target);
    if (!QFile::rename(temp, target))
        return clientError(QStringLiteral("cannot move the download to %1").arg(target));
    if (!checkpoint.isEmpty())
        QFile::remove(checkpoint);
    // The caller gets the reply of the HEAD request, so the headers describe the whole object and
    // not one range.
    OssOutcome outcome = head;
    outcome.body.clear();
    return outcome;
}

OssOutcome OssClient::resumableUploadObject(const OssUploadRequest& request) const
{
    const QFileInfo info(request.filePath);
    QFile whole(request.filePath);
    if (!info.isFile() || !whole.open(QIODevice::ReadOnly))
        return clientError(QStringLiteral("cannot read %1").arg(request.filePath));
    const qint64 total = info.size();
    const qint64 partSize = std::max<qint64>(request.partSize, 1);
    // An empty file always takes this way, as partSize is at least 1. A file of exactly one part
    // size does not: it becomes a multipart upload with a single part.
    if (total < partSize)
        return putObject(request.bucket, request.key, &whole, request.progress);
    whole.close();

    const QString checkpoint =
        checkpointPath(request.checkpointDir, "ucp", request.bucket, request.key, request.filePath);
    const QString modified = QString::number(info.lastModified().toMSecsSinceEpoch());
    QJsonObject state = readCheckpoint(checkpoint);
    QList<OssUploadedPart> uploaded;
    // Size and modification time stand in for the file's content: if either changed, the parts
    // already sent may belong to older data. An upload id is needed as well, since the parts exist
    // only under it.
    const bool resumable = state.value(QLatin1String("bucket")).toString() == request.bucket
                           && state.value(QLatin1String("key")).toString() == request.key
                           && state.value(QLatin1String("filePath")).toString() == request.filePath
                           && state.value(QLatin1String("size")).toVariant().toLongLong() == total
                           && state.value(QLatin1String("modified")).toString() == modified
                           && state.value(QLatin1String("partSize")).toVariant().toLongLong() == partSize
                           && !state.value(QLatin1String("uploadId")).toString().isEmpty();
    if (resumable) {
        const QJsonArray parts = state.value(QLatin1String("parts")).toArray();
        for (const auto& value : parts) {
            const QJsonObject part = value.toObject();
            uploaded.append({part.value(QLatin1String("number")).toInt(),
                             part.value(QLatin1String("etag")).toString().toLatin1(),
                             part.value(QLatin1String("size")).toVariant().toLongLong()});
        }
    } else {
        const OssOutcome initiated = initiateMultipartUpload(request.bucket, request.key);
        if (!initiated.isSuccess())
            return initiated;
        state = QJsonObject{{QStringLiteral("bucket"), request.bucket},
                            {QStringLiteral("key"), request.key},
                            {QStringLiteral("filePath"), request.filePath},
                            {QStringLiteral("size"), QString::number(total)},
                            {QStringLiteral("modified"), modified},
                            {QStringLiteral("partSize"), QString::number(partSize)},
                            {QStringLiteral("uploadId"), initiated.uploadId},
                            {QStringLiteral("parts"), QJsonArray()}};
        // The result is ignored: if the checkpoint cannot be written, the upload still goes on and
        // merely cannot be resumed. The id is stored before the first part so that even an early
        // stop can be picked up.
        writeCheckpoint(checkpoint, state);
    }
    const QString uploadId = state.value(QLatin1String("uploadId")).toString();

    const int partCount = static_cast<int>((total + partSize - 1) / partSize);
    QSet<int> have;
    qint64 doneBytes = 0;
    for (const auto& part : uploaded) {
        have.insert(part.number);
        doneBytes += part.size;
    }
    QList<int> pending;
    // Part numbers start at 1 here, unlike the download's indexes from 0, so part 3 with 8 MiB
    // parts begins at offset 16 MiB.
    for (int number = 1; number <= partCount; ++number) {
        if (!have.contains(number))
            pending.append(number);
    }

    const int threads = std::max(1, request.threadNum);
    ProgressSum progress(request.progress, threads, total, doneBytes);
    // Guards both uploaded and state, which must list the same parts: the first completes this
    // upload, the second lets a later call do so.
    std::mutex stateMutex;
    const OssOutcome result = runParts(pending, threads, [&](int worker, int number) {
        const qint64 first = (number - 1) * partSize;
        const qint64 length = std::min(partSize, total - first);
        QFile file(request.filePath);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(first))
            return clientError(QStringLiteral("cannot read %1").arg(request.filePath));
        OssOutcome outcome = uploadPart(request.bucket, request.key, uploadId, number, &file, length,
                                        [&](qint64 now, qint64) { progress.setCurrent(worker, now); });
        if (!outcome.isSuccess()) {
            progress.setCurrent(worker, 0);
            return outcome;
        }
        progress.finishPart(worker, length);
        std::lock_guard<std::mutex> lock(stateMutex);
        const QByteArray etag = outcome.headers.value("etag");
        uploaded.append({number, etag, length});
        QJsonArray parts = state.value(QLatin1String("parts")).toArray();
        parts.append(QJsonObject{{QStringLiteral("number"), number},
                                 {QStringLiteral("etag"), QString::fromLatin1(etag)},
                                 {QStringLiteral("size"), QString::number(length)}});
        state.insert(QStringLiteral("parts"), parts);
        // Written after every part, without the download's time limit, so a stop loses no more
        // than the parts still in flight.
        writeCheckpoint(checkpoint, state);
        return outcome;
    });
    if (!result.isSuccess()) {
        // The service no longer knows this upload id, so keeping the checkpoint would make every
        // later call fail the same way. After other errors it stays for the next attempt.
        if (result.code == QLatin1String("NoSuchUpload") && !checkpoint.isEmpty())
            QFile::remove(checkpoint);
        return result;
    }

    const OssOutcome completed = completeMultipartUpload(request.bucket, request.key, uploadId, uploaded);
    // The checkpoint goes when the upload is complete or when its id or parts are refused for
    // good. After another failure, such as a lost connection, it stays; the next call then finds
    // no pending parts and goes straight to completing.
    if (completed.isSuccess() || completed.code == QLatin1String("NoSuchUpload")
        || completed.code == QLatin1String("InvalidPart")) {
        if (!checkpoint.isEmpty())
            QFile::remove(checkpoint);
    }
    return completed;
}
