/*
 * Builds the window around the measurement table and turns its buttons into calls on the table,
 * the report window and the export commands. The grid shows the table through model_, and an event
 * filter paints the corner cell. Start and Stop change the table alone; its StateChanged signal
 * then brings the buttons up to date through ShowButtonStates(). Report 1 also remembers its last
 * path for the next save dialog.
 */
#include "table/TableWindow.h"

#include "common/Command.h"

#include "common/Clock.h"
#include "common/OuterSizeKeeper.h"
#include "common/Prompts.h"
#include "common/SaveFile.h"
#include "export/DataExportCommands.h"
#include "table/FormLook.h"
#include "table/MeasurementTable.h"
#include "table/TableGridModel.h"
#include "table/TableReports.h"
#include "table/ReportWindow.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QStyleOption>
#include <QStylePainter>
#include <QTableView>
#include <QVBoxLayout>

namespace rm9::table {

namespace {

const QSize OuterSize(621, 301);
constexpr int FixedColumnWidth = 40;
constexpr int ColumnWidth = 70;
constexpr int RowHeight = 20;

// Paints grid cell (0, 0) into the view's corner, which Qt leaves blank.
class CornerPainter final : public QObject {
public:
    CornerPainter(const TableGridModel& model, QObject* parent) : QObject(parent), model_(model) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        // The cast holds because the filter is installed on the corner button alone, which is a
        // widget.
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
        // True ends the paint event here; with false the button would draw itself over the text.
        return true;
    }

private:
    const TableGridModel& model_;
};

}  // namespace

