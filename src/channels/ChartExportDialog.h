#pragma once

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include "export/ExportRows.h"

#include <functional>

class QCheckBox;
class QGroupBox;
class QClipboard;
class QCustomPlot;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace rm9 {
class Prompts;
}

namespace rm9::channels {

// The forms in which the chart's picture leaves the program. SVG and PDF are
// the vector forms every system reads.
enum class ChartImageFormat { Png, Bmp, Svg, Pdf };

struct ChartFormatInfo {
    ChartImageFormat format;
    QString caption;   // shown in the export dialog
    QString filter;    // save dialog filter, "Рисунок PNG (*.png)"
    QString suffix;    // "png"
    bool vector;
};

// The formats offered, bitmaps first.
const QList<ChartFormatInfo>& ChartImageFormats();
const ChartFormatInfo& FormatInfo(ChartImageFormat format);

inline constexpr int kMaxExportSide = 10000;

// The chart's size on screen (800 × 600 for a chart that has none yet).
QSize DefaultExportSize(const QCustomPlot& chart);

// The chart laid out on `size` pixels, as a picture. Null when the picture
// cannot be made (no memory for that size).
QImage RenderChartImage(QCustomPlot& chart, QSize size);

// The bytes of a file in `format` showing the chart laid out on `size`
// pixels (SVG and PDF: that many units and points). On failure the bytes are
// empty and `error` says why.
QByteArray RenderChartBytes(QCustomPlot& chart, ChartImageFormat format, QSize size, QString* error);

// Writes the chart to `path` whole or not at all. Returns an empty text on
// success, otherwise a message naming the file with the system's words.
QString SaveChartImage(QCustomPlot& chart, ChartImageFormat format, QSize size, const QString& path);

// Puts the chart's picture on the clipboard; SVG and PDF go there beside the
// picture under their own types. Returns an empty text on success.
QString CopyChartImage(QCustomPlot& chart, ChartImageFormat format, QSize size, QClipboard& clipboard);

// The chart's export dialog: format, size in pixels, copy to the clipboard
// or save to a file. It closes after a copy or save that succeeded; a failure
// is reported and the dialog stays open.
class ChartExportDialog : public QDialog {
    Q_OBJECT
public:
    ChartExportDialog(QCustomPlot& chart, Prompts& prompts, QWidget* owner = nullptr);

    ChartImageFormat SelectedFormat() const;
    void SelectFormat(ChartImageFormat format);
    QSize SelectedSize() const;

    // The controls a caller works as the user would (the dialog owns them).
    QSpinBox* WidthEdit() const { return widthEdit_; }
    QSpinBox* HeightEdit() const { return heightEdit_; }
    QPushButton* CopyButton() const { return copyButton_; }
    QPushButton* SaveButton() const { return saveButton_; }

    // The data part, "Данные: CSV (Excel)" and "Данные: XLSX": shown once a
    // handler is set. The handler exports the channels' points and returns
    // whether a file was written; then the dialog closes.
    using DataExport = std::function<bool(dataexport::FileKind kind)>;
    void SetDataExport(DataExport handler);
    QGroupBox* DataBox() const { return dataBox_; }
    QPushButton* DataCsvButton() const { return dataCsvButton_; }
    QPushButton* DataXlsxButton() const { return dataXlsxButton_; }

public slots:
    void CopyButtonClick();
    void SaveButtonClick();

private:
    void WidthChanged(int width);
    void HeightChanged(int height);

    QCustomPlot& chart_;
    Prompts& prompts_;
    QList<QRadioButton*> formatButtons_;
    QSpinBox* widthEdit_ = nullptr;
    QSpinBox* heightEdit_ = nullptr;
    QCheckBox* keepAspect_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QGroupBox* dataBox_ = nullptr;
    QPushButton* dataCsvButton_ = nullptr;
    QPushButton* dataXlsxButton_ = nullptr;
    double aspect_ = 0.75;  // height / width of the chart on screen
    bool adjusting_ = false;
    DataExport dataExport_;
};

}  // namespace rm9::channels
