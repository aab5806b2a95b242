#include <gtest/gtest.h>

#include "ondrel/FrameTimeMeter.h"

using ondrel::FrameTimeMeter;

namespace {

constexpr std::int64_t ms = 1000000;

TEST(FrameTimeMeter, TheFirstFrameSetsUpAndIsNotCounted) {
  FrameTimeMeter meter;
  meter.add(570 * ms);
  EXPECT_FALSE(meter.hasMeasure());
  EXPECT_EQ(meter.milliseconds(), 0.0);
  EXPECT_EQ(meter.framesPerSecond(), 0.0);
  meter.add(2 * ms);
  EXPECT_TRUE(meter.hasMeasure());
  EXPECT_DOUBLE_EQ(meter.milliseconds(), 2.0);
  EXPECT_DOUBLE_EQ(meter.framesPerSecond(), 500.0);
}

TEST(FrameTimeMeter, OneSlowFrameDoesNotStandForTheOthers) {
  FrameTimeMeter meter;
  meter.add(570 * ms);
  // The frame that first draws text is slow too; the ones around it are not.
  for (std::int64_t t : {3 * ms, 140 * ms, 2 * ms}) meter.add(t);
  EXPECT_DOUBLE_EQ(meter.milliseconds(), 3.0);
  meter.add(2 * ms);  // two fast and one slow out of four: the lower median
  EXPECT_DOUBLE_EQ(meter.milliseconds(), 2.0);
}

TEST(FrameTimeMeter, FollowsTheLatestFrames) {
  FrameTimeMeter meter;
  meter.add(0);
  for (int i = 0; i < FrameTimeMeter::window; ++i) meter.add(2 * ms);
  // A heavier scene from now on: once most of the window has it, the median is its time.
  for (int i = 0; i < FrameTimeMeter::window / 2; ++i) meter.add(9 * ms);
  EXPECT_DOUBLE_EQ(meter.milliseconds(), 2.0);
  meter.add(9 * ms);
  EXPECT_DOUBLE_EQ(meter.milliseconds(), 9.0);
}

}  // namespace
