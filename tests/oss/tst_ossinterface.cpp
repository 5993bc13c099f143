#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrlQuery>
#include <QtTest>

#include "EncodedImage.h"
#include "FakeOssServer.h"
#include "HVOssEvent.h"
#include "HVOssInterface.h"
#include "HvPaths.h"
#include "OssClient.h"
#include "PooledWakeUps.h"
#include "TestHome.h"

namespace {

// Transfers of several MiB through the fake server: a limit that holds on a
// loaded machine and in a sanitizer build; it only ends a hang.
constexpr int kTransferWait = 60000;

QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32*>(data.data()), size / 4);
    return data;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    return encodedImage(image, "PNG");
}

HVFileInfo fileInfo(const QString& url, const QString& localPath, const QString& keyId = QString(),
                    const QString& msgId = QString())
{
    HVFileInfo info;
    info.url = url;
    info.local_path = localPath;
    info.key_id = keyId;
    info.msg_id = msgId;
    return info;
}

} // namespace

// Collects the queue's signals on the test thread (they are emitted on workers).
class Recorder : public QObject
{
    Q_OBJECT

public:
    struct Event
    {
        HVFileInfo info;
        uint value;
    };
    QList<Event> downloadFinished;
    QList<Event> uploadFinished;
    QList<Event> downloadProgress;
    QList<Event> uploadProgress;
    int registered = 0;

    QList<Event> finishedFor(const QList<Event>& events, const QString& url) const
    {
        QList<Event> matching;
        for (const auto& event : events) {
            if (event.info.url == url)
                matching.append(event);
        }
        return matching;
    }

public slots:
    void OnDownloadFinished(const HVFileInfo&, uint) { ++registered; }
};

class TestOssInterface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void selectTask_data();
    void selectTask();
    void queuedTransfersSignal();
    void workersKeepOffTheGlobalPool();
    void thumbnails_data();
    void thumbnails();
    void interruptedDownloadResumes();
    void uploadSurvivesRestart();
    void duplicateKeysQueuedOnce_data();
    void duplicateKeysQueuedOnce();
    void failuresAreSignalled();
    void failedMoveIsFailure();
    void httpsStaysHttps();
    void earlierDownloadIsReused();
    void localPath_data();
    void localPath();
    void localPathWithoutUser();
    void messageFoldersArePrivate();
    void imageInfo();
    void registerEvent();
    void logsCarryNoSecrets();

private:
    QString home(const QString& relative) const { return m_home->filePath(relative); }

    std::unique_ptr<TestHome> m_home;
    FakeOssServer m_server;
    Recorder m_recorder;
    HVOssInterface* m_oss = nullptr;
};

void TestOssInterface::initTestCase()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_server.start());
    m_oss = HVOssInterface::GetInstance();
    QVERIFY(!m_oss->isInitialized());
    QVERIFY(m_oss->InitOss(m_server.endpoint(), m_server.accessKeyId(), m_server.accessKeySecret(),
                           m_server.bucket(), QStringLiteral("oss.example.com")));
    QVERIFY(m_oss->isInitialized());
    QVERIFY(QDir(home(QStringLiteral("checkpoint"))).exists());
    QCOMPARE(TestHome::unixMode(home(QStringLiteral("checkpoint"))), 0700);
    m_oss->setUserPhoneSource([] { return QStringLiteral("139"); });

    auto* event = const_cast<HVOssEvent*>(m_oss->eventObject());
    connect(event, &HVOssEvent::DownloadFinished, &m_recorder,
            [this](const HVFileInfo& info, uint ret) { m_recorder.downloadFinished.append({info, ret}); });
    connect(event, &HVOssEvent::UploadFinished, &m_recorder,
            [this](const HVFileInfo& info, uint ret) { m_recorder.uploadFinished.append({info, ret}); });
    connect(event, &HVOssEvent::DownloadProcess, &m_recorder,
            [this](const HVFileInfo& info, uint p) { m_recorder.downloadProgress.append({info, p}); });
    connect(event, &HVOssEvent::UploadProcess, &m_recorder,
            [this](const HVFileInfo& info, uint p) { m_recorder.uploadProgress.append({info, p}); });
}

