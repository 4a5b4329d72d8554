#include "channels/ChartPrint.h"

#include "common/Command.h"
#include "common/Prompts.h"

#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <qcustomplot.h>

#include <algorithm>

namespace rm9::channels {

namespace {

// Below this width the chart's texts would fill the page.
constexpr int kMinCanvasWidth = 320;

QRectF InsideMargins(const QRectF& page, const ChartPrintSettings& settings)
{
    auto percent = [](int value) { return std::clamp(value, 0, kMaxMarginPercent) / 100.0; };
    return page.adjusted(page.width() * percent(settings.leftMargin), page.height() * percent(settings.topMargin),
                         -page.width() * percent(settings.rightMargin), -page.height() * percent(settings.bottomMargin));
}

ChartPrintSettings& SessionSettings()
{
    static ChartPrintSettings settings;
    return settings;
}

// Margins, detail and a close button in a row under the preview.
void AddPrintOptions(QPrintPreviewDialog& dialog, ChartPrintSettings& settings)
{
    auto* preview = dialog.findChild<QPrintPreviewWidget*>();
    auto* row = new QWidget(&dialog);
    row->setObjectName(QStringLiteral("PrintOptions"));
    auto* layout = new QHBoxLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("Поля, %:"), row));

    auto addSpin = [&](const char* name, const QString& caption, int minimum, int maximum, int& value) {
        layout->addWidget(new QLabel(caption, row));
        auto* spin = new QSpinBox(row);
        spin->setObjectName(QString::fromLatin1(name));
        spin->setRange(minimum, maximum);
        spin->setValue(value);
        QObject::connect(spin, &QSpinBox::valueChanged, row, [&value, preview](int newValue) {
            value = newValue;
            if (preview != nullptr)
                preview->updatePreview();
        });
        layout->addWidget(spin);
        return spin;
    };
    addSpin("MarginLeft", QStringLiteral("слева"), 0, kMaxMarginPercent, settings.leftMargin);
    addSpin("MarginTop", QStringLiteral("сверху"), 0, kMaxMarginPercent, settings.topMargin);
    addSpin("MarginRight", QStringLiteral("справа"), 0, kMaxMarginPercent, settings.rightMargin);
    addSpin("MarginBottom", QStringLiteral("снизу"), 0, kMaxMarginPercent, settings.bottomMargin);
    layout->addSpacing(16);
    QSpinBox* detail = addSpin("Detail", QStringLiteral("Детализация:"), kMinDetailPercent, kMaxDetailPercent,
                               settings.detail);
    detail->setSingleStep(25);
    detail->setSuffix(QStringLiteral(" %"));
    layout->addStretch();

    auto* close = new QPushButton(QStringLiteral("Закрыть"), row);
    close->setObjectName(QStringLiteral("CloseButton"));
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    layout->addWidget(close);

    if (auto* box = qobject_cast<QBoxLayout*>(dialog.layout()))
        box->addWidget(row);
    else
        row->hide();
}

}  // namespace

void DrawChart(QCustomPlot& chart, QPainter& painter, QSize canvas, ChartPen pen)
{
    // Changes still waiting for a queued replot (new points, ranges) come in first.
    chart.replot(QCustomPlot::rpRefreshHint);
    // The chart measures its texts at the screen's resolution but would draw
    // them at the target's (a 1200 dpi printer makes them huge). Recorded in a
    // picture, which has the screen's resolution, they keep their measured
    // size when the picture is played on any device.
    QPicture picture;
    QCPPainter recorder;
    if (!recorder.begin(&picture))
        return;
    if (pen == ChartPen::Paper) {
        recorder.setMode(QCPPainter::pmVectorized);
        recorder.setMode(QCPPainter::pmNonCosmetic);
    }
    chart.toPainter(&recorder, canvas.width(), canvas.height());
    recorder.end();
    // toPainter leaves the layout computed for the canvas; the next replot
    // lays the chart out for the screen again.
    chart.replot(QCustomPlot::rpQueuedReplot);
    // Playing a picture scales it by the device's resolution over the
    // picture's; the painter's transform already maps the canvas.
    painter.save();
    if (const QPaintDevice* device = painter.device())
        painter.scale(qreal(picture.logicalDpiX()) / device->logicalDpiX(),
                      qreal(picture.logicalDpiY()) / device->logicalDpiY());
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

bool PaintChart(QCustomPlot& chart, QPaintDevice& device, const ChartPrintSettings& settings)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QRectF target = InsideMargins(QRectF(0, 0, device.width(), device.height()), settings);
    if (target.width() >= 1 && target.height() >= 1) {
        // Laid out at about screen size and scaled, so texts and lines keep
        // their proportions on paper of any resolution, and adaptive sampling
        // works on the canvas's few pixels rather than the printer's many.
        const int detail = std::clamp(settings.detail, kMinDetailPercent, kMaxDetailPercent);
        const int canvasWidth = qRound(std::max(chart.width(), kMinCanvasWidth) * detail / 100.0);
        const int canvasHeight = std::max(1, qRound(canvasWidth * target.height() / target.width()));
        painter.translate(target.topLeft());
        painter.scale(target.width() / canvasWidth, target.height() / canvasHeight);
        DrawChart(chart, painter, QSize(canvasWidth, canvasHeight), ChartPen::Paper);
    }
    return painter.end();
}

QString PrintChart(QCustomPlot& chart, QPrinter& printer, const ChartPrintSettings& settings)
{
    if (PaintChart(chart, printer, settings))
        return QString();
    if (!printer.outputFileName().isEmpty())
        return QStringLiteral("Не удалось создать файл %1.").arg(QDir::toNativeSeparators(printer.outputFileName()));
    return QStringLiteral("Не удалось напечатать график на принтере «%1».").arg(printer.printerName());
}

void ShowChartPrintPreview(QCustomPlot& chart, QWidget* owner, Prompts* prompts)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("Ривомер-9"));
    QPrintPreviewDialog dialog(&printer, owner);
    dialog.setObjectName(QStringLiteral("ChartPrintPreview"));
    dialog.setWindowTitle(QStringLiteral("Предварительный просмотр"));
    ChartPrintSettings& settings = SessionSettings();
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        const QString error = PrintChart(chart, *target, settings);
        if (error.isEmpty() || prompts == nullptr)
            return;
        if (!target->outputFileName().isEmpty())
            ReportFileError(*prompts, error);  // printed into a file: a file error
        else
            prompts->Error(error);
    });
    AddPrintOptions(dialog, settings);
    dialog.exec();
}

}  // namespace rm9::channels
