#include "app/MainWindow.h"

#include "about/AboutBox.h"
#include "app/CountsTip.h"
#include "app/HintTracker.h"
#include "app/QtPrompts.h"
#include "app/SleepGuard.h"
#include "app/SteadyLabel.h"
#include "channels/ChartExportDialog.h"
#include "export/DataExportCommands.h"
#include "channels/ChartPrint.h"
#include "channels/ChartView.h"
#include "channels/FilterSeries.h"
#include "common/Command.h"
#include "common/LocaleText.h"
#include "common/OuterSizeKeeper.h"
#include "common/SaveFile.h"
#include "files/GraphFiles.h"
#include "journal/Journal.h"
#include "journal/JournaledChannelPanel.h"
#include "link/ComPorts.h"
#include "link/FrameDecoder.h"
#include "link/SerialLink.h"
#include "sensorarray/IonStore.h"
#include "sensorarray/SensorArrayWindow.h"
#include "table/MeasurementTable.h"
#include "table/TableWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace rm9::app {

int SpinValue(const QSpinBox& spin)
{
    bool ok = false;
    const int value = spin.cleanText().trimmed().toInt(&ok);
    if (!ok)
        return spin.minimum();
    return std::clamp(value, spin.minimum(), spin.maximum());
}

// Texts that change with every measurement (status panels, readouts, labels,
// the caption) are kept here and put on the screen at display pace, in the
// chart's frames (see DisplayPace), however many measurements arrive: setting a label's text costs
// far more than decoding the frame. Reads see the latest text at once; the
// screen shows the latest text of each at the next frame.
class MainWindow::DeferredTexts final {
public:
    // requestFrame asks for the next frame, which calls Show().
    DeferredTexts(std::function<void(const QString&)> setCaption, std::function<void()> requestFrame)
        : setCaption_(std::move(setCaption)), requestFrame_(std::move(requestFrame))
    {
    }
    int Add(QLabel* label)
    {
        // Opaque: a new text repaints the label alone, not the panel under it.
        label->setAutoFillBackground(true);
        slots_.push_back({label, label->text(), false});
        return static_cast<int>(slots_.size()) - 1;
    }
    void Set(int slot, const QString& text)
    {
        Slot& s = slots_[static_cast<size_t>(slot)];
        if (s.text == text)
            return;
        s.text = text;
        s.dirty = true;
        requestFrame_();
    }
    const QString& Text(int slot) const { return slots_[static_cast<size_t>(slot)].text; }
    void SetCaption(const QString& text)
    {
        if (captionSet_ && text == caption_)
            return;  // the countdown repeats the same caption many times a second
        captionSet_ = true;
        caption_ = text;
        captionDirty_ = true;
        requestFrame_();
    }
    void Show()
    {
        for (Slot& s : slots_) {
            if (s.dirty) {
                s.label->setText(s.text);
                s.dirty = false;
            }
        }
        if (captionDirty_) {
            captionDirty_ = false;
            setCaption_(caption_);
        }
    }

private:
    struct Slot {
        QLabel* label;
        QString text;
        bool dirty;
    };
    std::vector<Slot> slots_;
    QString caption_;
    bool captionDirty_ = false;
    bool captionSet_ = false;
    std::function<void(const QString&)> setCaption_;
    std::function<void()> requestFrame_;
};

// The eight channel rows: box, number label, swatch and readout, and the
// chart's series.
class MainWindow::ChannelWidgets final : public channels::ChannelPanel {
public:
    struct Row {
        QCheckBox* box = nullptr;
        QLabel* numberLabel = nullptr;
        QFrame* swatch = nullptr;
        QLabel* readout = nullptr;
        int labelSlot = 0;
        int readoutSlot = 0;
    };
    ChannelWidgets(channels::ChartView& chart, DeferredTexts& texts) : chart_(chart), texts_(texts) {}

