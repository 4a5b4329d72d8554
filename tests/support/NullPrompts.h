#pragma once

#include "common/Prompts.h"

namespace rm9::testing_support {

// Prompts that show nothing and cancel every dialog: for benchmarks, where a
// recording fake would grow with every box.
class NullPrompts final : public Prompts {
public:
    void Error(const QString&) override {}
    void Information(const QString&) override {}
    void ApplicationError(const QString&) override {}
    QString SaveFileName(const FileDialogRequest&) override { return QString(); }
    QString OpenFileName(const FileDialogRequest&) override { return QString(); }
    bool Question(const QString&) override { return false; }
};

}  // namespace rm9::testing_support
