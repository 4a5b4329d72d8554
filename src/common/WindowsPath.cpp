// Windows paths for the wide-character API and device names (WindowsPath.h).
#include "common/WindowsPath.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace rm9 {

// An absolute path as the wide-character API takes it: backslashes, and the
// "\\?\" prefix that lifts the limit of MAX_PATH characters.
std::wstring Win32Path(const QString& path)
{
    QString native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (native.startsWith(QLatin1String("\\\\?\\")) || native.startsWith(QLatin1String("\\\\.\\")))
        return native.toStdWString();
    if (native.startsWith(QLatin1String("\\\\")))
        native = QStringLiteral("\\\\?\\UNC\\") + native.mid(2);
    else
        native.prepend(QStringLiteral("\\\\?\\"));
    return native.toStdWString();
}

// The system says so by making the full path a device path.
bool NamesADevice(const QString& path)
{
    const std::wstring plain = QDir::toNativeSeparators(path).toStdWString();
    const DWORD length = ::GetFullPathNameW(plain.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return false;
    std::wstring full(length, L'\0');
    if (::GetFullPathNameW(plain.c_str(), length, full.data(), nullptr) == 0)
        return false;
    return full.rfind(L"\\\\.\\", 0) == 0 || full.rfind(L"\\\\?\\GLOBALROOT", 0) == 0;
}

}  // namespace rm9