void TestOssInterface::cleanupTestCase()
{
    m_oss->UninitOss();
    QVERIFY(m_oss->isInitialized());
}

void TestOssInterface::init()
{
    m_server.clearRequests();
    m_recorder.downloadFinished.clear();
    m_recorder.uploadFinished.clear();
    m_recorder.downloadProgress.clear();
    m_recorder.uploadProgress.clear();
}

void TestOssInterface::selectTask_data()
{
    QTest::addColumn<QList<int>>("priorities");
    QTest::addColumn<QList<int>>("scanOrder");
    QTest::addColumn<QList<int>>("taken");
    // Waiting 0, 2, 1, 2; workers scan 0, 2, 1; then worker 0 again once free.
    QTest::newRow("example") << QList<int>{0, 2, 1, 2} << QList<int>{0, 2, 1, 0} << QList<int>{1, 3, 2, 0};
    QTest::newRow("urgent worker idles") << QList<int>{0, 1} << QList<int>{2, 1, 0} << QList<int>{-1, 1, 0};
    QTest::newRow("queue order among equals") << QList<int>{1, 1, 1} << QList<int>{1, 1, 1} << QList<int>{0, 1, 2};
}

void TestOssInterface::selectTask()
{
    QFETCH(QList<int>, priorities);
    QFETCH(QList<int>, scanOrder);
    QFETCH(QList<int>, taken);
    QList<std::shared_ptr<TaskItem>> queue;
    for (int prior : priorities) {
        auto item = std::make_shared<TaskItem>();
        item->prior = static_cast<TaskPrior>(prior);
        queue.append(item);
    }
    for (int i = 0; i < scanOrder.size(); ++i) {
        const int index = HVOssInterface::selectTask(queue, scanOrder.at(i));
        QCOMPARE(index, taken.at(i));
        if (index >= 0)
            queue.at(index)->state = 1;
    }
}

void TestOssInterface::queuedTransfersSignal()
{
    const QByteArray data = randomBytes(3 * 1024 * 1024 + 5, 1);
    m_server.putObject(QStringLiteral("files/a.bin"), data);
    const QString target = home(QStringLiteral("rec/files/139/files/a.bin"));
    m_oss->AddTask(fileInfo(QStringLiteral("files/a.bin"), target, QStringLiteral("a")), TaskDownload, TaskPriorHigh);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.downloadFinished.size(), 1, kTransferWait);
    QCOMPARE(m_recorder.downloadFinished.first().value, 200u);
    QCOMPARE(m_recorder.downloadFinished.first().info.key_id, QStringLiteral("a"));
    QVERIFY(readFile(target) == data);
    QVERIFY(!m_recorder.downloadProgress.isEmpty());
    QCOMPARE(m_recorder.downloadProgress.last().value, 100u);
    QVERIFY(!m_oss->getTaskItem(QStringLiteral("a"))); // left the queue

    const QString source = home(QStringLiteral("up.bin"));
    QVERIFY(m_home->writeFile(QStringLiteral("up.bin"), data));
    m_oss->AddTask(fileInfo(QStringLiteral("uploads/up.bin"), source, QString(), QStringLiteral("msg-1")), TaskUpload,
                   TaskPriorLow);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.uploadFinished.size(), 1, kTransferWait);
    QCOMPARE(m_recorder.uploadFinished.first().value, 200u);
    QCOMPARE(m_recorder.uploadFinished.first().info.msg_id, QStringLiteral("msg-1"));
    QVERIFY(m_server.object(QStringLiteral("uploads/up.bin")) == data);
    QCOMPARE(m_recorder.uploadProgress.last().value, 100u);

    // The synchronous forms report through their result.
    HVFileInfo info = fileInfo(QStringLiteral("files/a.bin"), home(QStringLiteral("sync/a.bin")));
    info.override = true;
    QVERIFY(m_oss->DownloadFile(info, OssConfigInfo()));
    QVERIFY(readFile(home(QStringLiteral("sync/a.bin"))) == data);
    HVFileInfo upload = fileInfo(QStringLiteral("uploads/sync.bin"), source);
    QVERIFY(m_oss->UploadFile(upload));
    QVERIFY(m_server.hasObject(QStringLiteral("uploads/sync.bin")));
}

