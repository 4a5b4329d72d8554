// A GUI program on Windows starts without a console: it attaches to its
// parent's, and points the C streams that have no handle of their own at it.
// Where the streams do have handles but no console and the handles were not
// handed over at start-up (as Wine does for a program started from a Unix
// shell), the program runs itself again with the handles handed over.
#include "app/ParentConsole.h"

#include <QCoreApplication>

#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string>
#include <windows.h>

namespace rm9::app {
namespace {

// Set in the environment of the second run, which never runs a third.
constexpr wchar_t kRerunMark[] = L"RM9_STD_HANDLES_GIVEN";

// A stream redirected by the parent (to a file or a pipe) keeps its handle.
bool HasHandle(DWORD which)
{
    const HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

bool HandlesWereGiven()
{
    STARTUPINFOW info{};
    info.cb = sizeof(info);
    GetStartupInfoW(&info);
    return (info.dwFlags & STARTF_USESTDHANDLES) != 0;
}

void Inherit(HANDLE h)
{
    if (h != nullptr && h != INVALID_HANDLE_VALUE)
        (void)SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

// Qt's command-line parser prints --help, --version and its errors on the
// standard streams only where there is a console or the process was started
// with STARTF_USESTDHANDLES; otherwise it shows a message box, which a caller
// reading the streams never sees. So the program starts itself again with
// the same command line and its handles given with STARTF_USESTDHANDLES, and
// ends with the second run's exit code. Returns if that cannot be done.
void RerunWithHandlesGiven()
{
    if (GetEnvironmentVariableW(kRerunMark, nullptr, 0) != 0 || !SetEnvironmentVariableW(kRerunMark, L"1"))
        return;
    wchar_t program[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, program, DWORD(std::size(program)));
    if (length == 0 || length >= std::size(program))
        return;
    const wchar_t* commandLine = GetCommandLineW();
    std::wstring arguments(commandLine, commandLine + std::wcslen(commandLine));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    Inherit(startup.hStdInput);
    Inherit(startup.hStdOutput);
    Inherit(startup.hStdError);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program, arguments.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        (void)SetEnvironmentVariableW(kRerunMark, nullptr);
        return;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    (void)GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    std::fflush(nullptr);
    ExitProcess(code);
}

}  // namespace

void UseParentConsole()
{
    if (GetConsoleWindow() != nullptr)
        return;
    const bool out = HasHandle(STD_OUTPUT_HANDLE);
    const bool err = HasHandle(STD_ERROR_HANDLE);
    if (out && err) {
        // Only Qt's parser, which runs before any application object, needs it:
        // the program's own messages are written to the handles directly.
        if (QCoreApplication::instance() == nullptr && !HandlesWereGiven())
            RerunWithHandlesGiven();
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!out)
        (void)std::freopen("CONOUT$", "w", stdout);
    if (!err)
        (void)std::freopen("CONOUT$", "w", stderr);
}

}  // namespace rm9::app
