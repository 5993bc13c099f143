// Opening a room in the program's chat panel, as a click on its row opens it:
// the panel made, the room's history asked of the room service, the newest
// lines painted, for a room that holds 10,000 lines (in memory and stored, as
// a returning login's catch-up leaves them) beside one that holds 100. Also
// the longest the GUI thread is busy from the click until the room has
// settled (history merged, store trimmed, view filled).
// Run: build/bin/bench_roomopen (offscreen unless QT_QPA_PLATFORM is set).

#include "RoomBench.h"

#include <benchmark/benchmark.h>

#include <QEvent>

#include <memory>

#include "CHVChatViewItem.h"
#include "CTKSGraphicsView.h"
#include "MsgChatViewForm.h"

namespace {

using namespace roombench;

constexpr double kStallGoalMs = 100;

std::map<int, std::vector<double>> g_stallsMs;

// Whether the view has painted with the room's newest line on screen.
class PaintWatch final : public QObject
{
public:
    PaintWatch(CTKSGraphicsView* view, QString newest)
        : m_view(view)
        , m_newest(std::move(newest))
    {
        m_view->viewport()->installEventFilter(this);
    }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            CHVChatViewItem* item = m_view->hasMessageItem(m_newest) ? m_view->messageItem(m_newest) : nullptr;
            m_painted = item && item->scene() == m_view->scene()
                && item->sceneBoundingRect().intersects(m_view->mapToScene(m_view->viewport()->rect()).boundingRect());
        }
        return false;
    }

private:
    CTKSGraphicsView* m_view;
    QString m_newest;
    bool m_painted = false;
};

void BM_RoomOpen(benchmark::State& state)
{
    const int lines = int(state.range(0));
    StallMeter stall;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = holdRoom(lines);
        const QString newest = lineId(id, lines - 1);
        state.ResumeTiming();

        stall.start();
        QElapsedTimer timer;
        timer.start();
        auto view = std::make_unique<CMsgChatView>(nullptr, id);
        view->resize(kViewWidth, kViewHeight);
        view->show();
        PaintWatch watch(view->form()->graphicsViewChat, newest);
        const bool painted = waitUntil([&] { return watch.painted(); });
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        const bool done = waitUntil([&] { return settled(view.get()); });
        stall.stop();
        g_stallsMs[lines].push_back(stall.longestMs());
        if (!painted || !done)
            state.SkipWithError(painted ? "the room did not settle" : "the newest line was not painted");

        closeRoom(view, id);
    }
}

} // namespace

BENCHMARK(BM_RoomOpen)->Arg(100)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return roombench::run(argc, argv, [](int count, char** args) {
        const int result = bench::runPairs(count, args, { { "BM_RoomOpen/10000", "BM_RoomOpen/100", 1.5 } });
        printStalls(g_stallsMs, "opening a room of", kStallGoalMs);
        return result;
    });
}
