// The session's end on Windows. Qt answers WM_ENDSESSION by emitting
// aboutToQuit through the meta-object (the process ends right after); the test
// emits it the same way, with the main window open and after it was closed.
#include "app/SystemEndFixture.h"

#include <QMetaObject>

namespace rm9::app {
namespace {

using SystemEndSessionTest = SystemEndFixture;

void EmitAboutToQuit()
{
    const int index = QCoreApplication::staticMetaObject.indexOfSignal("aboutToQuit()");
    ASSERT_GE(index, 0);
    void* noArguments[] = {nullptr};
    qApp->qt_metacall(QMetaObject::InvokeMetaMethod, index, noArguments);
}

TEST_F(SystemEndSessionTest, TheSessionsEndWithTheWindowOpenSavesAndKeepsTheJournal)
{
    QString error;
    ASSERT_TRUE(end_.Watch(&error)) << error.toStdString();
    ASSERT_TRUE(journal_);
    ASSERT_TRUE(windows_->IonStore().CommitCell(1, 2, QStringLiteral("7.5")));
    AddPoints(3);
    RunTheEnd(EmitAboutToQuit);
    EXPECT_TRUE(end_.Ended());
    EXPECT_TRUE(end_.JournalKept());
    EXPECT_TRUE(prompts_.boxes.isEmpty());
    EXPECT_EQ(StateOnDisk(), windows_->IonStore().StateBytes());
    EXPECT_EQ(journal::ReadJournal(journal_->Path()).run.PointCount(), 3);
}

TEST_F(SystemEndSessionTest, AboutToQuitAfterTheWindowClosedIsTheNormalEnd)
{
    QString error;
    ASSERT_TRUE(end_.Watch(&error));
    ASSERT_TRUE(journal_);
    AddPoints(3);
    windows_->MainWindow().close();
    EmitAboutToQuit();
    EXPECT_FALSE(end_.Ended());
    end_.AfterEventLoop();
    EXPECT_FALSE(QFile::exists(journal_->Path()));
}

}  // namespace
}  // namespace rm9::app
