// The viewer's mouse and keyboard bindings, and the help pages that describe them.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <vector>

#include "EventPosition.h"
#include "ondrel/Ondrel.h"

using ondrel::ManipulatedFrame;

namespace {

struct KeyBinding {
  int key;
  Qt::KeyboardModifiers modifiers;
  const char* description;
  // Given the place of the key pressed in its range: 0 for a single key.
  std::function<void(Ondrel&, int)> action;
  // A range of keys, key to lastKey (F1 to F12), shown as one row; 0 for a single key.
  int lastKey{};
  // Whether a held key acts again at each auto-repeat; most act once per press.
  bool repeats{};
};

// Modifiers that make a different binding. Shift only where a binding asks for it: a key with
// Shift held does what it does without, unless Shift has a binding of its own.
constexpr Qt::KeyboardModifiers bindingModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

template <class Action>
std::function<void(Ondrel&, int)> single(Action action) {
  return [action](Ondrel& v, int) { action(v); };
}

// The arrow keys, Left, Up, Right, Down, as the way the scene goes.
constexpr double arrowRight[] = {-1, 0, 1, 0};
constexpr double arrowDown[] = {0, -1, 0, 1};
// The steps of keyboard navigation: the turns in radians, the move in shares of the view.
constexpr double coarseTurn = 15.0 * M_PI / 180.0;
constexpr double fineTurn = 3.0 * M_PI / 180.0;
constexpr double panStep = 0.1;

void turnStep(Ondrel& v, int arrow, double angle) { v.turnView(angle * arrowRight[arrow], angle * arrowDown[arrow]); }

const std::vector<KeyBinding>& libraryKeys() {
  using ondrel::StandardView;
  static const std::vector<KeyBinding> keys = {
      {Qt::Key_H, Qt::NoModifier, "Opens the help window", single([](Ondrel& v) { v.help(); })},
      {Qt::Key_A, Qt::NoModifier, "Toggles the display of the world axis", single([](Ondrel& v) { v.toggleAxisIsDrawn(); })},
      {Qt::Key_G, Qt::NoModifier, "Toggles the display of the XY grid", single([](Ondrel& v) { v.toggleGridIsDrawn(); })},
      {Qt::Key_F, Qt::NoModifier, "Toggles the display of the frame rate",
       single([](Ondrel& v) { v.toggleFPSIsDisplayed(); })},
      {Qt::Key_S, Qt::NoModifier, "Toggles stereo display", single([](Ondrel& v) { v.toggleStereoDisplay(); })},
      {Qt::Key_S, Qt::ControlModifier, "Saves the viewer state", single([](Ondrel& v) { v.saveStateToFile(); })},
      {Qt::Key_Home, Qt::NoModifier, "Shows the whole scene again; its centre becomes the pivot",
       single([](Ondrel& v) { v.fitScene(); })},
      {Qt::Key_N, Qt::NoModifier, "Switches the left drag between trackball and turntable navigation (turntable: up stays up)",
       single([](Ondrel& v) { v.toggleNavigationStyle(); })},
      {Qt::Key_1, Qt::NoModifier, "Front view of the whole scene",
       single([](Ondrel& v) { v.showStandardView(StandardView::Front); })},
      {Qt::Key_1, Qt::ControlModifier, "Back view", single([](Ondrel& v) { v.showStandardView(StandardView::Back); })},
      {Qt::Key_3, Qt::NoModifier, "Right view", single([](Ondrel& v) { v.showStandardView(StandardView::Right); })},
      {Qt::Key_3, Qt::ControlModifier, "Left view", single([](Ondrel& v) { v.showStandardView(StandardView::Left); })},
      {Qt::Key_7, Qt::NoModifier, "Top view", single([](Ondrel& v) { v.showStandardView(StandardView::Top); })},
      {Qt::Key_7, Qt::ControlModifier, "Bottom view", single([](Ondrel& v) { v.showStandardView(StandardView::Bottom); })},
      {Qt::Key_9, Qt::NoModifier, "Isometric view: from the +x, +y, +z corner",
       single([](Ondrel& v) { v.showStandardView(StandardView::Isometric); })},
      // Keyboard navigation: a held key repeats its step.
      {Qt::Key_Left, Qt::NoModifier, "Turns the view about the pivot by 15 degrees (Left, Up, Right, Down)",
       [](Ondrel& v, int i) { turnStep(v, i, coarseTurn); }, Qt::Key_Down, true},
      {Qt::Key_Left, Qt::ShiftModifier, "Turns the view about the pivot by 3 degrees",
       [](Ondrel& v, int i) { turnStep(v, i, fineTurn); }, Qt::Key_Down, true},
      {Qt::Key_Left, Qt::ControlModifier, "Moves the view sideways by a tenth of its height",
       [](Ondrel& v, int i) { v.moveView(panStep * arrowRight[i], panStep * arrowDown[i]); }, Qt::Key_Down, true},
      {Qt::Key_Plus, Qt::NoModifier, "Zooms toward the pivot", single([](Ondrel& v) { v.zoomView(1); }), 0, true},
      {Qt::Key_Equal, Qt::NoModifier, "Zooms toward the pivot", single([](Ondrel& v) { v.zoomView(1); }), 0, true},
      {Qt::Key_Minus, Qt::NoModifier, "Zooms away from the pivot", single([](Ondrel& v) { v.zoomView(-1); }), 0, true},
      {Qt::Key_Z, Qt::ControlModifier, "Back to the view before the last motion (the last 50 are kept)",
       single([](Ondrel& v) { v.undoView(); }), 0, true},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Forward again to the view undone",
       single([](Ondrel& v) { v.redoView(); }), 0, true},
      {Qt::Key_5, Qt::NoModifier, "Switches between perspective and orthographic projection",
       single([](Ondrel& v) { v.toggleProjection(); })},
      // Camera paths on the function keys with Shift and Ctrl+Shift alone: desktops take Alt+F1
      // to F12 (Alt+F4 closes the window) and Ctrl+F1 to F12 (workspaces).
      {Qt::Key_F1, Qt::ShiftModifier, "Adds the current viewpoint to camera path 1 to 12",
       [](Ondrel& v, int i) { v.addKeyToPath(i + 1); }, Qt::Key_F12},
      {Qt::Key_F1, Qt::NoModifier, "Plays camera path 1 to 12; again: stops it",
       [](Ondrel& v, int i) {
         if (v.playingPath() == i + 1)
           v.stopPath();
         else
           v.playPath(i + 1);
       },
       Qt::Key_F12},
      {Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier,
       "Switches camera path 1 to 12 between playing once and playing round and round",
       [](Ondrel& v, int i) { v.setPathLooped(i + 1, !v.camera()->path(i + 1).isLooped()); }, Qt::Key_F12},
      {Qt::Key_Delete, Qt::ShiftModifier, "Deletes the camera path last played or added to",
       single([](Ondrel& v) { v.deletePath(v.lastPath()); })},
      {Qt::Key_P, Qt::ControlModifier, "Saves a snapshot of the view as %1-NNNN.png",
       single([](Ondrel& v) { v.saveNumberedSnapshot(); })},
      {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, "Saves a snapshot at 4× the window's size as %1-NNNN.png",
       single([](Ondrel& v) { v.saveNumberedSnapshot(4.0); })},
      {Qt::Key_Return, Qt::AltModifier, "Toggles full screen display", single([](Ondrel& v) { v.toggleFullScreen(); })},
      {Qt::Key_Escape, Qt::NoModifier, "Closes the window", single([](Ondrel& v) { v.window()->close(); })},
  };
  return keys;
}

