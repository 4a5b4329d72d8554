#pragma once
// The real window set with a crash journal in a temporary folder, for the
// in-process SystemEnd tests of both systems.

#include "app/MainWindow.h"
#include "app/Rm9Application.h"
#include "app/SystemEnd.h"
#include "app/WindowSet.h"
#include "channels/Series.h"
#include "journal/Journal.h"
#include "journal/JournalReader.h"
#include "link/ComPorts.h"
#include "sensorarray/IonStore.h"
#include "support/FakePrompts.h"
#include "support/NullPort.h"
#include "support/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace rm9::app {

class SystemEndFixture : public testing::Test {
protected:
    SystemEndFixture()
    {
        static_cast<Rm9Application*>(qApp)->SetPrompts(&prompts_);
        QString error;
        journal_ = journal::Journal::Create(dir_.filePath(QStringLiteral("journal")), clock_, &error);
        windows_ = std::make_unique<WindowSet>(prompts_, clock_, port_, ports_,
                                               WindowSet::Options{dir_.path(), false, journal_.get()});
        windows_->MainWindow().show();
        end_.SetTargets(&windows_->MainWindow().Session(), &windows_->MainWindow(), journal_.get());
    }
    ~SystemEndFixture() override
    {
        windows_.reset();
        static_cast<Rm9Application*>(qApp)->SetPrompts(nullptr);
    }

    void AddPoints(int count)
    {
        for (int i = 0; i < count; ++i)
            windows_->MainWindow().Channels().SeriesOf(3).Append(i, i);
    }
    // Runs `end` (EndNow, or what leads to it) and takes the exit EndNow
    // queues for the program's loop, so that no later test's loop sees it.
    void RunTheEnd(const std::function<void()>& end)
    {
        end();
        QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);
    }
    QString StatePath() const { return dir_.filePath(QStringLiteral("ion_c.dsk")); }
    QByteArray StateOnDisk() const
    {
        QFile f(StatePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    testing_support::FakePrompts prompts_;
    ManualClock clock_;
    testing_support::NullPort port_;
    link::ComPortMap ports_;
    QTemporaryDir dir_;
    std::unique_ptr<journal::Journal> journal_;
    std::unique_ptr<WindowSet> windows_;
    SystemEnd end_;
};

}  // namespace rm9::app
