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
class TForm2;

// The table window "Таблица": the grid of the measurement table and its
// buttons. It stays on top; closing it only hides it, and a capture that is
// open goes on meanwhile. The grid follows the table cell by cell.
class TForm3 final : public QWidget {
    Q_OBJECT

public:
    TForm3(MeasurementTable& table, TForm2& report, Prompts& prompts, const Clock& clock,
           QWidget* parent = nullptr);

    // "Табл" of the main window: places the window's outer top-left corner at
    // `frameTopLeft` (screen coordinates), shows it and brings it to the front.
    void ShowAt(const QPoint& frameTopLeft);

public slots:
    // Grid geometry (column 0 40 pixels) and the buttons as the table has them.
    // The table's own start-up (headers, no filled row) is its constructor.
    void FormCreate();
    // "Старт"
    void BitBtn1Click();
    // "Стоп"
    void BitBtn2Click();
    // "Отчет 2 ": fills the report window and brings it to the front.
    void BitBtn3Click();
    // "Отчет 1": asks for a file and writes the report into it whole. A file
    // that cannot be written throws IoError with the system's text and leaves
    // a former file as it was.
    void BitBtn4Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowButtonStates();

    MeasurementTable& table_;
    TForm2& report_;
    Prompts& prompts_;
    const Clock& clock_;
    TableGridModel* model_;
    QPushButton* bitBtn1_;
    QPushButton* bitBtn2_;
    QPushButton* bitBtn3_;
    QPushButton* bitBtn4_;
    QTableView* stringGrid1_;
    QString lastReportPath_;
    bool shownBefore_ = false;
};

}  // namespace rm9::table
