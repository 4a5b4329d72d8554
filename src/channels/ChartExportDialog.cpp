/*
 * Draws the chart at a chosen size as PNG, BMP, SVG or PDF and sends it to a file or the
 * clipboard, with the dialog that asks for format and size. RenderChartBytes picks the path:
 * bitmaps pass through RenderChartImage and EncodeBitmap, vector forms through RenderSvg or
 * RenderPdf. The helpers show no messages themselves: empty bytes or a null image mean failure, a
 * text says why, and the click handlers show it. The list from ChartImageFormats also fixes the
 * order of the dialog's radio buttons, so the two are matched by index.
 */
#include "channels/ChartExportDialog.h"

#include "channels/ChartPrint.h"
#include "common/Command.h"
#include "common/Prompts.h"
#include "common/SaveFile.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <memory>

namespace rm9::channels {

namespace {

const QString kProgramName = QStringLiteral("Ривомер-9");

QString SizeText(QSize size)
{
    return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
}

// Both sides must lie in 1..kMaxExportSide: 10000 × 1 passes, 0 × 600 and 10001 × 600 do not. The
// drawing functions rely on this check having been made before they allocate or open anything.
bool ValidSize(QSize size)
{
    return size.width() >= 1 && size.height() >= 1 && size.width() <= kMaxExportSide
        && size.height() <= kMaxExportSide;
}

QString BadSizeText(QSize size)
{
    return QStringLiteral("Размер рисунка %1 точек недопустим: каждая сторона должна быть от 1 до %2.")
        .arg(SizeText(size))
        .arg(kMaxExportSide);
}

// Used for a null image once the size is known to be valid, so a size out of range gets
// BadSizeText instead.
QString NoMemoryText(QSize size)
{
    return QStringLiteral("Недостаточно памяти для рисунка %1 точек.").arg(SizeText(size));
}

// `format` is both the writer's format name and, in capitals, the name shown in the message.
QByteArray EncodeBitmap(const QImage& image, const char* format, QString* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        *error = QStringLiteral("Не удалось построить рисунок %1: %2")
                     .arg(QString::fromLatin1(format).toUpper(), writer.errorString());
        // Whatever the writer had already put in `bytes` is dropped, because callers tell failure
        // by an empty array.
        return QByteArray();
    }
    return bytes;
}

QByteArray RenderSvg(QCustomPlot& chart, QSize size, QString* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    // The view box equals the size, so one unit of the drawing is one pixel of the layout.
    generator.setViewBox(QRect(QPoint(0, 0), size));
    // At 96 units to the inch, a picture 960 units wide comes out 10 inches wide.
    generator.setResolution(96);
    generator.setTitle(kProgramName);
    QPainter painter;
    if (!painter.begin(&generator)) {
        *error = QStringLiteral("Не удалось построить рисунок SVG.");
        return QByteArray();
    }
    DrawChart(chart, painter, size, ChartPen::Paper);
    // The generator completes its output when painting ends, so this must come before `bytes` is
    // returned.
    painter.end();
    return bytes;
}

QByteArray RenderPdf(QCustomPlot& chart, QSize size, QString* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The inner block destroys the painter and then the writer before `bytes` is returned, while
    // the buffer they write to still exists.
    buffer.open(QIODevice::WriteOnly);
    {
        // One page exactly the picture's size, a pixel to a point.
        QPdfWriter writer(&buffer);
        writer.setCreator(kProgramName);
        writer.setTitle(kProgramName);
        // ExactMatch keeps the page from being swapped for a standard size close to it. Portrait
        // leaves width and height as given, so 800 × 600 stays a wide page, and zero margins let
        // the chart fill it.
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(size), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            *error = QStringLiteral("Не удалось построить документ PDF.");
            return QByteArray();
        }
        // The writer's own resolution is much finer than a pixel to a point. The window maps the
        // chart's 0..width and 0..height onto the whole page, so DrawChart can work in the same
        // units as for the other formats.
        painter.setWindow(QRect(QPoint(0, 0), size));
        DrawChart(chart, painter, size, ChartPen::Paper);
        // The document is completed here, so a failure at this point also counts as no document.
        if (!painter.end()) {
            *error = QStringLiteral("Не удалось построить документ PDF.");
            return QByteArray();
        }
    }
    return bytes;
}

// The folder of the last picture saved while the program runs.
QString& LastFolder()
{
    // Empty until the first successful save. It is returned by reference so that SaveButtonClick
    // can assign to it, and being static it outlives each dialog.
    static QString folder;
    return folder;
}

}  // namespace

