#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>

// Fetches the update package into a file with libcurl on a thread of the
// global pool. A transfer cut short is resumed from the bytes already in the
// file; progress and the end of each run come as signals.
class Downloader : public QObject
{
    Q_OBJECT

public:
    // Where TLS trust and plain http come from (the client's configuration).
    struct Policy
    {
        QString caFile;          // CA bundle to trust instead of the system's; empty: the system's
        bool allowPlainHttp = false; // only when the configured service itself is plain http
    };

    // Resumed attempts in a row that bring no new byte before the run gives up.
    static constexpr int kMaxStalledResumes = 5;
    static constexpr long kConnectTimeoutSeconds = 30;
    // A transfer slower than 1 byte/s for this long is given up.
    static constexpr long kLowSpeedSeconds = 60;

    static Downloader* createInstance();
    static Downloader* instance();
    // Clears the process-wide instance: from then on its transfer ends at its
    // next callback. The object stays alive; wait() on it, then delete it.
    static void stop();

    static void setPolicy(const Policy& policy);
    static Policy policy();

    // Starts the transfer on the pool; returns 0.
    int start(const QString& url, const QString& filePath);
    // Blocks until a started transfer has ended (its finished signal sent).
    void wait();

    // The transfer itself, on the calling thread.
    void run();

signals:
    void signalDownloadProcess(qlonglong now, qlonglong total);
    void signalReplyFinished(qlonglong code);
    void signalError(QString message);

private:
    Downloader() = default;

    static size_t onWrite(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* self, std::int64_t total, std::int64_t now, std::int64_t upTotal, std::int64_t upNow);

    bool stopped() const;

    QString m_filePath;
    QString m_url;
    QFuture<void> m_future;

    // Per attempt, touched only by the transfer thread.
    void* m_file = nullptr;  // FILE*
    void* m_handle = nullptr; // CURL*
    qint64 m_written = 0;    // bytes in the file
    qint64 m_offset = 0;     // bytes asked to skip in this attempt
    qint64 m_rangeStart = -1; // start of the reply's Content-Range, -1 when none
    bool m_firstWrite = true;

    static std::atomic<Downloader*> s_instance;
};
