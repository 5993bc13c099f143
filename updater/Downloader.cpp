/*
 * Transfers an address into a file on a pool thread, appending to what the file already holds and
 * asking again when a reply breaks off early. start() stores address and path and queues run(),
 * which loops over libcurl attempts. libcurl calls onHeader, onWrite and onProgress on that same
 * thread, so they share the per-attempt fields without a lock. The atomic s_instance doubles as
 * the stop flag that another thread may clear. Signals are emitted from the transfer thread, so
 * receivers living in the GUI thread get them queued.
 */
#include "Downloader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QtConcurrent>

#include <curl/curl.h>

#include <cstdio>
#include <unistd.h>

std::atomic<Downloader*> Downloader::s_instance { nullptr };
// curl_easy_setopt is variadic and cannot check a callback's signature, so a size mismatch has to
// fail here at compile time.
static_assert(sizeof(curl_off_t) == sizeof(std::int64_t), "the progress callback takes curl_off_t");

namespace {

QMutex& policyMutex()
{
    static QMutex mutex;
    return mutex;
}

Downloader::Policy& policyStore()
{
    static Downloader::Policy policy;
    return policy;
}

// "bytes 100-199/200" -> 100; -1 when the header is something else.
qint64 contentRangeStart(const QByteArray& line)
{
    const int colon = line.indexOf(':');
    if (colon < 0 || line.left(colon).trimmed().toLower() != "content-range")
        return -1;
    QByteArray value = line.mid(colon + 1).trimmed();
    if (!value.startsWith("bytes "))
        return -1;
    value = value.mid(6);
    bool ok = false;
    const qint64 start = value.left(value.indexOf('-')).toLongLong(&ok);
    return ok ? start : -1;
}

} // namespace

Downloader* Downloader::createInstance()
{
    // While an instance is set it is handed out again; after stop() the next call makes a new
    // object, and the old one stays with its holder to delete.
    Downloader* current = s_instance.load();
    if (!current) {
        current = new Downloader;
        s_instance.store(current);
    }
    return current;
}

Downloader* Downloader::instance()
{
    return s_instance.load();
}

void Downloader::stop()
{
    s_instance.store(nullptr);
}

void Downloader::setPolicy(const Policy& policy)
{
    QMutexLocker locker(&policyMutex());
    policyStore() = policy;
}

Downloader::Policy Downloader::policy()
{
    QMutexLocker locker(&policyMutex());
    return policyStore();
}

int Downloader::start(const QString& url, const QString& filePath)
{
    m_url = url;
    m_filePath = filePath;
    m_future = QtConcurrent::run([this] { run(); });
    return 0;
}

void Downloader::wait()
{
    m_future.waitForFinished();
}

bool Downloader::stopped() const
{
    // A different instance in the slot counts as stopped too, so a later createInstance() does not
    // revive an old transfer.
    return s_instance.load() != this;
}

