/*
 * Builds the main window and the acquisition chain behind it. Bytes from the port go to the frame
 * decoder, decoded measurements go to the dispatcher, and the dispatcher's hooks pass values to
 * the ion store and the recording run. Those parts report back through interfaces the window
 * implements privately, and the fast-changing texts among these reports share one DeferredTexts
 * object that writes the labels later. The constructor has to make the text store before the
 * panels register labels in it, and the whole chain before FormCreate sets the starting state. The
 * ion state is loaded in FormCreate and saved when the window closes.
 */
#include "app/ion_c01.h"

#include "about/n_va02.h"
#include "app/HintTracker.h"
#include "app/QtPrompts.h"
#include "channels/ChartExportDialog.h"
#include "channels/ChartPrint.h"
#include "channels/ChartView.h"
#include "channels/FilterSeries.h"
#include "common/Command.h"
#include "common/LocaleText.h"
#include "files/GraphFiles.h"
#include "link/ComPorts.h"
#include "link/FrameDecoder.h"
#include "link/SerialLink.h"
#include "sensorarray/IonStore.h"
#include "sensorarray/ion_c03.h"
#include "table/MeasurementTable.h"
#include "table/Tablion.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace rm9::app {

// Parses the field's text, so an emptied field counts at once: in a 0 to 100 field, empty text
// fails toInt and gives 0. A number too large for int also fails toInt and therefore gives the
// minimum, not the maximum.
int SpinValue(const QSpinBox& spin)
{
    bool ok = false;
    const int value = spin.cleanText().trimmed().toInt(&ok);
    if (!ok)
        return spin.minimum();
    return std::clamp(value, spin.minimum(), spin.maximum());
}

// Texts that change with every measurement (status panels, readouts, labels,
// the caption) are kept here and put on the screen once per turn of the event
// loop, however many measurements a delivery holds: setting a label's text
// costs far more than decoding the frame. Reads see the latest text at once.
class TForm1::DeferredTexts final {
public:
    explicit DeferredTexts(std::function<void(const QString&)> setCaption)
        : setCaption_(std::move(setCaption))
    {
        timer_.setSingleShot(true);
        // A zero-interval single shot fires when control returns to the event loop, so changes
        // made while one delivery is being decoded are written together.
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Flush(); });
    }
    // Registers a label and returns the index by which Set and Text find it. Indices stay valid
    // when the vector grows, which pointers to its elements would not. The label's present text is
    // copied as the starting value, so from here on the text has to be changed through Set, or the
    // copy no longer matches the screen.
    int Add(QLabel* label)
    {
        slots_.push_back({label, label->text(), false});
        return static_cast<int>(slots_.size()) - 1;
    }
    void Set(int slot, const QString& text)
    {
        Slot& s = slots_[static_cast<size_t>(slot)];
        // Comparing with the latest text, not the one on screen, keeps repeated values from
        // starting the timer. If a text changes from A to B and back to A within one turn, the
        // slot stays dirty and Flush writes A again, which does no harm.
        if (s.text == text)
            return;
        s.text = text;
        s.dirty = true;
        Schedule();
    }
    const QString& Text(int slot) const { return slots_[static_cast<size_t>(slot)].text; }
    // Unlike Set, this makes no comparison, so a repeated caption is passed on again. Until the
    // first call the flag is clear, and Flush leaves the title set in the constructor alone.
    void SetCaption(const QString& text)
    {
        caption_ = text;
        captionDirty_ = true;
        Schedule();
    }
    // Runs from the timer, or directly through FlushDisplay. Stopping the timer first cancels the
    // pending turn, which would find nothing left to write.
    void Flush()
    {
        timer_.stop();
        for (Slot& s : slots_) {
            if (s.dirty) {
                s.label->setText(s.text);
                s.dirty = false;
            }
        }
        if (captionDirty_) {
            // The flag is cleared before the callback runs, so a SetCaption made from inside it
            // would set the flag again and be written on the next turn instead of being lost.
            captionDirty_ = false;
            setCaption_(caption_);
        }
    }

