#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace rm9 {

// Puts changes on the screen at display pace. The first request after a quiet
// spell is served at the next turn of the event loop; while requests keep
// coming they are served at most once a frame (40 ms, 25 a second), and never
// sooner after a frame than that frame took to draw, so a slow frame cannot
// take the whole of the event loop. Any number of requests between two frames
// make one frame.
class DisplayPace final {
public:
    static constexpr int kFrameMs = 40;

    explicit DisplayPace(std::function<void()> draw, int frameMs = kFrameMs)
        : draw_(std::move(draw)), frameMs_(frameMs)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Serve(); });
    }

    void Request()
    {
        if (timer_.isActive())
            return;
        int delay = 0;
        if (sinceFrame_.isValid())
            delay = std::max(static_cast<int>(std::clamp<qint64>(frameMs_ - sinceFrame_.elapsed(), 0, 1000)),
                             CostWaitMs());
        timer_.start(delay);
    }
    // For what the user just did (a channel box, the Y range, Home): served
    // at the next turn of the event loop, also while data keeps frames
    // coming, unless the last frame is still being paid for (a frame that
    // took t waits t after it, so the event loop never drowns in frames).
    void RequestSoon()
    {
        const int delay = CostWaitMs();
        if (timer_.isActive() && timer_.remainingTime() <= delay)
            return;
        timer_.start(delay);
    }
    bool Pending() const { return timer_.isActive(); }
    // Serves a waiting request now.
    void Serve()
    {
        timer_.stop();
        sinceFrame_.start();
        draw_();
        lastFrameMs_ = sinceFrame_.elapsed();
        sinceFrameEnd_.start();
    }

private:
    // What is left of the wait after the last frame, as long as that frame took.
    int CostWaitMs() const
    {
        if (!sinceFrameEnd_.isValid())
            return 0;
        return static_cast<int>(std::clamp<qint64>(lastFrameMs_ - sinceFrameEnd_.elapsed(), 0, 1000));
    }

    std::function<void()> draw_;
    int frameMs_;
    QTimer timer_;
    QElapsedTimer sinceFrame_;
    QElapsedTimer sinceFrameEnd_;
    qint64 lastFrameMs_ = 0;
};

}  // namespace rm9