// Order matters: the dialog makes one radio button per entry and later finds the format by the
// button's index. The suffix serves as the file's extension and, in capitals, as part of the
// button's object name.
const QList<ChartFormatInfo>& ChartImageFormats()
{
    static const QList<ChartFormatInfo> formats = {
        {ChartImageFormat::Png, QStringLiteral("Точечный рисунок PNG"), QStringLiteral("Рисунок PNG (*.png)"),
         QStringLiteral("png"), false},
        {ChartImageFormat::Bmp, QStringLiteral("Точечный рисунок BMP"), QStringLiteral("Рисунок BMP (*.bmp)"),
         QStringLiteral("bmp"), false},
        {ChartImageFormat::Svg, QStringLiteral("Векторный рисунок SVG"), QStringLiteral("Рисунок SVG (*.svg)"),
         QStringLiteral("svg"), true},
        {ChartImageFormat::Pdf, QStringLiteral("Векторный документ PDF"), QStringLiteral("Документ PDF (*.pdf)"),
         QStringLiteral("pdf"), true},
    };
    return formats;
}

// The reference points into the static list, so it stays valid after the call. A format not in the
// list gets the first entry, PNG.
const ChartFormatInfo& FormatInfo(ChartImageFormat format)
{
    for (const ChartFormatInfo& info : ChartImageFormats()) {
        if (info.format == format)
            return info;
    }
    return ChartImageFormats().front();
}

// A side of 1 or less, or one above the limit, gives 800 × 600. Since both sides are at least 2,
// the dialog can divide by the width, and its aspect ratio is never zero.
QSize DefaultExportSize(const QCustomPlot& chart)
{
    const QSize size = chart.size();
    return ValidSize(size) && size.width() > 1 && size.height() > 1 ? size : QSize(800, 600);
}

QImage RenderChartImage(QCustomPlot& chart, QSize size)
{
    if (!ValidSize(size))
        return QImage();
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // A new QImage has undefined pixels, so it needs a background before the chart is drawn.
    image.fill(Qt::white);
    QPainter painter;
    if (!painter.begin(&image))
        return QImage();
    // Bitmaps take the screen pen, while the SVG and PDF paths ask for the paper one.
    DrawChart(chart, painter, size, ChartPen::Screen);
    painter.end();
    return image;
}

QByteArray RenderChartBytes(QCustomPlot& chart, ChartImageFormat format, QSize size, QString* error)
{
    // Lets a caller pass null for `error`; the code below then writes to it without checking.
    QString ignored;
    if (error == nullptr)
        error = &ignored;
    if (!ValidSize(size)) {
        *error = BadSizeText(size);
        return QByteArray();
    }
    switch (format) {
    case ChartImageFormat::Png:
    case ChartImageFormat::Bmp: {
        const QImage image = RenderChartImage(chart, size);
        if (image.isNull()) {
            *error = NoMemoryText(size);
            return QByteArray();
        }
        return EncodeBitmap(image, format == ChartImageFormat::Png ? "png" : "bmp", error);
    }
    case ChartImageFormat::Svg:
        return RenderSvg(chart, size, error);
    case ChartImageFormat::Pdf:
        return RenderPdf(chart, size, error);
    }
    return QByteArray();
}

QString SaveChartImage(QCustomPlot& chart, ChartImageFormat format, QSize size, const QString& path)
{
    // The whole file is made in memory first and then written in one go, so
    // a failure never leaves part of a picture behind.
    QString error;
    const QByteArray bytes = RenderChartBytes(chart, format, size, &error);
    // Nothing has been written to `path` yet, so an existing file there stays as it was when
    // drawing fails.
    if (bytes.isEmpty())
        return error;
    error = WriteWholeFile(path, bytes);
    return error.isEmpty() ? QString() : IoErrorText(path, error);
}

QString CopyChartImage(QCustomPlot& chart, ChartImageFormat format, QSize size, QClipboard& clipboard)
{
    // RenderChartImage returns null for a bad size as well as for lack of memory; checking first
    // lets each case have its own message.
    if (!ValidSize(size))
        return BadSizeText(size);
    const QImage image = RenderChartImage(chart, size);
    if (image.isNull())
        return NoMemoryText(size);
    auto mime = std::make_unique<QMimeData>();
    mime->setImageData(image);
    // For the vector forms the chart is drawn a second time, so a program that cannot paste SVG or
    // PDF can still take the bitmap.
    if (format == ChartImageFormat::Svg || format == ChartImageFormat::Pdf) {
        QString error;
        const QByteArray bytes = RenderChartBytes(chart, format, size, &error);
        // Leaving here frees the data and keeps the clipboard's former content, even though the
        // bitmap was ready.
        if (bytes.isEmpty())
            return error;
        mime->setData(format == ChartImageFormat::Svg ? QStringLiteral("image/svg+xml")
                                                      : QStringLiteral("application/pdf"),
                      bytes);
    }
    // The clipboard takes ownership of the data, hence release().
    clipboard.setMimeData(mime.release());
    return QString();
}

