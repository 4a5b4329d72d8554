/*
 * Shows report lines in an editable text field and offers to copy, print or restyle them.
 * ShowReport replaces the text and brings the window up; the three buttons then work on whatever
 * the field holds, edits included. Both dialogs are reached through replaceable functions, set to
 * the real dialogs in the constructor, so the rest of the code depends only on what they return.
 */
#include "table/ReportWindow.h"

#include "common/Command.h"

#include "common/Errors.h"
#include "common/OuterSizeKeeper.h"
#include "table/FormLook.h"

#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QVBoxLayout>

namespace rm9::table {

namespace {

const QSize OuterSize(544, 375);
const QPoint FirstPlace(201, 178);

// Default for printDialog_: the dialog writes the user's choices into the caller's printer, which
// PrintReport then prints on.
bool RunPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

ReportWindow::ReportWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), fontDialogFont_(MsSansSerif11())
{
    setWindowTitle(QStringLiteral("Отчет N2"));
    setFont(MsSansSerif11());
    setAttribute(Qt::WA_QuitOnClose, false);
    // Escape hides the window, as its close box does.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(29);
    // Places are relative to the bar, which also owns the buttons.
    auto makeButton = [bar](const QString& caption, int left, int width) {
        auto* button = new QPushButton(caption, bar);
        button->setGeometry(left, 2, width, 25);
        return button;
    };
    copyButton_ = makeButton(QStringLiteral("Вывод в буфер"), 2, 89);
    printButton_ = makeButton(QStringLiteral("Печать"), 92, 75);
    fontButton_ = makeButton(QStringLiteral("Шрифт"), 168, 75);

    reportText_ = new QTextEdit(this);
    // Report lines are columns of fixed width: keep each on one line.
    reportText_->setLineWrapMode(QTextEdit::NoWrap);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(reportText_);

    // Identifiers for tests and UI automation; the font dialog, made when
    // first needed, is "FontDialog1".
    setObjectName(QStringLiteral("Form2"));
    copyButton_->setObjectName(QStringLiteral("Button1"));
    printButton_->setObjectName(QStringLiteral("Button2"));
    fontButton_->setObjectName(QStringLiteral("Button3"));
    reportText_->setObjectName(QStringLiteral("RichEdit1"));

    connect(copyButton_, &QPushButton::clicked, this, Command(this, &ReportWindow::CopyReport));
    connect(printButton_, &QPushButton::clicked, this, Command(this, &ReportWindow::PrintReport));
    connect(fontButton_, &QPushButton::clicked, this, Command(this, &ReportWindow::ChooseFont));

    // The parent argument goes unused because RunFontDialog makes this window the dialog's parent
    // itself.
    fontDialog_ = [this](const QFont& initial, QWidget*) { return RunFontDialog(initial); };
    printDialog_ = RunPrintDialog;

    new OuterSizeKeeper(*this, OuterSize, OuterSizeKeeper::When::FirstShow);
    move(FirstPlace);
}

void ReportWindow::ShowReport(const QStringList& lines)
{
    // Every line ends with a line break, so a pasted report ends with one too.
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    reportText_->setPlainText(text);
    show();
    raise();
    activateWindow();
}

void ReportWindow::CopyReport()
{
    // QTextEdit copies only the selection, so everything is selected first; the selection stays
    // visible afterwards.
    reportText_->selectAll();
    reportText_->copy();
}

void ReportWindow::PrintReport()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    // Cancelling leaves before anything is sent to the printer.
    if (!printDialog_(printer, this))
        return;
    reportText_->print(&printer);
    // print() returns no result, so the printer's state is what tells a failure.
    if (printer.printerState() == QPrinter::Error)
        throw CommandError(QStringLiteral("Не удалось напечатать отчет"));
}

void ReportWindow::ChooseFont()
{
    const std::optional<QFont> chosen = fontDialog_(fontDialogFont_, this);
    if (!chosen)
        return;
    // Remembered so that the next dialog starts from this font; a cancelled dialog leaves the old
    // one.
    fontDialogFont_ = *chosen;
    // The merge below changes the selected text, so without this the font would not reach the
    // whole report.
    reportText_->selectAll();
    QTextCharFormat format;
    // FontPropertiesAll sets even the properties the chosen font leaves at their defaults, so bold
    // or italic from an earlier choice does not linger.
    format.setFont(*chosen, QTextCharFormat::FontPropertiesAll);
    reportText_->mergeCurrentCharFormat(format);
    // Text typed or pasted later takes the chosen font too.
    reportText_->setFont(*chosen);
}

std::optional<QFont> ReportWindow::RunFontDialog(const QFont& initial)
{
    // The dialog is a child of the window, created on the first call and found by its name on
    // later ones, so only one exists.
    auto* dialog = findChild<QFontDialog*>(QStringLiteral("FontDialog1"));
    if (!dialog) {
        dialog = new QFontDialog(this);
        dialog->setObjectName(QStringLiteral("FontDialog1"));
    }
    // Set on each run, since a cancelled run may have left another font selected.
    dialog->setCurrentFont(initial);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog->selectedFont();
}

}  // namespace rm9::table
