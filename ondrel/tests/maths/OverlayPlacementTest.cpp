// How a message fades, and where the library's overlays go around what is already there.
#include <gtest/gtest.h>

#include "ondrel/FadingMessage.h"
#include "ondrel/OverlayLayout.h"

using ondrel::FadingMessage;
using ondrel::OverlayLayout;

namespace {

struct FadeCase {
  qint64 elapsed;
  int duration;
  double opacity;
};

// Whole until the last half second, then down in a straight line to nothing at the end; a
// short message fades over its last third.
TEST(FadingMessage, OpacityFallsToNothingOverTheEndOfItsTime) {
  const FadeCase cases[] = {
      {0, 2000, 1.0},    {1500, 2000, 1.0}, {1750, 2000, 0.5}, {1900, 2000, 0.2}, {2000, 2000, 0.0},
      {9000, 2000, 0.0}, {0, 300, 1.0},     {200, 300, 1.0},   {250, 300, 0.5},   {300, 300, 0.0},
      {100, 0, 0.0},     {0, -5, 0.0},
  };
  for (const FadeCase& c : cases)
    EXPECT_NEAR(FadingMessage::opacityAt(c.elapsed, c.duration), c.opacity, 1e-9)
        << c.elapsed << " ms into " << c.duration << " ms";
}

TEST(FadingMessage, AnEmptyTextOrNoTimeRemovesTheMessage) {
  FadingMessage message;
  EXPECT_FALSE(message.isShown());
  message.show("Saved", 60000);
  EXPECT_TRUE(message.isShown());
  EXPECT_EQ(message.opacity(), 1.0);
  EXPECT_GT(message.millisecondsBeforeFade(), 59000);
  message.show("", 60000);
  EXPECT_FALSE(message.isShown());
  message.show("Saved", 60000);
  message.show("Saved", 0);
  EXPECT_FALSE(message.isShown());
  EXPECT_EQ(message.opacity(), 0.0);
  EXPECT_EQ(message.millisecondsBeforeFade(), 0);
}

// A place is taken only when it is inside the window and meets nothing taken before; what is
// taken first keeps its place.
TEST(OverlayLayout, TakesTheFirstFreePlaceInOrder) {
  OverlayLayout layout(QSize(600, 400));
  const std::vector<QRect> corners = layout.corners(QSize(80, 80));
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_EQ(corners[0], QRect(510, 10, 80, 80));  // top right
  EXPECT_EQ(corners[1], QRect(510, 310, 80, 80));  // bottom right
  EXPECT_EQ(corners[2], QRect(10, 10, 80, 80));   // top left
  EXPECT_EQ(corners[3], QRect(10, 310, 80, 80));  // bottom left

  layout.occupy(QRect(20, 8, 330, 16));       // a line of text at the top left
  layout.occupy(QRect(560, 300, 20, 20));     // something small at the bottom right
  EXPECT_EQ(layout.takeFirstFree({corners[2], corners[1], corners[0], corners[3]}), corners[0]);
  // The top right is now taken too.
  EXPECT_EQ(layout.takeFirstFree({corners[0], corners[3]}), corners[3]);
  EXPECT_FALSE(layout.takeFirstFree({corners[0], corners[1], corners[2], corners[3]}).has_value());
  EXPECT_FALSE(layout.isFree(QRect(590, 390, 20, 20))) << "outside the window";
  EXPECT_TRUE(layout.isFree(QRect(200, 200, 20, 20)));
}

}  // namespace
