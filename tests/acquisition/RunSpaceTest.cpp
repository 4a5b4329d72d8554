// The disk-space estimate of a recording run, the decision per volume and the
// one warning a run gets.

#include "acquisition/RunSpace.h"
#include "files/GraphFileFormat.h"
#include "support/ManualIntervalTimer.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace rm9::acquisition {
namespace {

TEST(RunSpaceTest, TheLineRateIsFourteenByteFramesOfElevenBits)
{
    EXPECT_DOUBLE_EQ(LineFramesPerSecond(9600), 9600.0 / 154);
    EXPECT_DOUBLE_EQ(LineFramesPerSecond(300), 300.0 / 154);
    EXPECT_EQ(LineFramesPerSecond(0), 0.0);
}

// The estimate of a graph file is never smaller than the file the program
// writes, whatever X and Y it holds (a shortfall would warn too late).
TEST(RunSpaceTest, TheGraphFileEstimateCoversTheFilesAsWritten)
{
    struct Case {
        double largestX;
        std::vector<double> ys;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.0, {0.0}},
        {9.99, {7.0, -7.125}},
        {99.999, {0.0005, -0.0005}},
        {1000.0, {-1234.567, 99999.9994}},
        {1000000.0, {-9999999999.0, 1.5e300, -1.5e-300, 1234567890.123}},
        {1000000.0, {inf, -inf, std::nan("")}},
    };
    for (const Case& c : cases) {
        channels::VectorSeries series;
        for (qsizetype i = 0; i < qsizetype(c.ys.size()); ++i)
            series.Append(c.largestX * double(i + 1) / double(c.ys.size()), c.ys[size_t(i)]);
        const qint64 points = series.Count();
        EXPECT_EQ(BinaryGraphFileBytes(points), files::BinaryGraphBytes(series).size());
        for (QChar separator : {QChar(u'.'), QChar(u',')})
            EXPECT_GE(TextGraphFileBytes(points, c.largestX), files::TextGraphBytes(series, separator).size())
                << "largest X " << c.largestX;
    }
}

TEST(RunSpaceTest, TheRestOfARunNeedsTheJournalsPointsAndTheArmedFilesWithEveryPoint)
{
    struct Case {
        const char* what;
        RunSpaceFigures figures;
        std::map<QString, qint64> needs;
    };
    // 10 s at 9600 baud: 623.4 frames, counted as 624 points; X up to 1000
    // takes 7 characters, a text line 7 + 2 + 15 + 2.
    const qint64 graphOf2x724 = 2 * 4 + 16 * 724 + 26 * 724;
    const Case cases[] = {
        {"journal only", {1000, 9600.0 / 154, 1000, "/j", "", 3, 50}, {{"/j", 62338 * 6}}},
        {"armed, two marked", {10, 9600.0 / 154, 1000, "/j", "/g", 2, 100}, {{"/j", 624 * 6}, {"/g", graphOf2x724}}},
        {"no journal", {10, 9600.0 / 154, 1000, "", "/g", 2, 100}, {{"/g", graphOf2x724}}},
        {"armed, none marked", {10, 9600.0 / 154, 1000, "/j", "/g", 0, 100}, {{"/j", 624 * 6}}},
        {"time already up: the files of what is held",
         {-5, 9600.0 / 154, 1000, "/j", "/g", 1, 10}, {{"/j", 0}, {"/g", 4 + 16 * 10 + 26 * 10}}},
    };
    for (const Case& c : cases) {
        std::map<QString, qint64> needs;
        for (const SpaceNeed& n : RunSpaceNeeds(c.figures))
            needs[n.folder] += n.bytes;
        EXPECT_EQ(needs, c.needs) << c.what;
    }
}

