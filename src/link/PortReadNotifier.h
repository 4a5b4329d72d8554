#pragma once

// The notifier through which an open QSerialPort learns of arriving bytes,
// where it has one that can be turned off and on to pace the reading.
class QSerialPort;
class QSocketNotifier;

namespace rm9::link {

// On POSIX systems QSerialPort's child QSocketNotifier on the port's
// descriptor (made when it opens). On Windows QSerialPort reads with
// overlapped I/O and has none: null, and every arrival is read.
QSocketNotifier* FindPortReadNotifier(QSerialPort& port);

}  // namespace rm9::link
