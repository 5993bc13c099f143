// Opening and scrolling a chat view against a QListView over the same rows.
// Run: build/bin/bench_chatview (offscreen unless QT_QPA_PLATFORM is set).

#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <memory>

#include "BenchPairs.h"
#include "CHVChatView.h"
#include "CHVChatViewItem.h"

namespace {

constexpr int kViewWidth = 600;
constexpr int kViewHeight = 800;

// Mixed heights, as text lines, cards and images give.
int rowHeight(int row)
{
    return 36 + (row * 37) % 180;
}

QString rowText(int row)
{
    return QStringLiteral("消息 %1: 这是一条测试消息 message text").arg(row);
}

// Both sides draw a row alike, so that the pair compares the views and not
// their rows: a framed bubble with its text.
void paintBubble(QPainter* painter, const QRectF& row, const QString& text)
{
    const QRectF bubble = row.adjusted(10, 4, -10, -4);
    painter->setPen(QColor(191, 191, 191));
    painter->setBrush(Qt::white);
    painter->drawRect(bubble);
    painter->setPen(Qt::black);
    painter->drawText(bubble.adjusted(8, 4, -8, -4), Qt::AlignLeft | Qt::AlignTop, text);
}

class BenchItem final : public CHVChatViewItem
{
public:
    explicit BenchItem(int row)
        : CHVChatViewItem(QString::number(row), nullptr)
        , m_height(rowHeight(row))
        , m_text(rowText(row))
    {
        setItemType(ITEMTYPE_TEXT);
        setFlags(ItemIsSelectable);
    }

    QSize calcSize(QSize viewSize) override { return QSize(viewSize.width(), m_height); }
    QRectF getContentRect() override { return rect().adjusted(10, 4, -10, -4); }
    QString getSelectedText() override { return m_text; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        paintBubble(painter, rect(), m_text);
    }

private:
    int m_height;
    QString m_text;
};

// As the program's view does, rows are added with an estimate (a one-line
// text bubble) and their bubbles are built as they come into view.
constexpr int kEstimatedRowHeight = 66;

class BenchView final : public CHVChatView
{
public:
    using CHVChatView::CHVChatView;
    using CHVChatView::on_timeout;
    void setAllCanSelected(bool, bool) override { }

protected:
    CHVChatViewItem* createItem(const QString& key) override { return new BenchItem(key.toInt()); }
};

class RowModel final : public QAbstractListModel
{
public:
    explicit RowModel(int rows)
        : m_rows(rows)
    {
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    void append()
    {
        beginInsertRows(QModelIndex(), m_rows, m_rows);
        ++m_rows;
        endInsertRows();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return rowText(index.row());
        if (role == Qt::SizeHintRole)
            return QSize(kViewWidth, rowHeight(index.row()));
        return QVariant();
    }

private:
    int m_rows;
};

// Both views are opened the same way: filled, shown, laid out, scrolled to
// the newest row and painted. The chat view settles its layout on a timer
// 100 ms after the first resize; that wait is left out, its work is counted.
std::unique_ptr<BenchView> openChatView(int rows)
{
    auto view = std::make_unique<BenchView>();
    view->resize(kViewWidth, kViewHeight);
    QVector<CHVChatView::PendingItem> pending;
    pending.reserve(rows);
    for (int i = 0; i < rows; ++i)
        pending.append({ QString::number(i), kEstimatedRowHeight });
    view->addPendingItems(pending);
    view->show();
    QApplication::processEvents();
    view->on_timeout();
    QApplication::processEvents();
    view->viewport()->repaint();
    return view;
}

class BubbleDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        paintBubble(painter, option.rect, index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

struct OpenList
{
    std::unique_ptr<RowModel> model;
    std::unique_ptr<BubbleDelegate> delegate;
    std::unique_ptr<QListView> view;
};

OpenList openListView(int rows)
{
    OpenList open;
    open.model = std::make_unique<RowModel>(rows);
    open.view = std::make_unique<QListView>();
    open.delegate = std::make_unique<BubbleDelegate>();
    open.view->setItemDelegate(open.delegate.get());
    open.view->resize(kViewWidth, kViewHeight);
    open.view->setModel(open.model.get());
    open.view->show();
    QApplication::processEvents();
    open.view->doItemsLayout();
    open.view->scrollToBottom();
    QApplication::processEvents();
    open.view->viewport()->repaint();
    return open;
}

// Page by page from the top to the bottom, each page painted as the event
// loop would paint it.
void scrollThrough(QAbstractScrollArea* area)
{
    QScrollBar* bar = area->verticalScrollBar();
    const int step = qMax(1, bar->pageStep());
    for (int value = 0; value <= bar->maximum(); value += step) {
        bar->setValue(value);
        QApplication::processEvents();
    }
}

void BM_ChatViewOpen(benchmark::State& state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto view = openChatView(rows);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(view->getCount());
    }
    state.SetComplexityN(rows);
}

void BM_ListViewOpen(benchmark::State& state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto open = openListView(rows);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(open.view->verticalScrollBar()->maximum());
    }
    state.SetComplexityN(rows);
}

void BM_ChatViewScroll(benchmark::State& state)
{
    const int rows = int(state.range(0));
    auto view = openChatView(rows);
    for (auto _ : state)
        scrollThrough(view.get());
    state.SetComplexityN(rows);
}

void BM_ListViewScroll(benchmark::State& state)
{
    const int rows = int(state.range(0));
    auto open = openListView(rows);
    for (auto _ : state)
        scrollThrough(open.view.get());
    state.SetComplexityN(rows);
}

// A new message at the bottom of an open conversation, shown at once.
void BM_ChatViewAppend(benchmark::State& state)
{
    const int rows = int(state.range(0));
    auto view = openChatView(rows);
    int next = rows;
    for (auto _ : state) {
        view->addItem(new BenchItem(next++));
        view->viewport()->repaint();
    }
}

void BM_ListViewAppend(benchmark::State& state)
{
    const int rows = int(state.range(0));
    auto open = openListView(rows);
    for (auto _ : state) {
        open.model->append();
        open.view->scrollToBottom();
        open.view->viewport()->repaint();
    }
}

} // namespace

BENCHMARK(BM_ChatViewOpen)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewOpen)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatViewScroll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewScroll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatViewAppend)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListViewAppend)->Arg(10000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The scroll is at parity with the list view: a tenth over it is noise on
    // a loaded machine, no more.
    return bench::runPairs(argc, argv,
        { { "BM_ChatViewOpen/1000", "BM_ListViewOpen/1000", 1.5 },
            { "BM_ChatViewOpen/10000", "BM_ListViewOpen/10000", 2.0 },
            { "BM_ChatViewScroll/1000", "BM_ListViewScroll/1000", 1.1 },
            { "BM_ChatViewScroll/10000", "BM_ListViewScroll/10000", 1.1 },
            { "BM_ChatViewAppend/10000", "BM_ListViewAppend/10000" } });
}
