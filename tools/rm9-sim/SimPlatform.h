#pragma once

// What rm9-sim needs of the system: where the bytes go (a pseudo-terminal, a
// serial port, a file or standard output), sleeping on a monotonic clock, and
// the signals that start and stop it. SimPlatformPosix.cpp and
// SimPlatformWindows.cpp implement it.

#include <QByteArray>
#include <QString>

#include <memory>

namespace rm9::sim {

// Prints "rm9-sim: <text>" on standard error and exits with status 2.
[[noreturn]] void Fail(const QString& text);

struct OutputRequest {
    enum class Kind { PseudoTerminal, Device, File };
    Kind kind = Kind::PseudoTerminal;
    QString path;      // the device or file ("-": standard output)
    QString linkPath;  // a pseudo-terminal's symbolic link, or empty
    int baud = 9600;
    bool fast = false;
};

class Output {
public:
    virtual ~Output() = default;
    // Writes all of `bytes`; false after a failure, told on standard error.
    // Where nobody reads (a full pseudo-terminal, a stalled port) the bytes
    // are dropped, as an instrument's are on a line with no receiver.
    virtual bool Write(const QByteArray& bytes) = 0;
    virtual long long DroppedWrites() const { return 0; }
    // A pseudo-terminal goes when the simulator ends: a reader gets a moment
    // to take the last bytes first.
    virtual bool LingersAtEnd() const { return false; }
};

// Opens the output, or fails with a text. A pseudo-terminal prints its device
// path and the rm9 option for it on standard output.
std::unique_ptr<Output> OpenOutput(const OutputRequest& request);

// Whether the speed is one the simulator can set on a serial device.
bool SupportedBaud(int baud);

// The paragraph of --help on where the bytes go, and the texts of the
// options that differ.
QString OutputHelp();
QString DeviceHelp();
QString HoldHelp();

// Ctrl+C and the system's stop requests end the simulator at the next frame.
void InstallStopHandlers();
bool StopRequested();
void RequestStop();
// Waits for the start signal of --hold; false if stopped first.
bool WaitForStart();
// Waits until stopped (--linger).
void WaitForStop();
// Sleeps until `seconds` of MonotonicSeconds(); false if stopped first.
double MonotonicSeconds();
bool SleepUntil(double seconds);

}  // namespace rm9::sim
