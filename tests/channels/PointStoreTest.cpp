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
    if (n > 0) {
        ASSERT_TRUE(SameBits(store.LastX(), expected.X(n - 1)));
    }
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
    // Runs handed out by ForEachSpan are the points, bit for bit, in order.
    for (int q = 0; q < 3; ++q) {
        qsizetype a = q == 0 ? 0 : index(random);
        qsizetype b = q == 0 ? n : index(random);
        if (a > b)
            std::swap(a, b);
        qsizetype at = a;
        store.ForEachSpan(a, b, [&](const Point* run, qsizetype k) {
            for (qsizetype i = 0; i < k; ++i, ++at) {
                ASSERT_LT(at, b);
                ASSERT_TRUE(SameBits(run[i].x, expected.X(at)) && SameBits(run[i].y, expected.Y(at))) << "span point " << at;
            }
        });
        ASSERT_EQ(at, b);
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

// The memory held: live points (whole ms, float Y) about 6.2 bytes a point,
// any other points close to 16; fixed chunks, no doubling.
TEST(PointStore, HoldsLivePointsCompactAndOthersInLittleMoreThanSixteenBytes)
{
    constexpr int kPoints = 1 << 20;
    PointStore live;
    PointStore other;
    for (int i = 0; i < kPoints; ++i) {
        live.Append(static_cast<double>(i * 128LL) / 1000.0, static_cast<float>(std::sin(i * 1e-3)));
        other.Append(i * 0.128, std::sin(i * 1e-3));
    }
    EXPECT_EQ(live.CompactChunks(), live.ChunkCount());
    EXPECT_LE(static_cast<double>(live.HeldBytes()) / kPoints, 6.3);
    EXPECT_EQ(other.CompactChunks(), 0u);
    EXPECT_LE(static_cast<double>(other.HeldBytes()) / kPoints, 16.4);
}

// One point that a compact chunk cannot give back bit for bit makes its own
// chunk (and only it) hold doubles, wherever in the chunk it comes; the
// values, the summary and the spans stay exact.
struct OddPoint {
    const char* what;
    double xOffset;  // added to this point's X (NaN: a NaN X)
    double pause;    // seconds added to the X of this point and all later ones
    double y;
    int fitsAt;      // a pause fits where it starts a bucket (64) or a chunk (4096); 0: never
};

class PointStoreOddPoints : public testing::TestWithParam<OddPoint> {};

TEST_P(PointStoreOddPoints, WidenOnlyTheirChunk)
{
    const OddPoint& odd = GetParam();
    for (const int at : {0, 63, 64, 2000, 4095}) {
        PointStore store;
        VectorSeries expected;
        for (int i = 0; i < 3 * 4096; ++i) {
            double x = static_cast<double>(i * 100LL) / 1000.0 + (i >= 4096 + at ? odd.pause : 0.0);
            double y = static_cast<float>(i % 200 - 100.5);
            if (i == 4096 + at) {
                x += odd.xOffset;  // a NaN X goes after all the others: into the last chunk
                y = odd.y;
            }
            store.Append(x, y);
            expected.Append(x, y);
        }
        std::mt19937 random(static_cast<unsigned>(at));
        ExpectMatches(store, expected, random);
        const bool fits = odd.fitsAt > 0 && at % odd.fitsAt == 0;
        EXPECT_EQ(store.CompactChunks(), fits ? 3u : 2u) << odd.what << " at " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PointStore, PointStoreOddPoints,
    testing::Values(OddPoint{"yNotAFloat", 0, 0, 0.1, 0}, OddPoint{"yHuge", 0, 0, 1e300, 0},
                    OddPoint{"yTiny", 0, 0, 5e-324, 0},
                    OddPoint{"yNaNPayload", 0, 0, std::bit_cast<double>(quint64(0x7ff8000000000001)), 0},
                    OddPoint{"ySignallingNaN", 0, 0, -std::bit_cast<double>(quint64(0x7ff0000000000001)), 0},
                    OddPoint{"xNotWholeMs", 0.0004, 0, 1, 0}, OddPoint{"xNaN", kNaN, 0, 2, 0},
                    OddPoint{"aPauseInABucket", 0, 70.0, 1, 64}, OddPoint{"aPauseOfMonths", 0, 5.0e6, 1, 4096}),
    [](const auto& info) { return std::string(info.param.what); });

// Random runs of every change the store knows, on live-shaped points and on
// any doubles, against the plain vector series: the same points bit for bit,
// the same summary, the same spans. Live points stay compact meanwhile.
class PointStoreRandomRuns : public testing::TestWithParam<int> {};

// A point as the instrument gives it (whole ms, float Y) or, now and then, not.
Point RandomPoint(std::mt19937& random, qint64& ms, bool live)
{
    const int roll = static_cast<int>(random() % 1000);
    ms += roll < 3 ? 70000 : static_cast<qint64>(random() % 300);
    const qint64 t = roll >= 3 && roll < 8 ? ms - static_cast<qint64>(random() % 20000) : ms;  // late
    Point p{static_cast<double>(t) / 1000.0, static_cast<float>(static_cast<int>(random() % 20001) - 10000) / 7.0f};
    if (!live || roll == 10)
        p = {p.x + (random() % 3) * 1e-9, p.y / 3.0};
    if (roll == 11)
        p.y = kNaN;
    if (roll == 12)
        p.y = -0.0;
    if (roll == 13)
        p.x = kNaN;
    return p;
}

void RandomChange(PointStore& store, VectorSeries& expected, std::mt19937& random, qint64& ms)
{
    const int op = static_cast<int>(random() % 100);
    const qsizetype n = store.Count();
    auto index = [&] { return n == 0 ? 0 : static_cast<qsizetype>(random() % static_cast<unsigned>(n)); };
    if (op < 60) {  // a run of live points, some late or odd
        for (int k = static_cast<int>(random() % 3000); k > 0; --k) {
            const Point p = RandomPoint(random, ms, true);
            store.Append(p.x, p.y);
            expected.Append(p.x, p.y);
        }
    } else if (op < 70 && n > 0) {  // one Y: a float again, or not
        const qsizetype i = index();
        const double y = random() % 2 ? double(float(expected.Y(i) * 2)) : expected.Y(i) / 3;
        store.SetY(i, y);
        expected.SetY(i, y);
    } else if (op < 78 && n > 0) {  // a smoothing-like pass over a range
        qsizetype a = index();
        qsizetype b = index();
        if (a > b)
            std::swap(a, b);
        const bool floats = random() % 2 == 0;
        auto step = [floats](double y) { return floats ? double(float(y * 0.5)) : y * 0.3 + 1; };
        store.RewriteY(a, b + 1, random() % 2 == 0, step);
        for (qsizetype i = a; i <= b && i < n; ++i)
            expected.SetY(i, step(expected.Y(i)));
    } else if (op < 84) {  // every Y at once, floats or not
        std::vector<double> ys = store.AllY();
        if (random() % 3 == 0)
            ys.resize(random() % (ys.size() + 1));  // the first ones only
        const bool floats = random() % 2 == 0;
        for (double& y : ys)
            y = floats ? double(float(y + 1)) : y + 0.1;
        store.SetAllY(ys);
        expected.SetAllY(ys);
    } else if (op < 88) {
        store.Clear();
        expected.Clear();
    } else {  // a load, a replace or a take of points, live or not
        std::vector<Point> points;
        const bool live = random() % 2 == 0;
        for (int k = static_cast<int>(random() % 12000); k > 0; --k)
            points.push_back(RandomPoint(random, ms, live));
        std::vector<Point> sorted = points;
        StableSortByX(sorted);
        expected.ReplaceSorted(sorted);
        if (op < 93) {
            qsizetype given = 0;
            ASSERT_TRUE(store.Load(static_cast<qsizetype>(points.size()), [&](Point* at, qsizetype k) {
                std::copy_n(points.begin() + given, k, at);
                given += k;
                return true;
            }));
        } else if (op < 97) {
            store.ReplaceSorted(sorted);
        } else {
            PointStore other;
            other.ReplaceSorted(sorted);
            store.TakePoints(other);
            ASSERT_EQ(other.Count(), 0);
        }
    }
}

TEST_P(PointStoreRandomRuns, MatchThePlainSeriesBitForBit)
{
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    PointStore store;
    VectorSeries expected;
    qint64 ms = static_cast<qint64>(random() % 100000) - 50000;
    for (int step = 0; step < 40; ++step) {
        RandomChange(store, expected, random, ms);
        ExpectMatches(store, expected, random);
        if (HasFatalFailure())
            return;
    }
    // A clean live run afterwards is held compact.
    PointStore live;
    for (int i = 0; i < 3 * 4096; ++i)
        live.Append(static_cast<double>(ms + i * 100LL) / 1000.0, static_cast<float>(random() % 1000) / 8.0f);
    EXPECT_EQ(live.CompactChunks(), 3u);
}

INSTANTIATE_TEST_SUITE_P(PointStore, PointStoreRandomRuns, testing::Range(1, 9));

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
    // Points held compact (live ones) and in doubles (any others): 32 MB each.
    for (const bool live : {true, false}) {
        std::vector<std::unique_ptr<char[]>> between;
        PointStore store;
        const double before = ResidentMegabytes();
        const int points = live ? 5 << 20 : 2 << 20;
        for (int i = 0; i < points; ++i) {
            store.Append(i, live ? i : i + 0.5);
            if (i % PointStore::kChunkSize == 0)
                between.push_back(std::make_unique<char[]>(64));
        }
        ASSERT_EQ(store.CompactChunks() == store.ChunkCount(), live);
        ASSERT_GT(ResidentMegabytes() - before, 25) << live;
        store.Clear();
        EXPECT_LT(ResidentMegabytes() - before, 8) << live;
    }
}
#endif

}  // namespace
}  // namespace rm9::channels