void TestOssInterface::workersKeepOffTheGlobalPool()
{
    // The workers serve the queue for the whole run: on the global pool they
    // would hold threads that short tasks need, and it would never be idle.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kTransferWait));
    // With the queue empty they sleep until a task comes; polling for one,
    // the three woke ten times a second each.
    const qint64 before = pooledWakeUps();
    QTest::qWait(2000);
    const qint64 wakeUps = pooledWakeUps() - before;
    QVERIFY2(wakeUps < 10, qPrintable(QString::number(wakeUps)));
    const QByteArray data = randomBytes(1024, 2);
    m_server.putObject(QStringLiteral("files/idle.bin"), data);
    const QString target = home(QStringLiteral("rec/files/139/files/idle.bin"));
    m_oss->AddTask(fileInfo(QStringLiteral("files/idle.bin"), target, QStringLiteral("idle")), TaskDownload,
                   TaskPriorLow);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.downloadFinished.size(), 1, kTransferWait);
    QCOMPARE(m_recorder.downloadFinished.first().value, 200u);
    QVERIFY(readFile(target) == data);
}

void TestOssInterface::thumbnails_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("requestedKey");
    QTest::addColumn<QString>("process");
    QTest::addColumn<QSize>("size");
    QTest::newRow("scaled") << "img/b.png@100h_200w.png" << "img/b.png"
                            << "image/quality,Q_60/resize,m_lfit,w_100,h_200/format,png" << QSize(100, 75);
    QTest::newRow("one-digit sizes are a plain key") << "img/b.png@1h_2w.png" << "img/b.png@1h_2w.png" << QString()
                                                     << QSize(400, 300);
}

void TestOssInterface::thumbnails()
{
    QFETCH(QString, url);
    QFETCH(QString, requestedKey);
    QFETCH(QString, process);
    QFETCH(QSize, size);
    m_server.putObject(QStringLiteral("img/b.png"), pngOf(400, 300));
    m_server.putObject(QStringLiteral("img/b.png@1h_2w.png"), pngOf(400, 300));
    const QString target = home(QStringLiteral("thumbs/") + QString::number(qHash(url)) + QStringLiteral(".png"));
    HVFileInfo info = fileInfo(url, target);
    info.override = true;
    QVERIFY(m_oss->DownloadFile(info, OssConfigInfo()));
    const auto gets = m_server.requests("GET", requestedKey);
    QCOMPARE(gets.size(), 1);
    QCOMPARE(gets.first().process, process);
    QCOMPARE(QImage(target).size(), size);
    QVERIFY(!QFile::exists(target + QStringLiteral(".temp")));
}

void TestOssInterface::interruptedDownloadResumes()
{
    const QByteArray data = randomBytes(4 * 1024 * 1024 + 77, 2);
    const QString key = QStringLiteral("big/resume.bin");
    m_server.putObject(key, data);
    const QString target = home(QStringLiteral("dl/resume.bin"));
    m_server.cutNextDownload(key, 200000);
    HVFileInfo info = fileInfo(key, target, QStringLiteral("resume"));
    info.override = true;
    m_oss->AddTask(info, TaskDownload, TaskPriorNormal);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.downloadFinished.size(), 1, kTransferWait);
    QCOMPARE(m_recorder.downloadFinished.first().value, 4294967295u);
    QVERIFY(!QFile::exists(target));
    const int firstGets = m_server.requests("GET", key).size();

    m_oss->AddTask(info, TaskDownload, TaskPriorNormal);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.downloadFinished.size(), 2, kTransferWait);
    QCOMPARE(m_recorder.downloadFinished.last().value, 200u);
    QVERIFY(readFile(target) == data);
    const auto gets = m_server.requests("GET", key);
    QCOMPARE(gets.size(), 5 + 1); // five parts of 1 MiB, the cut one twice
    for (const auto& get : gets)
        QVERIFY(get.range.startsWith("bytes="));
    Q_UNUSED(firstGets);
}

