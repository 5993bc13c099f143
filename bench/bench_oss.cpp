// A 50 MB download through the transfer queue (resumable, ranged parts on two
// threads, checkpoint, download table) against one plain libcurl GET of the
// same object from the same fake server, both written to a file.
// Run: build/bin/bench_oss
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "BenchPairs.h"
#include "FakeOssServer.h"
#include "HVOssEvent.h"
#include "HVOssInterface.h"
#include "OssClient.h"
#include "TestHome.h"

namespace {

constexpr int kObjectSize = 50 * 1024 * 1024;
constexpr auto kKey = "bench/object.bin";

// Shared by both benchmarks, so they fetch the same bytes and write to the same path; each round
// must therefore remove the target before the next starts.
struct Fixture
{
    Fixture()
    {
        QByteArray data(kObjectSize, Qt::Uninitialized);
        // The fixed seed gives the same content on every run. fillRange counts 32-bit words:
        // 52,428,800 / 4 = 13,107,200 fills the buffer exactly, while a size not divisible by 4
        // would leave its tail uninitialized.
        QRandomGenerator(42).fillRange(reinterpret_cast<quint32*>(data.data()), kObjectSize / 4);
        server.start();
        server.putObject(QString::fromLatin1(kKey), data);
        target = home.filePath(QStringLiteral("out/object.bin"));
        // Either side may run first: curl writes into the folder, it does not make it.
        QDir().mkpath(QFileInfo(target).absolutePath());
    }

    TestHome home;
    FakeOssServer server;
    QString target;
};

Fixture& fixture()
{
    // Built on the first call, which both benchmarks make before their loops, so making the object
    // and starting the server are not timed.
    static Fixture instance;
    return instance;
}

void BM_QueueDownload(benchmark::State& state)
{
    Fixture& f = fixture();
    HVOssInterface* oss = HVOssInterface::GetInstance();
    oss->InitOss(f.server.endpoint(), f.server.accessKeyId(), f.server.accessKeySecret(), f.server.bucket(),
                 QStringLiteral("bench.example.com"));
    std::mutex mutex;
    std::condition_variable done;
    uint result = 0;
    bool finished = false;
    // Declared after the locals that the lambda captures by reference, so it is destroyed first
    // and ends the connection while they still exist.
    QObject guard;
    // The direct connection runs the lambda on the emitting thread. This thread blocks in
    // done.wait without an event loop, so a call queued to it would never arrive.
    QObject::connect(oss->eventObject(), &HVOssEvent::DownloadFinished, &guard,
                     [&](const HVFileInfo&, uint ret) {
                         std::lock_guard<std::mutex> lock(mutex);
                         result = ret;
                         finished = true;
                         done.notify_all();
                     },
                     Qt::DirectConnection);
    int round = 0;
    for (auto _ : state) {
        HVFileInfo info;
        info.url = QString::fromLatin1(kKey);
        info.local_path = f.target;
        info.key_id = QStringLiteral("bench-%1").arg(++round);
        info.override = true;
        {
            // Reset before the task is added, or a quick finish could be overwritten and the wait
            // never end. The lock is released first because the lambda takes the same mutex.
            std::lock_guard<std::mutex> lock(mutex);
            finished = false;
        }
        oss->AddTask(info, TaskDownload, TaskPriorHigh);
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a download that finished before the wait began, as well as spurious
        // wake-ups.
        done.wait(lock, [&] { return finished; });
        if (result != 200)
            state.SkipWithError("download failed");
        state.PauseTiming();
        QFile::remove(f.target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kObjectSize));
    oss->UninitOss();
}

// libcurl passes a size of 1, so fwrite's item count equals the bytes taken; a short write makes
// the transfer fail.
size_t writeToFile(char* data, size_t size, size_t count, void* file)
{
    return fwrite(data, size, count, static_cast<FILE*>(file));
}

void BM_PlainCurl(benchmark::State& state)
{
    Fixture& f = fixture();
    // Signed once, outside the timed loop, with an expiry an hour ahead that has to outlast all
    // the rounds.
    OssClient signer(f.server.endpoint(), f.server.accessKeyId(), f.server.accessKeySecret());
    const QByteArray url = signer.generatePresignedUrl("GET", f.server.bucket(), QString::fromLatin1(kKey),
                                                       QDateTime::currentSecsSinceEpoch() + 3600)
                               .toUtf8();
    const QByteArray path = f.target.toLocal8Bit();
    for (auto _ : state) {
        FILE* file = fopen(path.constData(), "wb");
        if (!file) {
            state.SkipWithError("cannot write the target file");
            break;
        }
        // A new handle each round shares no connection with the last, so every round pays for
        // connecting.
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        const CURLcode code = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
        fclose(file);
        // Without CURLOPT_FAILONERROR, an HTTP error such as 403 still returns CURLE_OK, so the
        // status is checked too.
        if (code != CURLE_OK || status != 200)
            state.SkipWithError("curl failed");
        state.PauseTiming();
        QFile::remove(f.target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kObjectSize));
}

// Wall time is what counts: the queue's work happens while this thread sleeps, which its processor
// time would miss.
BENCHMARK(BM_QueueDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PlainCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Otherwise the first curl_easy_init would do this.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=3";
    // Three repetitions are only a default: an argument containing "repetitions" keeps the
    // caller's choice. The insertion goes after the program name.
    if (std::none_of(args.begin() + 1, args.end(), [](const char* a) { return std::strstr(a, "repetitions"); }))
        args.insert(args.begin() + 1, repetitions);
    return bench::runPairs(int(args.size()), args.data(),
        { { "BM_QueueDownload", "BM_PlainCurl", 1.2 } });
}