ChartExportDialog::ChartExportDialog(QCustomPlot& chart, Prompts& prompts, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                         | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      chart_(chart),
      prompts_(prompts)
{
    setObjectName(QStringLiteral("ChartExport"));
    setWindowTitle(QStringLiteral("Экспорт"));
    auto* layout = new QVBoxLayout(this);
    // The dialog follows its layout's size hint, so it grows or shrinks when SetDataExport shows
    // or hides the data box.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* formatBox = new QGroupBox(QStringLiteral("Формат"), this);
    formatBox->setObjectName(QStringLiteral("FormatBox"));
    auto* formatLayout = new QVBoxLayout(formatBox);
    auto* formatGroup = new QButtonGroup(this);
    for (const ChartFormatInfo& info : ChartImageFormats()) {
        auto* button = new QRadioButton(info.caption, formatBox);
        button->setObjectName(QStringLiteral("Format") + info.suffix.toUpper());
        formatGroup->addButton(button);
        formatLayout->addWidget(button);
        // Appended in the order of ChartImageFormats; SelectedFormat and SelectFormat depend on
        // equal indexes.
        formatButtons_ << button;
    }
    layout->addWidget(formatBox);

    auto* sizeBox = new QGroupBox(QStringLiteral("Размер, точек"), this);
    sizeBox->setObjectName(QStringLiteral("SizeBox"));
    auto* sizeLayout = new QGridLayout(sizeBox);
    widthEdit_ = new QSpinBox(sizeBox);
    widthEdit_->setObjectName(QStringLiteral("WidthEdit"));
    heightEdit_ = new QSpinBox(sizeBox);
    heightEdit_->setObjectName(QStringLiteral("HeightEdit"));
    // The range must be set before the values below: a spin box starts with 0..99 and would cut
    // 800 down to 99.
    for (QSpinBox* edit : {widthEdit_, heightEdit_})
        edit->setRange(1, kMaxExportSide);
    sizeLayout->addWidget(new QLabel(QStringLiteral("Ширина"), sizeBox), 0, 0);
    sizeLayout->addWidget(widthEdit_, 0, 1);
    sizeLayout->addWidget(new QLabel(QStringLiteral("Высота"), sizeBox), 1, 0);
    sizeLayout->addWidget(heightEdit_, 1, 1);
    keepAspect_ = new QCheckBox(QStringLiteral("Сохранять пропорции"), sizeBox);
    keepAspect_->setObjectName(QStringLiteral("KeepAspect"));
    keepAspect_->setChecked(true);
    sizeLayout->addWidget(keepAspect_, 2, 0, 1, 2);
    layout->addWidget(sizeBox);

    dataBox_ = new QGroupBox(QStringLiteral("Данные"), this);
    dataBox_->setObjectName(QStringLiteral("DataBox"));
    auto* dataLayout = new QVBoxLayout(dataBox_);
    dataCsvButton_ = new QPushButton(QStringLiteral("Данные: CSV (Excel)"), dataBox_);
    dataCsvButton_->setObjectName(QStringLiteral("DataCsvButton"));
    dataXlsxButton_ = new QPushButton(QStringLiteral("Данные: XLSX"), dataBox_);
    dataXlsxButton_->setObjectName(QStringLiteral("DataXlsxButton"));
    dataLayout->addWidget(dataCsvButton_);
    dataLayout->addWidget(dataXlsxButton_);
    dataBox_->setVisible(false);
    layout->addWidget(dataBox_);

    auto* buttons = new QHBoxLayout();
    copyButton_ = new QPushButton(QStringLiteral("Копировать"), this);
    copyButton_->setObjectName(QStringLiteral("CopyButton"));
    saveButton_ = new QPushButton(QStringLiteral("Сохранить..."), this);
    saveButton_->setObjectName(QStringLiteral("SaveButton"));
    saveButton_->setDefault(true);
    closeButton_ = new QPushButton(QStringLiteral("Закрыть"), this);
    closeButton_->setObjectName(QStringLiteral("CloseButton"));
    buttons->addWidget(copyButton_);
    buttons->addWidget(saveButton_);
    buttons->addStretch();
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);

    // The ratio is taken once, from the chart's size at opening, and later edits don't change it:
    // 800 × 600 gives 0.75.
    const QSize size = DefaultExportSize(chart_);
    aspect_ = static_cast<double>(size.height()) / size.width();
    widthEdit_->setValue(size.width());
    heightEdit_->setValue(size.height());
    SelectFormat(ChartImageFormat::Png);

    // Connected after the first values are set, so that filling in the width does not recompute
    // the height.
    connect(widthEdit_, &QSpinBox::valueChanged, this, &ChartExportDialog::WidthChanged);
    connect(heightEdit_, &QSpinBox::valueChanged, this, &ChartExportDialog::HeightChanged);
    connect(copyButton_, &QPushButton::clicked, this, &ChartExportDialog::CopyButtonClick);
    connect(saveButton_, &QPushButton::clicked, this, &ChartExportDialog::SaveButtonClick);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    for (auto [button, kind] : {std::pair{dataCsvButton_, dataexport::FileKind::Csv},
                                std::pair{dataXlsxButton_, dataexport::FileKind::Xlsx}}) {
        // `kind` is copied into the handler because the loop's variable is gone by the time of a
        // click. The handler reads dataExport_ at the click, so one set after construction is
        // used, and the dialog stays open when it returns false.
        connect(button, &QPushButton::clicked, this, [this, kind = kind] {
            RunCommand([this, kind] {
                if (dataExport_ && dataExport_(kind))
                    accept();
            });
        });
    }
}

