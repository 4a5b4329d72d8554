// Printing and exporting the chart with eight graphs of a million points
// each: how long the user waits for a preview page, a print and each kind of
// picture.
#include "channels/ChartExportDialog.h"
#include "channels/ChartPrint.h"
#include "channels/ChartView.h"

#include <QApplication>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using rm9::channels::ChartImageFormat;

constexpr int kPoints = 1'000'000;

rm9::channels::ChartView& Chart()
{
    static std::unique_ptr<rm9::channels::ChartView> chart = [] {
        auto view = std::make_unique<rm9::channels::ChartView>();
        view->resize(800, 600);
        for (int k = 1; k <= 8; ++k) {
            std::vector<rm9::channels::Point> points;
            points.reserve(kPoints);
            for (int i = 0; i < kPoints; ++i)
                points.push_back({i * 0.1, 1000.0 * k * std::sin(i * 1e-4) + (i % 97)});
            view->SeriesOf(k).ReplaceSorted(std::move(points));
            view->SeriesOf(k).SetActive(true);
        }
        view->YRange().SetMaximum(10000);
        view->YRange().SetMinimum(-10000);
        view->replot();
        return view;
    }();
    return *chart;
}

void BM_Export(benchmark::State& state, ChartImageFormat format)
{
    QString error;
    for (auto _ : state) {
        const QByteArray bytes = rm9::channels::RenderChartBytes(Chart(), format, QSize(800, 600), &error);
        if (bytes.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK_CAPTURE(BM_Export, png, ChartImageFormat::Png)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, bmp, ChartImageFormat::Bmp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, svg, ChartImageFormat::Svg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, pdf, ChartImageFormat::Pdf)->Unit(benchmark::kMillisecond);

// One A4 landscape page to a PDF printer at high resolution, as the preview
// and the print make it.
void BM_PrintPage(benchmark::State& state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setOutputFileName(dir.filePath(QStringLiteral("page.pdf")));
        const QString error = rm9::channels::PrintChart(Chart(), printer);
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
}
BENCHMARK(BM_PrintPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Chart();  // filled once, outside the timings
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
