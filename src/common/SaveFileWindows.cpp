// Writing whole files safely on Windows: a new file beside the target,
// FlushFileBuffers, then MoveFileExW over the target, which is replaced in
// one step.
#include "common/SaveFilePlatform.h"
#include "common/WindowsErrorText.h"
#include "common/WindowsPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <string>
#include <system_error>

#include <windows.h>

namespace rm9 {

namespace {

QString SystemText(DWORD code)
{
    return WindowsErrorText(code);
}

// "The specified file is read only." where the system has the words, else
// what it says of any refused write.
QString ReadOnlyText()
{
    const QString text = SystemText(ERROR_FILE_READ_ONLY);
    return text == QStringLiteral("код ошибки %1").arg(ERROR_FILE_READ_ONLY) ? SystemText(ERROR_ACCESS_DENIED) : text;
}

// Returns 0 or the error code of the failure.
DWORD WriteAll(HANDLE handle, const QByteArray& bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const DWORD chunk = DWORD(std::min<qint64>(bytes.size() - written, 1 << 30));
        DWORD n = 0;
        if (!::WriteFile(handle, bytes.constData() + written, chunk, &n, nullptr))
            return ::GetLastError();
        if (n == 0)
            return ERROR_WRITE_FAULT;
        written += n;
    }
    return 0;
}

// 0 when the file at `target` may be replaced now; else why not. A program
// that holds it open without sharing its deletion (most do) keeps it from
// being replaced: found out before the new file is written, in words that
// name the cause rather than a bare "access denied" from the move.
DWORD ReplaceableCheck(const QString& target)
{
    const HANDLE handle = ::CreateFileW(Win32Path(target).c_str(), DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    ::CloseHandle(handle);
    return 0;
}

// Attributes of the former file that the new one keeps (a hidden file stays
// hidden). The read-only one never gets here.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Writes a new file beside `target` and moves it over the target.
QString ReplaceByMove(const QString& target, const ByteSource& source, DWORD attributes)
{
    const QString folder = QFileInfo(target).absolutePath();
    std::wstring temp;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0;; ++attempt) {
        temp = Win32Path(folder + QLatin1Char('/') + save_file::TempFileName());
        handle = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            break;
        const DWORD error = ::GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt > 8)
            return SystemText(error);
    }
    auto discard = [&] {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
        ::DeleteFileW(temp.c_str());
    };
    auto fail = [&](DWORD error) {
        discard();
        return SystemText(error);
    };
    if (const DWORD error = save_file::WritePieces<DWORD>(
            source, [&](const QByteArray& piece) { return WriteAll(handle, piece); }, discard))
        return fail(error);
    if (!::FlushFileBuffers(handle))
        return fail(::GetLastError());
    const BOOL closed = ::CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    if (!closed)
        return fail(::GetLastError());
    // Replaces the target in one step; returns once the move is on the disk.
    if (!::MoveFileExW(temp.c_str(), Win32Path(target).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(::GetLastError());
    SyncFolder(folder);
    return QString();
}

}  // namespace

namespace save_file {

bool ProcessHasEnded(qint64 pid)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no process has this id
    DWORD code = 0;
    const bool ended = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    ::CloseHandle(process);
    return ended;
}

QString WriteTarget(const QString& target, const ByteSource& source)
{
    if (NamesADevice(target))
        return QStringLiteral("не является обычным файлом");
    WIN32_FILE_ATTRIBUTE_DATA former;
    if (!::GetFileAttributesExW(Win32Path(target).c_str(), GetFileExInfoStandard, &former)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            return SystemText(error);  // a missing folder, a refused look
        return ReplaceByMove(target, source, 0);
    }
    if (former.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return QString::fromLocal8Bit(std::make_error_code(std::errc::is_a_directory).message());
    // MoveFileExW refuses to replace a read-only file too, but only after the
    // whole new file was written: refuse before asking for any byte.
    if (former.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        return ReadOnlyText();
    if (const DWORD error = ReplaceableCheck(target))
        return SystemText(error);
    return ReplaceByMove(target, source, former.dwFileAttributes & kKeptAttributes);
}

}  // namespace save_file

void SyncFolder(const QString& folder)
{
    // A folder opens only with backup semantics, and FlushFileBuffers needs
    // write access to it, which a user without administrator rights may lack.
    const HANDLE handle = ::CreateFileW(Win32Path(folder).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        (void)::FlushFileBuffers(handle);
        ::CloseHandle(handle);
    }
}

}  // namespace rm9
