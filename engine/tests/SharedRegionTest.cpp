// The shared region on its own, in one process: what a move hands over stays mapped.
#include "SharedRegion.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using tellurix::protocol::SharedRegion;

TEST(SharedRegionMove, HandsTheMappingOverWithoutUnmappingIt) {
  SharedRegion first;
  ASSERT_TRUE(first.create());
  char *data = first.reserve(SharedRegion::kFrameThreshold);
  ASSERT_NE(data, nullptr);
  std::memset(data, 7, SharedRegion::kFrameThreshold);

  SharedRegion second(std::move(first));
  EXPECT_FALSE(first.active());
  EXPECT_EQ(first.mappedBytes(), 0u);
  ASSERT_TRUE(second.active());
  ASSERT_TRUE(second.holds(data, SharedRegion::kFrameThreshold));
  EXPECT_EQ(data[SharedRegion::kFrameThreshold - 1], 7);  // still mapped
  data[0] = 9;                                            // and writable

  SharedRegion third;
  third = std::move(second);
  EXPECT_EQ(third.reserve(SharedRegion::kFrameThreshold), data);  // the same pages, not regrown
  EXPECT_EQ(data[0], 9);
}

} // namespace
