#include "app/QtPrompts.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace rm9::app {
namespace {

struct FilterCase {
    const char* filter;           // as the program asks for it
    QStringList shown;            // the file-type list of the dialog
};

class QtPromptsFilterTest : public testing::TestWithParam<FilterCase> {};

// The real dialog is opened; a timer reads it from inside its own loop and
// cancels it.
TEST_P(QtPromptsFilterTest, FileTypeListShowsTheNamesWithoutRepeatingThePatterns)
{
    const QString filter = QString::fromUtf8(GetParam().filter);
    QStringList shown;
    QStringList filters;
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < types->count(); ++i)
                shown << types->itemText(i);
        }
        filters = dialog->nameFilters();
        dialog->reject();
    });
    poll.start(10);
    QtPrompts prompts;
    for (bool save : {false, true}) {
        shown.clear();
        seen = false;
        FileDialogRequest request;
        request.title = QStringLiteral("Файл");
        request.filter = filter;
        const QString answer = save ? prompts.SaveFileName(request) : prompts.OpenFileName(request);
        EXPECT_TRUE(seen);
        EXPECT_TRUE(answer.isEmpty());
        EXPECT_EQ(shown, GetParam().shown) << (save ? "save" : "open");
        // The patterns still filter the files (Qt keeps each filter with its
        // spaces simplified).
        QStringList expected = filter.split(QStringLiteral(";;"));
        for (QString& f : expected)
            f = f.simplified();
        EXPECT_EQ(filters, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ProgramFilters, QtPromptsFilterTest,
    testing::Values(
        FilterCase{"Текстовые файлы *.txt (*.txt)", {QStringLiteral("Текстовые файлы *.txt")}},
        FilterCase{"Таблица        *.c?\? (*.c?\?);;График          *.g?\? (*.g?\?)",
                   {QStringLiteral("Таблица *.c?\?"), QStringLiteral("График *.g?\?")}},
        FilterCase{"Текст(*.txt) (*.txt)", {QStringLiteral("Текст(*.txt)")}}));

}  // namespace
}  // namespace rm9::app
