// Opening files for reading on Windows: files on a disk only, never a
// device, a pipe or a folder (common/ReadFile.h).
#include "common/ReadFile.h"
#include "common/WindowsPath.h"

#include <QFile>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace rm9 {

namespace {

// Whether an open handle is a file on a disk (not a console, a pipe, a port
// or a folder).
bool IsDiskFile(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info)
        && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

bool OpenRegularFileForReading(QFile& file, const QString& path)
{
    // Opening a device may block (a console waits for input, a pipe for its
    // other end) or have effects (a serial port's lines change): refuse it by
    // its name first, then look at what was opened.
    if (path.isEmpty() || NamesADevice(path))
        return false;
    const HANDLE handle = ::CreateFileW(Win32Path(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    if (!IsDiskFile(handle)) {
        ::CloseHandle(handle);
        return false;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        return false;
    }
    return true;
}

}  // namespace rm9