void Downloader::run()
{
    const QByteArray url = m_url.toUtf8();
    const QByteArray path = QFile::encodeName(m_filePath);
    // One copy serves all attempts of this run; a setPolicy() meanwhile takes effect with the next
    // run.
    const Policy trust = policy();
    const QByteArray caFile = QFile::encodeName(trust.caFile);
    const char* protocols = trust.allowPlainHttp ? "http,https" : "https";

    m_written = 0;
    FILE* file = std::fopen(path.constData(), "ab+");
    if (!file) {
        // Nothing to write into: the run ends at once, with an error.
        qCritical() << "cannot open the package file";
        emit signalReplyFinished(CURLE_WRITE_ERROR);
        return;
    }
    // The read position after opening for append is not the file's end, so ftell needs the seek
    // first. With 100 bytes left in the file m_written becomes 100 and the first attempt asks for
    // "100-".
    std::fseek(file, 0, SEEK_END);
    m_written = std::ftell(file);
    m_file = file;

    CURLcode result = CURLE_OK;
    int stalled = 0;
    for (;;) {
        CURL* curl = curl_easy_init();
        if (!curl) {
            result = CURLE_FAILED_INIT;
            break;
        }
        m_handle = curl;
        m_offset = m_written;
        m_rangeStart = -1;
        m_firstWrite = true;
        const qint64 before = m_written;

        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        // Without this libcurl may use signals for timeouts, which does not work in a
        // multi-threaded process.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
        // Redirect targets obey the same list, so an https address cannot lead to plain http
        // unless the policy allows it.
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        // A status of 400 or above ends the attempt with an error instead of writing the server's
        // error page into the package.
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Downloader::onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Downloader::onWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Downloader::onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        const QByteArray range = QByteArray::number(m_offset) + '-';
        if (m_offset > 0)
            curl_easy_setopt(curl, CURLOPT_RANGE, range.constData());

        result = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        m_handle = nullptr;

        // Only a body cut short is worth resuming; success and every other error end the loop.
        if (result != CURLE_PARTIAL_FILE)
            break;
        qDebug().noquote() << QStringLiteral("CURLE_PARTIAL_FILE ") + QString::number(m_written);
        // One new byte resets the count. Five fruitless attempts in a row are tolerated, the sixth
        // makes stalled 6 and ends the run.
        stalled = m_written > before ? 0 : stalled + 1;
        if (stalled > kMaxStalledResumes || stopped() || QCoreApplication::closingDown())
            break;
    }

    // Closing flushes the last buffered bytes, so it has to come before the finished signal, whose
    // receiver opens the file.
    std::fclose(file);
    m_file = nullptr;
    if (result != CURLE_OK) {
        qCritical().noquote() << QString::fromUtf8(curl_easy_strerror(result));
        // A partial or error body is no package.
        QFile::remove(m_filePath);
    }
    emit signalReplyFinished(result);
}

size_t Downloader::onHeader(char* data, size_t size, size_t count, void* self)
{
    auto* downloader = static_cast<Downloader*>(self);
    const QByteArray line(data, static_cast<int>(size * count));
    // Each reply of a redirect chain starts with its status line.
    if (line.startsWith("HTTP/"))
        downloader->m_rangeStart = -1;
    const qint64 start = contentRangeStart(line);
    if (start >= 0)
        downloader->m_rangeStart = start;
    return size * count;
}

size_t Downloader::onWrite(char* data, size_t size, size_t count, void* self)
{
    auto* downloader = static_cast<Downloader*>(self);
    if (downloader->stopped())
        return CURL_WRITEFUNC_ERROR;
    FILE* file = static_cast<FILE*>(downloader->m_file);
    if (downloader->m_firstWrite) {
        downloader->m_firstWrite = false;
        // The reply to a resumed request is judged once, before its first byte is stored. For
        // offset 100, a 206 starting at 100 is appended, a 200 restarts the file, and anything
        // else aborts, since its bytes would land in the wrong place.
        if (downloader->m_offset > 0) {
            long status = 0;
            curl_easy_getinfo(static_cast<CURL*>(downloader->m_handle), CURLINFO_RESPONSE_CODE, &status);
            if (status == 200) {
                // The server sends the whole body again: start the file over.
                std::fflush(file);
                if (::ftruncate(::fileno(file), 0) != 0)
                    return CURL_WRITEFUNC_ERROR;
                std::fseek(file, 0, SEEK_SET);
                downloader->m_written = 0;
                downloader->m_offset = 0;
            } else if (status != 206 || downloader->m_rangeStart != downloader->m_offset) {
                return CURL_WRITEFUNC_ERROR;
            }
        }
    }
    // A short write, as on a full disk, returns less than libcurl passed in, which makes it end
    // the transfer with a write error.
    const size_t written = std::fwrite(data, size, count, file);
    downloader->m_written += static_cast<qint64>(written * size);
    return written * size;
}

// libcurl calls this also while no data arrives, so a stop is noticed on an idle connection; a
// nonzero return aborts. total and now cover the current reply only: resuming at 100 of 200 bytes,
// 50 of 100 is reported as 150 of 200.
int Downloader::onProgress(void* self, std::int64_t total, std::int64_t now, std::int64_t, std::int64_t)
{
    auto* downloader = static_cast<Downloader*>(self);
    if (downloader->stopped())
        return 1;
    // Until the body starts, a resumed attempt's reply is not yet known to be a range.
    if (total == 0 || downloader->m_firstWrite)
        return 0;
    // The whole package, also in a resumed attempt.
    emit downloader->signalDownloadProcess(downloader->m_offset + now, downloader->m_offset + total);
    return 0;
}
