// The text of a Windows error code (see WindowsErrorText.h).
#include "common/WindowsErrorText.h"

#include <windows.h>

namespace rm9 {

QString WindowsErrorText(unsigned long code)
{
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // buffer, hence the cast of a pointer's address. LocalFree must wait until the QString below
    // has copied the characters.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    const QString text = length ? QString::fromWCharArray(buffer, int(length)).trimmed() : QString();
    ::LocalFree(buffer);
    return text.isEmpty() ? QStringLiteral("код ошибки %1").arg(code) : text;
}

}  // namespace rm9
