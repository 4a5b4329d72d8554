#include "channels/PointStore.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__)
#include <unistd.h>  // sysconf, for the resident size below
#endif

namespace rm9::channels {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The least and greatest finite Y of [first, last), the slow way.
YExtent BruteExtent(const VectorSeries& s, qsizetype first, qsizetype last)
{
    YExtent e;
    for (qsizetype i = first; i < last; ++i) {
        if (std::isfinite(s.Y(i)))
            e.Add(s.Y(i));
    }
    return e;
}

bool SameBits(double a, double b)
{
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

// The store holds what the plain vector series holds, point for point, and its
// summary answers every range query as a scan would.
void ExpectMatches(const PointStore& store, const VectorSeries& expected, std::mt19937& random)
{
    ASSERT_EQ(store.Count(), expected.Count());
    for (qsizetype i = 0; i < expected.Count(); ++i) {
        ASSERT_TRUE(SameBits(store.X(i), expected.X(i)) && SameBits(store.Y(i), expected.Y(i))) << "point " << i;
        // A chunk's first and last Y as its small arrays keep them.
        ASSERT_TRUE(SameBits(store.YAtChunkStart(i), expected.Y(i))) << "point " << i;
        ASSERT_TRUE(SameBits(store.YAtChunkEnd(i), expected.Y(i))) << "point " << i;
    }
    const qsizetype n = expected.Count();
    std::uniform_int_distribution<qsizetype> index(0, n);
    for (int q = 0; q < 300; ++q) {
        qsizetype a = index(random);
        qsizetype b = index(random);
        if (a > b)
            std::swap(a, b);
        const YExtent want = BruteExtent(expected, a, b);
        const YExtent got = store.Extent(a, b);
        ASSERT_EQ(got.Empty(), want.Empty()) << a << ".." << b;
        if (!want.Empty()) {
            ASSERT_EQ(got.min, want.min) << a << ".." << b;
            ASSERT_EQ(got.max, want.max) << a << ".." << b;
        }
    }
    const YExtent whole = store.Extent(0, n);
    const YExtent wantWhole = BruteExtent(expected, 0, n);
    ASSERT_EQ(whole.Empty(), wantWhole.Empty());
    if (!whole.Empty()) {
        EXPECT_EQ(whole.min, wantWhole.min);
        EXPECT_EQ(whole.max, wantWhole.max);
    }
}

// Sizes around the bucket (64) and chunk (4096) edges, and many chunks.
class PointStoreSizes : public testing::TestWithParam<int> {};

TEST_P(PointStoreSizes, AppendsInAndOutOfOrderKeepPointsAndSummaryRight)
{
    std::mt19937 random(GetParam());
    std::uniform_real_distribution<double> value(-1000, 1000);
    std::uniform_int_distribution<int> dice(0, 99);
    PointStore store;
    VectorSeries expected;
    double x = 0;
    for (int i = 0; i < GetParam(); ++i) {
        const int roll = dice(random);
        double px = x;
        if (roll < 3)
            px = x - value(random) * 0.01 - 10;  // arrives late: goes into the middle
        else if (roll < 6)
            px = std::floor(x);  // equal X: kept in order of arrival
        else
            x += 0.5;
        double y = value(random);
        if (roll == 50)
            y = kNaN;
        if (roll == 51)
            y = -kInf;
        store.Append(px, y);
        expected.Append(px, y);
    }
    ExpectMatches(store, expected, random);

    // The searches agree with a plain one, whatever the guess.
    std::uniform_int_distribution<qsizetype> guess(0, store.Count() + 10);
    const std::vector<Point> all = expected.Points();
    for (int q = 0; q < 200; ++q) {
        const double at = value(random) * x / 1000;
        const qsizetype want = store.LowerBound(at);
        ASSERT_EQ(want, std::partition_point(all.begin(), all.end(), [&](const Point& p) { return p.x < at; })
                            - all.begin());
        const qsizetype from = std::uniform_int_distribution<qsizetype>(0, want)(random);
        ASSERT_EQ(store.LowerBoundNear(at, from, guess(random), store.Count()), want) << at;
        // The nearest chunk edge: an edge, at most half a chunk away.
        const qsizetype edge = store.NearestChunkEdge(at);
        ASSERT_TRUE(edge % PointStore::kChunkSize == 0 || edge == store.Count()) << at;
        ASSERT_LE(std::abs(edge - want), PointStore::kChunkSize / 2) << at;
    }
}

INSTANTIATE_TEST_SUITE_P(PointStore, PointStoreSizes, testing::Values(1, 63, 64, 65, 4095, 4096, 4097, 30000));

TEST(PointStore, NaNXStaysAfterEveryNumberAndLaterNumbersGoBeforeIt)
{
    PointStore store;
    VectorSeries expected;
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{1, 1}, {kNaN, 2}, {3, 3}, {kNaN, 4}, {2, 5}}) {
        store.Append(x, y);
        expected.Append(x, y);
    }
    std::mt19937 random(1);
    ExpectMatches(store, expected, random);
    EXPECT_EQ(store.LowerBound(2), 1);
    EXPECT_EQ(store.UpperBound(3), 3);
    EXPECT_EQ(store.UpperBound(kNaN), 5);
    const YExtent xs = store.XExtent();
    EXPECT_EQ(xs.min, 1);
    EXPECT_EQ(xs.max, 3);
}

