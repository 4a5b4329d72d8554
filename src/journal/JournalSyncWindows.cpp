// The journal's writes and sync on Windows (see JournalSync.h): WriteFile and
// FlushFileBuffers on the file's own handle; the flush puts the data and the
// size on the disk.
#include "journal/JournalSync.h"

#include "common/WindowsErrorText.h"

#include <algorithm>
#include <io.h>
#include <windows.h>

namespace rm9::journal {

QString WriteToFile(QFile& file, const QByteArray& bytes)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE)
        return WindowsErrorText(ERROR_INVALID_HANDLE);
    qint64 written = 0;
    while (written < bytes.size()) {
        const DWORD chunk = DWORD(std::min<qint64>(bytes.size() - written, 1 << 30));
        DWORD n = 0;
        if (!::WriteFile(handle, bytes.constData() + written, chunk, &n, nullptr))
            return WindowsErrorText(::GetLastError());
        if (n == 0)
            return WindowsErrorText(ERROR_WRITE_FAULT);
        written += n;
    }
    return QString();
}

QString SyncFile(QFile& file)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE)
        return WindowsErrorText(ERROR_INVALID_HANDLE);
    return ::FlushFileBuffers(handle) ? QString() : WindowsErrorText(::GetLastError());
}

}  // namespace rm9::journal
