#pragma once

// The host side of a Windows program run under Wine by
// tests/link/wine-com-port.sh, which puts Wine's COM port on a pseudo-terminal
// of the Linux rm9-sim and does the steps that need Linux.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

#include <optional>

namespace rm9::link::testing_support {

// Asked through files in the exchange folder: "request-<what>" is answered by
// "done-<what>" holding the answer's text.
class WineHostDriver {
public:
    static constexpr int kAnswerBoundMs = 20000;

    WineHostDriver()
        : port_(qEnvironmentVariable("RM9_WINE_COM_PORT")),
          exchange_(qEnvironmentVariable("RM9_WINE_COM_EXCHANGE")),
          frames_(qEnvironmentVariableIntValue("RM9_WINE_COM_FRAMES"))
    {
    }

    bool Present() const { return !port_.isEmpty() && !exchange_.isEmpty() && frames_ > 0; }
    QString Port() const { return port_; }
    // Frames the simulator sends, counting from 0, after "send".
    int Frames() const { return frames_; }

    // What the driver answered, or nothing when it did not answer in time.
    // Events go on meanwhile: a link keeps reading.
    std::optional<QString> Ask(const QString& what) const
    {
        const QDir dir(exchange_);
        QFile done(dir.filePath("done-" + what));
        done.remove();
        QFile request(dir.filePath("request-" + what));
        if (!request.open(QIODevice::WriteOnly))
            return std::nullopt;
        request.close();
        // The driver writes the answer aside and renames it into place.
        if (!QTest::qWaitFor([&] { return done.exists(); }, kAnswerBoundMs) || !done.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromLocal8Bit(done.readAll());
    }

private:
    QString port_;
    QString exchange_;
    int frames_ = 0;
};

}  // namespace rm9::link::testing_support
