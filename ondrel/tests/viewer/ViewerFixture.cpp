/*
 * Builds and shows a new CountingViewer before each test, failing the test through ASSERT_TRUE if
 * the window never becomes ready. The drag, wheel and key helpers forward to the shared input
 * functions, always aimed at the fixture's current viewer.
 */
#include "ViewerFixture.h"

#include "ReadyViewer.h"
#include "UserInput.h"

void ViewerTest::SetUp() {
  viewer = std::make_unique<CountingViewer>();
  viewer->setWindowTitle("viewer test");
  ASSERT_TRUE(ondrel::testing::showReady(*viewer));
}

void ViewerTest::drag(Qt::MouseButton button, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers, int steps) {
  ondrel::testing::dragMouse(viewer.get(), button, from, to, modifiers, steps);
}

void ViewerTest::wheel(int delta, Qt::KeyboardModifiers modifiers) {
  ondrel::testing::turnWheel(viewer.get(), delta, modifiers);
}

void ViewerTest::press(int key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(viewer.get(), Qt::Key(key), modifiers);
}