private:
    struct Slot {
        // Not owned: the labels belong to the widget tree, which the QWidget base destroys after
        // the window's own members, this store included.
        QLabel* label;
        QString text;
        bool dirty;
    };
    // The first change of a turn starts the timer, and later changes in the same turn join it.
    void Schedule()
    {
        if (!timer_.isActive())
            timer_.start();
    }
    std::vector<Slot> slots_;
    QString caption_;
    bool captionDirty_ = false;
    std::function<void(const QString&)> setCaption_;
    // Declared last and so destroyed first: the timer and its connection to Flush are gone before
    // the slots and the callback that Flush uses.
    QTimer timer_;
};

// The eight channel rows: box, number label, swatch and readout, and the
// chart's series.
class TForm1::ChannelWidgets final : public channels::ChannelPanel {
public:
    // One channel's widgets, filled in by BuildChannelPanel. The two slot numbers are indices from
    // DeferredTexts::Add; texts are read and written through them, not through the label pointers,
    // so a read also sees a text that is not yet on screen.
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
    // Channels count from 1 and the array from 0, so channel 1 is rows[0]. A channel of 0 turns
    // into a huge index and one past the last is out of range; in both cases at() throws
    // std::out_of_range.
    const Row& row(int k) const { return rows.at(static_cast<size_t>(k - 1)); }
    channels::ChartView& chart_;
    DeferredTexts& texts_;
};

namespace {

constexpr int kRowTop[3] = {3, 27, 53};

// Makes a child of the given parent, which owns it, at a fixed position outside any layout. Rows
// count from 1 to 3 and are not checked: row 2 reads kRowTop[1], which puts the widget's top at
// 27.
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
    // The range has to come before the value. A new QSpinBox allows 0 to 99 and setValue cuts to
    // the range in force, so a starting value of 1000000 would otherwise become 99.
    s->setRange(0, max);
    s->setValue(value);
    // With tracking on, textChanged is sent at each keystroke, so the interval and the run length
    // follow the typing without waiting for Enter or loss of focus.
    s->setKeyboardTracking(true);
    return s;
}

}  // namespace

TForm1::TForm1(MainWindowServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), separator_(SystemDecimalSeparator())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Ривомер-9"));
    setFont(QFont(QStringLiteral("Times New Roman Cyr"), -1));
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);
    resize(590, 442);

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
    // The text store comes before the builders because they register labels in it, and channels_
    // comes before BuildChannelPanel because that method fills its rows. Both keep references,
    // ChannelWidgets to the chart and to the text store.
    texts_ = std::make_unique<DeferredTexts>([this](const QString& caption) { setWindowTitle(caption); });
    channels_ = std::make_unique<ChannelWidgets>(*chart_, *texts_);
    middle->addWidget(BuildChannelPanel());
    middle->addWidget(chart_, 1);
    layout->addLayout(middle, 1);
    layout->addWidget(BuildStatusBar());
    BuildControlPanel(controlPanel);

    // The timer and the dispatcher need each other. The callback looks up dispatcher_ only when it
    // runs, so the timer can be made first and handed to the dispatcher by reference below.
    timer1_ = std::make_unique<acquisition::QtIntervalTimer>([this] { Timer1Timer(); });
    graphFiles_ = std::make_unique<files::GraphFiles>(*channels_, services_.prompts, separator_);
    // The window is its own status bar, reading display and run view.
    StatusPanels& status = *this;
    // The interfaces are private bases, so these named references are made here, inside a member
    // function. Given *this, make_unique would have to convert it inside the library, where
    // private bases are not accessible.
    acquisition::ReadingDisplay& display = *this;
    acquisition::RunView& runView = *this;
    run_ = std::make_unique<acquisition::RecordingRun>(
        state_, *channels_, services_.table, runView, services_.clock,
        [this](int k) { graphFiles_->WriteChannel(k); }, separator_);
    // The hooks run while a measurement is being dispatched, so anything they throw travels back
    // through the decoder to CommPortDriver1ReceiveData.
    dispatcher_ = std::make_unique<acquisition::Dispatcher>(
        state_, display, *channels_, services_.table, *timer1_, services_.clock,
        acquisition::Dispatcher::Hooks{
            [this](quint8 c, double v) { services_.ionStore.StoreMeasurement(c, v); },
            [this](double e) { run_->CountdownStep(e); }},
        separator_);
    decoder_ = std::make_unique<link::FrameDecoder>(
        status, services_.prompts, [this](const Measurement& m) { dispatcher_->Dispatch(m); });
    // Made last in the chain, because its callback leads into decoder_ and from there into
    // dispatcher_ and run_, which have to exist when bytes arrive.
    link_ = std::make_unique<link::SerialLink>(
        services_.port, [this](QByteArrayView bytes) { CommPortDriver1ReceiveData(bytes); });
    state_.TimeOriginMs = services_.clock.MonotonicMs();

    // Called only now because it uses the decoder, the link, the channels and the ion store, and
    // reads the Y fields that BuildControlPanel made.
    FormCreate();
}