    bool IsMarked(int k) const override { return row(k).box->isChecked(); }
    // Setting the box runs its click handling, only when the state changes.
    void SetMarked(int k, bool marked) override { row(k).box->setChecked(marked); }
    QString NumberLabel(int k) const override { return texts_.Text(row(k).labelSlot); }
    void SetNumberLabel(int k, const QString& text) override { texts_.Set(row(k).labelSlot, text); }
    QString Readout(int k) const override { return texts_.Text(row(k).readoutSlot); }
    void SetReadout(int k, const QString& text) override { texts_.Set(row(k).readoutSlot, text); }
    channels::Series& SeriesOf(int k) override { return chart_.SeriesOf(k); }

    std::array<Row, channels::kChannelCount> rows;

private:
    const Row& row(int k) const { return rows.at(static_cast<size_t>(k - 1)); }
    channels::ChartView& chart_;
    DeferredTexts& texts_;
};

namespace {

constexpr int kRowTop[3] = {3, 27, 53};

// Holds a label whose text changes with every measurement. A label in a
// layout makes the whole window lay itself out again at each new text (its
// size hint may have changed); held in a box of its own, without a layout,
// it keeps the size the window gave the box and a new text only repaints it.
// The box asks the layout for the label's size with one line of text.
class SteadyLabelBox final : public QWidget {
public:
    SteadyLabelBox(QLabel* label, QWidget* parent) : QWidget(parent), label_(label)
    {
        label->setParent(this);
        setSizePolicy(label->sizePolicy());
        setMinimumSize(label->minimumSize());
        setMaximumSize(label->maximumSize());
        const QString text = label->text();
        label->setText(QStringLiteral("0"));
        hint_ = label->sizeHint();
        minimumHint_ = label->minimumSizeHint();
        label->setText(text);
    }
    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return minimumHint_; }

protected:
    // Fixed at the box's size: a label whose least and greatest sizes are
    // one asks no one to look at its size again when its text changes.
    void resizeEvent(QResizeEvent*) override
    {
        label_->setFixedSize(size());
        label_->move(0, 0);
    }

private:
    QLabel* label_;
    QSize hint_;
    QSize minimumHint_;
};

template <typename W>
W* Place(QWidget* parent, const char* name, int row, int left, int width, int height)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(left, kRowTop[row - 1], width, height);
    return w;
}

QPushButton* Button(QWidget* parent, const char* name, int row, int left, int width, const QString& caption)
{
    auto* b = Place<QPushButton>(parent, name, row, left, width, 23);
    b->setText(caption);
    b->setAutoDefault(false);
    return b;
}

QLabel* Label(QWidget* parent, const char* name, int row, int left, int width, int height, const QString& text)
{
    auto* l = Place<QLabel>(parent, name, row, left, width, height);
    l->setText(text);
    return l;
}

QSpinBox* Spin(QWidget* parent, const char* name, int row, int left, int width, int max, int value)
{
    auto* s = Place<QSpinBox>(parent, name, row, left, width, 21);
    s->setRange(0, max);
    s->setValue(value);
    s->setKeyboardTracking(true);
    return s;
}

}  // namespace

