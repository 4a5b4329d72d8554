#pragma once

#include "sensorarray/IonStore.h"

#include <QWidget>

class QPushButton;
class QTableWidget;

namespace rm9 {
class Clock;
class Prompts;
}

namespace rm9::sensorarray {

// The sensor-array window "Гексатон": the value grid, the four capture
// toggles, "Результат" and "Отчет". Created once; closing it only hides it.
class SensorArrayWindow : public QWidget {
    Q_OBJECT
public:
    SensorArrayWindow(IonStore& store, Prompts& prompts, const Clock& clock, QWidget* parent = nullptr);

    // Places the window's outer top-left corner at `outerTopLeft` (screen
    // coordinates), shows it and brings it to the front.
    void ShowAt(const QPoint& outerTopLeft);

    // The grid's texts as shown, including text typed but not committed.
    QString CellText(int column, int row) const;

public slots:
    // "Ek1", "Ek2", "Ex1", "Ex2": each starts or stops the capture of its
    // step; while one step captures, the other three toggles are disabled.
    void ToggleEk1Capture();
    void ToggleEk2Capture();
    void ToggleEx1Capture();
    void ToggleEx2Capture();
    // "Результат": computes the results and redraws the grid.
    void ComputeResults();
    // "Отчет": asks for a file and writes the grid into it as shown. A file
    // that cannot be written throws IoError.
    void WriteReport();
    void RefreshGrid();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The header row from the store; no step captures.
    void ShowHeadersAndStopCaptures();
    // Enter in the grid: the current cell's text is committed and the grid
    // redrawn from the store.
    void CommitCurrentCell();
    void ToggleCapture(Step step);
    QPushButton* CaptureButton(Step step) const;

    IonStore& store_;
    Prompts& prompts_;
    const Clock& clock_;
    QPushButton* ek1Button_ = nullptr;
    QPushButton* ek2Button_ = nullptr;
    QPushButton* ex1Button_ = nullptr;
    QPushButton* ex2Button_ = nullptr;
    QPushButton* resultsButton_ = nullptr;
    QPushButton* reportButton_ = nullptr;
    QTableWidget* grid_ = nullptr;
};

}  // namespace rm9::sensorarray
