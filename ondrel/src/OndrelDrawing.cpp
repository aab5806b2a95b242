// What the viewer draws itself: text, screen-space drawing and its overlays (axis, grid, frame
// rate), each leaving the OpenGL state as it found it; and picking.
#include <QFontMetrics>

#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "OverlayText.h"
#include "ondrel/Drawing.h"
#include "ondrel/Ondrel.h"

void Ondrel::drawText(int x, int y, const QString& text, const QFont& font) {
  if (!_queueingText) {
    ondrel::drawOverlayText(text, font, QPoint(x, y), deviceSize(), devicePixelRatioF());
    return;
  }
  // Drawn at the end of the view, over whatever the scene and the overlays put here later.
  QueuedText queued{QPoint(x, y), text, font, {}};
  glGetFloatv(GL_CURRENT_COLOR, queued.colour);
  _queuedText.push_back(queued);
}

void Ondrel::drawQueuedText() {
  if (_queuedText.empty()) return;
  float colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  for (const QueuedText& queued : _queuedText) {
    glColor4fv(queued.colour);
    ondrel::drawOverlayText(queued.text, queued.font, queued.origin, deviceSize(), devicePixelRatioF());
  }
  glColor4fv(colour);
  _queuedText.clear();
}

std::optional<QPoint> Ondrel::freeCornerFor(const QString& text, const QFont& font) const {
  const QFontMetrics metrics(font);
  const QRect box = metrics.boundingRect(text);
  const QRect window = rect();
  constexpr int margin = 10;
  // Top right first, where the frame time always was; then the other corners.
  const QPoint corners[] = {{width() - box.width() - margin, 20},
                            {width() - box.width() - margin, height() - margin},
                            {margin, 20},
                            {margin, height() - margin}};
  for (const QPoint& origin : corners) {
    const QRect where = box.translated(origin).adjusted(-2, -2, 2, 2);
    if (!window.contains(where)) continue;
    const bool covers = std::any_of(_queuedText.begin(), _queuedText.end(), [&](const QueuedText& t) {
      return QFontMetrics(t.font).boundingRect(t.text).translated(t.origin).intersects(where);
    });
    if (!covers) return origin;
  }
  return std::nullopt;
}

void Ondrel::qglColor(const QColor& color) const { glColor4f(color.redF(), color.greenF(), color.blueF(), color.alphaF()); }

QImage Ondrel::convertToGLFormat(const QImage& image) {
  // RGBA8888 holds its bytes in R, G, B, A order on every machine; OpenGL's rows go up.
  return image.convertToFormat(QImage::Format_RGBA8888).mirrored();
}

void Ondrel::startScreenCoordinatesSystem(bool upward) const {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  if (upward)
    glOrtho(0, width(), 0, height(), 0.0, -1.0);
  else
    glOrtho(0, width(), height(), 0, 0.0, -1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void Ondrel::stopScreenCoordinatesSystem() const {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void Ondrel::drawOverlays() {
  const bool pivotShown = _pivotMarkerShown;
  if (!_axisIsDrawn && !_gridIsDrawn && !_fpsIsDisplayed && !pivotShown) return;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  if (_axisIsDrawn) ondrel::drawAxis(sceneRadius());
  if (_gridIsDrawn) ondrel::drawGrid(sceneRadius());
  glPopMatrix();
  if (_fpsIsDisplayed) displayFPS();
  if (pivotShown) drawPivotMarker();
  glPopAttrib();
}

void Ondrel::displayFPS() {
  glDisable(GL_LIGHTING);
  qglColor(foregroundColor());
  // What the last frames cost, which a viewer that draws on demand can still tell; in a
  // corner where the program wrote nothing, or not at all.
  const QString text = tr("%1 ms a frame (%2 fps)")
                           .arg(frameMilliseconds(), 0, 'f', 1)
                           .arg(double(currentFPS()), 0, 'f', 0);
  const QFont font;
  if (const std::optional<QPoint> at = freeCornerFor(text, font)) drawText(at->x(), at->y(), text, font);
}

void Ondrel::drawPivotMarker() {
  // A small cross in the foreground colour where the pivot is, drawn over the scene.
  const ondrel::Vec at = _camera->projectedCoordinatesOf(_camera->pivotPoint());
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  qglColor(foregroundColor());
  // Two widget pixels wide, as thick on a dense screen as on any other.
  glLineWidth(2.0f * float(devicePixelRatioF()));
  startScreenCoordinatesSystem();
  glBegin(GL_LINES);
  glVertex2f(at.x - 8.0f, at.y);
  glVertex2f(at.x + 8.0f, at.y);
  glVertex2f(at.x, at.y - 8.0f);
  glVertex2f(at.x, at.y + 8.0f);
  glEnd();
  stopScreenCoordinatesSystem();
}

void Ondrel::select(const QPoint& point) {
  makeCurrent();
  beginSelection(point);
  drawWithNames();
  endSelection(point);
  postSelection(point);
}

void Ondrel::beginSelection(const QPoint& point) {
  glSelectBuffer(GLsizei(std::size(_selectBuffer)), _selectBuffer);
  glRenderMode(GL_SELECT);
  glInitNames();
  // The whole framebuffer, in device pixels, whatever viewport the last frame ended with; the
  // picking region is three widget pixels wide around the point.
  const QSize device = deviceSize();
  GLint viewport[4] = {0, 0, device.width(), device.height()};
  glViewport(0, 0, device.width(), device.height());
  const qreal ratio = devicePixelRatioF();
  double projection[16];
  camera()->getProjectionMatrix(projection);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPickMatrix((point.x() + 0.5) * ratio, device.height() - (point.y() + 0.5) * ratio, 3.0 * ratio, 3.0 * ratio,
                viewport);
  glMultMatrixd(projection);
  camera()->loadModelViewMatrix();
}

void Ondrel::endSelection(const QPoint& point) {
  (void)point;
  glFlush();
  const GLint hits = glRenderMode(GL_RENDER);
  _selectedName = -1;
  GLuint nearest = ~0u;
  // Each hit record: name count, min depth, max depth, then the names.
  const GLuint* record = _selectBuffer;
  for (GLint i = 0; i < hits; ++i) {
    const GLuint names = record[0];
    if (names > 0 && record[1] <= nearest) {
      nearest = record[1];
      _selectedName = int(record[3 + names - 1]);
    }
    record += 3 + names;
  }
}