MainWindow::MainWindow(MainWindowServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), separator_(SystemDecimalSeparator())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Ривомер-9"));
    setFont(QFont(QStringLiteral("Times New Roman Cyr"), -1));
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
    chart_ = new channels::ChartView(this);
    // The texts and the chart go to the screen in the same frames: one paint for all.
    texts_ = std::make_unique<DeferredTexts>([this](const QString& caption) { setWindowTitle(caption); },
                                             [this] { chart_->RequestFrame(); });
    chart_->SetFrameHook([this] { texts_->Show(); });
    chart_->SetDataExport([this](dataexport::FileKind kind) {
        RunCommand([this, kind] { ExportChannelData(kind, this); });
    });
    channels_ = std::make_unique<ChannelWidgets>(*chart_, *texts_);
    middle->addWidget(BuildChannelPanel());
    middle->addWidget(chart_, 1);
    layout->addLayout(middle, 1);
    layout->addWidget(BuildStatusBar());
    BuildControlPanel(controlPanel);
    // The controls stand at fixed places: the window never gets so narrow
    // that the panel clips one, hidden ones included.
    int controlsRight = 0;
    for (const QWidget* control : controlPanel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        controlsRight = std::max(controlsRight, control->geometry().right() + 1);
    controlPanel->setMinimumWidth(controlsRight + controlPanel->frameWidth());

    commandChannels_ = channels_.get();
    if (services_.journal) {
        journaledChannels_ = std::make_unique<journal::JournaledChannelPanel>(*channels_, *services_.journal);
        commandChannels_ = journaledChannels_.get();
        services_.journal->SetErrorHandler([this](const QString& text) { services_.prompts.Error(text); });
    }
    intervalTimer_ = std::make_unique<acquisition::QtIntervalTimer>([this] { OnIntervalTimeout(); });
    graphFiles_ = std::make_unique<files::GraphFiles>(*commandChannels_, services_.prompts, separator_);
    // The window is its own status bar, reading display and run view.
    StatusPanels& status = *this;
    acquisition::ReadingDisplay& display = *this;
    acquisition::RunView& runView = *this;
    run_ = std::make_unique<acquisition::RecordingRun>(
        state_, *commandChannels_, services_.table, runView, services_.clock,
        [this](int k) { graphFiles_->WriteChannel(k); }, separator_);
    dispatcher_ = std::make_unique<acquisition::Dispatcher>(
        state_, display, *commandChannels_, services_.table, *intervalTimer_, services_.clock,
        acquisition::Dispatcher::Hooks{
            [this](quint8 c, double v) { services_.ionStore.StoreMeasurement(c, v); },
            [this](double e) { run_->CountdownStep(e); }},
        separator_);
    decoder_ = std::make_unique<link::FrameDecoder>(
        status, services_.prompts, services_.clock,
        [this](const Measurement& m) { dispatcher_->Dispatch(m); });
    link_ = std::make_unique<link::SerialLink>(
        services_.port, services_.prompts, [this](QByteArrayView bytes) { ReceiveBytes(bytes); });
    // A frame cut by a lost device, a speed change or an overflow is dropped,
    // not joined to the bytes after the break.
    link_->SetGapHandler([this] { decoder_->Reset(); });
    sleepGuard_ = std::make_unique<SleepGuard>(services_.sleepInhibitor);
    spaceTimer_ = std::make_unique<acquisition::QtIntervalTimer>([this] { spaceWatch_->Check(); });
    spaceWatch_ = std::make_unique<acquisition::RunSpaceWatch>(
        *spaceTimer_,
        services_.freeSpace ? services_.freeSpace : acquisition::FreeSpaceProbe(acquisition::SystemFreeSpace),
        [this] { return RunSpace(); },
        [this](const QString& text) {
            // From a turn of its own: never inside a delivery, whose box would
            // hold the data up.
            QTimer::singleShot(0, this, [this, text] { services_.prompts.Error(text); });
        });
    state_.TimeOriginMs = services_.clock.MonotonicMs();

    RunStartUpSteps();
}

MainWindow::~MainWindow()
{
    if (services_.journal)
        services_.journal->SetErrorHandler({});
}