void TestOssInterface::uploadSurvivesRestart()
{
    const QByteArray data = randomBytes(17 * 1024 * 1024, 3);
    QVERIFY(m_home->writeFile(QStringLiteral("large.bin"), data));
    const QString key = QStringLiteral("uploads/large.bin");
    const HVFileInfo info = fileInfo(key, home(QStringLiteral("large.bin")), QStringLiteral("large"));
    m_server.failNext("PUT", key, QStringLiteral("partNumber=2&"));
    m_oss->AddTask(info, TaskUpload, TaskPriorHigh);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.uploadFinished.size(), 1, kTransferWait);
    QCOMPARE(m_recorder.uploadFinished.first().value, 4294967295u);
    QVERIFY(!m_server.hasObject(key));

    // As after a restart of the program.
    m_oss->UninitOss();
    QVERIFY(m_oss->InitOss(m_server.endpoint(), m_server.accessKeyId(), m_server.accessKeySecret(),
                           m_server.bucket(), QStringLiteral("oss.example.com")));
    m_server.clearRequests();
    m_oss->AddTask(info, TaskUpload, TaskPriorHigh);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.uploadFinished.size(), 2, kTransferWait);
    QCOMPARE(m_recorder.uploadFinished.last().value, 200u);
    QVERIFY(m_server.object(key) == data);
    QStringList parts;
    for (const auto& put : m_server.requests("PUT", key))
        parts << put.query.value(QStringLiteral("partNumber"));
    // Parts that were done before the failure are not sent again.
    QVERIFY2(parts.contains(QStringLiteral("2")) && parts.size() < 3, qPrintable(parts.join(',')));
    QCOMPARE(m_server.pendingUploads(), 0);
}

void TestOssInterface::duplicateKeysQueuedOnce_data()
{
    QTest::addColumn<QString>("keyId");
    QTest::addColumn<QString>("msgId");
    QTest::addColumn<int>("downloads");
    QTest::newRow("same key_id") << "k1" << "m-a" << 1;
    QTest::newRow("same msg_id without key_id") << QString() << "m1" << 1;
    QTest::newRow("no keys") << QString() << QString() << 2;
}

void TestOssInterface::duplicateKeysQueuedOnce()
{
    QFETCH(QString, keyId);
    QFETCH(QString, msgId);
    QFETCH(int, downloads);
    m_server.putObject(QStringLiteral("dup.bin"), "duplicate");
    // With the workers stopped the tasks stay queued side by side.
    m_oss->UninitOss();
    HVFileInfo info = fileInfo(QStringLiteral("dup.bin"), home(QStringLiteral("dup/") + QTest::currentDataTag()),
                               keyId, msgId);
    info.override = true;
    m_oss->AddTask(info, TaskDownload, TaskPriorLow);
    m_oss->AddTask(info, TaskDownload, TaskPriorHigh);
    if (!keyId.isEmpty() || !msgId.isEmpty())
        QVERIFY(m_oss->getTaskItem(keyId.isEmpty() ? msgId : keyId));
    QVERIFY(m_oss->InitOss(m_server.endpoint(), m_server.accessKeyId(), m_server.accessKeySecret(),
                           m_server.bucket(), QStringLiteral("oss.example.com")));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.downloadFinished.size(), downloads, kTransferWait);
    QCOMPARE(m_server.requests("HEAD", QStringLiteral("dup.bin")).size(), downloads);
}

