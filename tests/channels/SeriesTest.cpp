/*
 * Holds the chart's graph series and the stand-alone VectorSeries to one contract, the Series
 * interface. SetUp picks one of the two by the test parameter and hands it to the test bodies as
 * series_, so each parameterized test runs once per implementation. Results are read back as plain
 * points and compared bit for bit by Same. Two pieces stand apart: a bare Series subclass that
 * exercises the inherited ForEachSpan, and a plain test of StableSortByX.
 */
#include "channels/ChartView.h"
#include "channels/Series.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace rm9::channels {
namespace {

// The same behaviour is required of the chart's graph series and of the
// vector series used for loads and tests.
class SeriesTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            chart_ = std::make_unique<ChartView>();
            series_ = &chart_->SeriesOf(1);
        } else {
            series_ = &vector_;
        }
    }
    std::vector<Point> All() const { return series_->Points(); }

    // Owns the graph series that series_ points to when the parameter is true, so it has to live
    // as long as the test uses series_. It stays null in the vector runs.
    std::unique_ptr<ChartView> chart_;
    VectorSeries vector_;
    Series* series_ = nullptr;
};

// Compares bit patterns instead of using ==, so 0.0 and -0.0 count as different and a NaN equals a
// NaN with the same bits.
bool Same(const std::vector<Point>& a, const std::vector<Point>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::bit_cast<quint64>(a[i].x) != std::bit_cast<quint64>(b[i].x)
            || std::bit_cast<quint64>(a[i].y) != std::bit_cast<quint64>(b[i].y))
            return false;
    }
    return true;
}

TEST_P(SeriesTest, EqualXKeepArrivalOrderAndSmallerXGoesInTheMiddle)
{
    series_->Append(1, 10);
    series_->Append(3, 30);
    series_->Append(3, 31);
    // Arrives when the X values are 1, 3, 3 and has to land at index 1, moving both later points
    // up.
    series_->Append(2, 20);
    series_->Append(1, 11);  // after the existing X = 1
    series_->Append(0, 0);   // before everything
    series_->Append(3, 32);  // at the end, after the other X = 3
    EXPECT_TRUE(Same(All(), {{0, 0}, {1, 10}, {1, 11}, {2, 20}, {3, 30}, {3, 31}, {3, 32}}));
}

TEST_P(SeriesTest, SetYChangesOnlyThatY)
{
    // The sum is 0.30000000000000004, not 0.3, so an X that lost its last bits when only Y is
    // rewritten would fail the comparison.
    const double x = 0.1 + 0.2;
    series_->Append(x, 1);
    series_->Append(5, 2);
    series_->SetY(0, -7.25);
    EXPECT_TRUE(Same(All(), {{x, -7.25}, {5, 2}}));
}

TEST_P(SeriesTest, AllYReadsAndReplacesEveryYInOrder)
{
    // The larger X is appended first, so AllY returning 10 before 20 shows that it follows X order
    // and not arrival order.
    series_->Append(2, 20);
    series_->Append(1, 10);
    EXPECT_EQ(series_->AllY(), (std::vector<double>{10, 20}));
    series_->SetAllY({-1.5, 7});
    EXPECT_TRUE(Same(All(), {{1, -1.5}, {2, 7}}));
}

TEST_P(SeriesTest, AssignCopiesAnotherSeriesAndLeavesTheSourceAlone)
{
    VectorSeries source;
    source.Append(2, 2);
    source.Append(1, 1);
    source.Append(1, -1);
    // This point must be gone afterwards: Assign replaces the content and does not merge into it.
    series_->Append(9, 9);
    series_->Assign(source);
    EXPECT_TRUE(Same(All(), {{1, 1}, {1, -1}, {2, 2}}));
    EXPECT_TRUE(Same(source.Points(), {{1, 1}, {1, -1}, {2, 2}}));
}

