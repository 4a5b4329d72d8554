// The main window's widgets at their places: the control panel's three rows,
// the eight channel rows and the status bar (the connections and commands
// are in MainWindow.cpp).
#include "app/MainWindow.h"

#include "app/WindowChannelPanel.h"
#include "app/CountsTip.h"
#include "app/DeferredTexts.h"
#include "app/HintTracker.h"
#include "app/SteadyLabel.h"
#include "app/SteadyLabelBox.h"
#include "channels/ChartView.h"
#include "link/ComPorts.h"
#include "link/FrameDecoder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace rm9::app {

namespace {

constexpr int kRowTop[3] = {3, 27, 53};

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
    BuildControlRow2(p);
    BuildControlRow3(p);
}

void MainWindow::BuildControlRow2(QWidget* p)
{
    speedList_ = Place<QComboBox>(p, "ComboBox2", 2, 4, 63, 21);
    speedList_->setEditable(true);
    speedList_->addItems(link::SpeedItems());
    SetHint(speedList_, QStringLiteral("Выбор скорости передачи"));
    Button(p, "Button7", 2, 71, 35, QStringLiteral("?"));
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
}

void MainWindow::BuildControlRow3(QWidget* p)
{
    autoSaveLabel_ = Place<QLabel>(p, "StaticText6", 3, 4, 64, 19);
    autoSaveLabel_->setFrameShape(QFrame::Panel);
    autoSaveLabel_->setFrameShadow(QFrame::Sunken);
    Button(p, "Button9", 3, 71, 35, QStringLiteral("Файл"));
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
        WindowChannelPanel::Row& row = rows_->At(k);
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
        connect(row.box, &QCheckBox::toggled, this,
                [this, k](bool checked) { channels::ApplyBoxState(Channels(), k, checked); });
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
    SetCountsTip(bar, [this] { return Decoder().Notices().CountsText(); });
    return bar;
}

}  // namespace rm9::app
