// The screenshot tool: from the start of a capture to the first paint of its
// window on a 1920 x 1080 desktop, and painting mosaic over a 1000 x 1000
// area; each beside a plain QWidget::grab of the same size as the floor.
// Run: build/bin/bench_screenshot (offscreen unless QT_QPA_PLATFORM is set).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <memory>

#include "DesktopGrabber.h"
#include "QtMosaicWidget.h"
#include "QtScreenshot.h"
#include "ScreenshotContext.h"
#include "TopLevelWindows.h"

namespace {

constexpr QSize kDesktop(1920, 1080);
constexpr QRect kMosaicArea(100, 40, 1000, 1000);

QPixmap desktopPicture()
{
    QImage image(kDesktop, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, kDesktop.width(), kDesktop.height());
    gradient.setColorAt(0, QColor(30, 90, 160));
    gradient.setColorAt(1, QColor(220, 200, 120));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 40; ++i)
        painter.fillRect(QRect((i * 97) % 1800, (i * 53) % 1000, 120, 80), QColor::fromHsv((i * 37) % 360, 200, 220));
    painter.end();
    return QPixmap::fromImage(image);
}

// The capture up to its first painted frame: the desktop taken, darkened,
// the window built, shown at the desktop's size and painted.
void BM_CaptureToFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        refreshTopLevelWindows();
        auto* window = new QtScreenshot;
        if (window->size() != kDesktop)
            window->setGeometry(QRect(QPoint(0, 0), kDesktop));
        const QPixmap frame = window->grab();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(frame.cacheKey());
        delete window;
    }
}

void BM_PlainGrabDesktopSize(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto widget = std::make_unique<QWidget>();
        widget->resize(kDesktop);
        widget->show();
        const QPixmap frame = widget->grab();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(frame.cacheKey());
    }
}

// One mosaic layer brushed over the whole area in rows one brush apart,
// then painted.
void BM_MosaicArea(benchmark::State& state)
{
    auto window = std::make_unique<QtScreenshot>();
    ScreenshotContext* context = window->context();
    *context->selection() = kMosaicArea;
    context->switchState(ScreenshotContext::Mosaic);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto* layer = new QtMosaicWidget(context);
        for (int y = kMosaicArea.top(); y <= kMosaicArea.bottom(); y += 18) {
            layer->addPoint(QPoint(kMosaicArea.left(), y));
            layer->addPoint(QPoint(kMosaicArea.right(), y));
        }
        const QPixmap painted = layer->grab(kMosaicArea);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(painted.cacheKey());
        context->layers()->removeOne(layer);
        delete layer;
    }
    state.counters["pixels"] = double(kMosaicArea.width()) * kMosaicArea.height();
}

void BM_PlainGrabMosaicSize(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto widget = std::make_unique<QWidget>();
        widget->resize(kMosaicArea.size());
        widget->show();
        const QPixmap frame = widget->grab();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(frame.cacheKey());
    }
}

} // namespace

BENCHMARK(BM_CaptureToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGrabDesktopSize)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MosaicArea)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGrabMosaicSize)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QPixmap desktop = desktopPicture();
    setDesktopGrabber([desktop] { return desktop; });
    setTopLevelWindowSource([] { return QVector<TopLevelWindowEntry>(); });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
