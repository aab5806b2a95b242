// Test support: a GoogleTest fixture holding one viewer of type V, shown and ready.
#pragma once

#include <gtest/gtest.h>

#include "ReadyViewer.h"
#include "ondrel/Ondrel.h"

namespace ondrel::testing {

template <class V = Ondrel>
class ReadyViewerTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(showReady(viewer)); }
  V viewer;
};

}  // namespace ondrel::testing
