/*
 * Brings a viewer up in three checked steps: window exposed, init() run within five seconds, and
 * size as asked. It returns false with a warning at the first step that fails.
 */
#include "ReadyViewer.h"

#include <QTest>

#include "ondrel/Ondrel.h"

namespace ondrel::testing {

bool showReady(Ondrel& viewer, const QSize& size) {
  // Resizes only when the asked size differs from the size hint.
  if (size != viewer.sizeHint()) viewer.resize(size);
  viewer.show();
  if (!QTest::qWaitForWindowExposed(&viewer)) {
    qWarning("showReady: the viewer window never came on screen");
    return false;
  }
  if (!QTest::qWaitFor([&viewer] { return viewer.isReady(); }, 5000)) {
    qWarning("showReady: the viewer never ran init()");
    return false;
  }
  if (viewer.size() != size) {
    qWarning("showReady: the viewer is %dx%d, not %dx%d", viewer.width(), viewer.height(), size.width(),
             size.height());
    return false;
  }
  return true;
}

}  // namespace ondrel::testing
