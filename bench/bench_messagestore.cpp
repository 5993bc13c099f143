// The message store as a room's backlog meets it: each line asked for ("have
// I got it", the look-up a line of a room not read in whole at login costs)
// and then saved, beside the same lines saved without asking. Both end once
// every line is in the file.
#include "BenchPairs.h"
#include "DefaultPersistenceService.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 1000;

HVMessage line(int round, int i)
{
    HVMessage m;
    m.setID(QStringLiteral("r%1_backlog_%2").arg(round).arg(i));
    m.setSessionId(QStringLiteral("room%1").arg(round));
    m.setSenderId(QStringLiteral("bu1002a213"));
    m.setType(2);
    m.setTime(1700000000000ull + static_cast<quint64>(i));
    m.setBody(QStringLiteral(R"({"type":2,"content":"离线消息第%1条：刹车片%2套"})").arg(i).arg(i % 7));
    return m;
}

// Every round a room of its own, new to the file, which already holds a few.
void run(benchmark::State& state, bool lookUp)
{
    static int round = 0;
    DefaultPersistenceService store;
    for (int i = 0; i < 50; ++i) {
        HVMessage old = line(-1, i);
        store.SaveMessage(&old);
    }
    store.waitForWrites();
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i) {
            HVMessage m = line(round, i);
            if (lookUp && store.HasMessage(m.getSessionId(), m.getID()))
                state.SkipWithError("a new line was known");
            store.SaveMessage(&m);
        }
        store.waitForWrites();
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_Store_LookUpAndSave(benchmark::State& state)
{
    run(state, true);
}

void BM_Store_Save(benchmark::State& state)
{
    run(state, false);
}

} // namespace

BENCHMARK(BM_Store_LookUpAndSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_Save)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("QUORVEL_HOME", home.path().toUtf8());
    QLoggingCategory::setFilterRules(QStringLiteral("sqlite.debug=false"));
    // The store's file belongs to the user logged in.
    IContextService* context = HVPlatform::instance()->getContextService();
    HVLoginInfo info;
    info.setID(QStringLiteral("bu1001a213"));
    context->OnSetLoginInfo(info);
    context->GetMySelf()->setOrgId(QStringLiteral("o1"));
    return bench::runPairs(argc, argv, { { "BM_Store_LookUpAndSave", "BM_Store_Save" } });
}
