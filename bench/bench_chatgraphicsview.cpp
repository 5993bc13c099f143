// Opening a stored conversation of 1,000 mixed messages in the program's chat
// view (store load, decode, bubbles built and laid out, first paint) beside a
// QListView showing the same rows from the same store.
// Run: build/bin/bench_chatgraphicsview (offscreen unless QT_QPA_PLATFORM is set).

#include "BenchPairs.h"
#include "QuietHome.h"

#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>

#include "CHVChatViewConfiguration.h"
#include "CTKSGraphicsView.h"
#include "ChatMessage.h"
#include "ChatSession.h"
#include "DefaultPersistenceService.h"
#include "GeneratedLine.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "MyChatViewModelAccess.h"

namespace {

constexpr int kViewWidth = 600;
constexpr int kViewHeight = 800;
constexpr auto kSession = "jzt_1_bench";
constexpr qint64 kStart = 1765468800;

// Set in main before seed runs and before the benchmarks start; seed and loadSession use it
// unchecked. The same pointer goes to the platform's init, and nothing here deletes it.
DefaultPersistenceService* g_store = nullptr;

// Seven in ten texts, then images, files, voice clips, cards and notices.
int typeOf(int i)
{
    // The pattern repeats every 20 messages: i = 27 gives index 7, so type 5. A negative i would
    // index before the table.
    static const int kTypes[] = { 2, 2, 2, 2, 2, 2, 2, 5, 6, 2, 7, 9, 2, 8, 2, 10, 2, 12, 2, 11 };
    return kTypes[i % 20];
}

void seed(int count)
{
    for (int i = 0; i < count; ++i) {
        ChatMessage m;
        // Padded to five digits, so that ids sort as text in the order of i: bench_00002 comes
        // before bench_00010.
        m.setID(QStringLiteral("bench_%1").arg(i, 5, 10, QLatin1Char('0')));
        m.setSessionId(QLatin1String(kSession));
        const int type = typeOf(i);
        m.setType(uint(type));
        // Messages 0, 3, 6 and so on come from 1001, the id main gives the own user, so both sides
        // of the conversation appear.
        m.setSenderId(i % 3 ? QStringLiteral("2002") : QStringLiteral("1001"));
        // One message a minute, turned from seconds into milliseconds: i = 2 gives 1765468920000.
        m.setTime(quint64(kStart + i * 60) * 1000);
        m.setSendStatus(HVMessage::Sent);
        m.setIsShow(true);
        bench::fillGenerated(m, i, type);
        g_store->SaveMessage(&m);
    }
}

// The stored conversation, loaded and decoded into a session of its own.
std::unique_ptr<HVSession> loadSession()
{
    // A fresh session for each call, so no iteration starts with the messages an earlier one put
    // into its session.
    auto session = std::make_unique<HVSession>();
    session->setID(QLatin1String(kSession));
    const QMap<QString, HVMessage> stored = g_store->LoadMessages(QLatin1String(kSession), 0);
    for (const HVMessage& m : stored)
        session->addMessage(m);
    return session;
}

class BenchView final : public CTKSGraphicsView
{
public:
    using CTKSGraphicsView::CTKSGraphicsView;
    using CTKSGraphicsView::on_timeout;
};

// Members are destroyed in reverse order: the view goes first, while the session it points to
// still exists.
struct OpenChat
{
    std::unique_ptr<HVSession> session;
    std::unique_ptr<BenchView> view;
};

OpenChat openChatView()
{
    OpenChat open;
    open.session = loadSession();
    open.view = std::make_unique<BenchView>();
    open.view->configure(
        new CHVChatViewConfiguration(CHVChatViewMode_Normal, 0, new MyChatViewModelAccess(open.session.get()), 1));
    open.view->resize(kViewWidth, kViewHeight);
    open.view->setSession(open.session.get());
    open.view->loadPage(0, CTKSGraphicsView::kAllTypes);
    open.view->show();
    QApplication::processEvents();
    // The view settles its layout on a timer after the first resize; the wait
    // is left out, its work is counted.
    open.view->on_timeout();
    QApplication::processEvents();
    // repaint() paints at once instead of queueing an update, so a full paint falls inside the
    // measured time.
    open.view->viewport()->repaint();
    return open;
}

class RowModel final : public QAbstractListModel
{
public:
    // The list holds bare pointers into the session's messages and owns none of them, so the
    // session must outlive the model.
    explicit RowModel(QList<HVMessage*> rows)
        : m_rows(std::move(rows))
    {
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows.size(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The text is fetched anew on each call and nothing is cached here. Other roles get an
        // empty value, which leaves font and size to the view's defaults.
        if (role == Qt::DisplayRole)
            return ChatMessage(*m_rows.at(index.row())).getText();
        return QVariant();
    }

private:
    QList<HVMessage*> m_rows;
};

// The order matters for destruction: view, then the model it shows, then the session whose
// messages the model points to.
struct OpenList
{
    std::unique_ptr<HVSession> session;
    std::unique_ptr<RowModel> model;
    std::unique_ptr<QListView> view;
};

OpenList openListView()
{
    OpenList open;
    open.session = loadSession();
    open.model = std::make_unique<RowModel>(ChatSession::getSortedMessages(open.session.get()));
    open.view = std::make_unique<QListView>();
    open.view->resize(kViewWidth, kViewHeight);
    open.view->setWordWrap(true);
    open.view->setModel(open.model.get());
    open.view->show();
    QApplication::processEvents();
    // Lays the rows out now, so that scrollToBottom works with the full scroll range.
    open.view->doItemsLayout();
    open.view->scrollToBottom();
    QApplication::processEvents();
    open.view->viewport()->repaint();
    return open;
}

// The part both views share: the stored rows loaded and decoded.
void BM_StoreLoad(benchmark::State& state)
{
    // Timed by the library's own clock, so destroying the session at the end of each pass counts
    // too, unlike in the two benchmarks below.
    for (auto _ : state) {
        auto session = loadSession();
        benchmark::DoNotOptimize(session->getMsgList().size());
    }
}

void BM_ChatGraphicsViewOpen(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        OpenChat open = openChatView();
        // Read before open goes out of scope, so tearing down the view is not counted. The library
        // expects seconds: 25,000,000 ns become 0.025.
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(open.view->getCount());
        // A view without bubbles would open very quickly and look like a good result, so it is
        // reported as an error.
        if (open.view->getCount() == 0)
            state.SkipWithError("no bubbles");
    }
}

void BM_ListViewOpen(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        OpenList open = openListView();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(open.view->verticalScrollBar()->maximum());
    }
}

} // namespace

BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond);
// UseManualTime makes the reported time the one given to SetIterationTime.
BENCHMARK(BM_ChatGraphicsViewOpen)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Declared before app and so destroyed after it: the directory is removed only once the
    // application object is gone.
    QTemporaryDir home;
    bench::quietHome(home);
    QApplication app(argc, argv);

    g_store = new DefaultPersistenceService;
    HVPlatform::instance()->init(nullptr, g_store, nullptr);
    HVUser* me = HVPlatform::instance()->getContextService()->GetMySelf();
    me->setID(QStringLiteral("1001"));
    me->setOrgId(QStringLiteral("1"));
    seed(1000);

    // The result is kept so that the platform is shut down before main returns it.
    const int result = bench::runPairs(argc, argv, { { "BM_ChatGraphicsViewOpen", "BM_ListViewOpen" } });
    HVPlatform::instance()->uninit();
    return result;
}