// An empty handler hides the data box again.
void ChartExportDialog::SetDataExport(DataExport handler)
{
    dataExport_ = std::move(handler);
    dataBox_->setVisible(static_cast<bool>(dataExport_));
}

ChartImageFormat ChartExportDialog::SelectedFormat() const
{
    for (qsizetype i = 0; i < formatButtons_.size(); ++i) {
        if (formatButtons_[i]->isChecked())
            return ChartImageFormats()[i].format;
    }
    return ChartImageFormat::Png;
}

void ChartExportDialog::SelectFormat(ChartImageFormat format)
{
    // The buttons share an exclusive group, so checking one unchecks the former choice.
    for (qsizetype i = 0; i < formatButtons_.size(); ++i) {
        if (ChartImageFormats()[i].format == format)
            formatButtons_[i]->setChecked(true);
    }
}

QSize ChartExportDialog::SelectedSize() const
{
    return QSize(widthEdit_->value(), heightEdit_->value());
}

// Sets the height from the width while proportions are kept: at ratio 0.75 a width of 1000 gives
// 750. The result is held within 1..kMaxExportSide, so at the limits the proportion may be lost:
// at ratio 1.5 a width of 10000 gives 10000, not 15000.
void ChartExportDialog::WidthChanged(int width)
{
    if (adjusting_ || !keepAspect_->isChecked())
        return;
    // setValue makes the other box signal at once, which calls HeightChanged. Without the flag,
    // rounding could change the number being typed: at ratio 0.5 a width of 5 gives height 3,
    // which would turn the width into 6.
    adjusting_ = true;
    heightEdit_->setValue(qBound(1, qRound(width * aspect_), kMaxExportSide));
    adjusting_ = false;
}

void ChartExportDialog::HeightChanged(int height)
{
    if (adjusting_ || !keepAspect_->isChecked())
        return;
    adjusting_ = true;
    // The inverse of WidthChanged: at ratio 0.75 a height of 300 gives a width of 400.
    widthEdit_->setValue(qBound(1, qRound(height / aspect_), kMaxExportSide));
    adjusting_ = false;
}

void ChartExportDialog::CopyButtonClick()
{
    const QString error = CopyChartImage(chart_, SelectedFormat(), SelectedSize(), *QGuiApplication::clipboard());
    if (!error.isEmpty()) {
        prompts_.Error(error);
        return;
    }
    accept();
}

void ChartExportDialog::SaveButtonClick()
{
    const ChartFormatInfo& info = FormatInfo(SelectedFormat());
    FileDialogRequest request;
    request.title = QStringLiteral("Сохранить изображение графика");
    request.filter = info.filter;
    request.defaultSuffix = info.suffix;
    const QString name = QStringLiteral("График.") + info.suffix;
    // The first save offers the bare name; later ones offer it in the folder of the last
    // successful save.
    request.initialPath = LastFolder().isEmpty() ? name : QDir(LastFolder()).filePath(name);
    request.confirmOverwrite = true;
    const QString path = prompts_.SaveFileName(request);
    // An empty path means no file was chosen; the export dialog stays open with its settings.
    if (path.isEmpty())
        return;
    const QString error = SaveChartImage(chart_, info.format, SelectedSize(), path);
    if (!error.isEmpty()) {
        ReportFileError(prompts_, error);
        return;
    }
    // Remembered only after the file was written, so a folder where saving failed is not offered
    // next time.
    LastFolder() = QFileInfo(path).absolutePath();
    accept();
}

}  // namespace rm9::channels