// The table, report window, prompts and clock are kept by reference and must outlive the window.
TableWindow::TableWindow(MeasurementTable& table, ReportWindow& report, Prompts& prompts, const Clock& clock,
                         QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      table_(table),
      report_(report),
      prompts_(prompts),
      clock_(clock),
      model_(new TableGridModel(table, this))
{
    setWindowTitle(QStringLiteral("Таблица"));
    setFont(MsSansSerif11());
    // Closing this window when it is the last one open must not end the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Escape hides the window, as its close box does.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(30);
    // Positions are pixels within the bar. Neighbours in a group overlap by one pixel so that
    // their borders meet: "Старт" covers 2..42 and "Стоп" begins at 42. "Отчет 2 " ends at 184,
    // which leaves a gap before "CSV" at 190.
    auto makeButton = [bar](const QString& caption, int left, int width) {
        auto* button = new QPushButton(caption, bar);
        button->setGeometry(left, 2, width, 25);
        return button;
    };
    startButton_ = makeButton(QStringLiteral("Старт"), 2, 41);
    stopButton_ = makeButton(QStringLiteral("Стоп"), 42, 41);
    report1Button_ = makeButton(QStringLiteral("Отчет 1"), 82, 55);
    report2Button_ = makeButton(QStringLiteral("Отчет 2 "), 136, 49);
    csvButton_ = makeButton(QStringLiteral("CSV"), 190, 41);
    csvButton_->setToolTip(dataexport::ExportCaption(dataexport::FileKind::Csv));
    xlsxButton_ = makeButton(QStringLiteral("XLSX"), 230, 45);
    xlsxButton_->setToolTip(dataexport::ExportCaption(dataexport::FileKind::Xlsx));

    grid_ = new QTableView(this);
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setShowGrid(true);
    grid_->setWordWrap(false);
    for (QHeaderView* header : {grid_->horizontalHeader(), grid_->verticalHeader()}) {
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
        // The style's own minimum may be larger than the 20 pixels a row is to have.
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Nine columns of 70 and the row header of 40 need 670 pixels, so at a width of 621 the grid
    // scrolls sideways.
    grid_->horizontalHeader()->setDefaultSectionSize(ColumnWidth);
    grid_->horizontalHeader()->setFixedHeight(RowHeight);
    grid_->verticalHeader()->setDefaultSectionSize(RowHeight);
    // Qt has no accessor for the corner widget, so it is looked up as a button directly under the
    // view; if none is found, the corner stays blank.
    if (auto* corner = grid_->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        corner->installEventFilter(new CornerPainter(*model_, corner));
        // The corner belongs to no model cell or header section, so the model's usual change
        // signals do not repaint it.
        connect(model_, &TableGridModel::CornerChanged, corner, qOverload<>(&QWidget::update));
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(grid_);

    // Identifiers for tests and UI automation.
    setObjectName(QStringLiteral("Form3"));
    startButton_->setObjectName(QStringLiteral("BitBtn1"));
    stopButton_->setObjectName(QStringLiteral("BitBtn2"));
    report1Button_->setObjectName(QStringLiteral("BitBtn4"));
    report2Button_->setObjectName(QStringLiteral("BitBtn3"));
    grid_->setObjectName(QStringLiteral("StringGrid1"));
    csvButton_->setObjectName(QStringLiteral("ExportCsvButton"));
    xlsxButton_->setObjectName(QStringLiteral("ExportXlsxButton"));

    connect(startButton_, &QPushButton::clicked, this, Command(this, &TableWindow::StartRowCapture));
    connect(stopButton_, &QPushButton::clicked, this, Command(this, &TableWindow::StopRowCapture));
    connect(report2Button_, &QPushButton::clicked, this, Command(this, &TableWindow::OpenReport2));
    connect(report1Button_, &QPushButton::clicked, this, Command(this, &TableWindow::WriteReport1));
    connect(csvButton_, &QPushButton::clicked, this, Command(this, &TableWindow::ExportCsv));
    connect(xlsxButton_, &QPushButton::clicked, this, Command(this, &TableWindow::ExportXlsx));
    connect(&table_, &MeasurementTable::StateChanged, this, &TableWindow::ShowButtonStates);

    new OuterSizeKeeper(*this, OuterSize, OuterSizeKeeper::When::FirstShow);
    // Comes after the buttons and grid_ are created, because it uses them. The signal reports only
    // later changes, so the first button states are fetched here.
    SetUpGridAndButtons();
}

void TableWindow::SetUpGridAndButtons()
{
    // Column 0 is the vertical header, which has no sections of its own width.
    grid_->verticalHeader()->setFixedWidth(FixedColumnWidth);
    ShowButtonStates();
}

void TableWindow::ShowAt(const QPoint& frameTopLeft)
{
    // A top-level widget's pos() is its frame's top-left corner.
    move(frameTopLeft);
    show();
    raise();
    activateWindow();
}

void TableWindow::StartRowCapture()
{
    table_.Start();
}

void TableWindow::StopRowCapture()
{
    table_.Stop();
}

void TableWindow::OpenReport2()
{
    // Only closed rows are listed: with three counted rows and a fourth open, the report has three
    // lines.
    report_.ShowReport(Report2Lines(table_));
}

void TableWindow::WriteReport1()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Вывод отчета");
    request.filter = QStringLiteral("Текстовые файлы *.txt (*.txt)");
    request.defaultSuffix = QStringLiteral("txt");
    request.initialPath = lastReportPath_;
    // An existing report is replaced without a question.
    request.confirmOverwrite = false;
    // An empty path ends the command: nothing is written and the former path is kept.
    const QString path = prompts_.SaveFileName(request);
    if (path.isEmpty())
        return;
    // Stored before writing, so the next dialog starts from this path even when the write throws.
    lastReportPath_ = path;
    // The clock is read after the dialog has closed, so the header carries the time of writing,
    // not of the click.
    WriteWholeFileOrThrow(path, Report1Bytes(table_, clock_.Now(), QLocale::system()));
}

void TableWindow::ExportCsv()
{
    dataexport::ExportTable(dataexport::FileKind::Csv, table_, prompts_, this);
}

void TableWindow::ExportXlsx()
{
    dataexport::ExportTable(dataexport::FileKind::Xlsx, table_, prompts_, this);
}

// The table alone decides these states; the CSV and XLSX buttons are not touched here and stay
// enabled.
void TableWindow::ShowButtonStates()
{
    startButton_->setEnabled(table_.StartEnabled());
    stopButton_->setEnabled(table_.StopEnabled());
    report1Button_->setEnabled(table_.Report1Enabled());
    report2Button_->setEnabled(table_.Report2Enabled());
}

}  // namespace rm9::table
