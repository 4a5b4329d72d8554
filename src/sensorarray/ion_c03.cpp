/*
 * Builds the capture window with fixed pixel places and joins its buttons and grid to an IonStore.
 * The store holds the values and the capture flags; the grid holds only their texts, which
 * RefreshGrid rewrites after a commit, a calculation, a show or a stored measurement. A capture
 * button flips one flag in the store and locks the other three buttons. Text typed in the grid
 * reaches the store only through Enter, which arrives by two routes, the cell editor's delegate
 * and the window's event filter, and both end in StringGrid1KeyPress.
 */
#include "sensorarray/ion_c03.h"

#include "common/Command.h"

#include "common/Clock.h"
#include "common/LocaleText.h"
#include "common/Prompts.h"
#include "common/SaveFile.h"
#include "sensorarray/IonReport.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <functional>

namespace rm9::sensorarray {

namespace {

// Size with the window frame included; ApplyOuterSize takes the frame off before it resizes.
constexpr QSize kOuterSize(419, 252);
// Cells are 50 x 20 pixels plus the 1-pixel grid line that Qt draws inside
// each section.
constexpr int kSectionWidth = 51;
constexpr int kSectionHeight = 21;

// After a capture the toggles get captions that differ from the form's Latin
// ones: Cyrillic "Ек" (U+0415 U+043A) and a Cyrillic "Е" before a Latin "x".
const QString kCaptionsAfterCapture[4] = {
    QStringLiteral(u"\u0415\u043A1"),
    QStringLiteral(u"\u0415\u043A2"),
    QStringLiteral(u"\u0415x1"),
    QStringLiteral(u"\u0415x2"),
};

bool IsEnter(const QEvent* event)
{
    // The type is tested first because the cast below is valid only for key events.
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    // Qt reports the main key as Key_Return and the keypad key as Key_Enter; both count.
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
    // Qt installs the delegate as an event filter on the editors it creates, so this sees the key
    // before the editor does.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (IsEnter(event)) {
            if (auto* editor = qobject_cast<QWidget*>(object)) {
                // The order matters: commitData makes the view copy the editor's text into the
                // cell, and onEnter_ then reads that cell. Called earlier, onEnter_ would commit
                // the old text.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            }
            onEnter_();
            // The key stops here, so the base delegate does not commit and close a second time.
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<void()> onEnter_;
};

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    // The width follows the text in the font the label inherits from its parent, so the parent's
    // font has to be set before the label is made. The height stays at 13 pixels whatever the
    // font.
    label->setGeometry(x, y, label->sizeHint().width(), 13);
    return label;
}

}  // namespace

TForm4::TForm4(IonStore& store, Prompts& prompts, const Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), store_(store), prompts_(prompts), clock_(clock)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Гексатон"));
    // Closing only hides the window; it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // A first approximation, as the frame is still unknown; the show event corrects it.
    resize(kOuterSize);

    Button6 = MakeButton(this, "Button6", QStringLiteral("Отчет"), QRect(4, 4, 61, 21));
    Button1 = MakeButton(this, "Button1", QStringLiteral("Ek1"), QRect(4, 25, 61, 22));
    Button2 = MakeButton(this, "Button2", QStringLiteral("Ek2"), QRect(4, 46, 61, 22));
    Button3 = MakeButton(this, "Button3", QStringLiteral("Ex1"), QRect(4, 67, 61, 22));
    Button4 = MakeButton(this, "Button4", QStringLiteral("Ex2"), QRect(4, 88, 61, 22));
    Button5 = MakeButton(this, "Button5", QStringLiteral("Результат"), QRect(4, 110, 61, 22));

