/*
 * Checks a bounded byte queue in two ways: against a std::deque model under thousands of random
 * operations, and with a short sequence worked out by hand. In both, Append returns how many bytes
 * it accepted and Take how many it delivered, and either may be fewer than asked for.
 */
#include "link/ByteQueue.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

namespace rm9::link {
namespace {

// Random appends and takes of random sizes against a plain deque: order,
// bound and counts hold across every compaction.
TEST(ByteQueueTest, KeepsOrderAndItsBoundThroughRandomAppendsAndTakes)
{
    constexpr qsizetype kLimit = 50'000;
    ByteQueue queue(kLimit);
    std::deque<char> expected;
    // The fixed seed makes each run repeat the same steps, so a failing step number can be
    // reproduced.
    std::mt19937 random(12345);
    char next = 0;
    qint64 dropped = 0;
    std::vector<char> in;
    std::vector<char> out;
    for (int step = 0; step < 4000; ++step) {
        if (random() % 2 == 0) {
            in.resize(random() % 9000);
            // The counter also moves on for bytes the queue then refuses, so a refused byte that
            // slipped in would show up as a mismatch.
            for (char& c : in)
                c = next++;
            const qsizetype taken = queue.Append(in.data(), qsizetype(in.size()));
            // A block that does not fit is taken in part: with 49,000 bytes queued, an offer of
            // 3,000 has 1,000 accepted and 2,000 dropped.
            EXPECT_EQ(taken, std::min<qsizetype>(qsizetype(in.size()), kLimit - qsizetype(expected.size())));
            expected.insert(expected.end(), in.begin(), in.begin() + taken);
            dropped += qsizetype(in.size()) - taken;
        } else {
            out.resize(random() % 5000);
            const qsizetype n = queue.Take(out.data(), qsizetype(out.size()));
            ASSERT_EQ(n, std::min<qsizetype>(qsizetype(out.size()), qsizetype(expected.size())));
            for (qsizetype i = 0; i < n; ++i) {
                ASSERT_EQ(out[size_t(i)], expected.front()) << "step " << step;
                expected.pop_front();
            }
        }
        ASSERT_EQ(queue.Size(), qsizetype(expected.size()));
        ASSERT_LE(queue.Size(), kLimit);
    }
    EXPECT_GT(dropped, 0);  // the bound was reached on the way
}

TEST(ByteQueueTest, AFullQueueTakesNothingUntilBytesAreTaken)
{
    ByteQueue queue(10);
    // Ten of the twelve bytes fit. After three are taken, "DEFG" finds room for "DEF", which
    // leaves "3456789DEF".
    EXPECT_EQ(queue.Append("0123456789AB", 12), 10);
    EXPECT_EQ(queue.Append("C", 1), 0);
    char out[4];
    EXPECT_EQ(queue.Take(out, 3), 3);
    EXPECT_EQ(queue.Append("DEFG", 4), 3);
    char rest[16];
    ASSERT_EQ(queue.Take(rest, 16), 10);
    EXPECT_EQ(QByteArray(rest, 10), QByteArray("3456789DEF"));
    EXPECT_TRUE(queue.IsEmpty());

    queue.Append("xy", 2);
    queue.Clear();
    EXPECT_EQ(queue.Take(rest, 16), 0);
}

}  // namespace
}  // namespace rm9::link
