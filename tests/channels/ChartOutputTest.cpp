/*
 * Puts one on-screen chart with three curves through export to a file, copy to the clipboard,
 * printing and print preview, and reads each result back to check its format, size and colours.
 * The fixture builds the chart afresh for a test, beside a temporary folder for output and
 * scripted prompts that stand in for the user's answers and record what was asked or reported. The
 * output functions return an empty string on success and a message on failure, so the tests
 * compare with QString() or look into the text. The clipboard and the preview's margins outlive a
 * single test.
 */
#include "channels/ChartExportDialog.h"
#include "channels/ChartPrint.h"
#include "support/FakePrompts.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <qcustomplot.h>

#include <cmath>

namespace rm9::channels {
namespace {

using testing::HasSubstr;

const QColor kRed(255, 0, 0);
// Neither white nor black, so the chart's own background can be told from the page or image it is
// painted on.
const QColor kBackground(255, 255, 200);

// True when some pixel of `image` is within a few steps of `colour`.
bool HasColour(const QImage& image, const QColor& colour)
{
    // In this format a pixel is one 32-bit QRgb, which is what makes the cast of the scan line
    // below valid for any image passed in.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // Each channel may be off by at most 7, which allows for rounding in drawing: for pure
            // red, (248, 7, 0) matches and (247, 0, 0) does not.
            if (std::abs(qRed(line[x]) - colour.red()) < 8 && std::abs(qGreen(line[x]) - colour.green()) < 8
                && std::abs(qBlue(line[x]) - colour.blue()) < 8)
                return true;
        }
    }
    return false;
}

// A file that cannot be opened and an empty one both give an empty array, so callers must check
// for content or for a signature.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ChartOutput : public testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(400, 300);
        chart.show();
        QCoreApplication::processEvents();  // the chart takes its size on screen
        chart.setBackground(kBackground);
        const QColor pens[] = {kRed, QColor(0, 160, 0), QColor(0, 0, 255)};
        for (int g = 0; g < 3; ++g) {
            QCPGraph* graph = chart.addGraph();
            // Three pixels wide, so that a stroke keeps some pixels of its full colour even where
            // its edges are blended; HasColour depends on that.
            graph->setPen(QPen(pens[g], 3));
            // 201 points from x = 0 to x = 10 in steps of 0.05, with heights within 0.8 of zero,
            // so the curves fill the axis ranges set below and are not cut off.
            for (int i = 0; i <= 200; ++i)
                graph->addData(i / 20.0, std::sin(i / 20.0 + g) * 0.8);
        }
        chart.xAxis->setRange(0, 10);
        chart.yAxis->setRange(-1, 1);
        chart.replot();
        // A fatal failure in SetUp keeps the test body from running, so no test writes to an
        // invalid folder.
        ASSERT_TRUE(dir.isValid());
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    QCustomPlot chart;
    QTemporaryDir dir;
    // Answers are taken from fileAnswers, requests are recorded in requests and messages in boxes.
    // With no answer queued, the file dialog counts as cancelled.
    testing_support::FakePrompts prompts;
};

// Each format, saved at a size other than the chart's, reads back as a
// picture of that size with the red curve in it.
class ChartExportFormat : public ChartOutput, public testing::WithParamInterface<ChartImageFormat> {};

