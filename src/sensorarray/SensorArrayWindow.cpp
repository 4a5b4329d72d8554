/*
 * Shows the ion store as an editable grid and passes the user's actions on to it. A cell holds
 * only text: Enter commits that text to the store, and a redraw then writes the store's values
 * back over the grid. Stored measurements reach the grid through the store's signal, while the
 * toggles decide which step receives them. The report goes the other way and is built from the
 * grid's texts. The constructor has to create the cells before anything fills them, because the
 * redraw uses them without a null check.
 */
#include "sensorarray/SensorArrayWindow.h"

#include "common/Command.h"

#include "common/Clock.h"
#include "common/LocaleText.h"
#include "common/OuterSizeKeeper.h"
#include "common/Prompts.h"
#include "common/SaveFile.h"
#include "sensorarray/IonReport.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <functional>

namespace rm9::sensorarray {

namespace {

constexpr QSize kOuterSize(419, 252);
// Cells are 50 x 20 pixels plus the 1-pixel grid line that Qt draws inside
// each section.
constexpr int kSectionWidth = 51;
constexpr int kSectionHeight = 21;

// After a capture the toggles get captions that differ from their first Latin
// ones: Cyrillic "Ек" (U+0415 U+043A) and a Cyrillic "Е" before a Latin "x".
const QString kCaptionsAfterCapture[4] = {
    QStringLiteral(u"\u0415\u043A1"),
    QStringLiteral(u"\u0415\u043A2"),
    QStringLiteral(u"\u0415x1"),
    QStringLiteral(u"\u0415x2"),
};

// The type is tested first because the cast to QKeyEvent is valid only for key events. Both the
// main Enter key and the keypad's one count.
bool IsEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Enter in a cell's editor writes the typed text into the cell, closes the
// editor and hands the key to the window's commit.
class EnterCommitDelegate final : public QStyledItemDelegate {
public:
    EnterCommitDelegate(std::function<void()> onEnter, QObject* parent)
        : QStyledItemDelegate(parent), onEnter_(std::move(onEnter))
    {
    }

protected:
    // The order matters: commitData makes the view copy the editor's text into the item,
    // closeEditor ends the editing, and only then does onEnter_ read the item. Called earlier, it
    // would commit the cell's former text. Returning true keeps the key from the base delegate,
    // which has its own handling of Enter.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (IsEnter(event)) {
            if (auto* editor = qobject_cast<QWidget*>(object)) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            }
            onEnter_();
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<void()> onEnter_;
};

QPushButton* MakeButton(QWidget* parent, const QString& caption, const QRect& place)
{
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(place);
    return button;
}

// The width comes from the size hint, which depends on the font inherited from the parent. The
// parent's font must therefore be set before its labels are made.
QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(x, y, label->sizeHint().width(), 13);
    return label;
}

}  // namespace