void MainWindow::BuildControlPanel(QWidget* p)
{
    portList_ = Place<QComboBox>(p, "ComboBox1", 1, 4, 63, 21);
    portList_->setEditable(true);
    portList_->addItems(link::PortItems());
    portList_->setEditText(QStringLiteral("Порт"));
    SetHint(portList_, QStringLiteral("Выбор номера COM порта"));

    connectButton_ = Button(p, "BitBtn7", 1, 71, 35, QStringLiteral("Вкл"));
    SetHint(connectButton_, QStringLiteral("Включение/Отключение COM порта"));
    auto* tableButton = Button(p, "BitBtn1", 1, 109, 50, QStringLiteral("Табл"));
    SetHint(tableButton, QStringLiteral("Вызов таблицы"));
    auto* loadButton = Button(p, "Button2", 1, 162, 52, QStringLiteral("Чтение"));
    SetHint(loadButton, QStringLiteral("Чтение графика из файла"));
    auto* saveButton = Button(p, "Button3", 1, 217, 51, QStringLiteral("Запись"));
    SetHint(saveButton, QStringLiteral("Запись графика в файл во внутреннем и текстовом форматах"));
    auto* filterButton = Button(p, "Button6", 1, 271, 54, QStringLiteral("Фильтр"));
    SetHint(filterButton, QStringLiteral("Фильтрация помеченных графиков"));
    Label(p, "StaticText1", 1, 328, 16, 21, QStringLiteral("Y "));
    yEdit_ = Place<QLineEdit>(p, "Edit2", 1, 345, 50, 21);
    yEdit_->setText(QStringLiteral("0"));
    SetHint(yEdit_, QStringLiteral("Значение оси Y для середины графика"));

    bigReadout_ = Place<SteadyLabel>(p, "StaticText24", 1, 398, 179, 42);
    bigReadout_->setFixedSize(bigReadout_->size());  // a new text then asks for no new layout
    bigReadout_->setText(QStringLiteral("123456"));
    bigReadout_->setFrameShape(QFrame::Panel);
    bigReadout_->setFrameShadow(QFrame::Sunken);
    bigReadout_->setMargin(0);
    bigReadout_->setIndent(0);
    bigReadout_->setAutoFillBackground(true);
    QPalette readoutPalette = bigReadout_->palette();
    readoutPalette.setColor(QPalette::Window, Qt::black);
    readoutPalette.setColor(QPalette::WindowText, QColor(0, 255, 0));
    bigReadout_->setPalette(readoutPalette);
    QFont readoutFont(QStringLiteral("Courier New"));
    readoutFont.setPixelSize(24);
    readoutFont.setBold(true);
    bigReadout_->setFont(readoutFont);
    readoutSlot_ = texts_->Add(bigReadout_);

    speedList_ = Place<QComboBox>(p, "ComboBox2", 2, 4, 63, 21);
    speedList_->setEditable(true);
    speedList_->addItems(link::SpeedItems());
    SetHint(speedList_, QStringLiteral("Выбор скорости передачи"));
    auto* aboutButton = Button(p, "Button7", 2, 71, 35, QStringLiteral("?"));
    auto* clearButton = Button(p, "Button18", 2, 109, 50, QStringLiteral("Очистка"));
    SetHint(clearButton, QStringLiteral("Очистка графика "));
    auto* exportButton = Button(p, "Button5", 2, 162, 51, QStringLiteral("Экспорт"));
    SetHint(exportButton, QStringLiteral("Вывод изображения графика в файл"));
    auto* printButton = Button(p, "Button4", 2, 216, 52, QStringLiteral("Печать"));
    SetHint(printButton, QStringLiteral("Печать графика на принтере"));
    filterSpin_ = Spin(p, "SpinEdit3", 2, 271, 54, 100, 1);
    SetHint(filterSpin_, QStringLiteral("Коэффициент фильтрации"));
    Label(p, "StaticText3", 2, 328, 16, 21, QStringLiteral("dY"));
    dYEdit_ = Place<QLineEdit>(p, "Edit1", 2, 345, 50, 21);
    dYEdit_->setText(QStringLiteral("4000"));
    SetHint(dYEdit_, QStringLiteral("MAX=Y+dY  MIN=Y-dY"));

    autoSaveLabel_ = Place<QLabel>(p, "StaticText6", 3, 4, 64, 19);
    autoSaveLabel_->setFrameShape(QFrame::Panel);
    autoSaveLabel_->setFrameShadow(QFrame::Sunken);
    auto* fileButton = Button(p, "Button9", 3, 71, 35, QStringLiteral("Файл"));
    startStopButton_ = Button(p, "Button8", 3, 109, 38, QStringLiteral("Старт"));
    auto* runLengthLabel = Label(p, "StaticText21", 3, 150, 50, 26, QStringLiteral("Время изм сек"));
    runLengthLabel->setWordWrap(true);
    runLengthSpin_ = Spin(p, "SpinEdit2", 3, 203, 72, 1000000, 1000000);
    auto* intervalLabel = Label(p, "StaticText4", 3, 278, 58, 26, QStringLiteral("Интервал изм. сек"));
    intervalLabel->setWordWrap(true);
    intervalSpin_ = Spin(p, "SpinEdit1", 3, 338, 60, 10000, 0);
    SetHint(intervalSpin_, QStringLiteral("Интервал ввода данных сек"));
    auto* sensorArrayButton = Place<QPushButton>(p, "Button1", 3, 405, 98, 24);
    sensorArrayButton->setText(QStringLiteral("Гексатон"));
    sensorArrayButton->setAutoDefault(false);
    SetHint(sensorArrayButton, QStringLiteral("Для проекта \"Гексатон\""));
    sensorArrayButton->setVisible(services_.showSensorArrayButton);

    connect(connectButton_, &QPushButton::clicked, this, Command(this, &MainWindow::ToggleConnection));
    connect(speedList_, &QComboBox::currentTextChanged, this, &MainWindow::ChangeSpeed);
    connect(tableButton, &QPushButton::clicked, this, Command(this, &MainWindow::OpenTableWindow));
    connect(sensorArrayButton, &QPushButton::clicked, this, Command(this, &MainWindow::OpenSensorArrayWindow));
    connect(loadButton, &QPushButton::clicked, this, Command(this, &MainWindow::LoadGraphFile));
    connect(saveButton, &QPushButton::clicked, this, Command(this, &MainWindow::SaveGraphFiles));
    connect(printButton, &QPushButton::clicked, this, Command(this, &MainWindow::PrintChart));
    connect(exportButton, &QPushButton::clicked, this, Command(this, &MainWindow::ExportChart));
    connect(filterButton, &QPushButton::clicked, this, Command(this, &MainWindow::SmoothMarkedChannels));
    connect(aboutButton, &QPushButton::clicked, this, Command(this, &MainWindow::ShowAboutBox));
    connect(startStopButton_, &QPushButton::clicked, this, Command(this, &MainWindow::StartStopRun));
    connect(fileButton, &QPushButton::clicked, this, Command(this, &MainWindow::ChooseAutoSaveFile));
    connect(clearButton, &QPushButton::clicked, this, Command(this, &MainWindow::ClearGraphs));
    connect(dYEdit_, &QLineEdit::returnPressed, this, Command(this, &MainWindow::OnYRangeEntered));
    connect(yEdit_, &QLineEdit::returnPressed, this, Command(this, &MainWindow::OnYRangeEntered));
    connect(intervalSpin_, &QSpinBox::textChanged, this,
            [this] { dispatcher_->SetIntervalSeconds(SpinValue(*intervalSpin_)); });
    connect(runLengthSpin_, &QSpinBox::textChanged, this, [this] { run_->SetRunLength(SpinValue(*runLengthSpin_)); });
}

