// Scrolling a room of 10,000 lines in the program's chat panel by the wheel,
// from its newest line up to its first, as older pages are placed above what
// is read: the longest the GUI thread is busy on the way (goal 50 ms).
// Run: build/bin/bench_roomscroll (offscreen unless QT_QPA_PLATFORM is set).

#include "RoomBench.h"

#include <benchmark/benchmark.h>

#include <QScrollBar>
#include <QWheelEvent>

#include <memory>

#include "CHVChatViewItem.h"
#include "CTKSGraphicsView.h"
#include "MsgChatViewForm.h"

namespace {

using namespace roombench;

constexpr double kScrollStallGoalMs = 50;
// A quick flick of the wheel: ten notches at once.
constexpr int kWheelDelta = 10 * 120;

std::map<int, std::vector<double>> g_scrollStallsMs;

bool atFirstLine(CTKSGraphicsView* view, const QString& first)
{
    if (view->hasEarlierLines() || !view->hasMessageItem(first))
        return false;
    CHVChatViewItem* item = view->messageItem(first);
    return item && item->scene() == view->scene()
        && item->sceneBoundingRect().intersects(view->mapToScene(view->viewport()->rect()).boundingRect());
}

void BM_RoomScroll(benchmark::State& state)
{
    const int lines = int(state.range(0));
    StallMeter stall;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = holdRoom(lines);
        auto view = std::make_unique<CMsgChatView>(nullptr, id);
        view->resize(kViewWidth, kViewHeight);
        view->show();
        CTKSGraphicsView* chat = view->form()->graphicsViewChat;
        const bool opened = waitUntil([&] { return settled(view.get()); });
        state.ResumeTiming();

        stall.start();
        QElapsedTimer timer;
        timer.start();
        const QString first = lineId(id, 0);
        QWidget* wheeled = chat->viewport();
        // One flick a turn of the event loop, as the wheel's events come.
        const bool reached = waitUntil([&] {
            if (atFirstLine(chat, first))
                return true;
            const QPointF at(wheeled->width() / 2, wheeled->height() / 2);
            QWheelEvent wheel(at, wheeled->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, kWheelDelta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(wheeled, &wheel);
            return false;
        });
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        stall.stop();
        g_scrollStallsMs[lines].push_back(stall.longestMs());
        if (!opened || !reached)
            state.SkipWithError(opened ? "the first line was not reached" : "the room did not settle");

        closeRoom(view, id);
    }
}
} // namespace

// Seconds a scroll: a few repetitions say enough.
BENCHMARK(BM_RoomScroll)->Arg(10000)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return roombench::run(argc, argv, [](int count, char** args) {
        const int result = bench::runPairs(count, args, {});
        printStalls(g_scrollStallsMs, "scrolling up to the first of", kScrollStallGoalMs);
        return result;
    });
}
