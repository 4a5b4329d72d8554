// The POSIX watch of SystemEnd: SIGTERM, SIGINT and SIGHUP. The handler only
// writes the signal's number to a pipe (all it may safely do); the pipe's
// notifier runs the orderly end on the event loop. After the first request the
// signals take their default action again, so a second Ctrl+C still ends a
// program that hangs.
//
// A lost X display ends the program inside Qt's xcb plugin with exit(1), on
// the event loop's thread: an exit handler runs the same orderly end there
// (the exit code stays Qt's). Wayland's plugin ends with _exit, which runs
// no handler: nothing can be saved then.
#include "app/SystemEnd.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace rm9::app {
namespace {

constexpr std::array<int, 3> kEndSignals{SIGTERM, SIGINT, SIGHUP};
std::atomic<int> gWriteEnd{-1};  // lock-free: read in the handler
// The signals this watch took; one ignored at start (nohup, a background
// job's SIGINT) stays ignored.
std::array<bool, 3> gTaken{};
SystemEnd* gWatching = nullptr;  // the watch the exit handler answers for

extern "C" void OnEndSignal(int signal)
{
    const int savedErrno = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(gWriteEnd.load(), &byte, 1);  // full pipe: one is already waiting
    errno = savedErrno;
}

void SetDisposition(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kEndSignals.size(); ++i) {
        if (handler == OnEndSignal) {
            struct sigaction old {};
            gTaken[i] = ::sigaction(kEndSignals[i], nullptr, &old) == 0 && old.sa_handler != SIG_IGN;
        }
        if (gTaken[i])
            ::sigaction(kEndSignals[i], &action, nullptr);
    }
}

}  // namespace

struct SystemEnd::Platform {
    std::array<int, 2> pipe{-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;

    // exit() while the windows still exist (a normal end returns from main,
    // and the watch is gone by then).
    static void AtExit()
    {
        const QCoreApplication* app = QCoreApplication::instance();
        if (gWatching && app && QThread::currentThread() == app->thread())
            gWatching->Request();
    }

    ~Platform()
    {
        notifier.reset();
        if (gWriteEnd == pipe[1]) {
            SetDisposition(SIG_DFL);
            gWriteEnd = -1;
        }
        for (int fd : pipe)
            if (fd >= 0)
                ::close(fd);
    }
};

SystemEnd::SystemEnd() : platform_(std::make_unique<Platform>()) {}

SystemEnd::~SystemEnd()
{
    if (gWatching == this)
        gWatching = nullptr;
}

bool SystemEnd::Watch(QString* error)
{
    Platform& p = *platform_;
    if (::pipe(p.pipe.data()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    for (int fd : p.pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    p.notifier = std::make_unique<QSocketNotifier>(p.pipe[0], QSocketNotifier::Read);
    connect(p.notifier.get(), &QSocketNotifier::activated, this, [this] {
        std::array<char, 16> bytes;
        while (::read(platform_->pipe[0], bytes.data(), bytes.size()) > 0) {
        }
        SetDisposition(SIG_DFL);
        platform_->notifier->setEnabled(false);
        Request();
    });
    gWriteEnd = p.pipe[1];
    SetDisposition(OnEndSignal);
    static const bool exitHandlerSet = std::atexit([] { Platform::AtExit(); }) == 0;
    gWatching = exitHandlerSet ? this : nullptr;
    return true;
}

}  // namespace rm9::app
