#pragma once

// What QSerialPort does differently on each system, as the link's port needs
// it: PortPlatformPosix.cpp or PortPlatformWindows.cpp, chosen by CMake.
#include <functional>

class QSerialPort;
class QSocketNotifier;

namespace rm9::link {

// The notifier through which the open `port` learns of arriving bytes, where
// it has one that can be turned off and on to pace the reading: on POSIX
// systems QSerialPort's child QSocketNotifier on the port's descriptor (made
// when it opens). On Windows QSerialPort reads with overlapped I/O and has
// none: null, and every arrival is read.
QSocketNotifier* FindPortReadNotifier(QSerialPort& port);

// How often an open port's device is checked where the system does not tell
// of its loss.
inline constexpr int kDeviceLossCheckMs = 500;

// Calls `lost` once when the device behind the open `port` is gone while
// QSerialPort keeps quiet; the watch ends when the port closes. On Windows
// the port's handle is checked every kDeviceLossCheckMs with ClearCommError,
// which fails once the device is gone (a USB adapter pulled out, the far end
// of Wine's COM port closed): QSerialPort alone does not always tell (a
// pulled adapter's pending read may fail with ERROR_ACCESS_DENIED, reported
// as PermissionError, after which it reads no more; under Wine a closed far
// end is no error at all). On POSIX systems QSerialPort reports the loss
// itself (ReadError or ResourceError): nothing to watch.
void WatchForDeviceLoss(QSerialPort& port, std::function<void()> lost);

}  // namespace rm9::link