    StaticText1 = new QLabel(QStringLiteral("Крутизна"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(8, 132, 51, 17);

    StringGrid1 = new QTableWidget(kGridRows, kIonCount, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(68, 3, 307, 149);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    // Though hidden, the headers still decide the column widths and row heights. The minimum is
    // lowered first, since a style's own minimum may exceed the 21 pixels wanted for a row.
    for (QHeaderView* header : {StringGrid1->horizontalHeader(), StringGrid1->verticalHeader()}) {
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    StringGrid1->horizontalHeader()->setDefaultSectionSize(kSectionWidth);
    StringGrid1->verticalHeader()->setDefaultSectionSize(kSectionHeight);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setShowGrid(true);
    StringGrid1->setWordWrap(false);
    StringGrid1->setTextElideMode(Qt::ElideNone);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);
    // Both lambdas capture the window, which outlives the grid as its parent. The grid is made the
    // delegate's parent because setItemDelegate takes no ownership.
    StringGrid1->setItemDelegate(
        new EnterCommitDelegate([this] { RunCommand([this] { StringGrid1KeyPress(QChar(13)); }); }, StringGrid1));
    StringGrid1->installEventFilter(this);
    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < kIonCount; ++column) {
            // Each cell gets an item, which the table then owns. FormCreate and RefreshGrid call
            // setText on item() without a null test, so no cell may be left without one.
            auto* item = new QTableWidgetItem;
            if (row == 0) {
                // The fixed header row: neither selectable nor editable.
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(palette().button());
                item->setForeground(palette().buttonText());
            }
            StringGrid1->setItem(row, column, item);
        }
    }
    // Starts on the first value row, below the header.
    StringGrid1->setCurrentCell(1, 0);

    Label1 = MakeLabel(this, "Label1",
                       QStringLiteral("Ek1-Калибровка раствора. Отмерить 50 мл раствора \"1\"в стакан и записать"),
                       8, 160);
    Label2 = MakeLabel(this, "Label2", QStringLiteral("Ek2-прилить 10 мл раствора \"10\" и записать потенциалы"),
                       8, 176);
    Label3 = MakeLabel(this, "Label3", QStringLiteral("Ex1-измерить потенциал"), 8, 192);
    Label4 = MakeLabel(this, "Label4",
                       QStringLiteral("Ex2-прилить 10 мл  Аналата(неизвестного раствора) и записать потенциалы"),
                       8, 208);

    connect(Button1, &QPushButton::clicked, this, Command(this, &TForm4::Button1Click));
    connect(Button2, &QPushButton::clicked, this, Command(this, &TForm4::Button2Click));
    connect(Button3, &QPushButton::clicked, this, Command(this, &TForm4::Button3Click));
    connect(Button4, &QPushButton::clicked, this, Command(this, &TForm4::Button4Click));
    connect(Button5, &QPushButton::clicked, this, Command(this, &TForm4::Button5Click));
    connect(Button6, &QPushButton::clicked, this, Command(this, &TForm4::Button6Click));
    // A measurement stored while the window is open shows up without any click.
    connect(&store_, &IonStore::MeasurementStored, this, &TForm4::RefreshGrid);

    // Comes last because it writes into the header items created above.
    FormCreate();
}

// Writes the header row, which RefreshGrid leaves alone because it starts at row 1, and switches
// all capture flags off in the store.
void TForm4::FormCreate()
{
    for (int column = 0; column < kIonCount; ++column)
        StringGrid1->item(0, column)->setText(store_.CellText(column, 0, QLatin1Char('.')));
    store_.Capture = {};
}

void TForm4::FormShow()
{
    RefreshGrid();
}

void TForm4::ShowAt(const QPoint& outerTopLeft)
{
    // For a window, move() places the outer frame.
    move(outerTopLeft);
    show();
    raise();
    activateWindow();
}

// A position without an item, such as one outside the grid, gives an empty text.
QString TForm4::CellText(int column, int row) const
{
    const QTableWidgetItem* item = StringGrid1->item(row, column);
    return item ? item->text() : QString();
}

QPushButton* TForm4::CaptureButton(Step step) const
{
    switch (step) {
    case Step::Ek1: return Button1;
    case Step::Ek2: return Button2;
    case Step::Ex1: return Button3;
    // Ex2 leaves the switch for the final return, so every path yields a button.
    case Step::Ex2: break;
    }
    return Button4;
}

// Starts or ends the capture of one step. For example, the first click on Button2 sets the Ek2
// flag, shows "Стоп" on it and disables Button1, Button3 and Button4; the second click clears the
// flag, writes the caption from kCaptionsAfterCapture and enables the three again. Through the
// buttons, then, at most one step captures at a time.
void TForm4::ToggleCapture(Step step)
{
    // A reference into the store, so the flip below changes the shared flag itself and not a copy.
    bool& capturing = store_.Capture[static_cast<int>(step)];
    capturing = !capturing;
    // The step's number indexes both the flags and the captions, so the enumerators and the
    // caption array must keep the same order.
    CaptureButton(step)->setText(capturing ? QStringLiteral("Стоп") : kCaptionsAfterCapture[static_cast<int>(step)]);
    for (Step other : {Step::Ek1, Step::Ek2, Step::Ex1, Step::Ex2}) {
        if (other != step)
            CaptureButton(other)->setEnabled(!capturing);
    }
}

void TForm4::Button1Click() { ToggleCapture(Step::Ek1); }
void TForm4::Button2Click() { ToggleCapture(Step::Ek2); }
void TForm4::Button3Click() { ToggleCapture(Step::Ex1); }
void TForm4::Button4Click() { ToggleCapture(Step::Ex2); }

void TForm4::Button5Click()
{
    // The results go into the store, not the grid; the redraw that follows makes them visible.
    store_.ComputeResults(prompts_);
    RefreshGrid();
}

void TForm4::Button6Click()
{
    FileDialogRequest request;
    request.filter = QStringLiteral("Текст(*.txt) (*.txt)");
    request.defaultSuffix = QStringLiteral("txt");
    // The dialog is told not to ask before an existing file is chosen.
    request.confirmOverwrite = false;
    const QString path = prompts_.SaveFileName(request);
    // An empty path means that no file was chosen, so nothing is written.
    if (path.isEmpty())
        return;
    // The report takes the texts from the grid rather than from the store, header row included, so
    // a text typed but not committed with Enter is written too.
    GridTexts cells;
    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < kIonCount; ++column)
            cells[row][column] = CellText(column, row);
    }
    WriteWholeFileOrThrow(path, ReportBytes(cells, clock_.Now(), QLocale::system()));
}