TForm1::~TForm1() = default;

// Creates the three rows of controls at fixed pixel positions and connects them. It runs before
// run_ and dispatcher_ exist, so the starting values are set before the connections are made; a
// change signal sent from here would reach a null pointer.
void TForm1::BuildControlPanel(QWidget* p)
{
    comboBox1_ = Place<QComboBox>(p, "ComboBox1", 1, 4, 63, 21);
    comboBox1_->setEditable(true);
    comboBox1_->addItems(link::PortItems());
    comboBox1_->setEditText(QStringLiteral("Порт"));
    SetHint(comboBox1_, QStringLiteral("Выбор номера COM порта"));

    bitBtn7_ = Button(p, "BitBtn7", 1, 71, 35, QStringLiteral("Вкл"));
    SetHint(bitBtn7_, QStringLiteral("Включение/Отключение COM порта"));
    auto* bitBtn1 = Button(p, "BitBtn1", 1, 109, 50, QStringLiteral("Табл"));
    SetHint(bitBtn1, QStringLiteral("Вызов таблицы"));
    auto* button2 = Button(p, "Button2", 1, 162, 52, QStringLiteral("Чтение"));
    SetHint(button2, QStringLiteral("Чтение графика из файла"));
    auto* button3 = Button(p, "Button3", 1, 217, 51, QStringLiteral("Запись"));
    SetHint(button3, QStringLiteral("Запись графика в файл во внутреннем и текстовом форматах"));
    auto* button6 = Button(p, "Button6", 1, 271, 54, QStringLiteral("Фильтр"));
    SetHint(button6, QStringLiteral("Фильтрация помеченных графиков"));
    Label(p, "StaticText1", 1, 328, 16, 21, QStringLiteral("Y "));
    edit2_ = Place<QLineEdit>(p, "Edit2", 1, 345, 50, 21);
    edit2_->setText(QStringLiteral("0"));
    SetHint(edit2_, QStringLiteral("Значение оси Y для середины графика"));

    staticText24_ = Place<QLabel>(p, "StaticText24", 1, 398, 179, 42);
    staticText24_->setText(QStringLiteral("123456"));
    staticText24_->setFrameShape(QFrame::Panel);
    staticText24_->setFrameShadow(QFrame::Sunken);
    staticText24_->setMargin(0);
    staticText24_->setIndent(0);
    staticText24_->setAutoFillBackground(true);
    QPalette readoutPalette = staticText24_->palette();
    readoutPalette.setColor(QPalette::Window, Qt::black);
    readoutPalette.setColor(QPalette::WindowText, QColor(0, 255, 0));
    staticText24_->setPalette(readoutPalette);
    QFont readoutFont(QStringLiteral("Courier New"));
    readoutFont.setPixelSize(24);
    readoutFont.setBold(true);
    staticText24_->setFont(readoutFont);
    // Registered after its starting text is set, because Add copies the label's text as the value
    // later changes are compared with.
    readoutSlot_ = texts_->Add(staticText24_);

    comboBox2_ = Place<QComboBox>(p, "ComboBox2", 2, 4, 63, 21);
    comboBox2_->setEditable(true);
    comboBox2_->addItems(link::SpeedItems());
    SetHint(comboBox2_, QStringLiteral("Выбор скорости передачи"));
    auto* button7 = Button(p, "Button7", 2, 71, 35, QStringLiteral("?"));
    auto* button18 = Button(p, "Button18", 2, 109, 50, QStringLiteral("Очистка"));
    SetHint(button18, QStringLiteral("Очистка графика "));
    auto* button5 = Button(p, "Button5", 2, 162, 51, QStringLiteral("Экспорт"));
    SetHint(button5, QStringLiteral("Вывод изображения графика в файл"));
    auto* button4 = Button(p, "Button4", 2, 216, 52, QStringLiteral("Печать"));
    SetHint(button4, QStringLiteral("Печать графика на принтере"));
    spinEdit3_ = Spin(p, "SpinEdit3", 2, 271, 54, 100, 1);
    SetHint(spinEdit3_, QStringLiteral("Коэффициент фильтрации"));
    Label(p, "StaticText3", 2, 328, 16, 21, QStringLiteral("dY"));
    edit1_ = Place<QLineEdit>(p, "Edit1", 2, 345, 50, 21);
    edit1_->setText(QStringLiteral("4000"));
    SetHint(edit1_, QStringLiteral("MAX=Y+dY  MIN=Y-dY"));

    staticText6_ = Place<QLabel>(p, "StaticText6", 3, 4, 64, 19);
    staticText6_->setFrameShape(QFrame::Panel);
    staticText6_->setFrameShadow(QFrame::Sunken);
    auto* button9 = Button(p, "Button9", 3, 71, 35, QStringLiteral("Файл"));
    button8_ = Button(p, "Button8", 3, 109, 38, QStringLiteral("Старт"));
    auto* st21 = Label(p, "StaticText21", 3, 150, 50, 26, QStringLiteral("Время изм сек"));
    st21->setWordWrap(true);
    spinEdit2_ = Spin(p, "SpinEdit2", 3, 203, 72, 1000000, 1000000);
    auto* st4 = Label(p, "StaticText4", 3, 278, 58, 26, QStringLiteral("Интервал изм. сек"));
    st4->setWordWrap(true);
    spinEdit1_ = Spin(p, "SpinEdit1", 3, 338, 60, 10000, 0);
    SetHint(spinEdit1_, QStringLiteral("Интервал ввода данных сек"));
    auto* button1 = Place<QPushButton>(p, "Button1", 3, 405, 98, 24);
    button1->setText(QStringLiteral("Гексатон"));
    button1->setAutoDefault(false);
    SetHint(button1, QStringLiteral("Для проекта \"Гексатон\""));
    button1->setVisible(services_.showSensorArrayButton);

    connect(bitBtn7_, &QPushButton::clicked, this, Command(this, &TForm1::BitBtn7Click));
    connect(comboBox2_, &QComboBox::currentTextChanged, this, &TForm1::ComboBox2Change);
    connect(bitBtn1, &QPushButton::clicked, this, Command(this, &TForm1::BitBtn1Click));
    connect(button1, &QPushButton::clicked, this, Command(this, &TForm1::Button1Click));
    connect(button2, &QPushButton::clicked, this, Command(this, &TForm1::Button2Click));
    connect(button3, &QPushButton::clicked, this, Command(this, &TForm1::Button3Click));
    connect(button4, &QPushButton::clicked, this, Command(this, &TForm1::Button4Click));
    connect(button5, &QPushButton::clicked, this, Command(this, &TForm1::Button5Click));
    connect(button6, &QPushButton::clicked, this, Command(this, &TForm1::Button6Click));
    connect(button7, &QPushButton::clicked, this, Command(this, &TForm1::Button7Click));
    connect(button8_, &QPushButton::clicked, this, Command(this, &TForm1::Button8Click));
    connect(button9, &QPushButton::clicked, this, Command(this, &TForm1::Button9Click));
    connect(button18, &QPushButton::clicked, this, Command(this, &TForm1::Button18Click));
    // The Y fields take effect on Enter only, so a half-typed number never reaches the axis. Both
    // fields share one handler because the range is worked out from the two together.
    connect(edit1_, &QLineEdit::returnPressed, this, Command(this, &TForm1::Edit1KeyPress));
    connect(edit2_, &QLineEdit::returnPressed, this, Command(this, &TForm1::Edit1KeyPress));
    connect(spinEdit1_, &QSpinBox::textChanged, this,
            [this] { dispatcher_->SetIntervalSeconds(SpinValue(*spinEdit1_)); });
    connect(spinEdit2_, &QSpinBox::textChanged, this, [this] { run_->SetRunLength(SpinValue(*spinEdit2_)); });
}

