#pragma once

// The main window: the control panel, the channel rows, the chart and the
// status bar. It shows its Session (which owns the road of the data) and
// forwards the user's commands to it; it holds no part of that road.

#include "app/Session.h"
#include "export/ExportRows.h"

#include <QByteArrayView>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace rm9::channels {
class ChartView;
}
namespace rm9::link {
class ComPortMap;
}
namespace rm9::table {
class TableWindow;
}
namespace rm9::sensorarray {
class SensorArrayWindow;
}
namespace rm9::about {
class AboutBox;
}

namespace rm9::app {

class WindowChannelPanel;
class DeferredTexts;
class HintTracker;

// What the main window is built with; the program passes the real ones,
// tests pass fakes.
struct MainWindowServices {
    Prompts& prompts;
    const Clock& clock;
    link::Port& port;
    const link::ComPortMap& ports;
    table::MeasurementTable& table;
    sensorarray::IonStore& ionStore;
    // The start-up folder, fixed before the window is made (tests pass their own).
    QString startDirectory;
    // The hidden "Гексатон" button is shown only when asked for.
    bool showSensorArrayButton = false;
    // The crash journal, when the program keeps one: every change of the
    // channels' points is written to it.
    journal::Journal* journal = nullptr;
    // The free space of a folder's volume, checked while a run records;
    // empty: the system's.
    acquisition::FreeSpaceProbe freeSpace = {};
    // Holds sleep off while a run records on an open port; null: nothing is
    // asked of the system.
    SleepInhibitor* sleepInhibitor = nullptr;
    // The chart's display-pace clock in milliseconds; empty: a steady clock
    // (tests pass their own, so that no frame waits on real time).
    std::function<qint64()> frameClockMs = {};
};

class MainWindow : public QWidget, private SessionView {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The windows made after this one, which its buttons open.
    void SetWindows(about::AboutBox* aboutBox, table::TableWindow* tableWindow,
                    sensorarray::SensorArrayWindow* sensorArrayWindow);

    // The session the window shows; the accessors below forward to it.
    app::Session& Session() { return *session_; }
    QString WorkDir() const { return session_->WorkDir(); }
    channels::ChannelPanel& Channels() { return session_->Channels(); }
    channels::ChartView& Chart() { return *chart_; }
    acquisition::AcquisitionState& State() { return session_->State(); }
    // The clock the session counts on (TimeOriginMs is on its monotonic scale).
    const Clock& SessionClock() const { return services_.clock; }
    acquisition::RecordingRun& Run() { return session_->Run(); }
    acquisition::Dispatcher& Dispatch() { return session_->Dispatch(); }
    files::GraphFiles& GraphFiles() { return session_->GraphFiles(); }
    link::FrameDecoder& Decoder() { return session_->Decoder(); }
    link::SerialLink& Link() { return session_->Link(); }
    QString StatusPanelText(int panel) const;
    // Puts the latest texts on the screen now instead of at the next turn of
    // the event loop.
    void FlushDisplay();
    // Saves the sensor-array store to ion_c.dsk in the work folder: empty, or
    // the text of the error box that tells why it failed.
    QString SaveIonState() { return session_->SaveIonState(); }

public Q_SLOTS:
    // The start-up steps: work folder, state file, position, decoder, port and
    // speed lists, series, Y range, hints, interval gate, title.
    void RunStartUpSteps();
    void ToggleConnection();        // "Вкл" / "Откл"
    void ChangeSpeed();             // a speed chosen or typed in the speed list
    void OpenTableWindow();         // "Табл"
    void OpenSensorArrayWindow();   // "Гексатон"
    void LoadGraphFile();           // "Чтение"
    void SaveGraphFiles();          // "Запись"
    void PrintChart();              // "Печать"
    void ExportChart();             // "Экспорт"
    // The marked channels as a spreadsheet file (the export dialog's data
    // part, the chart's menu); true when a file was written.
    bool ExportChannelData(dataexport::FileKind kind, QWidget* owner);
    void SmoothMarkedChannels();    // "Фильтр"
    void ShowAboutBox();            // "?"
    void StartStopRun();            // "Старт" / "Стоп"
    void ChooseAutoSaveFile();      // "Файл"
    void ClearGraphs();             // "Очистка"
    void OnYRangeEntered();         // Enter in Y or dY
    void OnIntervalTimeout();
    void ApplyYRange();
    void ShowHint(const QString& hint);
    // The port's bytes: the decoder, and through it the dispatch.
    void ReceiveBytes(QByteArrayView bytes) { session_->ReceiveBytes(bytes); }

protected:
    // Saves the state file; a failure is shown, and the window closes anyway.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControlPanel(QWidget* panel);
    void BuildControlRow2(QWidget* panel);
    void BuildControlRow3(QWidget* panel);
    void ConnectControlPanel(QWidget* panel);
    QWidget* BuildChannelPanel();
    QWidget* BuildStatusBar();
    QPoint BesideTopLeft() const;

    // SessionView: the texts of the session's data.
    void SetPanelText(int panel, const QString& text) override;
    void SetPanelTextLazy(int panel, const LazyText& text) override;
    void ShowReading(const QString& readingText) override;
    void ShowReadingLazy(const LazyText& reading) override;
    void SetStartStopCaption(const QString& text) override;
    void SetWindowCaption(const QString& text) override;
    void SetCountdownCaption(const QString& text) override;
    void SetAutoSaveText(const QString& text) override;
    void DeliveryDecoded() override;

    MainWindowServices services_;
    QChar separator_;

    std::unique_ptr<DeferredTexts> texts_;
    std::unique_ptr<WindowChannelPanel> rows_;
    std::unique_ptr<app::Session> session_;
    std::unique_ptr<HintTracker> hints_;

    about::AboutBox* aboutBox_ = nullptr;
    table::TableWindow* tableWindow_ = nullptr;
    sensorarray::SensorArrayWindow* sensorArrayWindow_ = nullptr;

    channels::ChartView* chart_ = nullptr;
    QComboBox* portList_ = nullptr;
    QComboBox* speedList_ = nullptr;
    QPushButton* connectButton_ = nullptr;
    QPushButton* startStopButton_ = nullptr;
    QLineEdit* dYEdit_ = nullptr;
    QLineEdit* yEdit_ = nullptr;
    QLabel* bigReadout_ = nullptr;
    QLabel* autoSaveLabel_ = nullptr;
    QSpinBox* intervalSpin_ = nullptr;
    QSpinBox* runLengthSpin_ = nullptr;
    QSpinBox* filterSpin_ = nullptr;
    std::array<int, 4> panelSlots_{};
    int readoutSlot_ = 0;
};

// The value of a spin field as the program reads it: a text that is not a
// whole number reads as the minimum; a number outside the range is brought into it.
int SpinValue(const QSpinBox& spin);

}  // namespace rm9::app
