// The main window: made with its session, the controls connected, and the
// user's commands forwarded to the session and the other windows (the
// widgets' places are in MainWindowLayout.cpp).
#include "app/MainWindow.h"

#include "about/AboutBox.h"
#include "app/WindowChannelPanel.h"
#include "app/DeferredTexts.h"
#include "app/HintTracker.h"
#include "app/QtPrompts.h"
#include "channels/ChartExportDialog.h"
#include "export/DataExportCommands.h"
#include "channels/ChartPrint.h"
#include "channels/ChartView.h"
#include "channels/FilterSeries.h"
#include "common/Command.h"
#include "common/LocaleText.h"
#include "common/OuterSizeKeeper.h"
#include "link/ComPorts.h"
#include "link/FrameDecoder.h"
#include "link/SerialLink.h"
#include "sensorarray/SensorArrayWindow.h"
#include "table/TableWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace rm9::app {

// Reads the text as it stands in the field, without prefix or suffix, so a half-typed number
// counts at once. In a field ranging from 1 to 60, "75" gives 60 and an empty text gives 1.
int SpinValue(const QSpinBox& spin)
{
    bool ok = false;
    const int value = spin.cleanText().trimmed().toInt(&ok);
    // A number too large for an int fails the conversion as well, so it gives the minimum and not
    // the maximum.
    if (!ok)
        return spin.minimum();
    return std::clamp(value, spin.minimum(), spin.maximum());
}

