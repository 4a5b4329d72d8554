// rm9-sim on Windows: a COM port or a file through Win32 handles, Ctrl+C
// through the console. Windows has no pseudo-terminals.
#include "SimPlatform.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include <windows.h>

namespace rm9::sim {
namespace {

// The console handler sets this on a thread of its own while the sending loop reads it, hence the
// interlocked access. Nothing sets it back to 0: a stop is final.
volatile LONG stopRequested = 0;

// Which event came makes no difference. Returning FALSE would pass Ctrl+C on to the default
// handler, which ends the process before the output is closed and the totals are printed.
BOOL WINAPI OnConsoleEvent(DWORD)
{
    InterlockedExchange(&stopRequested, 1);
    return TRUE;  // handled: the loop ends at the next frame
}

QString SystemErrorText(DWORD code)
{
    // FormatMessageW allocates the text and stores its address here, hence the cast of a pointer
    // to a pointer. If it fails, text stays null, which LocalFree accepts, and the bare code is
    // shown.
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString out = n ? QString::fromWCharArray(text, int(n)).trimmed() : QStringLiteral("error %1").arg(code);
    LocalFree(text);
    return out;
}

std::wstring Wide(const QString& text)
{
    return text.toStdWString();
}

class HandleOutput final : public Output {
public:
    HandleOutput(HANDLE handle, bool owned) : handle_(handle), owned_(owned) {}
    ~HandleOutput() override
    {
        if (owned_)
            CloseHandle(handle_);
    }