// A change that lowers the greatest value (or raises the least) must not leave
// the old extreme in the summary; a load and a filter rebuild it.
TEST(PointStore, SetYReplaceAndSetAllYKeepTheSummaryRight)
{
    std::mt19937 random(7);
    std::vector<Point> points;
    for (int i = 0; i < 10000; ++i)
        points.push_back({i * 0.1, std::sin(i * 0.01)});
    points[5000].y = 1e6;
    points[9000].y = -1e6;
    PointStore store;
    store.ReplaceSorted(points);
    VectorSeries expected;
    expected.ReplaceSorted(points);
    ExpectMatches(store, expected, random);
    EXPECT_EQ(store.Extent(0, store.Count()).max, 1e6);

    store.SetY(5000, 0.5);
    expected.SetY(5000, 0.5);
    ExpectMatches(store, expected, random);
    EXPECT_LT(store.Extent(0, store.Count()).max, 1e6);
    for (qsizetype i : {4095, 4096, 8191}) {  // a chunk's last and first points
        store.SetY(i, 0.25 * static_cast<double>(i));
        expected.SetY(i, 0.25 * static_cast<double>(i));
    }
    ExpectMatches(store, expected, random);
    store.RewriteY(4000, 8192, false, [](double y) { return y + 3; });
    for (qsizetype i = 4000; i < 8192; ++i)
        expected.SetY(i, expected.Y(i) + 3);
    ExpectMatches(store, expected, random);

    std::vector<double> ys = store.AllY();
    for (double& y : ys)
        y *= -2;
    store.SetAllY(ys);
    expected.SetAllY(ys);
    ExpectMatches(store, expected, random);

    store.Clear();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_TRUE(store.Extent(0, 0).Empty());
    store.Append(1, 2);
    EXPECT_EQ(store.Extent(0, 1).max, 2);
}

// Points in the order of a file, loaded straight into the chunks: they come
// out sorted as StableSortByX sorts them (equal X in file order, NaN X last),
// within one chunk and across many (the merges of the sort), with a summary
// that answers as a scan does.
struct LoadShape {
    const char* what;
    int count;
    int distinctX;  // 0: ascending X; < 0: descending; else X drawn from so many values
};

class PointStoreLoad : public testing::TestWithParam<LoadShape> {};

TEST_P(PointStoreLoad, SortsStablyByXLikeTheVectorSort)
{
    const LoadShape& shape = GetParam();
    std::mt19937 random(static_cast<unsigned>(shape.count));
    std::vector<Point> file;
    for (int i = 0; i < shape.count; ++i) {
        double x = shape.distinctX == 0 ? i * 0.5 : shape.distinctX < 0 ? -i * 0.25 : random() % shape.distinctX;
        if (shape.distinctX > 0 && random() % 50 == 0)
            x = kNaN;
        file.push_back({x, static_cast<double>(i)});  // Y tells the file order
    }
    std::vector<Point> sorted = file;
    StableSortByX(sorted);
    VectorSeries expected;
    expected.ReplaceSorted(sorted);

    PointStore store;
    store.Append(1, 1);  // what was there goes
    qsizetype given = 0;
    ASSERT_TRUE(store.Load(shape.count, [&](Point* at, qsizetype n) {
        EXPECT_LE(n, PointStore::kChunkSize);
        std::copy(file.begin() + given, file.begin() + given + n, at);
        given += n;
        return true;
    }));
    EXPECT_EQ(given, shape.count);
    ExpectMatches(store, expected, random);
    if (shape.count > 0) {
        // Searches work on the loaded points (the chunks' first X are known).
        const double x = sorted[sorted.size() / 2].x;
        const auto want = std::partition_point(sorted.begin(), sorted.end(),
                                               [x](const Point& p) { return PointStore::XBefore(p.x, x); });
        EXPECT_EQ(store.LowerBound(x), want - sorted.begin());
    }
}