QWidget* MainWindow::BuildChannelPanel()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel2"));
    panel->setFixedWidth(95);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(1);
    static const char* const kLabels[] = {"StaticText5", "StaticText7", "StaticText8", "StaticText9",
                                          "StaticText10", "StaticText11", "StaticText12", "StaticText13"};
    static const char* const kReadouts[] = {"StaticText2", "StaticText14", "StaticText15", "StaticText16",
                                            "StaticText17", "StaticText18", "StaticText19", "StaticText20"};
    for (int k = 1; k <= channels::kChannelCount; ++k) {
        ChannelWidgets::Row& row = channels_->rows[static_cast<size_t>(k - 1)];
        auto* top = new QHBoxLayout;
        top->setSpacing(2);
        row.box = new QCheckBox(panel);
        row.box->setObjectName(QStringLiteral("CheckBox%1").arg(k));
        row.numberLabel = new SteadyLabel(QString::number(k), panel);
        row.numberLabel->setObjectName(QString::fromLatin1(kLabels[k - 1]));
        row.numberLabel->setAlignment(Qt::AlignCenter);
        row.swatch = new QFrame(panel);
        row.swatch->setObjectName(QStringLiteral("Shape%1").arg(k));
        row.swatch->setFixedSize(16, 12);
        row.swatch->setAutoFillBackground(true);
        QPalette swatchPalette = row.swatch->palette();
        swatchPalette.setColor(QPalette::Window, channels::ChartView::SwatchColor(k));
        row.swatch->setPalette(swatchPalette);
        row.swatch->setFrameShape(QFrame::Box);
        top->addWidget(row.box);
        top->addWidget(new SteadyLabelBox(row.numberLabel, panel), 1);
        top->addWidget(row.swatch);
        row.readout = new SteadyLabel(panel);
        row.readout->setObjectName(QString::fromLatin1(kReadouts[k - 1]));
        row.readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.readout->setFrameShape(QFrame::Panel);
        row.readout->setFrameShadow(QFrame::Sunken);
        row.labelSlot = texts_->Add(row.numberLabel);
        row.readoutSlot = texts_->Add(row.readout);
        column->addLayout(top);
        column->addWidget(new SteadyLabelBox(row.readout, panel));
        connect(row.box, &QCheckBox::toggled, this, [this, k] { OnChannelBoxToggled(k); });
    }
    column->addStretch(1);
    return panel;
}

