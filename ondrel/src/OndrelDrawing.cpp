// What the viewer draws itself: text, screen-space drawing and its overlays (axis, grid, frame
// rate), each leaving the OpenGL state as it found it; and picking.
#include <QFontMetrics>

#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "OverlayText.h"
#include "SavedGLState.h"
#include "ondrel/Drawing.h"
#include "ondrel/Ondrel.h"

void Ondrel::drawText(int x, int y, const QString& text, const QFont& font) {
  if (!_queueingText) {
    ondrel::drawOverlayText(text, font, QPoint(x, y), {frameSize(), framePixelRatio(), frameTile()});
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
    ondrel::drawOverlayText(queued.text, queued.font, queued.origin, {frameSize(), framePixelRatio(), frameTile()});
  }
  glColor4fv(colour);
  _queuedText.clear();
}

ondrel::OverlayLayout Ondrel::layoutOfQueuedText() const {
  ondrel::OverlayLayout layout(size());
  for (const QueuedText& t : _queuedText) layout.occupy(QFontMetrics(t.font).boundingRect(t.text).translated(t.origin));
  return layout;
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
  narrowProjection();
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
  const bool messageShown = _message.isShown() && !_messagesHidden;
  // The gizmo is a widget over the window, placed by the frames on screen, not in snapshots.
  const bool placingGizmo = !_snapshotTile;
  if (!_axisIsDrawn && !_gridIsDrawn && !_fpsIsDisplayed && !pivotShown && !messageShown && !placingGizmo) return;
  const ondrel::SavedGLState saved(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  if (_axisIsDrawn) ondrel::drawAxis(sceneRadius());
  if (_gridIsDrawn) ondrel::drawGrid(sceneRadius());
  glPopMatrix();
  // The program's text first, then each overlay where nothing placed before it is.
  ondrel::OverlayLayout layout = layoutOfQueuedText();
  // The gizmo first, the larger: the frame time then goes into a corner of its own, or shares
  // the gizmo's.
  const std::optional<QRect> gizmoPlace = placingGizmo ? placeGizmo(layout) : std::nullopt;
  if (_fpsIsDisplayed) displayFPS(layout, gizmoPlace);
  if (messageShown) drawMessage(layout);
  if (pivotShown) drawPivotMarker();
}

void Ondrel::displayFPS(ondrel::OverlayLayout& layout, const std::optional<QRect>& gizmo) {
  glDisable(GL_LIGHTING);
  qglColor(foregroundColor());
  // What the last frames cost, which a viewer that draws on demand can still tell; in a
  // corner where the program wrote nothing, or not at all.
  const QString text = tr("%1 ms a frame (%2 fps)")
                           .arg(frameMilliseconds(), 0, 'f', 1)
                           .arg(double(currentFPS()), 0, 'f', 0);
  const QFont font;
  const QRect box = QFontMetrics(font).boundingRect(text);
  constexpr int margin = ondrel::OverlayLayout::margin;
  // Baselines: top right first, where the frame time always was; then the other corners.
  const QPoint origins[] = {{width() - box.width() - margin, 20},
                            {width() - box.width() - margin, height() - margin},
                            {margin, 20},
                            {margin, height() - margin}};
  std::vector<QPoint> baselines(std::begin(origins), std::end(origins));
  if (gizmo) {
    // Sharing the gizmo's corner: just inside it from the window's edge, on its side.
    const bool right = gizmo->center().x() > width() / 2, top = gizmo->center().y() < height() / 2;
    const int x = right ? width() - box.width() - margin : margin;
    baselines.push_back({x, top ? gizmo->bottom() + 4 - box.top() : gizmo->top() - 4 - box.bottom()});
  }
  std::vector<QRect> places;
  for (const QPoint& origin : baselines) places.push_back(box.translated(origin).adjusted(-2, -2, 2, 2));
  if (const std::optional<QRect> at = layout.takeFirstFree(places)) {
    const QPoint origin = baselines[std::find(places.begin(), places.end(), *at) - places.begin()];
    drawText(origin.x(), origin.y(), text, font);
  }
}

void Ondrel::drawMessage(ondrel::OverlayLayout& layout) {
  const QString text = _message.text();
  const QFont font;
  const QRect box = QFontMetrics(font).boundingRect(text);
  constexpr int margin = ondrel::OverlayLayout::margin, padding = 4;
  // Bottom centre, out of the way of the scene's middle; else at the bottom right, clear of a
  // gizmo at the bottom left; else top centre.
  const int x = (width() - box.width()) / 2 - box.left();
  const int right = width() - margin - padding - box.right() - 1;
  const int bottom = height() - margin - padding - box.bottom();
  const QPoint origins[] = {{x, bottom}, {right, bottom}, {x, margin + padding - box.top()}};
  std::vector<QRect> places;
  for (const QPoint& origin : origins) places.push_back(box.translated(origin).adjusted(-padding, -padding, padding, padding));
  std::optional<QRect> at = layout.takeFirstFree(places);
  QPoint origin;
  if (at) {
    origin = origins[std::find(places.begin(), places.end(), *at) - places.begin()];
  } else {
    // No free place: the window's middle, which no overlay takes, for the message's short time.
    origin = QPoint(x, (height() - box.height()) / 2 - box.top());
    at = box.translated(origin).adjusted(-padding, -padding, padding, padding);
  }
  const float opacity = float(_message.opacity());
  // A backing of the background colour keeps the text readable over any scene.
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(_backgroundColor.redF(), _backgroundColor.greenF(), _backgroundColor.blueF(), 0.75f * opacity);
  startScreenCoordinatesSystem();
  glRecti(at->left(), at->top(), at->right() + 1, at->bottom() + 1);
  stopScreenCoordinatesSystem();
  glColor4f(_foregroundColor.redF(), _foregroundColor.greenF(), _foregroundColor.blueF(), opacity);
  drawText(origin.x(), origin.y(), text, font);
}

std::optional<QRect> Ondrel::placeGizmo(ondrel::OverlayLayout& layout) {
  std::optional<QRect> place;
  if (_gizmoShown) {
    const std::vector<QRect> corners = layout.corners(QSize(ondrel::OrientationGizmo::size, ondrel::OrientationGizmo::size));
    // Bottom left first, out of the way of the frame time and a program's title line.
    place = layout.takeFirstFree({corners[3], corners[1], corners[2], corners[0]});
  }
  const bool moves = place ? (_gizmo->isHidden() || _gizmo->geometry() != *place) : !_gizmo->isHidden();
  // Widgets are not moved in the middle of a paint: once the frame is done.
  if (moves) {
    QMetaObject::invokeMethod(
        this,
        [this, place] {
          if (!place) {
            _gizmo->hide();
            return;
          }
          _gizmo->setGeometry(*place);
          _gizmo->show();
        },
        Qt::QueuedConnection);
  } else if (place) {
    _gizmo->update();  // the camera may have turned
  }
  return place;
}

void Ondrel::setOrientationGizmoShown(bool shown) {
  _gizmoShown = shown;
  updateGL();
}

void Ondrel::showMessage(const QString& text, int milliseconds) {
  _message.show(text, milliseconds);
  scheduleMessageFrame();
  updateGL();
}

void Ondrel::scheduleMessageFrame() {
  if (!_message.isShown()) {
    _messageTimer.stop();
    return;
  }
  // Still until the fade, then a frame every few hundredths of a second until it is gone.
  constexpr int fadeFrameMilliseconds = 40;
  const int wait = _message.millisecondsBeforeFade();
  _messageTimer.start(wait > 0 ? wait : fadeFrameMilliseconds);
}

void Ondrel::drawPivotMarker() {
  // A small cross in the foreground colour where the pivot is, drawn over the scene.
  const ondrel::Vec at = _camera->projectedCoordinatesOf(_camera->pivotPoint());
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  qglColor(foregroundColor());
  // Two widget pixels wide, as thick on a dense screen as on any other.
  glLineWidth(2.0f * float(framePixelRatio()));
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