QWidget* TForm1::BuildChannelPanel()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel2"));
    panel->setFixedWidth(95);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(1);
    // Object names looked up with k - 1. Both arrays hold eight names, so a larger kChannelCount
    // needs more entries here, or the loop reads past their ends.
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
        row.numberLabel = new QLabel(QString::number(k), panel);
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
        top->addWidget(row.numberLabel, 1);
        top->addWidget(row.swatch);
        row.readout = new QLabel(panel);
        row.readout->setObjectName(QString::fromLatin1(kReadouts[k - 1]));
        row.readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.readout->setFrameShape(QFrame::Panel);
        row.readout->setFrameShadow(QFrame::Sunken);
        row.labelSlot = texts_->Add(row.numberLabel);
        row.readoutSlot = texts_->Add(row.readout);
        column->addLayout(top);
        column->addWidget(row.readout);
        // The toggled signal comes for the user's clicks and for SetMarked alike, so both go
        // through CheckBoxClick. The channel number is captured by value since k changes with the
        // loop.
        connect(row.box, &QCheckBox::toggled, this, [this, k] { CheckBoxClick(k); });
    }
    column->addStretch(1);
    return panel;
}

QWidget* TForm1::BuildStatusBar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setFixedHeight(19);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // The first three panels have fixed widths; the fourth has only a minimum and takes the
    // remaining room. In the starting 590-pixel window that is 590 - 414 for the panels - 6 for
    // the three gaps = 170.
    const int widths[4] = {100, 14, 300, 50};
    const Qt::Alignment aligns[4] = {Qt::AlignRight, Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignLeft};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAlignment(aligns[i] | Qt::AlignVCenter);
        panel->setMinimumWidth(widths[i]);
        if (i < 3)
            panel->setFixedWidth(widths[i]);
        row->addWidget(panel, i == 3 ? 1 : 0);
        panelSlots_[static_cast<size_t>(i)] = texts_->Add(panel);
    }
    return bar;
}

