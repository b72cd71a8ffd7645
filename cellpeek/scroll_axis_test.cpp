/*
 * Tests for ScrollAxis and WheelLineSteps. Each case builds an axis through the Axis helper,
 * changes its page or extent, and checks the resulting position. The position stays between zero
 * and extent minus page. ScrollBy and ScrollTo return how far the position actually moved. A page
 * change rescales a nonzero position. WheelLineSteps turns a lines-per-notch setting and a wheel
 * delta into signed line steps.
 */
#include "cellpeek/scroll_axis.h"

#include <gtest/gtest.h>

namespace {

using gridmate::cellpeek::ScrollAxis;
using gridmate::cellpeek::WheelLineSteps;

// ScrollTo runs last, so the starting position is clamped against the page and extent already set
// rather than against a default axis.
ScrollAxis Axis(int page, int extent, int position) {
    ScrollAxis axis;
    axis.SetPage(page);
    axis.SetExtent(extent);
    axis.ScrollTo(position);
    return axis;
}

TEST(ScrollAxis, PositionStaysBetweenZeroAndContentMinusPage) {
    ScrollAxis axis = Axis(100, 400, 0);
    // The return is the distance moved, not the new position: from 0 by 60 gives 60, then 1000 is
    // clamped to 400 - 100 = 300, a move of 240.
    EXPECT_EQ(axis.ScrollBy(60), 60);
    EXPECT_EQ(axis.ScrollTo(1000), 240);
    EXPECT_EQ(axis.Position(), 300);
    // Going from 300 to the requested -5 stops at 0, so the reported move is -300.
    EXPECT_EQ(axis.ScrollTo(-5), -300);
    EXPECT_EQ(axis.Position(), 0);
}

TEST(ScrollAxis, NothingToScrollKeepsPositionZero) {
    // Extent equal to page leaves nothing to scroll, so the requested 50 becomes 0 and later
    // scrolls move by 0.
    ScrollAxis axis = Axis(100, 100, 50);
    EXPECT_FALSE(axis.CanScroll());
    EXPECT_EQ(axis.Position(), 0);
    EXPECT_EQ(axis.ScrollBy(60), 0);

    ScrollAxis shrinking = Axis(100, 400, 250);
    // An extent below the page resets the position to 0, and growing the extent again to 300 does
    // not bring back the earlier 250.
    shrinking.SetExtent(80);
    EXPECT_EQ(shrinking.Position(), 0);
    shrinking.SetExtent(300);
    EXPECT_EQ(shrinking.Position(), 0);
}

TEST(ScrollAxis, ShrinkingContentPullsThePositionBack) {
    // The maximum falls from 900 to 500 - 100 = 400, so 800 is pulled back to 400.
    ScrollAxis axis = Axis(100, 1000, 800);
    axis.SetExtent(500);
    EXPECT_EQ(axis.Position(), 400);
}

TEST(ScrollAxis, PageChangeScalesAPositivePosition) {
    const struct {
        int page, extent, position, newPage, expected;
    } cases[] = {
        {100, 1000, 200, 200, 400},  // scaled by 200 / 100
        {200, 1000, 400, 100, 200},  // scaled by 100 / 200
        {100, 1000, 800, 300, 699},  // 2400 is limited to 1000 - 300 - 1
        {100, 1000, 0, 300, 0},      // zero stays
        {100, 1000, 500, 1200, 0},   // the content fits the new page
    };
    // Each case starts a fresh axis at the old page, then changes only the page; the failure
    // message names the page change.
    for (const auto& c : cases) {
        ScrollAxis axis = Axis(c.page, c.extent, c.position);
        axis.SetPage(c.newPage);
        EXPECT_EQ(axis.Position(), c.expected) << c.page << " -> " << c.newPage;
    }
}

TEST(ScrollAxis, WheelStepsFollowTheSystemSetting) {
    const struct {
        int linesPerNotch, delta, expected;
    } cases[] = {
        {3, 120, 1},                  // 3 lines: below 6, one step
        {3, -120, -1},                // towards the user: down
        {3, 240, 2},                  // 6 lines: 6 / 3
        {3, 360, 3},                  // 9 lines
        {10, -120, -3}, {5, 119, 0},  // less than a notch
        {0, 120, 0},                  // wheel scrolling off
    };
    // Expected values: a partial notch gives 0, and the sign follows the delta. Three lines give
    // one step, six give 6 / 3 = 2, ten give 3, and zero lines per notch gives 0.
    for (const auto& c : cases) {
        EXPECT_EQ(WheelLineSteps(c.linesPerNotch, c.delta), c.expected)
            << c.linesPerNotch << " " << c.delta;
    }
}

}  // namespace
