#pragma once

#include <QtGlobal>
#include <functional>
#include <vector>

namespace rm9::channels {

class PointStore;

struct Point {
    double x = 0.0;
    double y = 0.0;
};

// Called with runs of points that lie one after another in memory:
// visit(points, n) reads points[0] .. points[n - 1], which stay valid only
// for that call (a compact store hands out points decoded into a buffer).
using PointSpanVisitor = std::function<void(const Point* points, qsizetype n)>;

// The points of one channel. Points stay in ascending X; points with equal X
// keep their order of arrival. Indexes run from 0 to Count() - 1.
class Series {
public:
    virtual ~Series() = default;
    virtual qsizetype Count() const = 0;
    virtual double X(qsizetype i) const = 0;
    virtual double Y(qsizetype i) const = 0;
    // Inserts after the last point whose X is less than or equal to x, so a
    // point with the greatest X goes to the end.
    virtual void Append(double x, double y) = 0;
    virtual void Clear() = 0;
    // Changes only that Y.
    virtual void SetY(qsizetype i, double y) = 0;
    // Replaces all points by `points`, which the caller has already sorted
    // stably by X (loading a file). O(n).
    virtual void ReplaceSorted(std::vector<Point> points) = 0;
    // The same with the points of a store (a load's temporary series), which
    // is left empty. A series over a PointStore takes its chunks as they are,
    // with no memory; this one copies them out first, so that running out of
    // memory (std::bad_alloc) leaves both as they were.
    virtual void TakePoints(PointStore& points);
    // A series that is not active is not drawn and keeps its points.
    virtual bool Active() const = 0;
    virtual void SetActive(bool active) = 0;

    // All Y values in order, and replacing them all at once (same count);
    // the chart's series does both in one pass over its data.
    virtual std::vector<double> AllY() const;
    virtual void SetAllY(const std::vector<double>& ys);

    // Calls `visit` for the points [first, last) in order, a run at a time,
    // so that whole-series work (saving) reads millions of points without a
    // virtual call a point. Over the chunks of the series' store where it has
    // one (PointStore::ForEachSpan), in one run for a vector series, else over
    // copies of a few hundred points.
    virtual void ForEachSpan(qsizetype first, qsizetype last, const PointSpanVisitor& visit) const;
    // Smooths the Y values in place with coefficient a, as FilterSeries does
    // (SmoothStore, FilterSeries.h), on the series' own store, and shows the
    // result; returns false, changing nothing, when the series has no store.
    virtual bool SmoothInPlace(int a)
    {
        (void)a;
        return false;
    }

    // Clears this series, then appends every point of `source` in its order.
    void Assign(const Series& source);
    // All points, in order.
    std::vector<Point> Points() const;

protected:
    // The PointStore holding these points, when the series keeps them in one
    // (the chart's series); null otherwise. ForEachSpan goes over its chunks.
    virtual const PointStore* Store() const { return nullptr; }
};

// Sorts points by X, keeping the order of equal X, as appending them one by
// one would. NaN X values sort after every number, in file order.
void StableSortByX(std::vector<Point>& points);

// A series held in a vector: the widget-free channel panel of tests and
// tools (a load reads into a PointStore, which the chart takes).
class VectorSeries final : public Series {
public:
    qsizetype Count() const override { return static_cast<qsizetype>(points_.size()); }
    double X(qsizetype i) const override { return points_[static_cast<size_t>(i)].x; }
    double Y(qsizetype i) const override { return points_[static_cast<size_t>(i)].y; }
    void Append(double x, double y) override;
    void Clear() override { points_.clear(); }
    void SetY(qsizetype i, double y) override { points_[static_cast<size_t>(i)].y = y; }
    void ReplaceSorted(std::vector<Point> points) override { points_ = std::move(points); }
    // The points lie one after another: the whole range is one run.
    void ForEachSpan(qsizetype first, qsizetype last, const PointSpanVisitor& visit) const override
    {
        if (first < last)
            visit(points_.data() + first, last - first);
    }
    bool Active() const override { return active_; }
    void SetActive(bool active) override { active_ = active; }

private:
    std::vector<Point> points_;
    bool active_ = false;
};

}  // namespace rm9::channels
