#include "channels/FilterSeries.h"
#include "support/StoreSeries.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace rm9::channels {
namespace {

VectorSeries MakeSeries(const std::vector<double>& ys)
{
    VectorSeries s;
    for (size_t i = 0; i < ys.size(); ++i)
        s.Append(0.1 * static_cast<double>(i), ys[i]);
    return s;
}

std::vector<double> Ys(const Series& s)
{
    std::vector<double> ys;
    for (qsizetype i = 0; i < s.Count(); ++i)
        ys.push_back(s.Y(i));
    return ys;
}

struct FilterCase {
    std::vector<double> in;
    int a;
    std::vector<double> out;
};

class FilterSeriesTest : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterSeriesTest, SmoothsForwardThenBackward)
{
    const FilterCase& c = GetParam();
    VectorSeries s = MakeSeries(c.in);
    FilterSeries(s, c.a);
    EXPECT_EQ(Ys(s), c.out);
}

INSTANTIATE_TEST_SUITE_P(Cases, FilterSeriesTest, testing::Values(
    FilterCase{{0, 10, 20, 30}, 1, {0, 14.375, 18.75, 22.5}},
    FilterCase{{1, 2, 3}, 1, {1, 2.25, 2.5}},
    FilterCase{{5, -7, 3.5, 1e6}, 0, {5, -7, 3.5, 1e6}},
    FilterCase{{4, 9}, 100, {4, 9}},
    FilterCase{{4}, 3, {4}},
    FilterCase{{}, 3, {}}));

// Values that are not exact in binary: the step (y + a y) / (a + 1) of a
// point from itself moves the last bit of these (0.1 with a = 2 gives
// 0.10000000000000002), so a last point recomputed from itself would change.
struct LastPointCase {
    std::vector<double> in;
    int a;
    double last;  // what the forward pass leaves at the last index
};

class FilterLastPoint : public testing::TestWithParam<LastPointCase> {};