// The store, the prompts and the clock are held by reference and must outlive the window. Child
// widgets are owned by the window through their Qt parent.
SensorArrayWindow::SensorArrayWindow(IonStore& store, Prompts& prompts, const Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), store_(store), prompts_(prompts), clock_(clock)
{
    setWindowTitle(QStringLiteral("Гексатон"));
    // Closing only hides the window; it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Escape hides the window, as its close box does.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // Its outer size on every opening.
    new OuterSizeKeeper(*this, kOuterSize, OuterSizeKeeper::When::EveryShow);

    reportButton_ = MakeButton(this, QStringLiteral("Отчет"), QRect(4, 4, 61, 21));
    ek1Button_ = MakeButton(this, QStringLiteral("Ek1"), QRect(4, 25, 61, 22));
    ek2Button_ = MakeButton(this, QStringLiteral("Ek2"), QRect(4, 46, 61, 22));
    ex1Button_ = MakeButton(this, QStringLiteral("Ex1"), QRect(4, 67, 61, 22));
    ex2Button_ = MakeButton(this, QStringLiteral("Ex2"), QRect(4, 88, 61, 22));
    resultsButton_ = MakeButton(this, QStringLiteral("Результат"), QRect(4, 110, 61, 22));

    auto* slopeCaption = new QLabel(QStringLiteral("Крутизна"), this);
    slopeCaption->setGeometry(8, 132, 51, 17);

    grid_ = new QTableWidget(kGridRows, kIonCount, this);
    // Six columns of 51 pixels take 306 and seven rows of 21 take 147, which is what this
    // rectangle is sized for. With both scroll bars off, another row or column needs a larger
    // rectangle here.
    grid_->setGeometry(68, 3, 307, 149);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    for (QHeaderView* header : {grid_->horizontalHeader(), grid_->verticalHeader()}) {
        // Lowered before the section sizes are set, so that a larger minimum from the style does
        // not stand in the way of 21-pixel rows.
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    grid_->horizontalHeader()->setDefaultSectionSize(kSectionWidth);
    grid_->verticalHeader()->setDefaultSectionSize(kSectionHeight);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setShowGrid(true);
    grid_->setWordWrap(false);
    grid_->setTextElideMode(Qt::ElideNone);
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    // setItemDelegate does not take ownership, so the grid is also passed as the delegate's parent
    // and deletes it.
    grid_->setItemDelegate(new EnterCommitDelegate([this] { RunCommand([this] { CommitCurrentCell(); }); }, grid_));
    // Enter arrives by two routes: the delegate sees it while a cell editor is open, this filter
    // when the grid itself has the focus. Both lead to CommitCurrentCell.
    grid_->installEventFilter(this);
    // Every cell gets an item, since the header fill and RefreshGrid call setText on what item()
    // returns, and that is null for a cell never set.
    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < kIonCount; ++column) {
            auto* item = new QTableWidgetItem;
            if (row == 0) {
                // The fixed header row: neither selectable nor editable.
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(palette().button());
                item->setForeground(palette().buttonText());
            }
            grid_->setItem(row, column, item);
        }
    }
    // Row 1 is the first row below the headers, so typing can start at once in the first Ek1 cell.
    grid_->setCurrentCell(1, 0);

    QLabel* ek1Hint = MakeLabel(
        this, QStringLiteral("Ek1-Калибровка раствора. Отмерить 50 мл раствора \"1\"в стакан и записать"), 8, 160);
    QLabel* ek2Hint = MakeLabel(this, QStringLiteral("Ek2-прилить 10 мл раствора \"10\" и записать потенциалы"), 8, 176);
    QLabel* ex1Hint = MakeLabel(this, QStringLiteral("Ex1-измерить потенциал"), 8, 192);
    QLabel* ex2Hint = MakeLabel(
        this, QStringLiteral("Ex2-прилить 10 мл  Аналата(неизвестного раствора) и записать потенциалы"), 8, 208);

    // Identifiers for tests and UI automation.
    setObjectName(QStringLiteral("Form4"));
    ek1Button_->setObjectName(QStringLiteral("Button1"));
    ek2Button_->setObjectName(QStringLiteral("Button2"));
    ex1Button_->setObjectName(QStringLiteral("Button3"));
    ex2Button_->setObjectName(QStringLiteral("Button4"));
    resultsButton_->setObjectName(QStringLiteral("Button5"));
    reportButton_->setObjectName(QStringLiteral("Button6"));
    slopeCaption->setObjectName(QStringLiteral("StaticText1"));
    grid_->setObjectName(QStringLiteral("StringGrid1"));
    ek1Hint->setObjectName(QStringLiteral("Label1"));
    ek2Hint->setObjectName(QStringLiteral("Label2"));
    ex1Hint->setObjectName(QStringLiteral("Label3"));
    ex2Hint->setObjectName(QStringLiteral("Label4"));

    connect(ek1Button_, &QPushButton::clicked, this, Command(this, &SensorArrayWindow::ToggleEk1Capture));
    connect(ek2Button_, &QPushButton::clicked, this, Command(this, &SensorArrayWindow::ToggleEk2Capture));
    connect(ex1Button_, &QPushButton::clicked, this, Command(this, &SensorArrayWindow::ToggleEx1Capture));
    connect(ex2Button_, &QPushButton::clicked, this, Command(this, &SensorArrayWindow::ToggleEx2Capture));
    connect(resultsButton_, &QPushButton::clicked, this, Command(this, &SensorArrayWindow::ComputeResults));
    connect(reportButton_, &QPushButton::clicked, this, Command(this, &SensorArrayWindow::WriteReport));
    connect(&store_, &IonStore::MeasurementStored, this, &SensorArrayWindow::RefreshGrid);

    ShowHeadersAndStopCaptures();
}

// Row 0 holds fixed texts, so the separator passed has no effect on them. Only the store's capture
// flags are cleared; the toggles' captions and enabled states are left alone, which fits the
// constructor, where the buttons are still new.
void SensorArrayWindow::ShowHeadersAndStopCaptures()
{
    for (int column = 0; column < kIonCount; ++column)
        grid_->item(0, column)->setText(store_.CellText(column, 0, QLatin1Char('.')));
    store_.StopCapturing();
}