void TestOssInterface::failuresAreSignalled()
{
    // No URL, an absent object: the finished signal reports failure.
    m_oss->AddTask(fileInfo(QString(), home(QStringLiteral("x")), QStringLiteral("no-url")), TaskDownload,
                   TaskPriorHigh);
    m_oss->AddTask(fileInfo(QString(), home(QStringLiteral("x")), QStringLiteral("no-url-up")), TaskUpload,
                   TaskPriorHigh);
    m_oss->AddTask(fileInfo(QStringLiteral("absent.bin"), home(QStringLiteral("absent.bin")), QStringLiteral("absent")),
                   TaskDownload, TaskPriorHigh);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.downloadFinished.size(), 2, kTransferWait);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.uploadFinished.size(), 1, kTransferWait);
    for (const auto& event : m_recorder.downloadFinished + m_recorder.uploadFinished)
        QCOMPARE(event.value, 4294967295u);
    QVERIFY(!QFile::exists(home(QStringLiteral("absent.bin"))));

    HVFileInfo missing = fileInfo(QStringLiteral("absent.bin"), home(QStringLiteral("absent.bin")));
    QVERIFY(!m_oss->DownloadFile(missing, OssConfigInfo()));
}

void TestOssInterface::failedMoveIsFailure()
{
    m_server.putObject(QStringLiteral("img/c.png"), pngOf(300, 300));
    // The target is a folder with content: neither rename nor copy can replace it.
    const QString target = home(QStringLiteral("blocked/c.png"));
    QVERIFY(m_home->writeFile(QStringLiteral("blocked/c.png/inside"), "x"));
    HVFileInfo info = fileInfo(QStringLiteral("img/c.png@100w_100h.png"), target, QStringLiteral("blocked"));
    info.override = true;
    m_oss->AddTask(info, TaskDownload, TaskPriorHigh);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.downloadFinished.size(), 1, kTransferWait);
    QCOMPARE(m_recorder.downloadFinished.first().value, 4294967295u);
    QVERIFY(!QFile::exists(target + QStringLiteral(".temp")));
    QVERIFY(!m_oss->DownloadFile(info, OssConfigInfo()));
}

void TestOssInterface::httpsStaysHttps()
{
    m_server.putObject(QStringLiteral("s.bin"), "plain");
    OssClient signer(m_server.endpoint(), m_server.accessKeyId(), m_server.accessKeySecret());
    QString url = signer.generatePresignedUrl("GET", m_server.bucket(), QStringLiteral("s.bin"),
                                              QDateTime::currentSecsSinceEpoch() + 60);
    url.replace(QStringLiteral("http://"), QStringLiteral("https://"));

    // The server speaks plain http only: fetched as http the download would succeed.
    HVFileInfo info = fileInfo(url, home(QStringLiteral("tls/s.bin")), QStringLiteral("tls"));
    info.override = true;
    m_oss->AddTask(info, TaskDownload, TaskPriorHigh);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.downloadFinished.size(), 1, kTransferWait);
    QCOMPARE(m_recorder.downloadFinished.first().value, 4294967295u);
    QCOMPARE(m_recorder.downloadFinished.first().info.url, url);
    QVERIFY(m_server.requests().isEmpty());
    QVERIFY(!QFile::exists(home(QStringLiteral("tls/s.bin"))));
}

void TestOssInterface::earlierDownloadIsReused()
{
    m_server.putObject(QStringLiteral("cache/d.bin"), "cached content");
    HVFileInfo first = fileInfo(QStringLiteral("cache/d.bin"), home(QStringLiteral("cache/one.bin")));
    QVERIFY(m_oss->DownloadFile(first, OssConfigInfo()));
    QCOMPARE(m_oss->getDownloadedPath(QStringLiteral("cache/d.bin")), home(QStringLiteral("cache/one.bin")));
    QVERIFY(m_oss->getDownloadedPath(QStringLiteral("never/downloaded")).isNull());
    m_server.clearRequests();

    // Served from the earlier copy, signalled at once, nothing fetched.
    HVFileInfo second = fileInfo(QStringLiteral("cache/d.bin"), home(QStringLiteral("cache/two.bin")));
    QVERIFY(m_oss->DownloadFile(second, OssConfigInfo()));
    QCOMPARE(readFile(home(QStringLiteral("cache/two.bin"))), QByteArray("cached content"));
    QVERIFY(m_server.requests().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.downloadFinished.size(), 1, kTransferWait);
    QCOMPARE(m_recorder.downloadFinished.first().value, 200u);

    // override fetches again.
    second.override = true;
    QVERIFY(m_oss->DownloadFile(second, OssConfigInfo()));
    QVERIFY(!m_server.requests().isEmpty());
}