// Two folders of one volume share its free space; each volume is judged alone.
TEST(RunSpaceTest, NeedsOnOneVolumeAddUpAndAVolumeOfUnknownSpaceIsPassedOver)
{
    const std::map<QString, VolumeSpace> volumes = {
        {"/home/lab/journal", {"home", 1000}}, {"/home/lab/data", {"home", 1000}},
        {"/media/usb", {"usb", 500}}, {"/net/share", {"net", -1}}};
    const FreeSpaceProbe probe = [&](const QString& folder) { return volumes.at(folder); };
    struct Case {
        const char* what;
        std::vector<SpaceNeed> needs;
        std::vector<std::pair<QStringList, qint64>> shortOf;  // folders, needed
    };
    const QString journal = QDir::toNativeSeparators("/home/lab/journal");
    const QString data = QDir::toNativeSeparators("/home/lab/data");
    const QString usb = QDir::toNativeSeparators("/media/usb");
    const Case cases[] = {
        {"each fits alone, not together", {{"/home/lab/journal", 600}, {"/home/lab/data", 500}},
         {{{journal, data}, 1100}}},
        {"exactly the free space fits", {{"/home/lab/journal", 400}, {"/home/lab/data", 600}}, {}},
        {"other volumes", {{"/home/lab/journal", 600}, {"/media/usb", 501}}, {{{usb}, 501}}},
        {"unknown space", {{"/net/share", 1LL << 50}}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<SpaceShortage> found = FindShortages(c.needs, probe);
        ASSERT_EQ(found.size(), c.shortOf.size()) << c.what;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].folders, c.shortOf[i].first) << c.what;
            EXPECT_EQ(found[i].neededBytes, c.shortOf[i].second) << c.what;
        }
    }
}

TEST(RunSpaceTest, TheWarningGivesNeededAndFreeMegabytesAndWhere)
{
    const QString text = ShortageText({{{"D:\\data", "C:\\j"}, 3 * 1024 * 1024 + 1, 2 * 1024 * 1024 - 1},
                                       {{"E:\\"}, 1024 * 1024, 0}});
    EXPECT_EQ(text, QStringLiteral("Места на диске может не хватить до конца записи:\n"
                                   "D:\\data, C:\\j: нужно до 4 МБ, свободно 1 МБ.\n"
                                   "E:\\: нужно до 1 МБ, свободно 0 МБ.\n"
                                   "Запись продолжается. Освободите место на диске или остановите запись раньше."));
}

class RunSpaceWatchTest : public testing::Test {
protected:
    ManualIntervalTimer timer_;
    qint64 free_ = 1LL << 40;
    int probes_ = 0;
    QStringList warnings_;
    RunSpaceFigures figures_{1000, 9600.0 / 154, 1000, "/j", "", 0, 0};  // 374 028 bytes to come
    RunSpaceWatch watch_{timer_,
                         [this](const QString&) {
                             ++probes_;
                             return VolumeSpace{"disk", free_};
                         },
                         [this] { return figures_; }, [this](const QString& text) { warnings_ << text; }};
};

TEST_F(RunSpaceWatchTest, ARunIsCheckedAtItsStartAndEveryMinuteAndWarnedOnce)
{
    watch_.Follow(true);
    EXPECT_EQ(probes_, 1);
    EXPECT_TRUE(timer_.IsRunning());
    EXPECT_EQ(timer_.Interval(), 60000);
    EXPECT_TRUE(warnings_.isEmpty());

    free_ = 374028;  // just enough
    watch_.Check();
    EXPECT_TRUE(warnings_.isEmpty());
    free_ = 374027;
    watch_.Check();
    ASSERT_EQ(warnings_.size(), 1);
    EXPECT_TRUE(warnings_[0].contains(QStringLiteral("нужно до 1 МБ, свободно 0 МБ")));
    EXPECT_FALSE(timer_.IsRunning());
    watch_.Check();
    watch_.Follow(true);  // the same run: the caption is set again
    EXPECT_EQ(warnings_.size(), 1);

    // The next run is told again.
    watch_.Follow(false);
    watch_.Follow(true);
    EXPECT_EQ(warnings_.size(), 2);
}

TEST_F(RunSpaceWatchTest, AShortageAtTheStartIsToldAtOnceAndTheEndOfARunStopsTheChecks)
{
    free_ = 0;
    watch_.Follow(true);
    EXPECT_EQ(warnings_.size(), 1);
    watch_.Follow(false);
    free_ = 1LL << 40;
    watch_.Follow(true);
    EXPECT_EQ(warnings_.size(), 1);
    watch_.Follow(false);
    EXPECT_FALSE(timer_.IsRunning());
    const int probes = probes_;
    free_ = 0;
    watch_.Check();  // a late expiry after the end
    EXPECT_EQ(probes_, probes);
    EXPECT_EQ(warnings_.size(), 1);
}

}  // namespace
}  // namespace rm9::acquisition
