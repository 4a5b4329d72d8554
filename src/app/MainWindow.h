#pragma once

#include "acquisition/AcquisitionState.h"
#include "acquisition/Dispatcher.h"
#include "acquisition/IntervalTimer.h"
#include "acquisition/RecordingRun.h"
#include "acquisition/RunSpace.h"
#include "channels/ChannelPanel.h"
#include "common/Clock.h"
#include "common/Prompts.h"
#include "common/StatusPanels.h"
#include "export/ExportRows.h"

#include <QByteArrayView>
#include <QWidget>

#include <array>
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
namespace rm9::files {
class GraphFiles;
}
namespace rm9::journal {
class Journal;
class JournaledChannelPanel;
}
namespace rm9::link {
class ComPortMap;
class FrameDecoder;
class Port;
class SerialLink;
}
namespace rm9::table {
class MeasurementTable;
class TableWindow;
}
namespace rm9::sensorarray {
class IonStore;
class SensorArrayWindow;
}
namespace rm9::about {
class AboutBox;
}

namespace rm9::app {

class HintTracker;
class SleepGuard;
class SleepInhibitor;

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
    acquisition::FreeSpaceProbe freeSpace;
    // Holds sleep off while a run records on an open port; null: nothing is
    // asked of the system.
    SleepInhibitor* sleepInhibitor = nullptr;
};

// The main window: control panel, channel panel, chart and status bar.
class MainWindow : public QWidget, private StatusPanels, private acquisition::ReadingDisplay,
               private acquisition::RunView {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The windows made after this one, which its buttons open.
    void SetWindows(about::AboutBox* aboutBox, table::TableWindow* tableWindow,
                    sensorarray::SensorArrayWindow* sensorArrayWindow);

    QString WorkDir() const { return workDir_; }
    // The channels as the commands see them (through the journal, if any).
    channels::ChannelPanel& Channels();
    channels::ChartView& Chart() { return *chart_; }
    acquisition::AcquisitionState& State() { return state_; }
    acquisition::RecordingRun& Run() { return *run_; }
    acquisition::Dispatcher& Dispatch() { return *dispatcher_; }
    files::GraphFiles& GraphFiles() { return *graphFiles_; }
    link::FrameDecoder& Decoder() { return *decoder_; }
    link::SerialLink& Link() { return *link_; }
    QString StatusPanelText(int panel) const;
    // Puts the latest texts on the screen now instead of at the next turn of
    // the event loop.
    void FlushDisplay();
    // Saves the sensor-array store to ion_c.dsk in the work folder: empty, or
    // the text of the error box that tells why it failed.
    QString SaveIonState();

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
    void ReceiveBytes(QByteArrayView bytes);

protected:
    // Saves the state file; a failure is shown, and the window closes anyway.
    void closeEvent(QCloseEvent* event) override;

private:
    class ChannelWidgets;
    class DeferredTexts;

    void BuildControlPanel(QWidget* panel);
    QWidget* BuildChannelPanel();
    QWidget* BuildStatusBar();
    void OnChannelBoxToggled(int channel);
    // The graph file name and the automatic-save field, to the journal.
    void NoteAutoSave();
    // The run's recording state to the sleep guard and the disk-space watch.
    void FollowRecording();
    acquisition::RunSpaceFigures RunSpace() const;
    QPoint BesideTopLeft() const;

    // StatusPanels, ReadingDisplay, RunView
    void SetPanelText(int panel, const QString& text) override;
    void ShowReading(const QString& readingText) override;
    void SetStartStopCaption(const QString& text) override;
    void SetWindowCaption(const QString& text) override;
    void SetApplicationTitle(const QString& text) override;
    void SetAutoSaveText(const QString& text) override;

    MainWindowServices services_;
    QString workDir_;
    QChar separator_;

    acquisition::AcquisitionState state_;
    std::unique_ptr<acquisition::QtIntervalTimer> intervalTimer_;
    std::unique_ptr<ChannelWidgets> channels_;
    std::unique_ptr<journal::JournaledChannelPanel> journaledChannels_;
    channels::ChannelPanel* commandChannels_ = nullptr;  // journaled when there is a journal
    std::unique_ptr<files::GraphFiles> graphFiles_;
    std::unique_ptr<acquisition::RecordingRun> run_;
    std::unique_ptr<acquisition::Dispatcher> dispatcher_;
    std::unique_ptr<link::FrameDecoder> decoder_;
    std::unique_ptr<link::SerialLink> link_;
    std::unique_ptr<HintTracker> hints_;
    std::unique_ptr<DeferredTexts> texts_;
    std::unique_ptr<SleepGuard> sleepGuard_;
    std::unique_ptr<acquisition::QtIntervalTimer> spaceTimer_;
    std::unique_ptr<acquisition::RunSpaceWatch> spaceWatch_;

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
    int baudRate_ = 9600;
};

// The value of a spin field as the program reads it: a text that is not a
// whole number reads as the minimum; a number outside the range is brought into it.
int SpinValue(const QSpinBox& spin);

}  // namespace rm9::app
