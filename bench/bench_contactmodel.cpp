// Filling a contact table model of 10,000 rows and painting the first screen
// of the program's table view over it, against a QStandardItemModel with the
// same rows and the same view.
// Run: build/bin/bench_contactmodel (offscreen unless QT_QPA_PLATFORM is set).

#include "BenchPairs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>

#include <memory>

#include "CDelItemDelegate.h"
#include "CMaincategoryCarSerises.h"
#include "CTableView.h"

namespace {

constexpr int kViewWidth = 600;
constexpr int kViewHeight = 800;

// Maker, series, an empty cell, maker id, series id: as the registration
// window fills its car-series table.
QStringList rowCells(int row)
{
    return { QStringLiteral("厂商 %1").arg(row % 97), QStringLiteral("车系 %1 型号").arg(row), QString(),
        QString::number(1000 + row % 97), QString::number(50000 + row) };
}

std::unique_ptr<QAbstractItemModel> fillFriendModel(int rows)
{
    auto model = std::make_unique<CMaincategoryCarSerises>();
    for (int row = 0; row < rows; ++row)
        model->appendRowData(rowCells(row));
    return model;
}

// The same texts, roles and row heights the contact model serves.
std::unique_ptr<QAbstractItemModel> fillStandardModel(int rows)
{
    auto model = std::make_unique<QStandardItemModel>(0, 4);
    model->setHorizontalHeaderLabels(
        { QStringLiteral("全删"), QStringLiteral("#"), QStringLiteral(" 厂商"), QStringLiteral(" 车系") });
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(14);
    const QBrush dark(QColor(QStringLiteral("#222222")));
    for (int row = 0; row < rows; ++row) {
        const QStringList cells = rowCells(row);
        QList<QStandardItem*> items;
        for (const QVariant& text : { QVariant(), QVariant(row + 1), QVariant(cells.at(0)), QVariant(cells.at(1)) }) {
            auto* item = new QStandardItem;
            item->setData(text, Qt::DisplayRole);
            item->setData(font, Qt::FontRole);
            item->setData(QSize(0, 50), Qt::SizeHintRole);
            item->setData(dark, Qt::ForegroundRole);
            item->setData(cells.at(3), Qt::UserRole + 19);
            item->setData(cells.at(4), Qt::UserRole + 20);
            items.append(item);
        }
        model->appendRow(items);
    }
    return model;
}

// The registration window's table: delete icons in column 0.
void showFirstScreen(QAbstractItemModel* model)
{
    CTableView view;
    auto* del = new CDelItemDelegate(&view);
    del->m_nLeftMargin = 15;
    del->m_nTopMargin = 7;
    del->m_nRightMargin = -15;
    del->m_nBottomMargin = -8;
    view.setModel(model);
    view.setItemDelegateForColumn(0, del);
    view.setColumnWidths({ 60, 60, -1, -1 });
    view.resize(kViewWidth, kViewHeight);
    view.show();
    QApplication::processEvents();
    view.viewport()->repaint();
}

template <typename Fill> void fillAndPaint(benchmark::State& state, Fill fill)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto model = fill(rows);
        showFirstScreen(model.get());
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(model->rowCount());
    }
    state.SetComplexityN(rows);
}

void BM_FriendModelFillAndPaint(benchmark::State& state)
{
    fillAndPaint(state, fillFriendModel);
}

void BM_StandardModelFillAndPaint(benchmark::State& state)
{
    fillAndPaint(state, fillStandardModel);
}

} // namespace

BENCHMARK(BM_FriendModelFillAndPaint)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardModelFillAndPaint)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runPairs(argc, argv, { { "BM_FriendModelFillAndPaint/10000", "BM_StandardModelFillAndPaint/10000" } });
}