// The order of construction matters: the chart comes first, then the texts that ask it for
// redraws, then the rows that use both, then the session that writes to the rows. Channels(),
// State(), Run() and the other forwarding accessors dereference session_, so nothing may call them
// before it is made.
MainWindow::MainWindow(MainWindowServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), separator_(SystemDecimalSeparator())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Ривомер-9"));
    setFont(QFont(QStringLiteral("Times New Roman Cyr"), -1));
    // Read back after the first setFont so that the copy keeps the family; the size is then fixed
    // in pixels.
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);
    new OuterSizeKeeper(*this, QSize(590, 442), OuterSizeKeeper::When::FirstShow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* controlPanel = new QFrame(this);
    controlPanel->setObjectName(QStringLiteral("Panel1"));
    controlPanel->setFixedHeight(83);
    controlPanel->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(controlPanel);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    chart_ = new channels::ChartView(this, services_.frameClockMs);
    // The texts and the chart go to the screen in the same frames: one paint for all.
    texts_ = std::make_unique<DeferredTexts>(services_.clock, [this](const QString& caption) { setWindowTitle(caption); },
                                             [this] { chart_->RequestRedraw(channels::RedrawCause::Texts); });
    // Closes the loop with the callback above: a changed text asks the chart for a redraw, and the
    // chart's frame calls back here to show the texts waiting by then.
    chart_->SetFrameHook([this] { texts_->Show(); });
    chart_->SetDataExport([this](dataexport::FileKind kind) {
        RunCommand([this, kind] { ExportChannelData(kind, this); });
    });
    rows_ = std::make_unique<WindowChannelPanel>(*chart_, *texts_);
    // SessionView is a private base, so the conversion is allowed only inside this class;
    // make_unique could not do it from *this.
    SessionView& view = *this;  // the window shows the session's texts
    session_ = std::make_unique<app::Session>(
        SessionServices{services_.prompts, services_.clock, services_.port, services_.table, services_.ionStore,
                        services_.journal, services_.freeSpace, services_.sleepInhibitor},
        *rows_, view, this);
    connect(session_.get(), &app::Session::RecordingChanged, chart_, &channels::ChartView::SetRecording);
    middle->addWidget(BuildChannelPanel());
    middle->addWidget(chart_, 1);
    layout->addLayout(middle, 1);
    layout->addWidget(BuildStatusBar());
    // Building comes before connecting: ConnectControlPanel looks the buttons up by object name
    // and uses the field pointers directly.
    BuildControlPanel(controlPanel);
    ConnectControlPanel(controlPanel);
    // The controls stand at fixed places: the window never gets so narrow
    // that the panel clips one, hidden ones included.
    int controlsRight = 0;
    // Only direct children count, since their geometry is in the panel's own coordinates. right()
    // is the last pixel inside, hence the 1: a control at x 500, 75 wide, has right() 574 and
    // needs 575.
    for (const QWidget* control : controlPanel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        controlsRight = std::max(controlsRight, control->geometry().right() + 1);
    controlPanel->setMinimumWidth(controlsRight + controlPanel->frameWidth());

    RunStartUpSteps();
}

// Defaulted here because the header only forward-declares the types held by unique_ptr. Members go
// in reverse order of declaration, so the session is destroyed before the rows and texts it writes
// to.
MainWindow::~MainWindow() = default;

void MainWindow::ConnectControlPanel(QWidget* p)
{
    const auto button = [p](const char* name) {
        // A name that matches no direct child gives null; connect then only prints a warning and
        // the button does nothing.
        return p->findChild<QPushButton*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    };
    const auto on = [this, &button](const char* name, void (MainWindow::*command)()) {
        connect(button(name), &QPushButton::clicked, this, Command(this, command));
    };
    on("BitBtn7", &MainWindow::ToggleConnection);
    // Fires for typed text as well as for a choice, so ChangeSpeed also sees unfinished entries.
    connect(speedList_, &QComboBox::currentTextChanged, this, &MainWindow::ChangeSpeed);
    on("BitBtn1", &MainWindow::OpenTableWindow);
    on("Button1", &MainWindow::OpenSensorArrayWindow);
    on("Button2", &MainWindow::LoadGraphFile);
    on("Button3", &MainWindow::SaveGraphFiles);
    on("Button4", &MainWindow::PrintChart);
    on("Button5", &MainWindow::ExportChart);
    on("Button6", &MainWindow::SmoothMarkedChannels);
    on("Button7", &MainWindow::ShowAboutBox);
    on("Button8", &MainWindow::StartStopRun);
    on("Button9", &MainWindow::ChooseAutoSaveFile);
    on("Button18", &MainWindow::ClearGraphs);
    // The Y fields take effect on Enter only, unlike the spin fields below, which pass on each
    // edit.
    connect(dYEdit_, &QLineEdit::returnPressed, this, Command(this, &MainWindow::OnYRangeEntered));
    connect(yEdit_, &QLineEdit::returnPressed, this, Command(this, &MainWindow::OnYRangeEntered));
    // textChanged passes on every edit through SpinValue: typing 30 into an empty field sends 3
    // and then 30, if the range allows both.
    connect(intervalSpin_, &QSpinBox::textChanged, this,
            [this] { session_->Dispatch().SetIntervalSeconds(SpinValue(*intervalSpin_)); });
    connect(runLengthSpin_, &QSpinBox::textChanged, this,
            [this] { session_->Run().SetRunLength(SpinValue(*runLengthSpin_)); });
}

void MainWindow::RunStartUpSteps()
{
    session_->Start(services_.startDirectory);
    move(10, 10);
    portList_->setCurrentIndex(0);
    {
        // Selecting from code does not run the speed list's change handling.
        const QSignalBlocker block(speedList_);
        speedList_->setCurrentIndex(0);
    }
    // Channels are numbered from 1. This brings each series' active flag into line with its
    // channel's mark.
    for (int k = 1; k <= channels::kChannelCount; ++k)
        Channels().SeriesOf(k).SetActive(Channels().IsMarked(k));
    ApplyYRange();
    hints_ = std::make_unique<HintTracker>([this](const QString& hint) { ShowHint(hint); });
    app::SetApplicationTitle(QStringLiteral("RM-9"));
}

// The pointers are kept without ownership. They are null until this call, and the methods that
// open these windows do nothing while they are.
void MainWindow::SetWindows(about::AboutBox* aboutBox, table::TableWindow* tableWindow,
                            sensorarray::SensorArrayWindow* sensorArrayWindow)
{
    aboutBox_ = aboutBox;
    tableWindow_ = tableWindow;
    sensorArrayWindow_ = sensorArrayWindow;
}

QString MainWindow::StatusPanelText(int panel) const
{
    // Panels are numbered from 0 to 3. A negative number becomes a huge index, so at() throws for
    // it as for one too large.
    return texts_->Text(panelSlots_.at(static_cast<size_t>(panel)));
}

// Shows the texts without waiting for a chart frame; RestoreRun ends with it so that the restored
// state is visible at once.
void MainWindow::FlushDisplay()
{
    texts_->Show();
}

void MainWindow::ToggleConnection()
{
    // The link itself decides the direction, not the button's caption.
    if (Link().IsOpen()) {
        session_->Disconnect();
        portList_->setEnabled(true);
        connectButton_->setText(QStringLiteral("Вкл"));
        return;
    }
    // After a failed connection the port list stays enabled and the caption unchanged, so the user
    // can pick another port and try again.
    if (!session_->Connect(services_.ports.DeviceFor(portList_->currentText())))
        return;
    portList_->setEnabled(false);
    connectButton_->setText(QStringLiteral("Откл"));
}

void MainWindow::ChangeSpeed()
{
    // A typed text that names no speed leaves the speed as it is.
    const QString text = speedList_->currentText().trimmed();
    const QStringList items = link::SpeedItems();
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].trimmed() == text) {
            // The position in SpeedItems() is also the key for the baud rate, so the two must keep
            // the same order. An item with no rate leaves the speed unchanged.
            if (const auto baud = link::SpeedBaudRate(i))
                session_->SetBaudRate(*baud);
            return;
        }
    }
}

QPoint MainWindow::BesideTopLeft() const
{
    // Outer window corners: the table and sensor-array windows open 108 right
    // and 82 down from the main window.
    return frameGeometry().topLeft() + QPoint(108, 82);
}

void MainWindow::OpenTableWindow()
{
    if (tableWindow_)
        tableWindow_->ShowAt(BesideTopLeft());
}