// The binding for key pressed with modifiers: one for exactly those, else one for them less Shift.
const KeyBinding* bindingFor(int key, Qt::KeyboardModifiers modifiers, int* index) {
  for (const Qt::KeyboardModifiers wanted : {modifiers, modifiers & ~Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
    for (const KeyBinding& binding : libraryKeys()) {
      const int last = binding.lastKey ? binding.lastKey : binding.key;
      if (key >= binding.key && key <= last && binding.modifiers == wanted) {
        *index = key - binding.key;
        return &binding;
      }
    }
  }
  return nullptr;
}

QString programName() {
  const QString program = QCoreApplication::applicationName();
  return program.isEmpty() ? QStringLiteral("ondrel") : program;
}

struct MouseBinding {
  const char* gesture;
  const char* description;
};

const std::vector<MouseBinding>& mouseBindings() {
  static const std::vector<MouseBinding> bindings = {
      {"Left button drag",
       "Rotates the camera around the scene centre, or the pivot a double click picked: as a trackball, or as a "
       "turntable that keeps up vertical (N switches); a rotation held to an axis that points at you turns like a dial, "
       "following the cursor round the pivot"},
      {"Right button drag", "Translates the camera: the scene follows the mouse"},
      {"Middle button drag",
       "Zooms toward the point under the cursor (up) or away (down): nearer and nearer, never reaching it"},
      {"Wheel", "Zooms toward the point under the cursor in steps; n steps out undo n steps in"},
      {"Left button double click", "On the scene: makes the point there the pivot; on the background: shows the whole scene"},
      {"Click on an axis end of the gizmo",
       "The view from that end; the gizmo, in a free corner, shows the world axes as the camera sees them (x red, y green, "
       "z blue, negative ends as rings)"},
      {"Drag starting on the gizmo", "Rotates the camera, as a left drag does"},
      {"Control + Left button drag", "Rotates the manipulated frame, when there is one"},
      {"Control + Right button drag", "Translates the manipulated frame"},
      {"Control + Middle button drag", "Moves the manipulated frame along the view direction"},
      {"Control + Wheel", "Moves the manipulated frame along the view direction in steps"},
  };
  return bindings;
}

QString keyName(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  return QKeySequence(int(modifiers) | key).toString(QKeySequence::NativeText).toHtmlEscaped();
}

QString row(const QString& left, const QString& right) {
  return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(left, right);
}

ManipulatedFrame::Action actionFor(Qt::MouseButton button) {
  switch (button) {
  case Qt::LeftButton:
    return ManipulatedFrame::ROTATE;
  case Qt::RightButton:
    return ManipulatedFrame::TRANSLATE;
  case Qt::MiddleButton:
    return ManipulatedFrame::ZOOM;
  default:
    return ManipulatedFrame::NO_ACTION;
  }
}

}  // namespace

