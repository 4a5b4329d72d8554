#include "common/OuterSizeKeeper.h"

#include <QCoreApplication>
#include <QMoveEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace rm9 {
namespace {

// A window manager's frame, which it makes known some time after the window
// is mapped: none at first, then 4 pixels of border and a 27-pixel title bar.
class OuterSizeKeeperTest : public testing::Test {
protected:
    OuterSizeKeeper& Keep(OuterSizeKeeper::When when)
    {
        auto* keeper = new OuterSizeKeeper(window_, kOuter, when);
        keeper->SetFrameQuery([this] { return frame_; });
        return *keeper;
    }
    // What the platform sends when the window manager has placed the window
    // in its frame.
    void FrameArrives()
    {
        frame_ = kFrame;
        QMoveEvent move(QPoint(10, 30), QPoint(0, 0));
        QCoreApplication::sendEvent(&window_, &move);
    }

    static constexpr QSize kOuter{419, 252};
    static constexpr QSize kFrame{8, 31};
    QWidget window_;
    QSize frame_{0, 0};
};

TEST_F(OuterSizeKeeperTest, ClientSizeSubtractsTheFrame)
{
    EXPECT_EQ(OuterSizeKeeper::ClientSize(QSize(590, 442), QSize(0, 0)), QSize(590, 442));
    EXPECT_EQ(OuterSizeKeeper::ClientSize(QSize(590, 442), QSize(2, 25)), QSize(588, 417));
    EXPECT_EQ(OuterSizeKeeper::ClientSize(QSize(10, 10), QSize(20, 30)), QSize(1, 1));
}

TEST_F(OuterSizeKeeperTest, WithoutAFrameTheClientAreaTakesTheSize)
{
    Keep(OuterSizeKeeper::When::FirstShow);
    EXPECT_EQ(window_.size(), kOuter);
    window_.show();
    EXPECT_EQ(window_.size(), kOuter);
}

TEST_F(OuterSizeKeeperTest, AFrameKnownOnlyAfterTheFirstShowIsSubtractedThen)
{
    Keep(OuterSizeKeeper::When::FirstShow);
    window_.show();
    ASSERT_EQ(window_.size(), kOuter);
    FrameArrives();
    EXPECT_EQ(window_.size() + kFrame, kOuter);
}

TEST_F(OuterSizeKeeperTest, AFrameKnownAtShowIsSubtractedAtOnce)
{
    frame_ = kFrame;
    Keep(OuterSizeKeeper::When::FirstShow);
    window_.show();
    EXPECT_EQ(window_.size() + kFrame, kOuter);
}

struct ReopenCase {
    const char* name;
    OuterSizeKeeper::When when;
    bool sizeGivenAgain;
};

class Reopening : public OuterSizeKeeperTest, public testing::WithParamInterface<ReopenCase> {};

TEST_P(Reopening, ASizeTheUserGaveIsKeptOrReplacedAsAsked)
{
    Keep(GetParam().when);
    window_.show();
    FrameArrives();
    ASSERT_EQ(window_.size() + kFrame, kOuter);

    window_.resize(500, 300);  // as the user drags it
    FrameArrives();            // a later move does not undo the user's size
    EXPECT_EQ(window_.size(), QSize(500, 300));

    window_.hide();
    window_.show();
    EXPECT_EQ(window_.size(), GetParam().sizeGivenAgain ? kOuter - kFrame : QSize(500, 300));
}

INSTANTIATE_TEST_SUITE_P(Whens, Reopening, testing::Values(
    ReopenCase{"FirstShow", OuterSizeKeeper::When::FirstShow, false},
    ReopenCase{"EveryShow", OuterSizeKeeper::When::EveryShow, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rm9
