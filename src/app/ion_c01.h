#pragma once

#include "acquisition/AcquisitionState.h"
#include "acquisition/Dispatcher.h"
#include "acquisition/IntervalTimer.h"
#include "acquisition/RecordingRun.h"
#include "channels/ChannelPanel.h"
#include "common/Clock.h"
#include "common/Prompts.h"
#include "common/StatusPanels.h"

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
namespace rm9::link {
class ComPortMap;
class FrameDecoder;
class Port;
class SerialLink;
}
namespace rm9::table {
class MeasurementTable;
class TForm3;
}
namespace rm9::sensorarray {
class IonStore;
class TForm4;
}
namespace rm9::about {
class TAboutBox;
}

namespace rm9::app {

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
};

// `Form1`, the main window: control panel, channel panel, chart and status bar.
class TForm1 : public QWidget, private StatusPanels, private acquisition::ReadingDisplay,
               private acquisition::RunView {
    Q_OBJECT
public:
    explicit TForm1(MainWindowServices services, QWidget* parent = nullptr);
    ~TForm1() override;

    // The windows made after this one, which its buttons open.
    void SetWindows(about::TAboutBox* aboutBox, table::TForm3* form3, sensorarray::TForm4* form4);

    QString WorkDir() const { return workDir_; }
    channels::ChannelPanel& Channels();
    channels::ChartView& Chart() { return *chart_; }
    acquisition::AcquisitionState& State() { return state_; }
    acquisition::RecordingRun& Run() { return *run_; }
    acquisition::Dispatcher& Dispatch() { return *dispatcher_; }
    files::GraphFiles& GraphFiles() { return *graphFiles_; }
    link::FrameDecoder& Decoder() { return *decoder_; }
    QString StatusPanelText(int panel) const;
    // Puts the latest texts on the screen now instead of at the next turn of
    // the event loop.
    void FlushDisplay();

public Q_SLOTS:
    void FormCreate();
    void BitBtn7Click();      // Вкл / Откл
    void ComboBox2Change();   // speed
    void BitBtn1Click();      // Табл
    void Button1Click();      // Гексатон
    void Button2Click();      // Чтение
    void Button3Click();      // Запись
    void Button4Click();      // Печать
    void Button5Click();      // Экспорт
    void Button6Click();      // Фильтр
    void Button7Click();      // ?
    void Button8Click();      // Старт / Стоп
    void Button9Click();      // Файл
    void Button18Click();     // Очистка
    void Edit1KeyPress();     // Enter in Y or dY
    void Timer1Timer();
    void ApplyYRange();
    void ShowHint(const QString& hint);
    // The port's receive event: the decoder, and through it the dispatch.
    void CommPortDriver1ReceiveData(QByteArrayView bytes);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class ChannelWidgets;
    class DeferredTexts;

    void BuildControlPanel(QWidget* panel);
    QWidget* BuildChannelPanel();
    QWidget* BuildStatusBar();
    void CheckBoxClick(int channel);
    QPoint BesideTopLeft() const;

    // StatusPanels, ReadingDisplay, RunView
    void SetPanelText(int panel, const QString& text) override;
    void ShowReading(const QString& readingText) override;
    void SetButton8Caption(const QString& text) override;
    void SetWindowCaption(const QString& text) override;
    void SetApplicationTitle(const QString& text) override;
    void SetAutoSaveText(const QString& text) override;

    MainWindowServices services_;
    QString workDir_;
    QChar separator_;

    acquisition::AcquisitionState state_;
    std::unique_ptr<acquisition::QtIntervalTimer> timer1_;
    std::unique_ptr<ChannelWidgets> channels_;
    std::unique_ptr<files::GraphFiles> graphFiles_;
    std::unique_ptr<acquisition::RecordingRun> run_;
    std::unique_ptr<acquisition::Dispatcher> dispatcher_;
    std::unique_ptr<link::FrameDecoder> decoder_;
    std::unique_ptr<link::SerialLink> link_;
    std::unique_ptr<HintTracker> hints_;
    std::unique_ptr<DeferredTexts> texts_;

    about::TAboutBox* aboutBox_ = nullptr;
    table::TForm3* form3_ = nullptr;
    sensorarray::TForm4* form4_ = nullptr;

    channels::ChartView* chart_ = nullptr;
    QComboBox* comboBox1_ = nullptr;
    QComboBox* comboBox2_ = nullptr;
    QPushButton* bitBtn7_ = nullptr;
    QPushButton* button8_ = nullptr;
    QLineEdit* edit1_ = nullptr;
    QLineEdit* edit2_ = nullptr;
    QLabel* staticText24_ = nullptr;
    QLabel* staticText6_ = nullptr;
    QSpinBox* spinEdit1_ = nullptr;
    QSpinBox* spinEdit2_ = nullptr;
    QSpinBox* spinEdit3_ = nullptr;
    std::array<int, 4> panelSlots_{};
    int readoutSlot_ = 0;
    int baudRate_ = 9600;
};

// The value of a spin field as the program reads it: a text that is not a
// whole number reads as the minimum; a number outside the range is brought into it.
int SpinValue(const QSpinBox& spin);

}  // namespace rm9::app
