#include <gtest/gtest.h>

#include "ondrel/HelpWindow.h"

using Placement = ondrel::HelpWindow::Placement;

namespace {

struct PlacementCase {
  const char* name;
  QRect viewer;
  QSize help;
  QRect available;
  // Where the help must land, and how far the viewer must move.
  QRect expected;
  QPoint viewerOffset;
};

// A 1600 by 1200 screen with a 30-pixel panel at the bottom, and the same at twice the scale.
const QRect screen(0, 0, 1600, 1170), halfScreen(0, 0, 800, 585);

const PlacementCase cases[] = {
    {"RightOfTheViewer", {0, 0, 602, 425}, {442, 425}, screen, {612, 0, 442, 425}, {}},
    {"LeftWhenTheRightIsFull", {1100, 100, 480, 425}, {442, 425}, screen, {648, 100, 442, 425}, {}},
    {"BelowALongViewer", {0, 0, 1500, 600}, {442, 425}, screen, {0, 610, 442, 425}, {}},
    {"LevelWithTheViewerButOnScreen", {0, 700, 602, 425}, {442, 600}, screen, {612, 570, 442, 600}, {}},
    // A viewer on a small screen moves aside just enough.
    {"ViewerMovesAsideForIt", {150, 100, 300, 300}, {442, 425}, halfScreen, {358, 100, 442, 425}, {-102, 0}},
    {"ViewerCentredOnASmallScreen", {133, 103, 534, 412}, {442, 425}, halfScreen, {544, 103, 256, 425}, {-133, 0}},
    // No room even then: the help shrinks into the larger room beside the pushed viewer.
    {"ShrinksWhereNothingFits", {100, 80, 600, 425}, {442, 425}, halfScreen, {610, 80, 190, 425}, {-100, 0}},
    // A viewer filling the screen leaves no side: the corner, the one case over the viewer.
    {"FullScreenViewer", {0, 0, 1600, 1170}, {442, 425}, screen, {1158, 745, 442, 425}, {}},
};

class HelpPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(HelpPlacement, BesideTheViewerInsideTheScreen) {
  const PlacementCase& c = GetParam();
  const Placement placement = ondrel::HelpWindow::placementBeside(c.viewer, c.help, c.available);
  EXPECT_EQ(placement.frame, c.expected);
  EXPECT_EQ(placement.viewerOffset, c.viewerOffset);
  EXPECT_TRUE(c.available.contains(placement.frame));
  const QRect movedViewer = c.viewer.translated(placement.viewerOffset);
  EXPECT_TRUE(c.available.contains(movedViewer) || c.viewer == c.available);
  if (c.viewer != c.available) EXPECT_FALSE(movedViewer.intersects(placement.frame));
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpPlacement, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<PlacementCase>& p) { return std::string(p.param.name); });

}  // namespace