void TForm1::FormCreate()
{
    // The path is made absolute once and ends in exactly one added slash, so file names can simply
    // be appended: /data becomes /data/, while the root / already ends in one and stays as it is.
    // An empty start folder means the current directory.
    workDir_ = QDir(services_.startDirectory).absolutePath();
    if (!workDir_.endsWith(QLatin1Char('/')))
        workDir_ += QLatin1Char('/');
    services_.ionStore.LoadIonState(workDir_ + QStringLiteral("ion_c.dsk"));
    move(10, 10);
    decoder_->Reset();
    comboBox1_->setCurrentIndex(0);
    {
        // Selecting from code does not run the speed list's change handling.
        const QSignalBlocker block(comboBox2_);
        comboBox2_->setCurrentIndex(0);
    }
    // Set directly, because the blocked list above did not run ComboBox2Change, and passed on so
    // that the link and baudRate_ agree.
    baudRate_ = 9600;
    link_->SetBaudRate(baudRate_);
    // The boxes send toggled only on a change, so each series is matched to its box here. The
    // boxes start unchecked, which makes the series start inactive.
    for (int k = 1; k <= channels::kChannelCount; ++k)
        channels_->SeriesOf(k).SetActive(channels_->IsMarked(k));
    ApplyYRange();
    // FilledRows := 0: the table starts empty.
    hints_ = std::make_unique<HintTracker>([this](const QString& hint) { ShowHint(hint); });
    state_.IntervalGate = true;
    SetApplicationTitle(QStringLiteral("RM-9"));
}

