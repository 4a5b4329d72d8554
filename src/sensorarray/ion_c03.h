#pragma once

#include "sensorarray/IonStore.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace rm9 {
class Clock;
class Prompts;
}

namespace rm9::sensorarray {

// The sensor-array window "Гексатон": the value grid, the four capture
// toggles, "Результат" and "Отчет". Created once; closing it only hides it.
class TForm4 : public QWidget {
    Q_OBJECT
public:
    TForm4(IonStore& store, Prompts& prompts, const Clock& clock, QWidget* parent = nullptr);

    // Places the window's outer top-left corner at `outerTopLeft` (screen
    // coordinates), shows it and brings it to the front.
    void ShowAt(const QPoint& outerTopLeft);

    // The grid's texts as shown, including text typed but not committed.
    QString CellText(int column, int row) const;

    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QLabel* StaticText1 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;

public slots:
    void FormCreate();
    void FormShow();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    // Only Enter (character 13) is handled: the current cell's text is
    // committed and the grid redrawn from the store.
    void StringGrid1KeyPress(QChar key);
    void RefreshGrid();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ToggleCapture(Step step);
    QPushButton* CaptureButton(Step step) const;
    void ApplyOuterSize();

    IonStore& store_;
    Prompts& prompts_;
    const Clock& clock_;
};

}  // namespace rm9::sensorarray