QWidget* MainWindow::BuildStatusBar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setFixedHeight(19);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const int widths[4] = {100, 14, 300, 50};
    const Qt::Alignment aligns[4] = {Qt::AlignRight, Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignLeft};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new SteadyLabel(bar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAlignment(aligns[i] | Qt::AlignVCenter);
        panel->setMinimumWidth(widths[i]);
        if (i < 3)
            panel->setFixedWidth(widths[i]);
        row->addWidget(new SteadyLabelBox(panel, bar), i == 3 ? 1 : 0);
        panelSlots_[static_cast<size_t>(i)] = texts_->Add(panel);
    }
    // Bad frames that showed no box are counted, not hidden; the panels' own
    // texts stay as they are.
    SetCountsTip(bar, [this] { return decoder_->Notices().CountsText(); });
    return bar;
}

void MainWindow::RunStartUpSteps()
{
    workDir_ = QDir(services_.startDirectory).absolutePath();
    if (!workDir_.endsWith(QLatin1Char('/')))
        workDir_ += QLatin1Char('/');
    services_.ionStore.LoadIonState(workDir_ + QStringLiteral("ion_c.dsk"));
    move(10, 10);
    decoder_->Reset();
    portList_->setCurrentIndex(0);
    {
        // Selecting from code does not run the speed list's change handling.
        const QSignalBlocker block(speedList_);
        speedList_->setCurrentIndex(0);
    }
    baudRate_ = 9600;
    link_->SetBaudRate(baudRate_);
    for (int k = 1; k <= channels::kChannelCount; ++k)
        channels_->SeriesOf(k).SetActive(channels_->IsMarked(k));
    ApplyYRange();
    // FilledRows := 0: the table starts empty.
    hints_ = std::make_unique<HintTracker>([this](const QString& hint) { ShowHint(hint); });
    state_.IntervalGate = true;
    SetApplicationTitle(QStringLiteral("RM-9"));
}

void MainWindow::SetWindows(about::AboutBox* aboutBox, table::TableWindow* tableWindow,
                            sensorarray::SensorArrayWindow* sensorArrayWindow)
{
    aboutBox_ = aboutBox;
    tableWindow_ = tableWindow;
    sensorArrayWindow_ = sensorArrayWindow;
}

channels::ChannelPanel& MainWindow::Channels()
{
    return *commandChannels_;
}

QString MainWindow::StatusPanelText(int panel) const
{
    return texts_->Text(panelSlots_.at(static_cast<size_t>(panel)));
}