void Ondrel::setKeyDescription(int key, const QString& description) {
  if (description.isEmpty())
    _keyDescriptions.remove(key);
  else
    _keyDescriptions[key] = description;
}

void Ondrel::keyPressEvent(QKeyEvent* event) {
  int index = 0;
  if (const KeyBinding* binding = bindingFor(event->key(), event->modifiers() & bindingModifiers, &index)) {
    if (!event->isAutoRepeat() || binding->repeats) binding->action(*this, index);
    event->accept();
    return;
  }
  event->ignore();
}

QString Ondrel::keyboardString() const {
  QString text = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">");
  text += QStringLiteral("<tr><th>Key</th><th>Description</th></tr>");
  // The program's own keys first; they take the key from the library where both bind it.
  for (auto it = _keyDescriptions.cbegin(); it != _keyDescriptions.cend(); ++it)
    text += row(keyName(it.key()), it.value().toHtmlEscaped());
  for (const KeyBinding& binding : libraryKeys()) {
    if (binding.modifiers == Qt::NoModifier && !binding.lastKey && _keyDescriptions.contains(binding.key)) continue;
    QString keys = keyName(binding.key, binding.modifiers);
    if (binding.lastKey) keys += QStringLiteral(" &hellip; ") + keyName(binding.lastKey, binding.modifiers);
    // Descriptions are plain text: a name in angle brackets must show, not vanish as a tag.
    QString description = tr(binding.description);
    if (description.contains(QLatin1String("%1"))) description = description.arg(programName());
    text += row(keys, description.toHtmlEscaped());
  }
  return text + QStringLiteral("</table>");
}