TEST_P(ChartExportFormat, SavedFileHoldsTheChartAtTheChosenSize)
{
    // Taken before saving: the picture is larger than the 400 x 300 chart, and drawing it must not
    // leave the axes laid out for 640 x 480.
    const QRect screenLayout = chart.axisRect()->outerRect();
    const QSize size(640, 480);
    const QString path = Path(QStringLiteral("chart.") + FormatInfo(GetParam()).suffix);
    ASSERT_EQ(SaveChartImage(chart, GetParam(), size, path), QString());
    const QByteArray bytes = ReadAll(path);
    ASSERT_FALSE(bytes.isEmpty());

    switch (GetParam()) {
    case ChartImageFormat::Png:
    case ChartImageFormat::Bmp: {
        // Checks the file's own signature, so a picture written in the wrong format fails even if
        // QImage could read it. The hex escape ends at the P, which is not a hex digit.
        EXPECT_TRUE(bytes.startsWith(GetParam() == ChartImageFormat::Png ? "\x89PNG" : "BM"));
        const QImage image(path);
        EXPECT_EQ(image.size(), size);
        EXPECT_TRUE(HasColour(image, kRed));
        EXPECT_TRUE(HasColour(image, kBackground));
        break;
    }
    case ChartImageFormat::Svg: {
        QSvgRenderer svg(bytes);
        ASSERT_TRUE(svg.isValid());
        // The view box carries the chosen size one to one, a unit for a pixel.
        EXPECT_EQ(svg.viewBox(), QRect(0, 0, 640, 480));
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        svg.render(&painter);
        // The painter must let go of the image before its pixels are read.
        painter.end();
        EXPECT_TRUE(HasColour(image, kRed));
        break;
    }
    case ChartImageFormat::Pdf:
        EXPECT_TRUE(bytes.startsWith("%PDF-"));
        // The end marker may be followed by a line break, hence the trim.
        EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
        // The page is 640 x 480 points, one point for each chosen pixel, with or without decimals.
        // Latin-1 maps every byte to one character, so the binary parts of the file do not disturb
        // the search.
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(/MediaBox \[0 0 640(\.0+)? 480(\.0+)?\])"))
                        .match(QString::fromLatin1(bytes))
                        .hasMatch());
        break;
    }

    // The chart on screen is laid out for its own size again.
    QCoreApplication::processEvents();
    EXPECT_EQ(chart.axisRect()->outerRect(), screenLayout);
}

// The suffix becomes part of the test's name, so it has to be unique and made of letters, digits
// or underscores only.
INSTANTIATE_TEST_SUITE_P(AllFormats, ChartExportFormat,
                         testing::Values(ChartImageFormat::Png, ChartImageFormat::Bmp, ChartImageFormat::Svg,
                                         ChartImageFormat::Pdf),
                         [](const auto& info) { return FormatInfo(info.param).suffix.toStdString(); });