void MainWindow::OpenSensorArrayWindow()
{
    if (sensorArrayWindow_)
        sensorArrayWindow_->ShowAt(BesideTopLeft());
}

void MainWindow::LoadGraphFile()
{
    session_->LoadGraphFile();
}

void MainWindow::SaveGraphFiles()
{
    session_->SaveGraphFiles();
}

void MainWindow::PrintChart()
{
    channels::ShowChartPrintPreview(*chart_, this, &services_.prompts);
}

void MainWindow::ExportChart()
{
    channels::ChartExportDialog dialog(*chart_, services_.prompts, this);
    // The callback refers to the dialog on this stack frame, which lives until exec() returns. The
    // dialog gets the result of the export, while the chart's menu callback drops it.
    dialog.SetDataExport([this, &dialog](dataexport::FileKind kind) { return ExportChannelData(kind, &dialog); });
    dialog.exec();
}

bool MainWindow::ExportChannelData(dataexport::FileKind kind, QWidget* owner)
{
    dataexport::RunContext run;
    // Elapsed times count on the monotonic clock from timeOriginMs.
    const acquisition::AcquisitionState& state = State();
    // Turns the monotonic origin into clock time: with the origin at 5000 ms and the monotonic
    // clock at 65000, the sum is -60000, one minute before now. The origin may be negative after a
    // restore, as SetRecoveredTimeOrigin applies the inverse formula to a run that can be older
    // than the monotonic scale.
    run.origin = services_.clock.Now().addMSecs(state.timeOriginMs - services_.clock.MonotonicMs());
    run.port = portList_->currentText();
    run.speed = speedList_->currentText();
    run.withoutClock = state.channelsWithoutClock;
    return dataexport::ExportChannels(kind, Channels(), run, services_.prompts, owner);
}

void MainWindow::SmoothMarkedChannels()
{
    channels::FilterMarkedChannels(Channels(), SpinValue(*filterSpin_));
}

void MainWindow::ShowAboutBox()
{
    if (aboutBox_)
        aboutBox_->exec();
}

void MainWindow::StartStopRun()
{
    Run().StartStop();
}

void MainWindow::ChooseAutoSaveFile()
{
    session_->ChooseAutoSaveFile();
}

void MainWindow::ClearGraphs()
{
    Run().Clear();
}

void MainWindow::OnYRangeEntered()
{
    ApplyYRange();
}

void MainWindow::ApplyYRange()
{
    // The result holds an optional text for each field; one without a text keeps what the user
    // typed.
    const channels::YRangeEdits edits = channels::ApplyYRange(
        chart_->YRange(), services_.prompts, yEdit_->text(), dYEdit_->text(), separator_);
    if (edits.yText)
        yEdit_->setText(*edits.yText);
    if (edits.dYText)
        dYEdit_->setText(*edits.dYText);
}

void MainWindow::OnIntervalTimeout()
{
    Dispatch().OnIntervalTimeout();
}

void MainWindow::ShowHint(const QString& hint)
{
    texts_->Set(panelSlots_[2], hint);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The close is never refused, but potentials that could not be kept are
    // not lost in silence: the user reads why before the program ends.
    if (const QString error = SaveIonState(); !error.isEmpty())
        services_.prompts.Error(error);
    event->accept();
    // The session ends only after its state has been saved and the user has seen any error.
    session_->End();
    // Ends the event loop explicitly, as the program's other windows may still be open.
    QCoreApplication::quit();
}

void MainWindow::SetPanelText(int panel, const QString& text)
{
    texts_->Set(panelSlots_.at(static_cast<size_t>(panel)), text);
}

void MainWindow::SetPanelTextLazy(int panel, const LazyText& text)
{
    texts_->SetLazy(panelSlots_.at(static_cast<size_t>(panel)), text);
}

void MainWindow::ShowReading(const QString& readingText)
{
    // One reading feeds two places, the first status panel and the separate readout, so both must
    // be set together here and in the lazy variant.
    texts_->Set(panelSlots_[0], readingText);
    texts_->Set(readoutSlot_, readingText);
}

void MainWindow::ShowReadingLazy(const LazyText& reading)
{
    texts_->SetLazy(panelSlots_[0], reading);
    texts_->SetLazy(readoutSlot_, reading);
}

void MainWindow::SetStartStopCaption(const QString& text)
{
    // Set on the button directly, like the automatic-save label, so it does not wait for the
    // texts' next frame.
    startStopButton_->setText(text);
}

void MainWindow::SetWindowCaption(const QString& text)
{
    // Reaches the title bar through the setWindowTitle callback given to texts_ in the
    // constructor.
    texts_->SetCaption(text);
}

void MainWindow::SetCountdownCaption(const QString& text)
{
    texts_->SetCaption(text, true);
}

void MainWindow::SetAutoSaveText(const QString& text)
{
    autoSaveLabel_->setText(text);
}

void MainWindow::DeliveryDecoded()
{
    // The frame these bytes asked for is drawn in this turn when it is due.
    chart_->RequestRedraw(channels::RedrawCause::DataHandled);
}

}  // namespace rm9::app