// The runs cover exactly [first, last) in order, across chunk edges of the
// chart's store and the copies of the vector series, and an empty range
// visits nothing.
TEST_P(SeriesTest, ForEachSpanVisitsTheRangeInOrder)
{
    std::vector<Point> points;
    // X grows by an exact 0.5 each step, so the points already have the order that ReplaceSorted
    // expects.
    for (int i = 0; i < 10000; ++i)
        points.push_back({i * 0.5, std::sin(i * 0.01)});
    series_->ReplaceSorted(points);
    // The pairs are half-open: 4095 to 4097 is the two points on either side of index 4096, 9999
    // to 10000 is the last point alone, and 7 to 7 is empty.
    for (const auto& [first, last] : std::vector<std::pair<qsizetype, qsizetype>>{
             {0, 10000}, {4095, 4097}, {100, 8300}, {9999, 10000}, {7, 7}}) {
        std::vector<Point> seen;
        int runs = 0;
        series_->ForEachSpan(first, last, [&](const Point* run, qsizetype n) {
            EXPECT_GT(n, 0);
            ++runs;
            seen.insert(seen.end(), run, run + n);
        });
        EXPECT_TRUE(Same(seen, std::vector<Point>(points.begin() + first, points.begin() + last)))
            << first << ".." << last;
        // An empty seen would not reveal a callback made with zero points, so the calls themselves
        // are counted.
        if (first == last)
            EXPECT_EQ(runs, 0);
    }
}

// A series that offers nothing but its points one by one: ForEachSpan then
// goes over copies of a few hundred.
class PointByPointSeries final : public Series {
public:
    // Keeps a reference, not a copy, so the inner series must outlive this object. Reads are
    // forwarded and the modifying calls do nothing.
    explicit PointByPointSeries(const Series& inner) : inner_(inner) {}
    qsizetype Count() const override { return inner_.Count(); }
    double X(qsizetype i) const override { return inner_.X(i); }
    double Y(qsizetype i) const override { return inner_.Y(i); }
    void Append(double, double) override {}
    void Clear() override {}
    void SetY(qsizetype, double) override {}
    void ReplaceSorted(std::vector<Point>) override {}
    bool Active() const override { return true; }
    void SetActive(bool) override {}

private:
    const Series& inner_;
};

TEST_P(SeriesTest, ForEachSpanOfAPointByPointSeriesIsTheSame)
{
    for (int i = 0; i < 1000; ++i)
        series_->Append(i, -i * 0.25);
    const PointByPointSeries plain(*series_);
    std::vector<Point> seen;
    // The 996 points from index 3 to 998 need more than one copy of a few hundred, and neither end
    // of the range is an end of the series.
    plain.ForEachSpan(3, 999, [&](const Point* run, qsizetype n) { seen.insert(seen.end(), run, run + n); });
    const std::vector<Point> all = All();
    EXPECT_TRUE(Same(seen, std::vector<Point>(all.begin() + 3, all.begin() + 999)));
}

TEST_P(SeriesTest, ClearAndActive)
{
    series_->Append(1, 1);
    series_->SetActive(false);
    EXPECT_FALSE(series_->Active());
    EXPECT_EQ(series_->Count(), 1);  // hidden keeps its points
    series_->SetActive(true);
    EXPECT_TRUE(series_->Active());
    series_->Clear();
    EXPECT_EQ(series_->Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Both, SeriesTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Chart" : "Vector"; });

TEST(StableSortByX, KeepsFileOrderOfEqualXAndPutsNaNLast)
{
    // With a bare comparison of X, NaN would be equivalent to every number, which is no valid sort
    // order, so the sort has to give it a place of its own.
    const double nan = std::nan("");
    std::vector<Point> p{{2, 0}, {nan, 1}, {1, 2}, {2, 3}, {1, 4}, {nan, 5}};
    StableSortByX(p);
    ASSERT_EQ(p.size(), 6u);
    // Each Y is the point's original index: 2 and 4 have X = 1, 0 and 3 have X = 2, and 1 and 5
    // are the NaN points, each pair still in its first order.
    const double ys[] = {2, 4, 0, 3, 1, 5};
    for (size_t i = 0; i < p.size(); ++i)
        EXPECT_EQ(p[i].y, ys[i]) << i;
}

}  // namespace
}  // namespace rm9::channels