void SensorArrayWindow::ShowAt(const QPoint& outerTopLeft)
{
    // For a window, move() places the outer frame.
    move(outerTopLeft);
    // On a window that is already visible show() does not change the stacking, hence raise() and
    // activateWindow().
    show();
    raise();
    activateWindow();
}

QString SensorArrayWindow::CellText(int column, int row) const
{
    const QTableWidgetItem* item = grid_->item(row, column);
    return item ? item->text() : QString();
}

// Ex2 leaves the switch and shares the final return, so that every path returns a button.
QPushButton* SensorArrayWindow::CaptureButton(Step step) const
{
    switch (step) {
    case Step::Ek1: return ek1Button_;
    case Step::Ek2: return ek2Button_;
    case Step::Ex1: return ex1Button_;
    case Step::Ex2: break;
    }
    return ex2Button_;
}

// The first press on Ek1 sets its flag, shows "Стоп" and disables the other three; the second
// clears the flag, shows the caption from kCaptionsAfterCapture and enables them again. Since only
// the pressed toggle stays enabled, the buttons cannot start two captures at once, although the
// store itself would write a measurement into every flagged row.
void SensorArrayWindow::ToggleCapture(Step step)
{
    const bool capturing = !store_.Capturing(step);
    store_.SetCapturing(step, capturing);
    CaptureButton(step)->setText(capturing ? QStringLiteral("Стоп") : kCaptionsAfterCapture[static_cast<int>(step)]);
    for (Step other : {Step::Ek1, Step::Ek2, Step::Ex1, Step::Ex2}) {
        if (other != step)
            CaptureButton(other)->setEnabled(!capturing);
    }
}

void SensorArrayWindow::ToggleEk1Capture() { ToggleCapture(Step::Ek1); }
void SensorArrayWindow::ToggleEk2Capture() { ToggleCapture(Step::Ek2); }
void SensorArrayWindow::ToggleEx1Capture() { ToggleCapture(Step::Ex1); }
void SensorArrayWindow::ToggleEx2Capture() { ToggleCapture(Step::Ex2); }

// The redraw is reached only when the computation returns normally; an exception leaves the grid's
// texts as they were.
void SensorArrayWindow::ComputeResults()
{
    store_.ComputeResults(prompts_);
    RefreshGrid();
}

void SensorArrayWindow::WriteReport()
{
    FileDialogRequest request;
    request.filter = QStringLiteral("Текст(*.txt) (*.txt)");
    request.defaultSuffix = QStringLiteral("txt");
    request.confirmOverwrite = false;
    const QString path = prompts_.SaveFileName(request);
    // An empty path ends the command before anything is collected or written.
    if (path.isEmpty())
        return;
    // The array is indexed [row][column], whereas CellText takes the column first. The texts are
    // gathered after the dialog has closed, so a measurement stored while it was open is included
    // if its redraw has run.
    GridTexts cells;
    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < kIonCount; ++column)
            cells[row][column] = CellText(column, row);
    }
    WriteWholeFileOrThrow(path, ReportBytes(cells, clock_.Now(), QLocale::system()));
}

// The current row and column are -1 when no cell is current, and then there is nothing to commit.
// The redraw follows whether or not the store took the text: "abc" in row 2, or a number typed
// over a slope in row 6, is replaced by the stored value.
void SensorArrayWindow::CommitCurrentCell()
{
    const int row = grid_->currentRow();
    const int column = grid_->currentColumn();
    if (row >= 0 && column >= 0)
        store_.CommitCell(column, row, CellText(column, row));
    RefreshGrid();
}

// Row 0 is left out because its texts do not change. Text typed into a cell but not committed is
// lost here, also when the redraw comes from a measurement.
void SensorArrayWindow::RefreshGrid()
{
    const QChar separator = SystemDecimalSeparator();
    for (int column = 0; column < kIonCount; ++column) {
        for (int row = 1; row < kGridRows; ++row)
            grid_->item(row, column)->setText(store_.CellText(column, row, separator));
    }
}

void SensorArrayWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Skipping them keeps uncommitted text, while a show() from the program starts from
    // the store's values.
    if (!event->spontaneous())
        RefreshGrid();
}

bool SensorArrayWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Keys reach the grid itself only while no cell editor is open.
    if (watched == grid_ && IsEnter(event)) {
        RunCommand([this] { CommitCurrentCell(); });
        // The key counts as handled, so the table does not react to Enter as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace rm9::sensorarray
