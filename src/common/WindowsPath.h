#pragma once

// Paths as the Windows wide-character API takes them, and telling a device
// name from a file's: shared by saving and reading files. Built on Windows only.

#include <QString>

#include <string>

namespace rm9 {

// An absolute path with backslashes and the "\\?\" prefix that lifts the
// limit of MAX_PATH characters.
std::wstring Win32Path(const QString& path);

// Whether `path` names a device rather than a file: NUL, CON, COM1, AUX.txt
// in any folder, a pipe, "\\.\...". Nothing is opened to find out.
bool NamesADevice(const QString& path);

}  // namespace rm9
