/*
 * Checks that Qt's own texts in message boxes and file dialogs come out in Russian once the
 * translations are installed on the application. The fixture installs them once for the suite, and
 * each test then builds its widgets, so they pick up the translated texts. The last test goes
 * through QtPrompts and reads the open box from a timer.
 */
#include "app/QtPrompts.h"
#include "app/QtTranslations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace rm9::app {
namespace {

// Runs under LC_ALL=ru_RU.UTF-8 (see CMakeLists.txt).
class QtTranslationsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { installed_ = InstallQtTranslations(*qApp); }
    void SetUp() override
    {
        // A failed ASSERT here ends SetUp and keeps the test body from running, so a wrong locale
        // shows as one clear failure.
        ASSERT_EQ(QLocale::system().language(), QLocale::Russian);
        if (installed_ == 0)
            GTEST_SKIP() << "Qt's translations (package qt6-translations-l10n) are not installed";
    }

    static int installed_;
};

int QtTranslationsTest::installed_ = 0;

TEST_F(QtTranslationsTest, MessageBoxButtonsAreRussian)
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    // The '&' marks the keyboard mnemonic and is removed so that only the word is compared.
    EXPECT_EQ(box.button(QMessageBox::Save)->text().remove(QLatin1Char('&')), QStringLiteral("Сохранить"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
}

TEST_F(QtTranslationsTest, FileDialogLabelsAreRussian)
{
    QFileDialog dialog;
    // The labels looked up below are child widgets of Qt's own dialog; a native one would not
    // offer them.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(lookIn, nullptr);
    ASSERT_NE(fileName, nullptr);
    EXPECT_EQ(lookIn->text(), QStringLiteral("Перейти к:"));
    EXPECT_TRUE(fileName->text().contains(QStringLiteral("Имя файла"))) << fileName->text().toStdString();
}

// The program's own box keeps its own title and text; only Qt's button is
// translated.
TEST_F(QtTranslationsTest, TheProgramsBoxKeepsItsOwnTexts)
{
    QString title;
    QString text;
    QStringList buttons;
    QTimer poll;
    // Error() blocks in the box's modal loop, so the timer must be running beforehand; ticks
    // without a message box do nothing.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        // Clicking closes the box and lets Error() return; the texts must be copied before that.
        box->buttons().front()->click();
    });
    poll.start(10);
    QtPrompts prompts;
    prompts.Error(QStringLiteral("Ошибка CRC"));
    EXPECT_EQ(title, QStringLiteral("Error"));
    EXPECT_EQ(text, QStringLiteral("Ошибка CRC"));
    EXPECT_EQ(buttons.size(), 1);
}

}  // namespace
}  // namespace rm9::app
