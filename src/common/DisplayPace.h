#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace rm9 {

// Puts changes on the screen at display pace. The first request after a quiet
// spell is served at the next turn of the event loop; while requests keep
// coming they are served once a frame on average (40 ms, 25 a second), never
// sooner than 4/5 of a frame after the last one, and never sooner after a
// frame than that frame took to draw, so a slow frame cannot take the whole of
// the event loop. Any number of requests between two frames make one frame.
//
// A steady flow of data (the instrument's frames, one every 16 ms) has its
// frames drawn in the turns the data already wakes the program for: the data's
// handler calls ServeIfDue, which serves a waiting request from 1/5 of a frame
// before it is due. The timer serves it only if no data came by a frame after
// it was due and two frames after the last frame began: data that the port
// hands over in batches (every 48 ms at 9600 baud) then has its frames drawn
// in its own turns too, also after a frame drawn in between for something
// else (a timer's text, a click). Frames are due a frame apart (the next
// is due a frame after the last was due, not after it was drawn), so data
// every 16 ms draws frames 32 and 48 ms apart in turn: 25 a second.
class DisplayPace final {
public:
    static constexpr int kFrameMs = 40;
    // The longest a request waits for its frame when no data follows it
    // (frames that take long to draw wait as long again).
    static constexpr int kLongestWaitMs = 2 * kFrameMs + kFrameMs / 5;

    // nowMs: milliseconds on a steady clock (a test's own clock); the
    // program's is the monotonic clock.
    explicit DisplayPace(std::function<void()> draw, int frameMs = kFrameMs, std::function<qint64()> nowMs = {})
        : draw_(std::move(draw)), frameMs_(frameMs), nowMs_(std::move(nowMs))
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Serve(); });
        clock_.start();
        if (!nowMs_)
            nowMs_ = [this] { return clock_.elapsed(); };
    }

    void Request()
    {
        if (timer_.isActive())
            return;
        const qint64 now = nowMs_();
        const qint64 delay = MayServeAt(now) ? 0 : TimerServesAt() - now;
        StartTimer(std::max(static_cast<int>(std::clamp<qint64>(delay, 0, 1000)), CostWaitMs()), now);
    }
    // Serves a waiting request now if its frame may be drawn: called where
    // the program is awake anyway, after the bytes of an arrival were handled.
    void ServeIfDue()
    {
        if (timer_.isActive() && MayServeAt(nowMs_()) && CostWaitMs() == 0)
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
        StartTimer(delay, nowMs_());
    }
    bool Pending() const { return timer_.isActive(); }
    // When the timer serves the waiting request, on nowMs (-1: none waits).
    qint64 TimerServesAtMs() const { return timer_.isActive() ? timerAt_ : -1; }
    // Serves a waiting request now.
    void Serve()
    {
        timer_.stop();
        const qint64 now = nowMs_();
        // After a quiet spell the next frame is due a frame from now;
        // while frames follow each other, a frame after this one was due.
        due_ = started_ && now - due_ <= frameMs_ ? due_ + frameMs_ : now + frameMs_;
        started_ = true;
        lastStart_ = now;
        draw_();
        lastEnd_ = nowMs_();
    }

private:
    qint64 Slack() const { return frameMs_ / 5; }
    qint64 TimerServesAt() const { return std::max(due_, lastStart_ + frameMs_) + frameMs_; }
    void StartTimer(int delayMs, qint64 now)
    {
        timerAt_ = now + delayMs;
        timer_.start(delayMs);
    }
    bool MayServeAt(qint64 now) const
    {
        return !started_ || (now >= due_ - Slack() && now - lastStart_ >= frameMs_ - Slack());
    }
    // What is left of the wait after the last frame, as long as that frame took.
    int CostWaitMs() const
    {
        if (!started_)
            return 0;
        const qint64 frameMs = lastEnd_ - lastStart_;
        return static_cast<int>(std::clamp<qint64>(frameMs - (nowMs_() - lastEnd_), 0, 1000));
    }

    std::function<void()> draw_;
    int frameMs_;
    QTimer timer_;
    QElapsedTimer clock_;
    std::function<qint64()> nowMs_;
    bool started_ = false;
    qint64 due_ = 0;  // when the next frame is due, on nowMs_
    qint64 lastStart_ = 0;
    qint64 lastEnd_ = 0;
    qint64 timerAt_ = 0;
};

}  // namespace rm9
