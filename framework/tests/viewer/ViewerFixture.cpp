/*
 * Test scaffolding for a viewer widget. WarningCapture diverts Qt warnings into its messages list
 * for as long as it lives. ViewerTest opens a shown, ready CountingViewer before each test and
 * offers helpers that send synthetic mouse drags, wheel turns and key clicks straight to that
 * viewer.
 */
#include "ViewerFixture.h"

namespace {
// One slot, so the capture built last receives every warning until it is destroyed.
WarningCapture* activeCapture = nullptr;
}

WarningCapture::WarningCapture() {
  activeCapture = this;
  // The lambda captures nothing, which lets it convert to the plain function pointer the handler
  // needs; other message types are dropped, not forwarded to _previous.
  _previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (activeCapture && type == QtWarningMsg) activeCapture->messages << text;
  });
}

WarningCapture::~WarningCapture() {
  qInstallMessageHandler(_previous);
  activeCapture = nullptr;
}

void ViewerTest::SetUp() {
  viewer = std::make_unique<CountingViewer>();
  viewer->setWindowTitle("viewer test");
  viewer->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
  ASSERT_TRUE(viewer->isReady());
}

void ViewerTest::drag(Qt::MouseButton button, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers, int steps) {
  QMouseEvent pressEvent(QEvent::MouseButtonPress, from, button, button, modifiers);
  QApplication::sendEvent(viewer.get(), &pressEvent);
  for (int i = 1; i <= steps; ++i) {
    // For a drag from (0,0) to (100,40) with 4 steps, the first move goes to (25,10) and the last
    // to (100,40); with 0 steps no move is sent.
    const QPoint at = from + (to - from) * i / steps;
    QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, button, modifiers);
    QApplication::sendEvent(viewer.get(), &move);
  }
  QMouseEvent release(QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
  QApplication::sendEvent(viewer.get(), &release);
}

void ViewerTest::wheel(int delta, Qt::KeyboardModifiers modifiers) {
  const QPoint centre(viewer->width() / 2, viewer->height() / 2);
  // The turn goes in angleDelta only, with pixelDelta zero, at the widget's centre and its
  // matching global point.
  QWheelEvent event(centre, viewer->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewer.get(), &event);
}

void ViewerTest::press(int key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(viewer.get(), Qt::Key(key), modifiers);
}