    // A port's write that times out (nobody takes the bytes: flow stopped)
    // drops the rest of the piece.
    bool Write(const QByteArray& bytes) override
    {
        DWORD written = 0;
        if (!WriteFile(handle_, bytes.constData(), DWORD(bytes.size()), &written, nullptr)) {
            std::fprintf(stderr, "rm9-sim: write failed: %s\n", qPrintable(SystemErrorText(GetLastError())));
            return false;
        }
        // A timed-out port write still succeeds, only with a smaller count. It adds one to the
        // total however many bytes are lost, and sending goes on.
        if (written < DWORD(bytes.size()))
            ++dropped_;
        return true;
    }
    long long DroppedWrites() const override { return dropped_; }

private:
    HANDLE handle_;
    bool owned_;
    long long dropped_ = 0;
};

// "COM3" or "\\.\COM3": the device namespace name that also reaches COM10 and up.
QString PortDeviceName(const QString& port)
{
    static const QRegularExpression name(QStringLiteral("^(?:\\\\\\\\\\.\\\\)?(COM[1-9][0-9]*)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = name.match(port);
    if (!m.hasMatch())
        Fail(QStringLiteral("--device takes a COM port, COMn or \\\\.\\COMn, not \"%1\"").arg(port));
    // Both "com12" and "\\.\COM12" end up as "\\.\COM12". COM0 never gets here: the first digit
    // must be 1 to 9.
    return QStringLiteral("\\\\.\\") + m.captured(1).toUpper();
}

std::unique_ptr<Output> OpenPort(const OutputRequest& request)
{
    const QString device = PortDeviceName(request.path);
    // Share mode 0 keeps the port to this process. Without the overlapped flag WriteFile blocks
    // until it finishes or times out.
    const HANDLE h = CreateFileW(Wide(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        Fail(QStringLiteral("cannot open %1: %2").arg(request.path, SystemErrorText(GetLastError())));
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb))
        Fail(QStringLiteral("%1 is no serial port: %2").arg(request.path, SystemErrorText(GetLastError())));
    dcb.BaudRate = DWORD(request.baud);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = TWOSTOPBITS;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    // XON/XOFF stays off: binary data may hold 0x11 and 0x13, which would otherwise act as flow
    // control.
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    if (!SetCommState(h, &dcb))
        Fail(QStringLiteral("cannot set up %1: %2").arg(request.path, SystemErrorText(GetLastError())));
    // A write waits for the line at most its own time plus a second.
    COMMTIMEOUTS timeouts{};
    // Milliseconds per byte of 11 bits, plus one for the lost fraction: 11000 / 9600 + 1 = 2,
    // 11000 / 300 + 1 = 37. A 14-byte write at 9600 baud gives up after 28 + 1000 ms.
    timeouts.WriteTotalTimeoutMultiplier = DWORD(11 * 1000 / request.baud + 1);
    timeouts.WriteTotalTimeoutConstant = 1000;
    SetCommTimeouts(h, &timeouts);
    PurgeComm(h, PURGE_TXCLEAR | PURGE_RXCLEAR);
    std::fprintf(stderr, "rm9-sim: sending on %s\n", qPrintable(request.path));
    return std::make_unique<HandleOutput>(h, true);
}

std::unique_ptr<Output> OpenFile(const OutputRequest& request)
{
    // The raw handle bypasses the C runtime's text mode, so a 0x0A byte does not grow into CR LF.
    // It is not owned, so the destructor leaves it open.
    if (request.path == QLatin1String("-"))
        return std::make_unique<HandleOutput>(GetStdHandle(STD_OUTPUT_HANDLE), false);
    const HANDLE h = CreateFileW(Wide(request.path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        Fail(QStringLiteral("cannot write %1: %2").arg(request.path, SystemErrorText(GetLastError())));
    return std::make_unique<HandleOutput>(h, true);
}

void Pause()
{
    Sleep(10);
}

}  // namespace

std::unique_ptr<Output> OpenOutput(const OutputRequest& request)
{
    switch (request.kind) {
    case OutputRequest::Kind::PseudoTerminal:
        Fail(QStringLiteral("Windows has no pseudo-terminals: give --device COMn or --output <file> "
                            "(see --help)"));
    case OutputRequest::Kind::Device: return OpenPort(request);
    case OutputRequest::Kind::File: break;
    }
    return OpenFile(request);
}

// SettingsFrom refuses other speeds, so the later divisions by the baud rate never meet a zero.
bool SupportedBaud(int baud)
{
    return baud == 300 || baud == 600 || baud == 1200 || baud == 2400 || baud == 4800 || baud == 9600;
}

QString OutputHelp()
{
    return QStringLiteral(
        "Windows has no pseudo-terminals: it sends on a COM port (--device COMn, e.g. one\n"
        "end of a null-modem pair whose other end rm9 opens) or into a file (--output).\n"
        "It keeps sending while nobody reads and stops on Ctrl+C.");
}

QString DeviceHelp()
{
    return QStringLiteral("Send on the COM port <path>, COMn or \\\\.\\COMn (set to the speed, 8N2, "
                          "no flow control).");
}

QString HoldHelp()
{
    return QStringLiteral("Open the port, then send nothing until a line (Enter) comes on standard input.");
}

void InstallStopHandlers()
{
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool StopRequested()
{
    // Exchanging 0 for 0 changes nothing and returns the current value: an atomic read.
    return InterlockedCompareExchange(&stopRequested, 0, 0) != 0;
}

void RequestStop()
{
    InterlockedExchange(&stopRequested, 1);
}

// What the line says does not matter. The result is false at end of input, or if a stop was
// requested by the time fgets returns.
bool WaitForStart()
{
    char line[256];
    const bool got = std::fgets(line, sizeof line, stdin) != nullptr;
    return got && !StopRequested();
}

void WaitForStop()
{
    while (!StopRequested())
        Pause();
}

double MonotonicSeconds()
{
    using namespace std::chrono;
    // The clock's zero point is arbitrary, so only differences between two readings mean anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool SleepUntil(double seconds)
{
    // Sleep's steps are coarse (about 16 ms): the pace holds on average, as
    // each deadline follows from the bytes sent, not from the last wakeup.
    for (;;) {
        if (StopRequested())
            return false;
        const double left = seconds - MonotonicSeconds();
        if (left <= 0)
            return true;
        // Sleeps at most 21 ms at a time, so that a stop is noticed soon even with a far deadline.
        // The added 1 keeps the last step from becoming Sleep(0), which would spin: 0.4 ms left
        // gives 0 + 1.
        Sleep(DWORD(std::min(left * 1000.0, 20.0)) + 1);
    }
}

}  // namespace rm9::sim
