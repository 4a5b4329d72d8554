#pragma once

// The pieces of rm9-journal-killtest's children shared by its modes: a view
// that shows nothing and a start's own journal.

#include "acquisition/Dispatcher.h"
#include "acquisition/RecordingRun.h"
#include "common/Clock.h"
#include "journal/Journal.h"
#include "link/FrameDecoder.h"

#include <cstdio>
#include <memory>

namespace rm9::killtest {

struct Quiet final : StatusPanels, acquisition::ReadingDisplay, acquisition::RunView, TableSink, Prompts {
    void SetPanelText(int, const QString&) override {}
    void ShowReading(const QString&) override {}
    void SetStartStopCaption(const QString&) override {}
    void SetWindowCaption(const QString&) override {}
    void SetApplicationTitle(const QString&) override {}
    void SetAutoSaveText(const QString&) override {}
    bool RowCapture() const override { return false; }
    int FilledRows() const override { return 0; }
    void SetCell(int, int, const QString&) override {}
    void Clear() override {}
    void Error(const QString& text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
    void Information(const QString&) override {}
    void ApplicationError(const QString& text) override { Error(text); }
    QString SaveFileName(const FileDialogRequest&) override { return {}; }
    QString OpenFileName(const FileDialogRequest&) override { return {}; }
};

// The start's own journal in `folder`, or null with the reason on standard error.
inline std::unique_ptr<journal::Journal> OpenJournal(const QString& folder, const Clock& clock)
{
    QString error;
    std::unique_ptr<journal::Journal> journal = journal::Journal::Create(folder, clock, &error);
    if (!journal)
        std::fprintf(stderr, "journal: %s\n", qPrintable(error));
    return journal;
}

}  // namespace rm9::killtest