TEST_F(ChartOutput, DialogStartsWithABitmapAtTheChartSizeAndSavesThroughTheSaveDialog)
{
    ChartExportDialog dialog(chart, prompts);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Экспорт"));
    EXPECT_FALSE(FormatInfo(dialog.SelectedFormat()).vector);
    EXPECT_EQ(dialog.SelectedSize(), QSize(400, 300));

    dialog.show();
    dialog.findChild<QRadioButton*>(QStringLiteral("FormatSVG"))->click();
    const QString path = Path(QStringLiteral("picture.svg"));
    // Queued before the click, because the click runs the whole save, including the file question,
    // before it returns.
    prompts.fileAnswers.push_back(path);
    QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);

    ASSERT_EQ(prompts.requests.size(), 1u);
    // The chosen format must reach the file dialog: after the switch to SVG both the default
    // suffix and the filter are for svg.
    EXPECT_TRUE(prompts.requests[0].confirmOverwrite);
    EXPECT_EQ(prompts.requests[0].defaultSuffix, QStringLiteral("svg"));
    EXPECT_THAT(prompts.requests[0].filter.toStdString(), HasSubstr("*.svg"));
    EXPECT_TRUE(prompts.boxes.isEmpty());
    EXPECT_TRUE(QSvgRenderer(path).isValid());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ChartOutput, CancelledSaveDialogWritesNothingAndKeepsTheDialogOpen)
{
    ChartExportDialog dialog(chart, prompts);
    dialog.show();
    QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);  // no answer scripted: cancelled
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(prompts.boxes.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(ChartOutput, FailedSaveIsReportedAndLeavesNothingBehind)
{
    ChartExportDialog dialog(chart, prompts);
    dialog.show();
    // The folder "missing" does not exist, so the file cannot be created. The save must not create
    // the folder either, which the check for an empty directory at the end covers.
    const QString path = Path(QStringLiteral("missing/chart.png"));
    prompts.fileAnswers.push_back(path);
    QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);

    ASSERT_EQ(prompts.boxes.size(), 1);
    // Shown like every file error: under the application title, with a full stop.
    EXPECT_TRUE(prompts.boxes[0].startsWith(QStringLiteral("RM-9: Ошибка записи файла "))) << prompts.boxes[0].toStdString();
    EXPECT_TRUE(prompts.boxes[0].endsWith(QLatin1Char('.'))) << prompts.boxes[0].toStdString();
    EXPECT_THAT(prompts.boxes[0].toStdString(), HasSubstr(QDir::toNativeSeparators(path).toStdString()));
    // The system's words follow the file name.
    EXPECT_FALSE(prompts.boxes[0].section(QDir::toNativeSeparators(path), 1).remove(u':').trimmed().isEmpty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(ChartOutput, CopyKeepsTheProportionsAndPutsThePictureOnTheClipboard)
{
    // Cleared first, so a picture left by an earlier copy cannot pass for this one.
    QGuiApplication::clipboard()->clear();
    ChartExportDialog dialog(chart, prompts);
    dialog.show();
    dialog.WidthEdit()->setValue(800);
    // The height follows the width at the chart's 400:300: 800 * 300 / 400 = 600.
    EXPECT_EQ(dialog.HeightEdit()->value(), 600);
    QTest::mouseClick(dialog.CopyButton(), Qt::LeftButton);

    EXPECT_TRUE(prompts.boxes.isEmpty());
    const QImage image = QGuiApplication::clipboard()->image();
    EXPECT_EQ(image.size(), QSize(800, 600));
    EXPECT_TRUE(HasColour(image, kRed));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ChartOutput, CopiedSvgGoesBesideThePicture)
{
    ASSERT_EQ(CopyChartImage(chart, ChartImageFormat::Svg, QSize(300, 200), *QGuiApplication::clipboard()), QString());
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The clipboard holds both the vector data and a plain picture of the same size, for programs
    // that take only one of them.
    EXPECT_TRUE(QSvgRenderer(mime->data(QStringLiteral("image/svg+xml"))).isValid());
    EXPECT_EQ(qvariant_cast<QImage>(mime->imageData()).size(), QSize(300, 200));
}

TEST_F(ChartOutput, SizeOutOfRangeIsRefusedWithAMessage)
{
    QString error;
    // One side is tried below the range and one just above it. Rendering reports through the error
    // pointer, while saving returns the message and must not create the file.
    EXPECT_TRUE(RenderChartBytes(chart, ChartImageFormat::Png, QSize(0, 300), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(SaveChartImage(chart, ChartImageFormat::Pdf, QSize(kMaxExportSide + 1, 10), Path("x.pdf")).isEmpty());
    EXPECT_FALSE(QFile::exists(Path("x.pdf")));
}

TEST_F(ChartOutput, PrintsToAPdfPrinterWithoutADialog)
{
    QPrinter printer(QPrinter::HighResolution);
    // With PDF output and a file name set, the printer needs no device and asks the user nothing.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setOutputFileName(Path(QStringLiteral("print.pdf")));
    ASSERT_EQ(PrintChart(chart, printer), QString());
    const QByteArray bytes = ReadAll(Path(QStringLiteral("print.pdf")));
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
}

TEST_F(ChartOutput, PrintThatCannotStartIsReported)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Path(QStringLiteral("missing/print.pdf")));
    EXPECT_THAT(PrintChart(chart, printer).toStdString(), HasSubstr("print.pdf"));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// On paper the chart fills the page but the margins, whatever the resolution.
TEST_F(ChartOutput, PrintedChartFillsThePageInsideTheMargins)
{
    // Margins are percentages, the left and right ones of the page's width, the top and bottom
    // ones of its height: 10 % of 1000 is 100, and 40 % of 500 leaves the bottom edge at 300.
    // Unequal margins would show up a mix-up of sides.
    QImage page(1000, 500, QImage::Format_RGB32);
    page.fill(Qt::black);
    ChartPrintSettings settings;
    settings.leftMargin = 10;   // x from 100
    settings.topMargin = 20;    // y from 100
    settings.rightMargin = 30;  // x up to 700
    settings.bottomMargin = 40; // y up to 300
    ASSERT_TRUE(PaintChart(chart, page, settings));

    // The samples lie three or four pixels inside the corners and four pixels outside the edges,
    // which leaves room for rounding at the border itself.
    EXPECT_EQ(page.pixelColor(103, 103), kBackground);
    EXPECT_EQ(page.pixelColor(696, 103), kBackground);
    EXPECT_EQ(page.pixelColor(103, 296), kBackground);
    EXPECT_EQ(page.pixelColor(696, 296), kBackground);
    for (QPoint outside : {QPoint(96, 200), QPoint(704, 200), QPoint(400, 96), QPoint(400, 304)})
        EXPECT_EQ(page.pixelColor(outside), QColor(Qt::black)) << outside.x() << ", " << outside.y();
    EXPECT_TRUE(HasColour(page.copy(100, 100, 600, 200), kRed));
}

// A printer's resolution is many times the screen's: texts and lines must
// come out the same size on the page as at screen resolution.
TEST_F(ChartOutput, PrintedChartLooksTheSameAtAnyResolution)
{
    auto printAt = [this](int dotsPerInch) {
        QImage page(800, 560, QImage::Format_RGB32);
        // Resolution is set in dots per metre, an inch being 0.0254 m: 96 dots per inch become
        // 3780. The pixel size stays 800 x 560, so only the stated resolution differs between the
        // two pages.
        page.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
        page.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
        page.fill(Qt::white);
        ChartPrintSettings settings;
        // Not an ASSERT, which can only be used in a function that returns void.
        EXPECT_TRUE(PaintChart(chart, page, settings));
        return page;
    };
    const QImage screen = printAt(96);
    const QImage paper = printAt(1200);
    // Counts pixels whose grey differs by more than 64 of 255. The limit is one percent of the
    // page: 800 * 560 / 100 = 4480.
    qint64 differing = 0;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb a = screen.pixel(x, y);
            const QRgb b = paper.pixel(x, y);
            if (std::abs(qGray(a) - qGray(b)) > 64)
                ++differing;
        }
    }
    // Glyphs are hinted differently at each resolution; anything more than
    // a sliver of the page means texts or lines changed size.
    EXPECT_LT(differing, screen.width() * screen.height() / 100) << differing;
}

TEST_F(ChartOutput, PreviewOpensLandscapeWithPercentMarginsAndKeepsThemForNextTime)
{
    // The starting values differ from the expected ones, so an inspection that never ran, or found
    // no dialog, fails the checks.
    struct Seen {
        bool preview = false;
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        int pages = 0;
        int leftMargin = -1;
    };
    auto inspectAndClose = [](Seen& seen, int newLeftMargin) {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        seen.preview = true;
        seen.orientation = dialog->printer()->pageLayout().orientation();
        auto* margin = dialog->findChild<QSpinBox*>(QStringLiteral("MarginLeft"));
        if (margin != nullptr) {
            // The old value is noted before the new one is set, so each opening reports what it
            // started with.
            seen.leftMargin = margin->value();
            margin->setValue(newLeftMargin);
        }
        if (auto* widget = dialog->findChild<QPrintPreviewWidget*>()) {
            // Laid out again first, so the page count includes the margin just changed.
            widget->updatePreview();
            seen.pages = widget->pageCount();
        }
        // The preview blocks its caller until it is closed, so the dialog is closed one way or the
        // other.
        if (auto* close = dialog->findChild<QPushButton*>(QStringLiteral("CloseButton")))
            close->click();
        else
            dialog->reject();
    };

    Seen first;
    // Queued before the preview opens: the call below runs its own event loop, and the timer fires
    // inside it while the dialog is the active modal window.
    QTimer::singleShot(0, &chart, [&] { inspectAndClose(first, 20); });
    ShowChartPrintPreview(chart, nullptr, &prompts);
    Seen second;
    // Finds the 20 left by the first opening and puts 5 back, so that a repeat of this test in the
    // same process starts from 5 again.
    QTimer::singleShot(0, &chart, [&] { inspectAndClose(second, 5); });
    ShowChartPrintPreview(chart, nullptr, &prompts);

    EXPECT_TRUE(first.preview);
    EXPECT_EQ(first.orientation, QPageLayout::Landscape);
    EXPECT_EQ(first.pages, 1);
    EXPECT_EQ(first.leftMargin, 5);
    EXPECT_EQ(second.leftMargin, 20);
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

}  // namespace
}  // namespace rm9::channels