// Keeps plain pointers without taking ownership, so the windows have to live as long as the
// buttons can be pressed. Until this is called the pointers are null, and the buttons that use
// them do nothing.
void TForm1::SetWindows(about::TAboutBox* aboutBox, table::TForm3* form3, sensorarray::TForm4* form4)
{
    aboutBox_ = aboutBox;
    form3_ = form3;
    form4_ = form4;
}

channels::ChannelPanel& TForm1::Channels()
{
    return *channels_;
}

// Returns the latest text even if it is not on screen yet. Panels count from 0 to 3, and any other
// number makes at() throw.
QString TForm1::StatusPanelText(int panel) const
{
    return texts_->Text(panelSlots_.at(static_cast<size_t>(panel)));
}

void TForm1::FlushDisplay()
{
    texts_->Flush();
}

// Opens or closes the port, going by the link's real state rather than the button's caption. An
// unknown device and a failed open give the same message and return early, so the run is cleared
// only after a successful open and a failed attempt keeps the recorded data. The port list is
// locked while the link is open; the speed list is not.
void TForm1::BitBtn7Click()
{
    if (link_->IsOpen()) {
        link_->Close();
        comboBox1_->setEnabled(true);
        bitBtn7_->setText(QStringLiteral("Вкл"));
        return;
    }
    const QString device = services_.ports.DeviceFor(comboBox1_->currentText());
    if (device.isEmpty() || !link_->Open(device, baudRate_)) {
        services_.prompts.Error(QStringLiteral("Error Connect1 COM:"));
        return;
    }
    comboBox1_->setEnabled(false);
    bitBtn7_->setText(QStringLiteral("Откл"));
    run_->Clear();
}

