// The Windows watch of SystemEnd: the session's end. Qt answers
// WM_QUERYENDSESSION with commitDataRequest (the session may still be
// cancelled: the store is saved and the journal made durable, the program
// carries on) and WM_ENDSESSION by emitting aboutToQuit at once, after which
// Windows ends the process: the orderly end runs inside that signal. An
// aboutToQuit after the main window was closed is the normal end and is left
// to it. The program has no console while it runs (it is a GUI program and
// takes its parent's console only for --help and errors before the windows),
// so there is no console Ctrl+C or close to handle.
#include "app/SystemEnd.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QWidget>

namespace rm9::app {

struct SystemEnd::Platform {};

SystemEnd::SystemEnd() : platform_(std::make_unique<Platform>()) {}

SystemEnd::~SystemEnd() = default;

bool SystemEnd::Watch(QString*)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return true;
    connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { SaveNow(); },
            Qt::DirectConnection);
    connect(app, &QCoreApplication::aboutToQuit, this, [this] {
        if (mainWindow_ && mainWindow_->isVisible())
            Request();
    }, Qt::DirectConnection);
    return true;
}

}  // namespace rm9::app
