#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

#include "HVFileInfo.h"
#include "HVOssDownloadDB.h"

class HVOssEvent;
class OssClient;
class QObject;
class QRegExp;
template <typename T>
class HVSingletonHolder;

// 0 download; any other value uploads.
enum TaskType { TaskDownload = 0, TaskUpload = 1 };
// A larger value is more urgent; one worker runs per value.
enum TaskPrior { TaskPriorLow = 0, TaskPriorNormal = 1, TaskPriorHigh = 2 };
// Each bit selects one signal of HVOssEvent.
enum RegisterType { RegUploadProcess = 1, RegDownloadProcess = 2, RegUploadFinished = 4, RegDownloadFinished = 8 };

// One transfer; shared by the queue, its worker and readers of its progress.
struct TaskItem
{
    int seq = 0;
    HVFileInfo info;
    TaskType type = TaskDownload;
    std::atomic<int> state{0}; // 0 waiting, 1 running, 3 succeeded, 4 failed
    TaskPrior prior = TaskPriorLow;
    std::atomic<double> progress{0}; // percent
    QString text;
};

// Another account's storage for one transfer; an empty endpoint means the queue's own.
struct OssConfigInfo
{
    QString endpoint;
    QString accessKeyId;
    QString accessKeySecret;
    QString bucketName;
    QString extra;
};

struct ImageInfo
{
    uint fileSize = 0;
    uint height = 0;
    uint width = 0;
    QString format;
};

// Moves files between the local disk and object storage: a queue served by
// three workers by priority, synchronous transfers, progress and completion
// signals, and the local cache paths of remote files.
class HVOssInterface
{
public:
    static HVOssInterface* GetInstance();

    // Always true. A second call replaces the client and settings; the
    // workers already running go on serving the queue.
    bool InitOss(const QString& endpoint, const QString& accessKeyId, const QString& accessKeySecret,
                 const QString& bucket, const QString& host);
    // Stops the workers and aborts their transfers; waiting tasks stay queued.
    void UninitOss();
    bool isInitialized() const;
    // The object store's endpoint as InitOss was given it ("https://host").
    QString endpoint() const;
    // The bucket InitOss was given: where object keys are fetched from.
    QString bucket() const;

    // Queues a transfer; one whose task key (key_id, else msg_id) is already queued is ignored.
    void AddTask(const HVFileInfo& info, TaskType type, TaskPrior prior);
    std::shared_ptr<TaskItem> getTaskItem(const QString& key);

    // Synchronous transfers on the caller's thread; info is not changed.
    bool DownloadFile(HVFileInfo& info, const OssConfigInfo& config);
    bool UploadFile(HVFileInfo& info);

    void notifyEvent(std::shared_ptr<TaskItem> item, RegisterType kind);
    // Connects one signal (kind is a single bit) to a slot given as a Qt slot string.
    void RegisterEvent(QObject* receiver, const char* slot, RegisterType kind);
    const HVOssEvent* eventObject() const;

    // "<base>/rec/files/<phone>/<path of the URL>"; empty for a URL whose path
    // would leave that folder.
    QString getLocalPath(QString url);
    QString getDownloadedPath(QString url);
    QString getBaseImgUrlHeader();
    ImageInfo getImageInfo(const QString& key);

    // Where the logged-in user's phone comes from (the cache folder is per
    // user); by default the context service's own user.
    void setUserPhoneSource(std::function<QString()> source);

    // The index of the waiting task that worker k takes next: the most urgent
    // one of priority k or more, the earliest among equals; -1 for none.
    static int selectTask(const QList<std::shared_ptr<TaskItem>>& queue, int worker);

    HVOssInterface(const HVOssInterface&) = delete;
    HVOssInterface& operator=(const HVOssInterface&) = delete;

private:
    friend class HVSingletonHolder<HVOssInterface>;

    HVOssInterface();
    ~HVOssInterface();
    static HVOssInterface* createInstance();

    void TaskThread(int worker);
    bool innerDownloadFile(std::shared_ptr<TaskItem> item, bool notify, const OssConfigInfo& config);
    bool innerUploadFile(std::shared_ptr<TaskItem> item, bool notify);

    std::shared_ptr<OssClient> client() const;
    std::function<void(qint64, qint64)> progressHandler(const std::shared_ptr<TaskItem>& item);
    static QString taskKey(const HVFileInfo& info);

    QMutex m_lock;
    QWaitCondition m_taskAdded;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_initialized{false};
    QList<std::shared_ptr<TaskItem>> m_queue;
    std::atomic<int> m_runningWorkers{0}; // counted from their start until they leave
    HVOssEvent* m_event = nullptr;
    HVOssDownloadDB m_downloadDb;

    mutable QMutex m_settingsLock; // client, bucket, host, phone source
    QString m_bucket;
    QString m_host;
    QString m_endpoint;
    std::shared_ptr<OssClient> m_client;
    QString m_checkpointDir;
    std::function<QString()> m_phoneSource;
    std::atomic<int> m_sequence{0};

    static const QRegExp m_scaleReg;
    // The workers serve the queue for the whole run: on the global pool they
    // would hold threads that short tasks need and keep it from ever becoming
    // idle. Last, so it goes first.
    QThreadPool m_workerThreads;
};