void TForm4::StringGrid1KeyPress(QChar key)
{
    if (key != QChar(13))
        return;
    const int row = StringGrid1->currentRow();
    const int column = StringGrid1->currentColumn();
    // Qt gives -1 for the row and column when no cell is current; then nothing is committed.
    if (row >= 0 && column >= 0)
        store_.CommitCell(column, row, CellText(column, row));
    // Runs even without a commit. The cell ends up with the store's text for it, which replaces
    // what was typed.
    RefreshGrid();
}

// Overwrites every value cell with the store's text, so typed text that was not committed is lost
// on any refresh. The separator is read anew each time.
void TForm4::RefreshGrid()
{
    const QChar separator = SystemDecimalSeparator();
    for (int column = 0; column < kIonCount; ++column) {
        for (int row = 1; row < kGridRows; ++row)
            StringGrid1->item(row, column)->setText(store_.CellText(column, row, separator));
    }
}

void TForm4::ApplyOuterSize()
{
    // The frame is known only once the window is on screen.
    const QSize frame = frameGeometry().size() - geometry().size();
    if (size() + frame != kOuterSize)
        resize(kOuterSize - frame);
}

void TForm4::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored; only a show made by the program sets the size and redraws.
    if (!event->spontaneous()) {
        ApplyOuterSize();
        FormShow();
    }
}

bool TForm4::eventFilter(QObject* watched, QEvent* event)
{
    // Keys reach the grid itself only while no cell editor is open.
    if (watched == StringGrid1 && IsEnter(event)) {
        RunCommand([this] { StringGrid1KeyPress(QChar(13)); });
        // Consumes the key, so the grid does not act on it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace rm9::sensorarray
