#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace rm9 {

// Puts changes on the screen at display pace. The first request after a quiet
// spell is served at the next turn of the event loop; while requests keep
// coming they are served about once a frame (40 ms, 25 a second), and never
// sooner after a frame than that frame took to draw, so a slow frame cannot
// take the whole of the event loop. Any number of requests between two frames
// make one frame.
//
// A steady flow of data (the instrument's frames, one every 16 ms) has its
// frames drawn in the turns the data already wakes the program for: the data's
// handler calls ServeIfDue, which serves a waiting request from 4/5 of a frame
// after the last one. The timer serves it at 6/5 of a frame if no data came
// by then, so frames stay between 32 and 48 ms apart and average a frame with
// data every 16 ms, without a turn of the event loop of their own.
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
        if (sinceFrame_.isValid() && sinceFrame_.elapsed() < EarliestMs())
            delay = static_cast<int>(std::clamp<qint64>(LatestMs() - sinceFrame_.elapsed(), 0, 1000));
        timer_.start(std::max(delay, CostWaitMs()));
    }
    // Serves a waiting request now if its frame may be drawn: called where
    // the program is awake anyway, after the bytes of an arrival were handled.
    void ServeIfDue()
    {
        if (timer_.isActive() && (!sinceFrame_.isValid() || sinceFrame_.elapsed() >= EarliestMs())
            && CostWaitMs() == 0)
            Serve();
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
    qint64 EarliestMs() const { return frameMs_ * 4 / 5; }
    qint64 LatestMs() const { return frameMs_ * 6 / 5; }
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
