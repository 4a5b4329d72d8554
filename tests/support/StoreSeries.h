#pragma once

#include "channels/ChannelPanel.h"
#include "channels/FilterSeries.h"
#include "channels/PointStore.h"
#include "channels/Series.h"

#include <array>

namespace rm9::testing_support {

// A series that keeps its points in a PointStore and offers it to
// whole-series work, as the chart's series does, without a chart.
class StoreSeries final : public channels::Series {
public:
    qsizetype Count() const override { return store_.Count(); }
    double X(qsizetype i) const override { return store_.X(i); }
    double Y(qsizetype i) const override { return store_.Y(i); }
    void Append(double x, double y) override { store_.Append(x, y); }
    void Clear() override { store_.Clear(); }
    void SetY(qsizetype i, double y) override { store_.SetY(i, y); }
    void ReplaceSorted(std::vector<channels::Point> points) override { store_.ReplaceSorted(std::move(points)); }
    void TakePoints(channels::PointStore& points) override { store_.TakePoints(points); }
    bool Active() const override { return true; }
    void SetActive(bool) override {}
    std::vector<double> AllY() const override { return store_.AllY(); }
    void SetAllY(const std::vector<double>& ys) override { store_.SetAllY(ys); }
    bool SmoothInPlace(int a) override
    {
        channels::SmoothStore(store_, a);
        ++edits;
        return true;
    }

    const channels::PointStore& Points() const { return store_; }
    int edits = 0;  // calls of SmoothInPlace

protected:
    const channels::PointStore* Store() const override { return &store_; }

private:
    channels::PointStore store_;
};

// Eight channels over StoreSeries, without widgets, as the chart keeps them:
// a load hands its points over without a copy.
class StorePanel final : public channels::ChannelPanel {
public:
    bool IsMarked(int k) const override { return marked_[size_t(k - 1)]; }
    void SetMarked(int k, bool marked) override { marked_[size_t(k - 1)] = marked; }
    QString NumberLabel(int) const override { return QString(); }
    void SetNumberLabel(int, const QString&) override {}
    QString Readout(int) const override { return QString(); }
    void SetReadout(int, const QString&) override {}
    channels::Series& SeriesOf(int k) override { return series_[size_t(k - 1)]; }

private:
    std::array<bool, channels::kChannelCount> marked_{};
    std::array<StoreSeries, channels::kChannelCount> series_;
};

}  // namespace rm9::testing_support