void TestOssInterface::localPath_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("expected"); // under the base folder; empty: refused
    const QString files = QStringLiteral("/rec/files/139/dir/f.jpg");
    QTest::newRow(".com host with query") << "http://bk.oss-cn-hz.aliyuncs.com/dir/f.jpg?x=1&y=2" << "139" << files;
    QTest::newRow("numeric host") << "http://10.1.2.3:8080/dir/f.jpg?x=1" << "139" << files;
    QTest::newRow("https numeric host") << "https://10.1.2.3/dir/f.jpg" << "139" << files;
    QTest::newRow("object key") << "dir/f.jpg" << "139" << files;
    QTest::newRow("encoded name decoded") << "http://h.com/dir/%E5%9B%BE%201.jpg" << "139"
                                          << QStringLiteral("/rec/files/139/dir/图 1.jpg");
    QTest::newRow("dot-dot") << "http://h.com/../../etc/passwd" << "139" << QString();
    QTest::newRow("encoded dot-dot") << "http://h.com/dir/%2e%2e/%2E%2E/x" << "139" << QString();
    QTest::newRow("backslash dot-dot") << "dir\\..\\..\\x" << "139" << QString();
    QTest::newRow("absolute key") << "/etc/passwd" << "139" << QString();
    QTest::newRow("empty segment") << "dir//f.jpg" << "139" << QString();
    QTest::newRow("empty") << "" << "139" << QString();
    QTest::newRow("phone with separator") << "dir/f.jpg" << "../139" << QString();
    QTest::newRow("phone with backslash") << "dir/f.jpg" << "..\\139" << QString();
    QTest::newRow("phone dot-dot") << "dir/f.jpg" << ".." << QString();
    QTest::newRow("phone with slash inside") << "dir/f.jpg" << "13/9" << QString();
    QTest::newRow("empty phone") << "dir/f.jpg" << "" << QStringLiteral("/rec/files/dir/f.jpg");
    QTest::newRow("empty phone, url") << "http://h.com/dir/f.jpg?x=1" << "" << QStringLiteral("/rec/files/dir/f.jpg");
    QTest::newRow("empty phone, dot-dot") << "http://h.com/../x" << "" << QString();
}

void TestOssInterface::localPath()
{
    QFETCH(QString, url);
    QFETCH(QString, phone);
    QFETCH(QString, expected);
    m_oss->setUserPhoneSource([phone] { return phone; });
    const QString path = m_oss->getLocalPath(url);
    m_oss->setUserPhoneSource([] { return QStringLiteral("139"); });
    if (expected.isEmpty()) {
        QVERIFY2(path.isEmpty(), qPrintable(path));
        return;
    }
    QCOMPARE(path, HvPaths::baseDir() + expected);
}

void TestOssInterface::localPathWithoutUser()
{
    // By default the phone is the logged-in user's: nobody is logged in here,
    // so the phone is empty and its folder level is left out.
    m_oss->setUserPhoneSource(nullptr);
    const QString path = m_oss->getLocalPath(QStringLiteral("dir/f.jpg"));
    m_oss->setUserPhoneSource([] { return QStringLiteral("139"); });
    QCOMPARE(path, HvPaths::baseDir() + QStringLiteral("/rec/files/dir/f.jpg"));
}

void TestOssInterface::messageFoldersArePrivate()
{
    // Received files are message history: every folder made for them inside
    // the program's tree is the user's alone.
    const QString path = m_oss->getLocalPath(QStringLiteral("private/deep/f.jpg"));
    QVERIFY(!path.isEmpty());
    for (const char* folder : {"rec", "rec/files", "rec/files/139", "rec/files/139/private", "rec/files/139/private/deep"})
        QVERIFY2(TestHome::unixMode(home(QLatin1String(folder))) == 0700, folder);

    const QByteArray data = randomBytes(1000, 9);
    m_server.putObject(QStringLiteral("private/g.bin"), data);
    const QString target = home(QStringLiteral("downloads/inner/g.bin"));
    m_oss->AddTask(fileInfo(QStringLiteral("private/g.bin"), target), TaskDownload, TaskPriorNormal);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.downloadFinished.size(), 1, kTransferWait);
    QCOMPARE(m_recorder.downloadFinished.first().value, 200u);
    QCOMPARE(TestHome::unixMode(home(QStringLiteral("downloads/inner"))), 0700);
}

