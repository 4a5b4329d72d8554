#pragma once

// The system's own words for a Windows error code (GetLastError()), in the
// user's language, by FormatMessageW. Built on Windows only.

#include <QString>

namespace rm9 {

// "код ошибки <n>" where the system has no words for the code.
QString WindowsErrorText(unsigned long code);

}  // namespace rm9
