// A GUI program on Windows starts without a console: it attaches to its
// parent's, and points the C streams that have no handle of their own at it.
#include "app/ParentConsole.h"

#include <cstdio>
#include <windows.h>

namespace rm9::app {
namespace {

// A stream redirected by the parent (to a file or a pipe) keeps its handle.
bool HasHandle(DWORD which)
{
    const HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void UseParentConsole()
{
    if (GetConsoleWindow() != nullptr)
        return;
    const bool out = HasHandle(STD_OUTPUT_HANDLE);
    const bool err = HasHandle(STD_ERROR_HANDLE);
    if (out && err)
        return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!out)
        (void)std::freopen("CONOUT$", "w", stdout);
    if (!err)
        (void)std::freopen("CONOUT$", "w", stderr);
}

}  // namespace rm9::app