void TestOssInterface::imageInfo()
{
    const QByteArray png = pngOf(400, 300);
    m_server.putObject(QStringLiteral("img/info.png"), png);
    const ImageInfo info = m_oss->getImageInfo(QStringLiteral("img/info.png"));
    QCOMPARE(info.width, 400u);
    QCOMPARE(info.height, 300u);
    QCOMPARE(info.fileSize, uint(png.size()));
    QCOMPARE(info.format, QStringLiteral("png"));
    const ImageInfo none = m_oss->getImageInfo(QStringLiteral("img/none.png"));
    QCOMPARE(none.width, 0u);
    QVERIFY(none.format.isEmpty());
    QCOMPARE(m_oss->getBaseImgUrlHeader(), QStringLiteral("http://test-bucket.oss.example.com"));
}

void TestOssInterface::registerEvent()
{
    Recorder both;
    Recorder finished;
    m_oss->RegisterEvent(&both, "1OnDownloadFinished(const HVFileInfo&, uint)",
                         static_cast<RegisterType>(RegDownloadProcess | RegDownloadFinished));
    m_oss->RegisterEvent(&finished, "1OnDownloadFinished(const HVFileInfo&, uint)", RegDownloadFinished);
    m_oss->AddTask(fileInfo(QString(), QString(), QStringLiteral("register")), TaskDownload, TaskPriorHigh);
    QTRY_COMPARE_WITH_TIMEOUT(finished.registered, 1, kTransferWait);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.downloadFinished.size(), 1, kTransferWait);
    QCOMPARE(both.registered, 0);
}

namespace {
QStringList g_logLines;
QMutex g_logMutex;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker locker(&g_logMutex);
    g_logLines << message;
}
} // namespace

void TestOssInterface::logsCarryNoSecrets()
{
    OssClient signer(m_server.endpoint(), m_server.accessKeyId(), m_server.accessKeySecret());
    const QString url = signer.generatePresignedUrl("GET", m_server.bucket(), QStringLiteral("nothing-here"),
                                                    QDateTime::currentSecsSinceEpoch() + 60);
    const QString signature = QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("Signature"), QUrl::FullyDecoded);
    QVERIFY(!signature.isEmpty());

    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    const QString rules = qEnvironmentVariable("QT_LOGGING_RULES");
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    m_oss->AddTask(fileInfo(url, home(QStringLiteral("log/a")), QStringLiteral("log-a")), TaskDownload, TaskPriorHigh);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.downloadFinished.size(), 1, kTransferWait);
    OssConfigInfo other{m_server.endpoint(), m_server.accessKeyId(), QStringLiteral("other-secret"),
                        m_server.bucket(), QString()};
    HVFileInfo info = fileInfo(QStringLiteral("x"), home(QStringLiteral("log/b")));
    QVERIFY(!m_oss->DownloadFile(info, other));
    QLoggingCategory::setFilterRules(rules);
    qInstallMessageHandler(previous);

    QMutexLocker locker(&g_logMutex);
    QVERIFY(!g_logLines.isEmpty());
    for (const QString& line : qAsConst(g_logLines)) {
        QVERIFY2(!line.contains(m_server.accessKeySecret()) && !line.contains(QLatin1String("other-secret"))
                     && !line.contains(signature) && !line.contains(QLatin1String("Signature"))
                     && !line.contains(QLatin1String("Authorization")) && !line.contains(QLatin1String("OSS ")),
                 qPrintable(line));
    }
}

QTEST_GUILESS_MAIN(TestOssInterface)
#include "tst_ossinterface.moc"
