/*
 * Shows a report as text in its own window and lets the user copy, print or restyle it. ShowReport
 * replaces the text; the three buttons then work on whatever the editor holds, so changes typed by
 * the user are copied and printed too. The font and print dialogs are called through two members
 * set in the constructor. The font chosen last is kept for the next font dialog.
 */
#include "table/ion_10.h"

#include "common/Command.h"

#include "common/Errors.h"
#include "table/FormLook.h"

#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QVBoxLayout>

namespace rm9::table {

namespace {

const QSize OuterSize(544, 375);
const QPoint FirstPlace(201, 178);

bool RunPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

TForm2::TForm2(QWidget* parent)
    : QWidget(parent, Qt::Window), fontDialogFont_(MsSansSerif11())
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Отчет N2"));
    setFont(MsSansSerif11());
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(29);
    auto makeButton = [bar](const char* name, const QString& caption, int left, int width) {
        auto* button = new QPushButton(caption, bar);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(left, 2, width, 25);
        return button;
    };
    button1_ = makeButton("Button1", QStringLiteral("Вывод в буфер"), 2, 89);
    button2_ = makeButton("Button2", QStringLiteral("Печать"), 92, 75);
    button3_ = makeButton("Button3", QStringLiteral("Шрифт"), 168, 75);

    richEdit1_ = new QTextEdit(this);
    richEdit1_->setObjectName(QStringLiteral("RichEdit1"));
    // Report lines are columns of fixed width: keep each on one line.
    richEdit1_->setLineWrapMode(QTextEdit::NoWrap);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(richEdit1_);

    connect(button1_, &QPushButton::clicked, this, Command(this, &TForm2::Button1Click));
    connect(button2_, &QPushButton::clicked, this, Command(this, &TForm2::Button2Click));
    connect(button3_, &QPushButton::clicked, this, Command(this, &TForm2::Button3Click));

    fontDialog_ = [this](const QFont& initial, QWidget*) { return RunFontDialog(initial); };
    printDialog_ = RunPrintDialog;

    resize(OuterSize);
    move(FirstPlace);
}

void TForm2::ShowReport(const QStringList& lines)
{
    // Every line ends with a line break, so a pasted report ends with one too.
    QString text;
    // The lines "a" and "b" give "a\nb\n"; an empty list gives an empty editor, and the window is
    // still shown.
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    richEdit1_->setPlainText(text);
    show();
    raise();
    activateWindow();
}

void TForm2::Button1Click()
{
    // copy() takes only the selection, so everything is selected first; the selection stays
    // afterwards.
    richEdit1_->selectAll();
    richEdit1_->copy();
}

void TForm2::Button2Click()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    if (!printDialog_(printer, this))
        return;
    richEdit1_->print(&printer);
    // print() returns nothing, so a failure shows only in the printer's state afterwards.
    if (printer.printerState() == QPrinter::Error)
        throw CommandError(QStringLiteral("Не удалось напечатать отчет"));
}

void TForm2::Button3Click()
{
    const std::optional<QFont> chosen = fontDialog_(fontDialogFont_, this);
    if (!chosen)
        return;
    fontDialogFont_ = *chosen;
    // The merge below reaches only selected text, so the whole report has to be selected.
    richEdit1_->selectAll();
    QTextCharFormat format;
    // FontPropertiesAll also writes the properties the chosen font leaves unset, so nothing of an
    // earlier font survives the merge.
    format.setFont(*chosen, QTextCharFormat::FontPropertiesAll);
    richEdit1_->mergeCurrentCharFormat(format);
    // Text typed or pasted later takes the chosen font too.
    richEdit1_->setFont(*chosen);
}

void TForm2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show sets the size, once there is a frame to measure; later shows keep the
    // user's size.
    if (!shownBefore_) {
        shownBefore_ = true;
        ApplyOuterSize(*this, OuterSize);
    }
}

std::optional<QFont> TForm2::RunFontDialog(const QFont& initial)
{
    // One dialog is made on first use and found again by its object name; the window owns it as
    // its parent.
    auto* dialog = findChild<QFontDialog*>(QStringLiteral("FontDialog1"));
    if (!dialog) {
        dialog = new QFontDialog(this);
        dialog->setObjectName(QStringLiteral("FontDialog1"));
    }
    // Set on each call, since a cancelled run leaves its abandoned choice in the kept dialog.
    dialog->setCurrentFont(initial);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog->selectedFont();
}

}  // namespace rm9::table
