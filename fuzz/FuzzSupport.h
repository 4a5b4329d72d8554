#pragma once

// Shared pieces of the fuzz targets: a check that stops the run with a
// message (libFuzzer keeps the input), a scratch file for the readers, and
// prompts that only record.

#include "common/Prompts.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace rm9::fuzz {

[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

#define RM9_FUZZ_CHECK(condition) \
    do {                          \
        if (!(condition))         \
            ::rm9::fuzz::Fail(#condition); \
    } while (0)

// A file of this process under /dev/shm where there is one (no disk wear),
// else the temporary folder. It is rewritten for every input.
inline QString ScratchPath(const QString& name)
{
    static const QString folder = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return QStringLiteral("%1/rm9-fuzz-%2-%3").arg(folder).arg(QCoreApplication::applicationPid()).arg(name);
}

inline void PutFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail("cannot write the scratch file");
}

class RecordingPrompts final : public Prompts {
public:
    void Error(const QString& text) override { Record(QStringLiteral("E:") + text); }
    void Information(const QString& text) override { Record(QStringLiteral("I:") + text); }
    void ApplicationError(const QString& text) override { Record(QStringLiteral("A:") + text); }
    QString SaveFileName(const FileDialogRequest&) override { return QString(); }
    QString OpenFileName(const FileDialogRequest&) override { return QString(); }

    QStringList* log = nullptr;
    // Runs inside every box, as the nested event loop of a real box lets timers run.
    std::function<void()> onBox;

private:
    void Record(const QString& line)
    {
        if (log)
            log->append(line);
        if (onBox)
            onBox();
    }
};

}  // namespace rm9::fuzz