INSTANTIATE_TEST_SUITE_P(PointStore, PointStoreLoad,
                         testing::Values(LoadShape{"none", 0, 5}, LoadShape{"one", 1, 5},
                                         LoadShape{"ascending", 3 * 4096 + 7, 0},
                                         LoadShape{"descendingOneChunk", 4096, -1},
                                         LoadShape{"descending", 5 * 4096 + 1, -1},
                                         LoadShape{"tiesInAChunk", 4095, 7},
                                         LoadShape{"tiesAcrossChunks", 4097, 3},
                                         LoadShape{"tiesOverManyChunks", 9 * 4096 + 100, 40},
                                         LoadShape{"spread", 7 * 4096 + 3, 1 << 30}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(PointStore, ALoadWhoseReadFailsLeavesTheStoreEmptyAndUsable)
{
    PointStore store;
    store.Append(1, 1);
    int reads = 0;
    EXPECT_FALSE(store.Load(3 * 4096, [&](Point* at, qsizetype n) {
        std::fill(at, at + n, Point{2, 2});
        return ++reads < 2;
    }));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.ChunkCount(), 0u);
    store.Append(3, 4);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Extent(0, 1).max, 4);
}

// Taking another store's points: they move over, the other is empty, and the
// revision is one neither had, so no reader takes the new points for the old.
TEST(PointStore, TakingPointsMovesThemAndChangesTheRevision)
{
    PointStore channel;
    for (int i = 0; i < 5000; ++i)
        channel.Append(i, 1);
    PointStore loaded;
    for (int i = 0; i < 100; ++i)
        loaded.Append(i, 7);
    for (int i = 0; i < 50; ++i)
        loaded.SetY(i, 8);  // a revision above the channel's
    const quint64 before[] = {channel.Revision(), loaded.Revision()};

    channel.TakePoints(loaded);

    EXPECT_EQ(channel.Count(), 100);
    EXPECT_EQ(channel.Y(49), 8);
    EXPECT_EQ(channel.Y(50), 7);
    EXPECT_EQ(channel.Extent(0, 100).min, 7);
    EXPECT_NE(channel.Revision(), before[0]);
    EXPECT_NE(channel.Revision(), before[1]);
    EXPECT_EQ(loaded.Count(), 0);
    EXPECT_EQ(loaded.ChunkCount(), 0u);
}

// The memory held stays close to 16 bytes a point: fixed chunks, no doubling.
TEST(PointStore, HoldsLittleMoreThanSixteenBytesAPoint)
{
    PointStore store;
    constexpr int kPoints = 1 << 20;
    for (int i = 0; i < kPoints; ++i)
        store.Append(i, i);
    EXPECT_LE(static_cast<double>(store.HeldBytes()) / kPoints, 16.4);
}

#if defined(__linux__) && defined(__GLIBC__)
double ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    double resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

// A cleared run's points go back to the system. While a run records, other
// blocks are allocated between the store's chunks (texts, events): freed,
// the chunks are holes in the heap, which the allocator would keep resident.
TEST(PointStore, AClearedLongRunGivesItsMemoryBack)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator keeps freed memory in its own quarantine";
#endif
    std::vector<std::unique_ptr<char[]>> between;
    PointStore store;
    const double before = ResidentMegabytes();
    constexpr int kPoints = 2 << 20;  // 32 MB of points
    for (int i = 0; i < kPoints; ++i) {
        store.Append(i, i);
        if (i % PointStore::kChunkSize == 0)
            between.push_back(std::make_unique<char[]>(64));
    }
    ASSERT_GT(ResidentMegabytes() - before, 25);
    store.Clear();
    EXPECT_LT(ResidentMegabytes() - before, 8);
}
#endif

}  // namespace
}  // namespace rm9::channels
