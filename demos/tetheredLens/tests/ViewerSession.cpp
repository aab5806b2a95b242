/*
 * Gives each test a shown RecordingViewer whose working directory is a fresh temporary one, and
 * puts the previous directory back once the viewer is gone. RecordingViewer empties its record at
 * the start of every draw, then appends each drawText call with the lighting and colour in effect,
 * so after a frame lastFrameTexts holds that frame's texts. Session helpers send key presses and
 * drags straight to the viewer.
 */
#include "ViewerSession.h"

#include "UserInput.h"
#include "ReadyViewer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <GL/gl.h>

void RecordingViewer::drawText(int x, int y, const QString& text, const QFont& font) {
  // Lighting and colour are read before forwarding, so they are the state the caller drew the text
  // under.
  DrawnText drawn{x, y, text, glIsEnabled(GL_LIGHTING) == GL_TRUE, {}};
  glGetFloatv(GL_CURRENT_COLOR, drawn.color);
  lastFrameTexts.append(drawn);
  Viewer::drawText(x, y, text, font);
}

void RecordingViewer::draw() {
  // Emptied first, so the record never mixes texts from two frames.
  lastFrameTexts.clear();
  if (unlitBeforeDraw) glDisable(GL_LIGHTING);
  Viewer::draw();
  lightingAfterDraw = glIsEnabled(GL_LIGHTING) == GL_TRUE;
}

// _previousDirectory is declared before _directory, so the old path is taken before the temporary
// directory exists.
ViewerSession::ViewerSession() : _previousDirectory(QDir::currentPath()) {
  // The viewer is made only after this switch, so its state file is looked for inside the
  // temporary directory.
  QDir::setCurrent(_directory.path());
  _viewer = std::make_unique<RecordingViewer>();
  _viewer->setWindowTitle("tetheredLens");
  if (!ondrel::testing::showReady(*_viewer)) qFatal("the viewer never became ready to draw");
}

ViewerSession::~ViewerSession() {
  // The help window is closed before the viewer is destroyed.
  if (QWidget* help = _viewer->helpWidget()) help->close();
  _viewer.reset();
  // Restored only after the viewer is gone, so its whole teardown still runs in the temporary
  // directory.
  QDir::setCurrent(_previousDirectory);
}

ondrel::AxisPlaneConstraint* ViewerSession::constraint() const {
  // Null when the frame has no constraint or one of another type.
  return dynamic_cast<ondrel::AxisPlaneConstraint*>(_viewer->camera()->frame()->constraint());
}

void ViewerSession::pressKey(int key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(_viewer.get(), &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(_viewer.get(), &release);
}

void ViewerSession::drag(Qt::MouseButton button, const QPoint& from, const QPoint& to) {
  ondrel::testing::dragMouse(_viewer.get(), button, from, to);
}

ondrel::Vec axis(int index) {
  const ondrel::Vec axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The index must be 0, 1 or 2.
  return axes[index];
}
