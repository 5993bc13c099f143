// Process start to the first painted login window of quorvel, with a fresh
// and with an existing base folder, beside a bare application showing an
// empty dialog. Needs an X server (DISPLAY): the window is found by process
// id and counted as painted once its pixels differ from the empty root.
#include "AppHelper.h"
#include "BenchPairs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

bool painted(quintptr window, bool loginWindow)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(WId(window)).toImage();
    if (shot.isNull())
        return false;
    int hits = 0;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3) {
            const QRgb p = shot.pixel(x, y) & 0xFFFFFF;
            hits += loginWindow ? p == 0x20A0FF : p != 0;
        }
    return hits > 100;
}

// Seconds from the process start to its first painted window.
double timeToPaint(const QString& program, const QStringList& args, const QString& home, bool loginWindow)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!home.isEmpty())
        env.insert(QStringLiteral("QUORVEL_HOME"), home);
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    process.waitForStarted();
    quintptr window = 0;
    double seconds = -1;
    while (clock.elapsed() < 20000) {
        if (!window)
            window = AppHelper::getHwndByProcessId(process.processId());
        if (window && painted(window, loginWindow)) {
            seconds = clock.nsecsElapsed() / 1e9;
            break;
        }
        QThread::usleep(500);
    }
    process.kill();
    process.waitForFinished();
    return seconds;
}

QString writeHome(QTemporaryDir& dir)
{
    QFile file(dir.filePath(QStringLiteral("config/jztwfn.sys")));
    QDir().mkpath(dir.filePath(QStringLiteral("config")));
    if (file.open(QIODevice::WriteOnly))
        file.write("[General]\nApiUrl=http://127.0.0.1:1/tks2/\n");
    return dir.path();
}

void BM_BareDialog(benchmark::State& state)
{
    for (auto _ : state) {
        const double s = timeToPaint(QStringLiteral(BARE_DIALOG_PROGRAM), {}, QString(), false);
        if (s < 0)
            state.SkipWithError("no window");
        state.SetIterationTime(s);
    }
}

void BM_LoginWindowFreshHome(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString home = writeHome(dir);
        state.ResumeTiming();
        const double s = timeToPaint(QStringLiteral(QUORVEL_PROGRAM), { QStringLiteral("skip_update") }, home, true);
        if (s < 0)
            state.SkipWithError("no login window");
        state.SetIterationTime(s);
    }
}

void BM_LoginWindowExistingHome(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString home = writeHome(dir);
    timeToPaint(QStringLiteral(QUORVEL_PROGRAM), { QStringLiteral("skip_update") }, home, true);
    for (auto _ : state) {
        const double s = timeToPaint(QStringLiteral(QUORVEL_PROGRAM), { QStringLiteral("skip_update") }, home, true);
        if (s < 0)
            state.SkipWithError("no login window");
        state.SetIterationTime(s);
    }
}

} // namespace

// Few starts per repetition: the repetitions, interleaved, give the medians.
BENCHMARK(BM_BareDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoginWindowFreshHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoginWindowExistingHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return bench::runPairs(argc, argv,
        { { "BM_LoginWindowFreshHome", "BM_BareDialog", 1.5 }, { "BM_LoginWindowExistingHome", "BM_BareDialog", 1.5 } });
}
