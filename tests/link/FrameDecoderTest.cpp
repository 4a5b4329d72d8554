#include "link/FrameDecoder.h"
#include "link/FrameEncoder.h"
#include "support/FakePrompts.h"
#include "LinkTestSupport.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <stdexcept>
#include <vector>

namespace rm9::link {
namespace {

using rm9::testing_support::FakePrompts;
using testing_support::RecordingPanels;

// The instrument's example frame: 7.0 pX on channel 1, name "pH  ".
const QByteArray kExample = QByteArray::fromHex("A50BD240E00000000070482020E4");
// Panel 3 shows fifteen bytes of the frame buffer, one more than this frame has. The closing 00 is
// therefore the untouched byte after the check byte.
const QString kExamplePanel3 = QStringLiteral("A5 0B D2 40 E0 00 00 00 00 70 48 20 20 E4 00 ");

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// Appends the check byte to a frame written out without it.
QByteArray WithCheck(QByteArray frame)
{
    // The XOR starts at 0 and takes in the sync and length bytes too. For A5 02 D2 07 it runs A5,
    // A7, 75, 72, so 72 is appended.
    quint8 x = 0;
    for (char c : frame)
        x ^= quint8(c);
    frame.append(char(x));
    return frame;
}

// What one decoded frame must give. A frame is A5, a length, the command D2, four value bytes
// (high byte first), unit, channel, four name bytes and the check. The length counts command
// through name, 11 in the example, so a whole frame is three bytes longer than its length byte
// says.
struct Expected {
    // Counted from 0 as in the frame; panel 1 shows it one higher.
    quint8 channel;
    float value;
    unsigned unitCode;
    QByteArray name;
};

struct DecoderCase {
    std::string name;
    // Each element is one Feed call on the same decoder, so a frame may span several of them.
    std::vector<QByteArray> deliveries;
    std::vector<Expected> measurements;
    // The complete list in order: an empty list means that no box may open.
    QStringList boxes;
    QString panel1;  // empty: never written
    // Empty leaves the panel unchecked, except that with an empty panel1 it must not have been
    // written either.
    QString panel3;
};

// Lets GoogleTest print a failing case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const DecoderCase& c) { return os << c.name; }

const Expected kExampleMeasurement{0, 7.0f, 0, QByteArray("pH  ")};

std::vector<DecoderCase> Cases()
{
    std::vector<DecoderCase> cases;
    cases.push_back({"ExampleFrame", {kExample}, {kExampleMeasurement}, {}, "1", kExamplePanel3});
    // Cuts the 14-byte example at each inner position, 1 to 13, so that no field or field boundary
    // depends on arriving whole.
    for (int split = 1; split < kExample.size(); ++split) {
        cases.push_back({"SplitAt" + std::to_string(split),
                         {kExample.left(split), kExample.mid(split)},
                         {kExampleMeasurement}, {}, "1", kExamplePanel3});
    }
    {
        std::vector<QByteArray> bytes;
        for (char c : kExample)
            bytes.emplace_back(1, c);
        cases.push_back({"OneByteADelivery", bytes, {kExampleMeasurement}, {}, "1", kExamplePanel3});
    }
    // -12.5 mV (unit byte 0x13: the high bits are ignored) on channel 3.
    cases.push_back({"TwoFramesInOneDelivery", {kExample + Hex("A50BD2C1480000130243612020C6")},
                     {kExampleMeasurement, {2, -12.5f, 3, QByteArray("Ca  ")}}, {}, "3",
                     QStringLiteral("A5 0B D2 C1 48 00 00 13 02 43 61 20 20 C6 00 ")});
    // Starts at 2 because a changed sync or length byte would move the frame's start or end
    // instead of just failing the check. One flipped bit always changes an XOR, so each of these
    // frames is refused, and a refused frame writes neither panel.
    for (int pos = 2; pos < kExample.size(); ++pos) {
        QByteArray changed = kExample;
        changed[pos] = char(changed[pos] ^ 0x01);
        cases.push_back({"ChangedByte" + std::to_string(pos), {changed}, {}, {"Error: Error CRC"}, {}, {}});
    }
    // None of the leading bytes is A5, so they are skipped without a box.
    cases.push_back({"NoiseBeforeFirstSync", {Hex("00FF7E0D0A") + kExample}, {kExampleMeasurement},
                     {}, "1", kExamplePanel3});
    // A stray sync in the noise takes its length from the next byte, fails
    // its check, and the search goes on after it.
    cases.push_back({"StraySyncInNoise", {Hex("11A503010203") + Hex("04") + kExample},
                     {kExampleMeasurement}, {"Error: Error CRC"}, "1", kExamplePanel3});
    // With length 0 the check byte follows at once: A5 ^ 00 = A5. The frame passes, but the byte
    // in the command's place is no known command. Panel 1 still shows the channel position of the
    // buffer, which is 0 on a fresh start, hence "1".
    cases.push_back({"EmptyFrameOnFreshStart", {Hex("A500A5")}, {}, {"Error: Неизвестная команда"}, "1",
                     QStringLiteral("A5 00 A5 00 00 00 00 00 00 00 00 00 00 00 00 ")});
    // The buffer is not cleared between frames: only the first three bytes are replaced, and the
    // example's bytes from 40 on stay visible.
    cases.push_back({"EmptyFrameShowsTailOfEarlierFrame", {kExample, Hex("A500A5")},
                     {kExampleMeasurement}, {"Error: Неизвестная команда"}, "1",
                     QStringLiteral("A5 00 A5 40 E0 00 00 00 00 70 48 20 20 E4 00 ")});
    // A5 is the first value byte here. Inside a frame it is data and must not start a new one.
    cases.push_back({"SyncValueInsideFrame", {WithCheck(Hex("A50BD2A5000000000A4B202020"))},
                     {{0x0A, std::bit_cast<float>(0xA5000000u), 0, QByteArray("K   ")}}, {}, "11",
                     {}});
    cases.push_back({"UnitByteHighBitsIgnored", {WithCheck(Hex("A50BD23F8000001301") + QByteArray("NH4 "))},
                     {{1, 1.0f, 3, QByteArray("NH4 ")}}, {}, "2", {}});
    // The decoder passes on a channel byte of 8 as it is; it does not limit the range.
    cases.push_back({"ChannelByteBeyondEight", {WithCheck(Hex("A50BD23F8000000008") + QByteArray("Cl  "))},
                     {{8, 1.0f, 0, QByteArray("Cl  ")}}, {}, "9", {}});
    // All four name bytes arrive, zeros included, so the name must not be treated as a
    // zero-terminated string.
    cases.push_back({"NameBytesKeptRaw", {WithCheck(Hex("A50BD23F8000000003CA000000"))},
                     {{3, 1.0f, 0, Hex("CA000000")}}, {}, "4", {}});
    // D3 instead of D2 with a correct check: no measurement, yet panel 1 is written from channel
    // byte 4 and shows "5".
    cases.push_back({"UnknownCommand", {WithCheck(Hex("A50BD33F800000000470482020"))}, {},
                     {"Error: Неизвестная команда"}, "5", {}});
    // Too short to hold the fields: the earlier frame's bytes must not come
    // back as a new measurement.
    cases.push_back({"ShortMeasurementFrame", {kExample, WithCheck(Hex("A502D207"))},
                     {kExampleMeasurement}, {"Error: Короткий кадр измерения"}, "1",
                     QStringLiteral("A5 02 D2 07 72 00 00 00 00 70 48 20 20 E4 00 ")});
    // Ten bytes after the length where a measurement needs eleven: the last name byte is cut off
    // and the length byte is 0A to match, so only the field count is wrong, not the check.
    cases.push_back({"ShortMeasurementFrameOneByteShort",
                     {WithCheck(Hex("A50AD23F800000000570482020").left(12))}, {},
                     {"Error: Короткий кадр измерения"}, "6", {}});
    {
        // The longest frame, L = 255, fills the whole buffer.
        QByteArray longest = Hex("A5FFD241200000000561626364");
        // The hex text already holds 11 of the 255 counted bytes. 13 + 244 bytes and the check
        // make 258, and the bytes after the name do not affect the measurement.
        longest.append(QByteArray(255 - 11, '\x5A'));
        cases.push_back({"LongestFrame", {WithCheck(longest)},
                         {{5, 10.0f, 0, QByteArray("abcd")}}, {}, "6",
                         QStringLiteral("A5 FF D2 41 20 00 00 00 05 61 62 63 64 5A 5A ")});
    }
    return cases;
}

class FrameDecoderCases : public testing::TestWithParam<DecoderCase> {
protected:
    RecordingPanels panels;
    FakePrompts prompts;
    std::vector<Measurement> measurements;
    // Declared last because it holds on to the members above, which must exist before it and
    // outlive it.
    FrameDecoder decoder{panels, prompts, [this](const Measurement& m) { measurements.push_back(m); }};
};

TEST_P(FrameDecoderCases, DecodesAsTheInstrumentMeans)
{
    const DecoderCase& c = GetParam();
    for (const QByteArray& d : c.deliveries)
        decoder.Feed(d);

    EXPECT_EQ(prompts.boxes, c.boxes);
    ASSERT_EQ(measurements.size(), c.measurements.size());
    for (size_t i = 0; i < measurements.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(measurements[i].channel, c.measurements[i].channel);
        // The frame carries a 32-bit float, and widening it to double is exact, so plain equality
        // is right.
        EXPECT_EQ(measurements[i].value, double(c.measurements[i].value));
        EXPECT_EQ(measurements[i].unitCode, c.measurements[i].unitCode);
        EXPECT_EQ(measurements[i].channelName, c.measurements[i].name);
    }
    if (c.panel1.isEmpty()) {
        EXPECT_FALSE(panels.panels.contains(1));
        EXPECT_FALSE(panels.panels.contains(3));
    } else {
        EXPECT_EQ(panels.panels[1], c.panel1);
    }
    if (!c.panel3.isEmpty()) {
        EXPECT_EQ(panels.panels[3], c.panel3);
    }
    // Panel 0 is not the decoder's to write, and every case ends on a frame boundary, so no frame
    // may be left open.
    EXPECT_FALSE(panels.panels.contains(0));
    EXPECT_FALSE(decoder.InFrame());
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameDecoderCases, testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

class FrameDecoderTest : public testing::Test {
protected:
    RecordingPanels panels;
    FakePrompts prompts;
    std::vector<Measurement> measurements;
    std::function<void(const Measurement&)> onMeasurement;
    FrameDecoder decoder{panels, prompts, [this](const Measurement& m) {
                             // Recorded before the hook runs, so a measurement whose hook throws
                             // still shows in the list.
                             measurements.push_back(m);
                             if (onMeasurement)
                                 onMeasurement(m);
                         }};

    std::vector<int> Channels() const
    {
        std::vector<int> out;
        for (const Measurement& m : measurements)
            out.push_back(m.channel);
        return out;
    }
};

// A good 14-byte frame told apart by its channel alone, so the list of channels shows which frames
// came through and in what order.
QByteArray Frame(quint8 channel) { return EncodeMeasurementFrame(channel, 1.5f, 0, "pH"); }

TEST_F(FrameDecoderTest, EncoderBuildsTheInstrumentsExampleFrame)
{
    // Also pins the padding: the encoder fills "pH" up to four bytes with spaces.
    EXPECT_EQ(EncodeMeasurementFrame(0, 7.0f, 0, "pH"), kExample);
}

TEST_F(FrameDecoderTest, FrameStateCarriesOverAndResetDropsAPartialFrame)
{
    // Five bytes are A5 0B D2 40 E0: the position counts from the sync byte, while the length is
    // the frame's own length byte, 11.
    decoder.Feed(kExample.left(5));
    EXPECT_TRUE(decoder.InFrame());
    EXPECT_EQ(decoder.FramePos(), 5);
    EXPECT_EQ(decoder.FrameLen(), 11);
    EXPECT_EQ(decoder.FrameXor(), quint8(0xA5 ^ 0x0B ^ 0xD2 ^ 0x40 ^ 0xE0));

    decoder.Reset();
    EXPECT_FALSE(decoder.InFrame());
    EXPECT_EQ(decoder.FrameLen(), 0);
    // Without the reset the partial frame would swallow this one.
    decoder.Feed(Frame(4));
    EXPECT_EQ(Channels(), std::vector<int>{4});
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(FrameDecoderTest, BytesFedFromInsideABoxWaitForTheCurrentDelivery)
{
    // A modal box's nested event loop may deliver more bytes before the
    // delivery that opened it has ended.
    QByteArray bad = Frame(0);
    // Changes a value byte and leaves the check byte alone, so the frame fails its check.
    bad[5] = char(bad[5] ^ 0x40);
    bool fedNested = false;
    prompts.onBox = [&] {
        if (fedNested)
            return;
        fedNested = true;
        // This completes frame 3, whose first four bytes stand at the end of the outer delivery.
        // Decoded at once, these bytes would come before frame 2 and the start of frame 3; the
        // call must only queue them, so channel 1 is still alone in the list.
        decoder.Feed(Frame(3).mid(4) + Frame(6).left(3));
        EXPECT_EQ(Channels(), std::vector<int>{1});
    };
    decoder.Feed(Frame(1) + bad + Frame(2) + Frame(3).left(4));
    decoder.Feed(Frame(6).mid(3) + Frame(7));

    EXPECT_EQ(prompts.boxes, QStringList{"Error: Error CRC"});
    EXPECT_EQ(Channels(), (std::vector<int>{1, 2, 3, 6, 7}));
}

TEST_F(FrameDecoderTest, BytesAfterAFailedDispatchAreDecodedNextTime)
{
    onMeasurement = [](const Measurement& m) {
        if (m.channel == 1)
            throw std::runtime_error("disk full");
    };
    // The exception leaves Feed in the middle of a delivery. Frame 2 and the six bytes of frame 3
    // must stay queued.
    EXPECT_THROW(decoder.Feed(Frame(0) + Frame(1) + Frame(2) + Frame(3).left(6)), std::runtime_error);
    EXPECT_EQ(Channels(), (std::vector<int>{0, 1}));

    // Decoding resumes after the frame that threw: channel 1 is not reported twice, and frame 3 is
    // joined from its two parts.
    decoder.Feed(Frame(3).mid(6) + Frame(4));
    EXPECT_EQ(Channels(), (std::vector<int>{0, 1, 2, 3, 4}));
}

// A noisy line: every bad frame used to queue its own modal box, so a spell of
// them locked the user out. Now one box shows, the rest are counted, and the
// next box waits for a quiet time after the last one closed.
struct SpellCase {
    std::string name;
    FrameErrorNotices::Kind kind;
    QByteArray badFrame;
};

std::ostream& operator<<(std::ostream& os, const SpellCase& c) { return os << c.name; }

QByteArray BadCheckFrame()
{
    QByteArray bad = EncodeMeasurementFrame(0, 1.5f, 0, "pH");
    bad[5] = char(bad[5] ^ 0x40);
    return bad;
}

class BadFrameSpell : public testing::TestWithParam<SpellCase> {
protected:
    RecordingPanels panels;
    FakePrompts prompts;
    ManualClock clock;
    // Every good frame here has the same channel, so the value serves as its sequence number.
    std::vector<float> values;
    FrameDecoder decoder{panels, prompts, clock,
                         [this](const Measurement& m) { values.push_back(float(m.value)); }};

    static QByteArray Good(float value) { return EncodeMeasurementFrame(2, value, 0, "Ca"); }
    // Good frames 1..goods, each followed by `bad` bad frames.
    static QByteArray Spell(const QByteArray& badFrame, int goods, int bad, float first = 1)
    {
        QByteArray bytes;
        for (int g = 0; g < goods; ++g) {
            bytes += Good(first + float(g));
            for (int b = 0; b < bad; ++b)
                bytes += badFrame;
        }
        return bytes;
    }
    // Both ends are included. Whole numbers this small are exact in a float, so the steps and
    // comparisons are too.
    static std::vector<float> Range(float from, float to)
    {
        std::vector<float> out;
        for (float v = from; v <= to; ++v)
            out.push_back(v);
        return out;
    }
};

TEST_P(BadFrameSpell, ShowsOneBoxCountsTheRestAndShowsAgainOnlyAfterTheQuietTime)
{
    const SpellCase& c = GetParam();
    const QString box = QStringLiteral("Error: ") + FrameErrorNotices::BoxText(c.kind);
    // A reference to the decoder's own counters, so each check below reads the current numbers.
    const auto& notices = decoder.Notices();
    // The box stays open five seconds while the line goes on failing; the
    // quiet time counts from its closing.
    bool nested = false;
    prompts.onBox = [&] {
        if (nested)
            return;
        nested = true;
        clock.AdvanceMs(5000);
        // Runs while the first box is open: 300 more bad frames join the 300 of the outer
        // delivery, and good values 11 to 20 must follow 1 to 10.
        decoder.Feed(Spell(c.badFrame, 10, 30, 11));
    };
    decoder.Feed(Spell(c.badFrame, 10, 30));
    EXPECT_EQ(prompts.boxes, QStringList{box});
    EXPECT_EQ(notices.Count(c.kind), 600);
    EXPECT_EQ(notices.Unshown(c.kind), 599);
    EXPECT_EQ(values, Range(1, 20));  // good frames around the bad ones, in order

    // One millisecond short of the quiet time: these 20 bad frames are counted without a box.
    clock.AdvanceMs(FrameErrorNotices::kQuietMs - 1);
    decoder.Feed(Spell(c.badFrame, 5, 4, 21));
    EXPECT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(notices.Count(c.kind), 620);

    // Exactly the quiet time since the box closed is enough. The failures a millisecond ago did
    // not start it anew, or no box would open here.
    clock.AdvanceMs(1);
    decoder.Feed(Spell(c.badFrame, 5, 4, 26));
    EXPECT_EQ(prompts.boxes, (QStringList{box, box}));  // a new spell: one new box
    EXPECT_EQ(notices.Count(c.kind), 640);
    // 640 failures less the two that were shown.
    EXPECT_EQ(notices.Unshown(c.kind), 638);
    EXPECT_EQ(values, Range(1, 30));
    EXPECT_TRUE(notices.CountsText().contains(FrameErrorNotices::BoxText(c.kind) + QStringLiteral(": 640")));

    decoder.Notices().ResetCounts();
    EXPECT_EQ(notices.Count(c.kind), 0);
    EXPECT_EQ(notices.Unshown(c.kind), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BadFrameSpell,
    testing::Values(SpellCase{"BadCheck", FrameErrorNotices::Kind::BadCheck, BadCheckFrame()},
                    SpellCase{"UnknownCommand", FrameErrorNotices::Kind::UnknownCommand,
                              WithCheck(Hex("A50BD33F800000000470482020"))},
                    SpellCase{"ShortMeasurement", FrameErrorNotices::Kind::ShortMeasurement,
                              WithCheck(Hex("A502D207"))}),
    [](const auto& info) { return info.param.name; });

TEST(BadFrameNoise, KindsTakingTurnsStillShowOneBoxAtATimeWithQuietTimesBetween)
{
    // Random noise fails the check mostly and now and then passes it with a
    // command that is none: boxes of the two kinds must not take turns.
    RecordingPanels panels;
    FakePrompts prompts;
    ManualClock clock;
    int good = 0;
    FrameDecoder decoder{panels, prompts, clock, [&](const Measurement&) { ++good; }};
    // A frame with length 1 whose check is right (A5 ^ 01 ^ C1 = 65), so it fails on its command
    // and not on its check.
    const QByteArray unknown = WithCheck(Hex("A501C1"));
    constexpr qint64 kReadingMs = 3000;  // every box is read for a while
    std::vector<qint64> openedAt;
    prompts.onBox = [&] {
        openedAt.push_back(clock.MonotonicMs());
        clock.AdvanceMs(kReadingMs);
    };
    // Each round meets the failed check first and the unknown command straight after the box
    // closes, inside the quiet time. Boxes 5 s apart, each read for 3 s, leave 2 s or 20 rounds
    // between them, so 100 rounds open five.
    for (int i = 0; i < 100; ++i) {
        decoder.Feed(BadCheckFrame() + unknown + Frame(1));
        clock.AdvanceMs(100);
    }
    // Boxes at 0, 5, 10, 15 and 20 s of the noise, all of the first kind met.
    ASSERT_EQ(prompts.boxes.size(), 5);
    EXPECT_EQ(prompts.boxes.count("Error: Error CRC"), 5);
    // Measures from the closing of one box to the opening of the next, since the reading time is
    // not part of the quiet time.
    for (size_t i = 1; i < openedAt.size(); ++i)
        EXPECT_GE(openedAt[i] - (openedAt[i - 1] + kReadingMs), FrameErrorNotices::kQuietMs);
    EXPECT_EQ(good, 100);
    EXPECT_EQ(decoder.Notices().Count(FrameErrorNotices::Kind::BadCheck), 100);
    EXPECT_EQ(decoder.Notices().Count(FrameErrorNotices::Kind::UnknownCommand), 100);
    // The text lists every kind, also one that never occurred, with 0.
    EXPECT_EQ(decoder.Notices().CountsText(),
              QStringLiteral("С подключения:\nError CRC: 100\nНеизвестная команда: 100\n"
                             "Короткий кадр измерения: 0"));
}

}  // namespace
}  // namespace rm9::link