void MainWindow::FlushDisplay()
{
    texts_->Show();
}

void MainWindow::ToggleConnection()
{
    if (link_->IsOpen()) {
        link_->Close();
        portList_->setEnabled(true);
        connectButton_->setText(QStringLiteral("Вкл"));
        FollowRecording();
        return;
    }
    const QString device = services_.ports.DeviceFor(portList_->currentText());
    if (device.isEmpty() || !link_->Open(device, baudRate_)) {
        services_.prompts.Error(QStringLiteral("Error Connect1 COM:"));
        return;
    }
    portList_->setEnabled(false);
    connectButton_->setText(QStringLiteral("Откл"));
    decoder_->Notices().ResetCounts();  // the status bar's tip counts from here
    run_->Clear();
    FollowRecording();
}

void MainWindow::ChangeSpeed()
{
    // A typed text that names no speed leaves the speed as it is.
    const QString text = speedList_->currentText().trimmed();
    const QStringList items = link::SpeedItems();
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].trimmed() == text) {
            if (const auto baud = link::SpeedBaudRate(i)) {
                baudRate_ = *baud;
                link_->SetBaudRate(baudRate_);
            }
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
    // A loaded channel's points carry no clock time (for the spreadsheet export).
    if (const int loaded = graphFiles_->LoadCommand(); loaded != 0)
        state_.ChannelsWithoutClock[static_cast<size_t>(loaded - 1)] = true;
}

void MainWindow::SaveGraphFiles()
{
    // The name chosen here is also the automatic save's, even when a file
    // then fails.
    const auto noteName = qScopeGuard([this] { NoteAutoSave(); });
    graphFiles_->SaveCommand();
}

void MainWindow::PrintChart()
{
    channels::ShowChartPrintPreview(*chart_, this, &services_.prompts);
}

void MainWindow::ExportChart()
{
    channels::ChartExportDialog dialog(*chart_, services_.prompts, this);
    dialog.SetDataExport([this, &dialog](dataexport::FileKind kind) { return ExportChannelData(kind, &dialog); });
    dialog.exec();
}

bool MainWindow::ExportChannelData(dataexport::FileKind kind, QWidget* owner)
{
    dataexport::RunContext run;
    // Elapsed times count on the monotonic clock from TimeOriginMs.
    run.origin = services_.clock.Now().addMSecs(state_.TimeOriginMs - services_.clock.MonotonicMs());
    run.port = portList_->currentText();
    run.speed = speedList_->currentText();
    run.withoutClock = state_.ChannelsWithoutClock;
    return dataexport::ExportChannels(kind, Channels(), run, services_.prompts, owner);
}

void MainWindow::SmoothMarkedChannels()
{
    channels::FilterMarkedChannels(*commandChannels_, SpinValue(*filterSpin_));
}

void MainWindow::ShowAboutBox()
{
    if (aboutBox_)
        aboutBox_->exec();
}

void MainWindow::StartStopRun()
{
    run_->StartStop();
}

void MainWindow::ChooseAutoSaveFile()
{
    const QString name = services_.prompts.SaveFileName(graphFiles_->SaveDialogRequest());
    if (name.isEmpty()) {
        run_->SetAutoSaveFile(QString());
        return;
    }
    graphFiles_->SetGraphFileName(name);
    run_->SetAutoSaveFile(QFileInfo(name).fileName());
}

void MainWindow::ClearGraphs()
{
    run_->Clear();
}

void MainWindow::OnYRangeEntered()
{
    ApplyYRange();
}

void MainWindow::ApplyYRange()
{
    const channels::YRangeEdits edits = channels::ApplyYRange(
        chart_->LeftAxis(), services_.prompts, yEdit_->text(), dYEdit_->text(), separator_);
    if (edits.yText)
        yEdit_->setText(*edits.yText);
    if (edits.dYText)
        dYEdit_->setText(*edits.dYText);
}

void MainWindow::OnIntervalTimeout()
{
    dispatcher_->OnIntervalTimeout();
}

