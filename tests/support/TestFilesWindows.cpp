// The file tests' system helpers on Windows (see TestFiles.h).
#include "support/TestFiles.h"

#include "common/WindowsErrorText.h"

#include <QCoreApplication>
#include <QDir>

#include <string>
#include <windows.h>

namespace rm9::testing_support {

namespace {

// Returns an owning string: c_str() of the result stays valid until the end of the full expression
// that makes the system call, but no longer.
std::wstring Wide(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// This test program, started with nothing to run: a process of our own
// that needs nothing else. `flags` as CreateProcessW takes them.
bool StartIdleChild(DWORD flags, PROCESS_INFORMATION* info)
{
    wchar_t self[MAX_PATH];
    if (::GetModuleFileNameW(nullptr, self, MAX_PATH) == 0)
        return false;
    // The quotes keep a program path with spaces in one piece. The filter excludes every test, so
    // the child ends by itself soon after its start.
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=-*";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // CreateProcessW may write into the command line, hence the modifiable buffer of `command`. On
    // success the caller owns both handles in `info`, process and thread, and must close them.
    return ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, flags | CREATE_NO_WINDOW, nullptr,
                            nullptr, &startup, info);
}

}  // namespace

SpecialFiles::SpecialFiles(const QString& folder, const QString& suffix)
{
    // Only names are put together here; nothing is created in the folder, so these four are listed
    // in any case.
    for (const char* device : {"NUL", "CON", "COM1", "AUX"})
        paths_ << folder + QLatin1Char('/') + QLatin1String(device) + suffix;
    // The process id keeps test programs that run at the same time apart: process 1234 with ".g03"
    // gets a pipe whose name ends in rm9-test-1234.g03.
    const QString pipe = QStringLiteral("\\\\.\\pipe\\rm9-test-%1%2").arg(::GetCurrentProcessId()).arg(suffix);
    // One instance, held by this end: a second open finds it busy, a reader
    // that waited for it would wait for ever.
    const HANDLE server = ::CreateNamedPipeW(Wide(pipe).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                             4096, 0, nullptr);
    // A failed creation returns INVALID_HANDLE_VALUE, which isn't null. It must not reach `pipe_`,
    // because the destructor closes whatever is not null there.
    if (server != INVALID_HANDLE_VALUE) {
        pipe_ = server;
        paths_ << pipe;
    }
}

SpecialFiles::~SpecialFiles()
{
    if (pipe_)
        ::CloseHandle(static_cast<HANDLE>(pipe_));
}

BlockedFile::BlockedFile(const QString& path)
{
    // A share mode of 0 makes every other open fail while this handle lives. CREATE_ALWAYS empties
    // a file that was already at the path.
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    ::WriteFile(handle, "held", 4, &written, nullptr);
    // Kept open on purpose: closing the handle ends the block. The destructor does that and leaves
    // the file itself in place.
    handle_ = handle;
    ready_ = true;
}

BlockedFile::~BlockedFile()
{
    if (handle_)
        ::CloseHandle(static_cast<HANDLE>(handle_));
}

bool MakeReadOnly(const QString& path, bool readOnly)
{
    const std::wstring native = Wide(path);
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // Touches the read-only bit alone, so other attributes survive: 0x20 (archive) becomes 0x21
    // when protected and 0x20 again when the protection is lifted.
    const DWORD wanted = readOnly ? attributes | FILE_ATTRIBUTE_READONLY : attributes & ~DWORD(FILE_ATTRIBUTE_READONLY);
    return ::SetFileAttributesW(native.c_str(), wanted) != 0;
}

bool IsReadOnly(const QString& path)
{
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing file would
    // pass for read-only.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

QString ReadOnlyText()
{
    // "The specified file is read only.", where the system has words for it.
    const QString text = WindowsErrorText(ERROR_FILE_READ_ONLY);
    // A text that contains the error's own number is taken to mean that the system has no words
    // for it; the text for a denied access is then used instead.
    return text.contains(QString::number(ERROR_FILE_READ_ONLY)) ? WindowsErrorText(ERROR_ACCESS_DENIED) : text;
}

QString DiskFullText()
{
    return WindowsErrorText(ERROR_DISK_FULL);
}

EndedProcess::EndedProcess()
{
    PROCESS_INFORMATION info{};
    // When the child can't be started, `pid_` stays 0 and there is no handle to close.
    if (!StartIdleChild(0, &info))
        return;
    ::WaitForSingleObject(info.hProcess, INFINITE);
    ::CloseHandle(info.hThread);
    handle_ = info.hProcess;  // keeps the id from being given again
    pid_ = info.dwProcessId;
}

EndedProcess::~EndedProcess()
{
    if (handle_)
        ::CloseHandle(static_cast<HANDLE>(handle_));
}

RunningProcess::RunningProcess()
{
    PROCESS_INFORMATION info{};
    // The child's main thread is created suspended and never resumed, so the process exists but
    // can't run to its end. Closing the thread handle doesn't change that.
    if (!StartIdleChild(CREATE_SUSPENDED, &info))
        return;
    ::CloseHandle(info.hThread);
    handle_ = info.hProcess;
    pid_ = info.dwProcessId;
}

RunningProcess::~RunningProcess()
{
    // The suspended child would never end by itself, so it has to be terminated. TerminateProcess
    // only starts the end; the wait makes sure that the process is gone before the handle is
    // closed.
    if (handle_) {
        ::TerminateProcess(static_cast<HANDLE>(handle_), 1);
        ::WaitForSingleObject(static_cast<HANDLE>(handle_), INFINITE);
        ::CloseHandle(static_cast<HANDLE>(handle_));
    }
}

SmallDisk::SmallDisk(int sizeKiB)
{
    const QString given = qEnvironmentVariable("RM9_TEST_SMALL_DISK");
    if (given.isEmpty()) {
        whyNot_ = QStringLiteral("no small volume: Windows makes none without administrator rights; "
                                 "name a folder on one in RM9_TEST_SMALL_DISK");
        return;
    }
    ULARGE_INTEGER free{};
    // Fill() writes until the volume is full, so a roomy volume is refused. With `sizeKiB` 64 the
    // limit is 64 * 1024 * 2 = 131072 bytes; the product is computed in 64 bits and can't overflow
    // an int.
    if (!::GetDiskFreeSpaceExW(Wide(given).c_str(), &free, nullptr, nullptr)
        || free.QuadPart > quint64(sizeKiB) * 1024 * 2) {
        whyNot_ = QStringLiteral("RM9_TEST_SMALL_DISK (%1) has more than twice %2 KiB free").arg(given).arg(sizeKiB);
        return;
    }
    // The XXXXXX is replaced by QTemporaryDir to give a fresh name. The folder and what the test
    // left in it go when `dir_` is destroyed, which is why the destructor needs no code.
    dir_ = std::make_unique<QTemporaryDir>(given + QStringLiteral("/rm9-XXXXXX"));
    if (dir_->isValid())
        folder_ = dir_->path();
    else
        whyNot_ = QStringLiteral("cannot make a folder in RM9_TEST_SMALL_DISK: ") + dir_->errorString();
}

SmallDisk::~SmallDisk() = default;

bool SmallDisk::MakeReadOnly()
{
    return false;
}

QString SmallDisk::ReadOnlyVolumeText()
{
    return WindowsErrorText(ERROR_WRITE_PROTECT);
}

}  // namespace rm9::testing_support
