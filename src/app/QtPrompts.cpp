#include "app/QtPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace rm9::app {
namespace {

QString& Title()
{
    static QString title = QStringLiteral("RM-9");
    return title;
}

void Box(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

QString FileDialog(const FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.initialPath, request.filter);
    dialog.setAcceptMode(mode);
    // Also when opening, a typed name of a file that does not exist is
    // accepted; opening it then fails with the program's own message.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    // The filter names already say their patterns ("График *.g??"): Qt would
    // repeat them in brackets.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

}  // namespace

QString ApplicationTitle()
{
    return Title();
}

void SetApplicationTitle(const QString& title)
{
    Title() = title;
}

void QtPrompts::Error(const QString& text)
{
    Box(QMessageBox::Critical, QStringLiteral("Error"), text);
}

void QtPrompts::Information(const QString& text)
{
    Box(QMessageBox::Information, QStringLiteral("Information"), text);
}

void QtPrompts::ApplicationError(const QString& text)
{
    Box(QMessageBox::Critical, ApplicationTitle(), text);
}

QString QtPrompts::SaveFileName(const FileDialogRequest& request)
{
    return FileDialog(request, QFileDialog::AcceptSave);
}

QString QtPrompts::OpenFileName(const FileDialogRequest& request)
{
    return FileDialog(request, QFileDialog::AcceptOpen);
}

bool QtPrompts::Question(const QString& text)
{
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Named here: Qt's own button texts are English without its translations.
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

}  // namespace rm9::app