void MainWindow::OnChannelBoxToggled(int channel)
{
    channels::ApplyBoxState(*channels_, channel, channels_->IsMarked(channel));
}

void MainWindow::ShowHint(const QString& hint)
{
    texts_->Set(panelSlots_[2], hint);
}

void MainWindow::ReceiveBytes(QByteArrayView bytes)
{
    // An error in the dispatch of one measurement (an automatic save that
    // cannot write) is shown, and the bytes after that frame are still decoded:
    // the decoder keeps them and takes them first on the next Feed.
    for (;;) {
        try {
            decoder_->Feed(bytes);
            break;
        } catch (const std::exception& e) {
            ReportEscapedError(e);
            bytes = {};
        }
    }
    // The frame these bytes asked for is drawn in this turn when it is due.
    chart_->ServeFrameIfDue();
}

QString MainWindow::SaveIonState()
{
    const QString stateFile = workDir_ + QStringLiteral("ion_c.dsk");
    const QString error = services_.ionStore.SaveIonState(stateFile);
    return error.isEmpty() ? QString() : IoErrorText(stateFile, error);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The close is never refused, but potentials that could not be kept are
    // not lost in silence: the user reads why before the program ends.
    if (const QString error = SaveIonState(); !error.isEmpty())
        services_.prompts.Error(error);
    event->accept();
    sleepGuard_->Want(false);
    spaceWatch_->Follow(false);
    QCoreApplication::quit();
}

void MainWindow::SetPanelText(int panel, const QString& text)
{
    texts_->Set(panelSlots_.at(static_cast<size_t>(panel)), text);
}

void MainWindow::ShowReading(const QString& readingText)
{
    texts_->Set(panelSlots_[0], readingText);
    texts_->Set(readoutSlot_, readingText);
}

void MainWindow::SetStartStopCaption(const QString& text)
{
    startStopButton_->setText(text);
    chart_->SetRecording(state_.Recording);
    if (services_.journal)
        services_.journal->Recording(state_.Recording);
    FollowRecording();
}

void MainWindow::FollowRecording()
{
    // A run on a closed port takes no measurements: the computer may sleep.
    sleepGuard_->Want(state_.Recording && link_->IsOpen());
    spaceWatch_->Follow(state_.Recording);
}

acquisition::RunSpaceFigures MainWindow::RunSpace() const
{
    acquisition::RunSpaceFigures f;
    const double elapsed = double(services_.clock.MonotonicMs() - state_.TimeOriginMs) / 1000.0;
    f.remainingSeconds = run_->RunLength() - elapsed;
    f.pointsPerSecond = acquisition::LineFramesPerSecond(baudRate_);
    f.largestX = run_->RunLength();
    if (services_.journal)
        f.journalFolder = QFileInfo(services_.journal->Path()).absolutePath();
    if (!run_->AutoSaveFile().isEmpty())
        f.graphFolder = QFileInfo(graphFiles_->GraphFileName()).absolutePath();
    for (int k = 1; k <= channels::kChannelCount; ++k) {
        if (!commandChannels_->IsMarked(k))
            continue;
        const channels::Series& series = commandChannels_->SeriesOf(k);
        ++f.markedChannels;
        f.heldPoints += series.Count();
        if (series.Count() > 0)
            f.largestX = std::max(f.largestX, series.X(series.Count() - 1));
    }
    return f;
}

void MainWindow::SetWindowCaption(const QString& text)
{
    texts_->SetCaption(text);
}

void MainWindow::SetApplicationTitle(const QString& text)
{
    app::SetApplicationTitle(text);
}

void MainWindow::SetAutoSaveText(const QString& text)
{
    autoSaveLabel_->setText(text);
    NoteAutoSave();
}

void MainWindow::NoteAutoSave()
{
    if (services_.journal)
        services_.journal->AutoSave(graphFiles_->GraphFileName(), autoSaveLabel_->text());
}

}  // namespace rm9::app