TEST_P(FilterLastPoint, KeepsExactlyTheForwardValue)
{
    const LastPointCase& c = GetParam();
    VectorSeries s = MakeSeries(c.in);
    FilterSeries(s, c.a);
    EXPECT_EQ(std::bit_cast<quint64>(s.Y(s.Count() - 1)), std::bit_cast<quint64>(c.last))
        << "last point " << s.Y(s.Count() - 1) << " instead of " << c.last;
    if (c.in.size() == 2) {
        EXPECT_EQ(std::bit_cast<quint64>(s.Y(1)), std::bit_cast<quint64>(c.in[1]));
        EXPECT_EQ(std::bit_cast<quint64>(s.Y(0)), std::bit_cast<quint64>(c.in[0]));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FilterLastPoint, testing::Values(
    // two points: left exactly as they are
    LastPointCase{{5, 0.1}, 2, 0.1},
    LastPointCase{{0.7, 0.7}, 2, 0.7},
    LastPointCase{{-1, 1.1}, 10, 1.1},
    LastPointCase{{3.3, 3.3}, 2, 3.3},
    // more points: the last keeps the forward pass's value
    LastPointCase{{0, 0.7, 3.3}, 10, (3.3 + 10 * 0.7) / 11.0},
    LastPointCase{{1, 2.3, 0.3}, 10, (0.3 + 10 * 2.3) / 11.0},
    LastPointCase{{9, 0.1, 0.7, 2.3}, 10, (2.3 + 10 * ((0.7 + 10 * 0.1) / 11.0)) / 11.0}));

TEST(FilterSeries, LeavesXBitForBit)
{
    VectorSeries s;
    s.Append(0.1, 1);
    s.Append(0.30000000000000004, 8);
    s.Append(1e-300, 2);
    s.Append(7.7, 3);
    const auto before = s.Points();
    FilterSeries(s, 7);
    for (qsizetype i = 0; i < s.Count(); ++i)
        EXPECT_EQ(std::bit_cast<quint64>(s.X(i)), std::bit_cast<quint64>(before[size_t(i)].x));
}

// A series over a PointStore is smoothed in place on its chunks: the same bits
// as the plain series gives, X untouched, and the summary right afterwards.
// Sizes around the bucket (64) and chunk (4096) edges.
class FilterStoreSizes : public testing::TestWithParam<int> {};

TEST_P(FilterStoreSizes, SmoothsInPlaceBitForBitWithTheSummaryRight)
{
    const int n = GetParam();
    std::mt19937 random(n);
    std::normal_distribution<double> noise(0.0, 40.0);
    std::vector<Point> points;
    for (int i = 0; i < n; ++i)
        points.push_back({i * 0.128, 1000.0 * std::sin(i * 0.01) + noise(random)});
    // Values that are not numbers, huge and tiny ones, in the middle of a bucket.
    const double odd[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -1.7e308, 5e-324, -0.0};
    for (size_t k = 0; k < std::size(odd) && n > 40; ++k)
        points[static_cast<size_t>(random() % static_cast<unsigned>(n))].y = odd[k];
    for (const int a : {0, 1, 3, 10}) {
        VectorSeries plain;
        plain.ReplaceSorted(points);
        testing_support::StoreSeries stored;
        stored.ReplaceSorted(points);
        const quint64 revision = stored.Points().Revision();
        FilterSeries(plain, a);
        FilterSeries(stored, a);
        EXPECT_EQ(stored.edits, n >= 2 ? 1 : 0);
        if (n >= 3) {
            EXPECT_NE(stored.Points().Revision(), revision);
        }
        ASSERT_EQ(stored.Count(), plain.Count());
        for (qsizetype i = 0; i < plain.Count(); ++i) {
            ASSERT_EQ(std::bit_cast<quint64>(stored.Y(i)), std::bit_cast<quint64>(plain.Y(i))) << "a " << a << ", point " << i;
            ASSERT_EQ(std::bit_cast<quint64>(stored.X(i)), std::bit_cast<quint64>(points[size_t(i)].x));
        }
        // Every bucket and chunk: the least and greatest finite Y as a scan finds them.
        for (qsizetype first = 0; first < n; first += 61) {
            for (const qsizetype length : {qsizetype(1), qsizetype(64), qsizetype(700), qsizetype(5000)}) {
                const qsizetype last = std::min<qsizetype>(first + length, n);
                YExtent want;
                for (qsizetype i = first; i < last; ++i) {
                    if (std::isfinite(plain.Y(i)))
                        want.Add(plain.Y(i));
                }
                const YExtent got = stored.Points().Extent(first, last);
                ASSERT_EQ(got.Empty(), want.Empty()) << first << ".." << last;
                if (!want.Empty()) {
                    ASSERT_EQ(got.min, want.min) << first << ".." << last;
                    ASSERT_EQ(got.max, want.max) << first << ".." << last;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FilterStoreSizes, testing::Values(0, 1, 2, 3, 63, 64, 65, 66, 4095, 4096, 4097, 4098, 12345));

TEST(FilterMarkedChannels, SmoothsOnlyMarkedChannels)
{
    MemoryChannelPanel panel;
    for (int k : {2, 5}) {
        for (double y : {0.0, 10.0, 20.0, 30.0})
            panel.SeriesOf(k).Append(y, y);
    }
    panel.SeriesOf(3).Append(0, 1);  // a marked channel too short to smooth
    panel.SetMarked(2, true);
    panel.SetMarked(3, true);
    FilterMarkedChannels(panel, 1);
    EXPECT_EQ(Ys(panel.SeriesOf(2)), (std::vector<double>{0, 14.375, 18.75, 22.5}));
    EXPECT_EQ(Ys(panel.SeriesOf(3)), (std::vector<double>{1}));
    EXPECT_EQ(Ys(panel.SeriesOf(5)), (std::vector<double>{0, 10, 20, 30}));
}

}  // namespace
}  // namespace rm9::channels
