#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QPrinter;
class QPushButton;
class QTextEdit;

namespace rm9::table {

// The report window "Отчет N2": Report 2 of the table window as editable rich
// text, with copy to the clipboard, printing and a choice of font. Closing it
// only hides it; text, font and place are kept.
class ReportWindow final : public QWidget {
    Q_OBJECT

public:
    // The font dialog: given the font it starts from, the chosen font, or
    // nothing when the user cancels.
    using FontDialogFn = std::function<std::optional<QFont>(const QFont& initial, QWidget* parent)>;
    // The print dialog: sets up `printer`; true when the user asks to print.
    using PrintDialogFn = std::function<bool(QPrinter& printer, QWidget* parent)>;

    explicit ReportWindow(QWidget* parent = nullptr);

    // Seams for tests; the defaults run QFontDialog and QPrintDialog.
    void SetFontDialog(FontDialogFn dialog) { fontDialog_ = std::move(dialog); }
    void SetPrintDialog(PrintDialogFn dialog) { printDialog_ = std::move(dialog); }

    // Replaces the text with `lines`, one line each, then shows the window
    // where it was last and brings it to the front.
    void ShowReport(const QStringList& lines);

public slots:
    // "Вывод в буфер": selects the whole text and copies it (rich and plain).
    void CopyReport();
    // "Печать": prints the text on the printer chosen in the print dialog.
    // Throws CommandError when the printer cannot be written to.
    void PrintReport();
    // "Шрифт": on OK the whole text takes the chosen font.
    void ChooseFont();

private:
    std::optional<QFont> RunFontDialog(const QFont& initial);

    QTextEdit* reportText_;
    QPushButton* copyButton_;
    QPushButton* printButton_;
    QPushButton* fontButton_;
    QFont fontDialogFont_;
    FontDialogFn fontDialog_;
    PrintDialogFn printDialog_;
};

}  // namespace rm9::table