// The list is editable, so this runs at each keystroke as well as on a selection. Both sides are
// trimmed before comparing. The matching position is also the index given to SpeedBaudRate, so the
// two have to keep the same order; a position without a rate changes nothing.
void TForm1::ComboBox2Change()
{
    // A typed text that names no speed leaves the speed as it is.
    const QString text = comboBox2_->currentText().trimmed();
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

// With the frame at (10, 10), where FormCreate puts it, the other window opens at (118, 92).
QPoint TForm1::BesideTopLeft() const
{
    // Outer window corners: the table and sensor-array windows open 108 right
    // and 82 down from the main window.
    return frameGeometry().topLeft() + QPoint(108, 82);
}

void TForm1::BitBtn1Click()
{
    if (form3_)
        form3_->ShowAt(BesideTopLeft());
}

void TForm1::Button1Click()
{
    if (form4_)
        form4_->ShowAt(BesideTopLeft());
}

void TForm1::Button2Click()
{
    graphFiles_->LoadCommand();
}

void TForm1::Button3Click()
{
    graphFiles_->SaveCommand();
}

void TForm1::Button4Click()
{
    channels::ShowChartPrintPreview(*chart_, this, &services_.prompts);
}

void TForm1::Button5Click()
{
    channels::ChartExportDialog dialog(*chart_, services_.prompts, this);
    // The dialog runs its own event loop until it is closed, so timers and other events of the
    // main window are still handled meanwhile.
    dialog.exec();
}

void TForm1::Button6Click()
{
    channels::FilterMarkedChannels(*channels_, SpinValue(*spinEdit3_));
}

void TForm1::Button7Click()
{
    if (aboutBox_)
        aboutBox_->exec();
}

void TForm1::Button8Click()
{
    run_->Button8Click();
}

// Chooses the file for automatic saving. The full path goes to graphFiles_, which does the
// writing, while the run gets the bare name: /data/a.txt is passed on as a.txt. Cancelling gives
// an empty name, which clears the run's file but leaves the name held by graphFiles_ unchanged.
void TForm1::Button9Click()
{
    const QString name = services_.prompts.SaveFileName(graphFiles_->SaveDialog1Request());
    if (name.isEmpty()) {
        run_->SetAutoSaveFile(QString());
        return;
    }
    graphFiles_->SetGraphFileName(name);
    run_->SetAutoSaveFile(QFileInfo(name).fileName());
}

void TForm1::Button18Click()
{
    run_->Clear();
}

void TForm1::Edit1KeyPress()
{
    ApplyYRange();
}

// Hands both field texts to the axis code and writes back only those it returns a replacement for.
// Setting a text from code does not send returnPressed, so this cannot call itself again.
void TForm1::ApplyYRange()
{
    const channels::YRangeEdits edits = channels::ApplyYRange(
        chart_->LeftAxis(), services_.prompts, edit2_->text(), edit1_->text(), separator_);
    if (edits.edit2)
        edit2_->setText(*edits.edit2);
    if (edits.edit1)
        edit1_->setText(*edits.edit1);
}

void TForm1::Timer1Timer()
{
    dispatcher_->Timer1Timer();
}

void TForm1::CheckBoxClick(int channel)
{
    channels::ApplyBoxState(*channels_, channel, channels_->IsMarked(channel));
}

void TForm1::ShowHint(const QString& hint)
{
    texts_->Set(panelSlots_[2], hint);
}

void TForm1::CommPortDriver1ReceiveData(QByteArrayView bytes)
{
    // An error in the dispatch of one measurement (an automatic save that
    // cannot write) is shown, and the bytes after that frame are still decoded:
    // the decoder keeps them and takes them first on the next Feed.
    for (;;) {
        try {
            decoder_->Feed(bytes);
            return;
        } catch (const std::exception& e) {
            ReportEscapedError(e);
            // The decoder already holds the rest of the delivery, so passing the same bytes again
            // would decode them twice. If the second of three frames fails, the first pass handles
            // frame one and throws at frame two; the next pass, with empty input, goes on with
            // frame three and returns.
            bytes = {};
        }
    }
}

// Saves to the same file FormCreate loaded. The explicit quit ends the program even while other
// windows are open, which closing this one would not do by itself.
void TForm1::closeEvent(QCloseEvent* event)
{
    services_.ionStore.SaveIonState(workDir_ + QStringLiteral("ion_c.dsk"));
    event->accept();
    QCoreApplication::quit();
}

void TForm1::SetPanelText(int panel, const QString& text)
{
    texts_->Set(panelSlots_.at(static_cast<size_t>(panel)), text);
}

// One reading is shown in two places: the first status panel and the large readout on the control
// panel.
void TForm1::ShowReading(const QString& readingText)
{
    texts_->Set(panelSlots_[0], readingText);
    texts_->Set(readoutSlot_, readingText);
}

// Written straight to the button, as SetAutoSaveText does with its label. Neither text is held in
// texts_, so they do not wait for a flush.
void TForm1::SetButton8Caption(const QString& text)
{
    button8_->setText(text);
}

void TForm1::SetWindowCaption(const QString& text)
{
    texts_->SetCaption(text);
}

void TForm1::SetApplicationTitle(const QString& text)
{
    // The namespace is needed: the plain name would find this member function first and call
    // itself without end.
    app::SetApplicationTitle(text);
}

void TForm1::SetAutoSaveText(const QString& text)
{
    staticText6_->setText(text);
}

}  // namespace rm9::app
