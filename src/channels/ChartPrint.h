#pragma once

#include <QSize>
#include <QString>

class QCustomPlot;
class QPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

namespace rm9 {
class Prompts;
}

namespace rm9::channels {

// How the chart is put on paper.
struct ChartPrintSettings {
    // Blank margins, in percent of the printable width (left, right) and
    // height (top, bottom). Each lies in 0 .. kMaxMarginPercent.
    int leftMargin = 5;
    int topMargin = 5;
    int rightMargin = 5;
    int bottomMargin = 5;
    // The chart is laid out on a canvas `detail` percent as wide as it is on
    // screen and then scaled to the paper: more detail gives finer text and
    // lines and more room for the curves.
    int detail = 100;
};

inline constexpr int kMaxMarginPercent = 45;
inline constexpr int kMinDetailPercent = 25;
inline constexpr int kMaxDetailPercent = 400;

// How the chart's lines are drawn: as on screen (pictures), or for paper and
// vector files, where a hairline would shrink to one printer dot and so gets
// one canvas pixel, and scaled shapes keep whole-pixel positions.
enum class ChartPen { Screen, Paper };

// Lays the chart out on a canvas of `canvas` pixels and draws it with
// `painter`, whose transform maps that canvas onto the target. Texts keep
// their size on the canvas whatever the resolution of the target. Afterwards
// the chart on screen is laid out again for its own size.
void DrawChart(QCustomPlot& chart, QPainter& painter, QSize canvas, ChartPen pen);

// Draws the chart over the whole of `device` but the margins, in vector form
// at the device's resolution. Returns false when the device cannot be painted on.
bool PaintChart(QCustomPlot& chart, QPaintDevice& device, const ChartPrintSettings& settings);

// Prints the chart on one page of `printer`. Returns an empty text on success,
// otherwise a message for the user.
QString PrintChart(QCustomPlot& chart, QPrinter& printer, const ChartPrintSettings& settings = {});

// The print preview of the chart, modal over `owner`: landscape paper
// preselected, choice of printer, printer set-up, orientation, margins in
// percent, detail, printing and closing. Margins and detail are kept for the
// next preview while the program runs. A print that cannot start is reported
// through `prompts` when one is given.
void ShowChartPrintPreview(QCustomPlot& chart, QWidget* owner, Prompts* prompts = nullptr);

}  // namespace rm9::channels