QString Ondrel::mouseString() const {
  QString text = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">");
  text += QStringLiteral("<tr><th>Button(s)</th><th>Description</th></tr>");
  for (const MouseBinding& binding : mouseBindings()) text += row(tr(binding.gesture), tr(binding.description));
  return text + QStringLiteral("</table>");
}

ManipulatedFrame* Ondrel::mouseTarget(Qt::KeyboardModifiers modifiers) const {
  if ((modifiers & Qt::ControlModifier) && _manipulatedFrame) return _manipulatedFrame;
  return _camera->frame();
}

void Ondrel::aimZoomAt(const QPointF& position) {
  // Notches from one place go on toward the point the first one found: read back from the
  // depth buffer at every notch it would drift, and notches out would not retrace those in.
  const QPoint pixel(int(std::floor(position.x())), int(std::floor(position.y())));
  if (_camera->frame()->aimsFrom(pixel)) return;
  // Read and placed at the pixel's centre, where its depth was sampled: a point off that ray
  // could lie just behind the surface, and the zoom would go through it.
  const std::optional<ondrel::Vec> point = pointUnder(QPointF(pixel) + QPointF(0.5, 0.5));
  _camera->frame()->setZoomTarget(point.value_or(_camera->pivotPoint()), pixel);
}

void Ondrel::mousePressEvent(QMouseEvent* event) {
  const ManipulatedFrame::Action action = actionFor(event->button());
  // One drag at a time: a second button pressed during it is ignored, and so is its release.
  if (action == ManipulatedFrame::NO_ACTION || _dragged) {
    event->ignore();
    return;
  }
  ManipulatedFrame* target = mouseTarget(event->modifiers());
  // The user takes the camera back from a path or a flight to a view.
  if (target == _camera->frame()) {
    stopPath();
    recordView();
  }
  if (action == ManipulatedFrame::ZOOM && target == _camera->frame()) aimZoomAt(ondrel::eventPosition(event));
  _dragged = target;
  _dragButton = event->button();
  _dragged->startAction(action, event->pos(), *_camera);
  _cameraIsManipulated = _dragged == _camera->frame();
  event->accept();
}

void Ondrel::mouseMoveEvent(QMouseEvent* event) {
  if (!_dragged) {
    event->ignore();
    return;
  }
  _dragged->dragTo(event->pos(), *_camera);
  event->accept();
  updateGL();
}

void Ondrel::mouseReleaseEvent(QMouseEvent* event) {
  if (!_dragged || event->button() != _dragButton) {
    event->ignore();
    return;
  }
  _dragged->dragTo(event->pos(), *_camera);
  _dragged->endAction();
  if (_dragged == _camera->frame()) recordView();
  _dragged = nullptr;
  _dragButton = Qt::NoButton;
  _cameraIsManipulated = false;
  event->accept();
  // The frame after the motion is drawn in full again.
  updateGL();
}

void Ondrel::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || _dragged) {
    event->ignore();
    return;
  }
  event->accept();
  const std::optional<ondrel::Vec> point = pointUnder(ondrel::eventPosition(event));
  if (!point) {
    fitScene();
    return;
  }
  _camera->setPivotPoint(*point);
  // The marker shows for a moment, long enough to see where the pivot went.
  constexpr int markerMilliseconds = 1200;
  _pivotMarkerShown = true;
  QTimer::singleShot(markerMilliseconds, this, [this] {
    _pivotMarkerShown = false;
    updateGL();
  });
  updateGL();
}

void Ondrel::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0 || _dragged) {
    event->ignore();
    return;
  }
  ManipulatedFrame* target = mouseTarget(event->modifiers());
  if (target == _camera->frame()) {
    stopPath();
    aimZoomAt(ondrel::eventPosition(event));
  }
  target->wheel(delta, *_camera);
  event->accept();
  updateGL();
}
