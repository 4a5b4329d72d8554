#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

class QPushButton;
class QTableView;

namespace rm9 {
class Clock;
class Prompts;
}  // namespace rm9

namespace rm9::table {

class MeasurementTable;
class TableGridModel;
class ReportWindow;

// The table window "Таблица": the grid of the measurement table and its
// buttons. It stays on top; closing it only hides it, and a capture that is
// open goes on meanwhile. The grid follows the table cell by cell.
class TableWindow final : public QWidget {
    Q_OBJECT

public:
    TableWindow(MeasurementTable& table, ReportWindow& report, Prompts& prompts, const Clock& clock,
                QWidget* parent = nullptr);

    // "Табл" of the main window: places the window's outer top-left corner at
    // `frameTopLeft` (screen coordinates), shows it and brings it to the front.
    void ShowAt(const QPoint& frameTopLeft);

public slots:
    // "Старт": opens the next row for capture.
    void StartRowCapture();
    // "Стоп": counts the open row and ends the capture.
    void StopRowCapture();
    // "Отчет 2 ": fills the report window and brings it to the front.
    void OpenReport2();
    // "Отчет 1": asks for a file and writes the report into it whole. A file
    // that cannot be written throws IoError with the system's text and leaves
    // a former file as it was.
    void WriteReport1();
    // "CSV" and "XLSX": the grid as a spreadsheet file.
    void ExportCsv();
    void ExportXlsx();

private:
    // Grid geometry (column 0 40 pixels) and the buttons as the table has them.
    // The table's own start-up (headers, no filled row) is its constructor.
    void SetUpGridAndButtons();
    void ShowButtonStates();

    MeasurementTable& table_;
    ReportWindow& report_;
    Prompts& prompts_;
    const Clock& clock_;
    TableGridModel* model_;
    QPushButton* startButton_;
    QPushButton* stopButton_;
    QPushButton* report2Button_;
    QPushButton* report1Button_;
    QPushButton* csvButton_;
    QPushButton* xlsxButton_;
    QTableView* grid_;
    QString lastReportPath_;
};

}  // namespace rm9::table
