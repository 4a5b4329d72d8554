/*
 * Puts a recording layer over another channel panel: edits of a channel's points or mark reach
 * that panel and are also handed to the journal. SeriesOf gives out one wrapper series per
 * channel, which keeps no points itself and answers reads from the panel's own series. The panel
 * and the journal are held by reference, so both must outlive this object and the series it gives
 * out.
 */
#include "journal/JournaledChannelPanel.h"

#include "channels/PointStore.h"

namespace rm9::journal {

class JournaledChannelPanel::JournaledSeries final : public channels::Series {
public:
    JournaledSeries(channels::ChannelPanel& panel, int channel, Journal& journal)
        : panel_(panel), channel_(channel), journal_(journal)
    {
    }
    qsizetype Count() const override { return Inner().Count(); }
    double X(qsizetype i) const override { return Inner().X(i); }
    double Y(qsizetype i) const override { return Inner().Y(i); }
    void Append(double x, double y) override
    {
        Inner().Append(x, y);
        journal_.Point(channel_, x, y);
    }
    void Clear() override
    {
        Inner().Clear();
        journal_.Cleared(channel_);
    }
    void SetY(qsizetype i, double y) override
    {
        Inner().SetY(i, y);
        journal_.YValues(channel_, i, {y});
    }
    void ReplaceSorted(std::vector<channels::Point> points) override
    {
        // Recorded first: after the move below, the points can no longer be read from this vector.
        journal_.Replaced(channel_, points);
        Inner().ReplaceSorted(std::move(points));
    }
    void TakePoints(channels::PointStore& points) override
    {
        // As Replaced does, straight from the store's chunks.
        journal_.Cleared(channel_);
        // The store is read before the inner series takes it over. The clearing goes ahead of the
        // points, so a replay does not add them to the old ones.
        points.ForEachSpan(0, points.Count(), [this](const channels::Point* p, qsizetype n) {
            for (qsizetype i = 0; i < n; ++i)
                journal_.Point(channel_, p[i].x, p[i].y);
        });
        Inner().TakePoints(points);
    }
    bool Active() const override { return Inner().Active(); }
    // Not journalled: the format has no record for this state.
    void SetActive(bool active) override { Inner().SetActive(active); }
    std::vector<double> AllY() const override { return Inner().AllY(); }
    void SetAllY(const std::vector<double>& ys) override
    {
        channels::Series& inner = Inner();
        // Set first, then bounded by the count: five values for a series of three points put only
        // the first three in the journal.
        inner.SetAllY(ys);
        // Only the values the series took (it ignores any beyond its count).
        if (static_cast<qsizetype>(ys.size()) <= inner.Count())
            journal_.YValues(channel_, 0, ys);
        else
            journal_.YValues(channel_, 0, std::vector<double>(ys.begin(), ys.begin() + inner.Count()));
    }

    void ForEachSpan(qsizetype first, qsizetype last, const channels::PointSpanVisitor& visit) const override
    {
        Inner().ForEachSpan(first, last, visit);
    }
    bool SmoothInPlace(int a) override
    {
        channels::Series& inner = Inner();
        if (!inner.SmoothInPlace(a))
            return false;
        // The resulting Y values are recorded, not the smoothing step, so a replay need not repeat
        // the calculation. A refused smoothing records nothing.
        journal_.YValues(channel_, 0, inner.AllY());
        return true;
    }

private:
    // Asked each time: the panel may hand out a new series object.
    channels::Series& Inner() const { return panel_.SeriesOf(channel_); }
    channels::ChannelPanel& panel_;
    int channel_;
    Journal& journal_;
};

JournaledChannelPanel::JournaledChannelPanel(channels::ChannelPanel& panel, Journal& journal)
    : panel_(panel), journal_(journal)
{
    // Channels count from 1, the array from 0.
    for (int k = 1; k <= channels::kChannelCount; ++k)
        series_[static_cast<size_t>(k - 1)] = std::make_unique<JournaledSeries>(panel, k, journal);
    journal_.WatchPanel(&panel);
}

JournaledChannelPanel::~JournaledChannelPanel()
{
    // Ends the watch begun in the constructor, as the journal outlives this object.
    journal_.WatchPanel(nullptr);
}

void JournaledChannelPanel::SetMarked(int channel, bool marked)
{
    panel_.SetMarked(channel, marked);
    journal_.Marked(channel, marked);
}

channels::Series& JournaledChannelPanel::SeriesOf(int channel)
{
    // Channel 0 becomes a huge index after the cast, so at() throws for it as it does for a
    // channel above kChannelCount.
    return *series_.at(static_cast<size_t>(channel - 1));
}

}  // namespace rm9::journal
