/*
 * Builds the window over the measurement table and turns button clicks into calls on the table,
 * the report window and the file prompt. The window keeps no copy of the table's state: the grid
 * gets its cells through the model, and the buttons are read anew whenever the table emits
 * StateChanged. The table, report window, prompts and clock are held by reference, so they have to
 * outlive the window.
 */
#include "table/Tablion.h"

#include "common/Command.h"

#include "common/Clock.h"
#include "common/Prompts.h"
#include "common/SaveFile.h"
#include "table/FormLook.h"
#include "table/MeasurementTable.h"
#include "table/TableGridModel.h"
#include "table/TableReports.h"
#include "table/ion_10.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QStyleOption>
#include <QStylePainter>
#include <QTableView>
#include <QVBoxLayout>

namespace rm9::table {

namespace {

// Size with the frame, for ApplyOuterSize on the first show; the constructor's resize uses it as a
// starting size for the inner area.
const QSize OuterSize(621, 301);
constexpr int FixedColumnWidth = 40;
constexpr int ColumnWidth = 70;
constexpr int RowHeight = 20;

// Paints grid cell (0, 0) into the view's corner, which Qt leaves blank.
class CornerPainter final : public QObject {
public:
    CornerPainter(const TableGridModel& model, QObject* parent) : QObject(parent), model_(model) {}

protected:
    // Returning true keeps the corner button from painting itself over the header look; every
    // other event gets false and goes on to the button.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto* corner = static_cast<QWidget*>(watched);
        QStylePainter painter(corner);
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.state |= QStyle::State_Enabled;
        option.rect = corner->rect();
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.text = model_.CornerText();
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        painter.drawControl(QStyle::CE_Header, option);
        return true;
    }

private:
    const TableGridModel& model_;
};

}  // namespace

TForm3::TForm3(MeasurementTable& table, TForm2& report, Prompts& prompts, const Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      table_(table),
      report_(report),
      prompts_(prompts),
      clock_(clock),
      model_(new TableGridModel(table, this))
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Таблица"));
    setFont(MsSansSerif11());
    // Without this, an open table window would keep the application running after the other
    // windows are closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(30);
    // Places a button by hand in the 30-pixel bar. Neighbours share one pixel column: the first
    // covers 2 to 42, and the second starts at 42.
    auto makeButton = [bar](const char* name, const QString& caption, int left, int width) {
        auto* button = new QPushButton(caption, bar);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(left, 2, width, 25);
        return button;
    };
    bitBtn1_ = makeButton("BitBtn1", QStringLiteral("Старт"), 2, 41);
    bitBtn2_ = makeButton("BitBtn2", QStringLiteral("Стоп"), 42, 41);
    bitBtn4_ = makeButton("BitBtn4", QStringLiteral("Отчет 1"), 82, 55);
    bitBtn3_ = makeButton("BitBtn3", QStringLiteral("Отчет 2 "), 136, 49);

    stringGrid1_ = new QTableView(this);
    stringGrid1_->setObjectName(QStringLiteral("StringGrid1"));
    stringGrid1_->setModel(model_);
    stringGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stringGrid1_->setSelectionMode(QAbstractItemView::SingleSelection);
    stringGrid1_->setSelectionBehavior(QAbstractItemView::SelectItems);
    stringGrid1_->setShowGrid(true);
    stringGrid1_->setWordWrap(false);
    for (QHeaderView* header : {stringGrid1_->horizontalHeader(), stringGrid1_->verticalHeader()}) {
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
        // Lowers the style's own minimum, which could otherwise be larger than the 20-pixel rows.
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    stringGrid1_->horizontalHeader()->setDefaultSectionSize(ColumnWidth);
    stringGrid1_->horizontalHeader()->setFixedHeight(RowHeight);
    stringGrid1_->verticalHeader()->setDefaultSectionSize(RowHeight);
    // The corner is a child that the view creates for itself and offers no accessor for, so it is
    // looked up by type; if none is found, the grid works with a blank corner.
    if (auto* corner = stringGrid1_->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        corner->installEventFilter(new CornerPainter(*model_, corner));
        // The corner is no cell of the view, so model changes would not repaint it without this
        // connection.
        connect(model_, &TableGridModel::CornerChanged, corner, qOverload<>(&QWidget::update));
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(stringGrid1_);

    connect(bitBtn1_, &QPushButton::clicked, this, Command(this, &TForm3::BitBtn1Click));
    connect(bitBtn2_, &QPushButton::clicked, this, Command(this, &TForm3::BitBtn2Click));
    connect(bitBtn3_, &QPushButton::clicked, this, Command(this, &TForm3::BitBtn3Click));
    connect(bitBtn4_, &QPushButton::clicked, this, Command(this, &TForm3::BitBtn4Click));
    connect(&table_, &MeasurementTable::StateChanged, this, &TForm3::ShowButtonStates);

    resize(OuterSize);
    FormCreate();
}

void TForm3::FormCreate()
{
    // Column 0 is the vertical header, which has no sections of its own width.
    stringGrid1_->verticalHeader()->setFixedWidth(FixedColumnWidth);
    ShowButtonStates();
}

void TForm3::ShowAt(const QPoint& frameTopLeft)
{
    // A top-level widget's pos() is its frame's top-left corner.
    move(frameTopLeft);
    show();
    raise();
    activateWindow();
}

void TForm3::BitBtn1Click()
{
    table_.Start();
}

void TForm3::BitBtn2Click()
{
    table_.Stop();
}

void TForm3::BitBtn3Click()
{
    // The lines are made at the click, so the report window shows a snapshot that later captures
    // do not change.
    report_.ShowReport(Report2Lines(table_));
}

void TForm3::BitBtn4Click()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Вывод отчета");
    request.filter = QStringLiteral("Текстовые файлы *.txt (*.txt)");
    request.defaultSuffix = QStringLiteral("txt");
    request.initialPath = lastReportPath_;
    // An existing report is replaced without a question.
    request.confirmOverwrite = false;
    const QString path = prompts_.SaveFileName(request);
    if (path.isEmpty())
        return;
    // Remembered before writing, so the next dialog starts here even if the write throws.
    lastReportPath_ = path;
    // The clock is read after the dialog has returned, so the report gets the time of writing and
    // not that of the click.
    WriteWholeFileOrThrow(path, Report1Bytes(table_, clock_.Now(), QLocale::system()));
}

void TForm3::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The frame exists only once the window is shown, so the outer size is applied here; later
    // shows skip it and keep the size the user has set.
    if (!shownBefore_) {
        shownBefore_ = true;
        ApplyOuterSize(*this, OuterSize);
    }
}

void TForm3::ShowButtonStates()
{
    bitBtn1_->setEnabled(table_.StartEnabled());
    bitBtn2_->setEnabled(table_.StopEnabled());
    bitBtn4_->setEnabled(table_.Report1Enabled());
    bitBtn3_->setEnabled(table_.Report2Enabled());
}

}  // namespace rm9::table
