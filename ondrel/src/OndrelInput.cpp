// The viewer's mouse and keyboard bindings, and the help pages that describe them.
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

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
  std::function<void(Ondrel&)> action;
};

// Modifiers that make a different binding; Shift and the keypad do not.
constexpr Qt::KeyboardModifiers bindingModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

const std::vector<KeyBinding>& libraryKeys() {
  static const std::vector<KeyBinding> keys = {
      {Qt::Key_H, Qt::NoModifier, "Opens the help window", [](Ondrel& v) { v.help(); }},
      {Qt::Key_A, Qt::NoModifier, "Toggles the display of the world axis", [](Ondrel& v) { v.toggleAxisIsDrawn(); }},
      {Qt::Key_G, Qt::NoModifier, "Toggles the display of the XY grid", [](Ondrel& v) { v.toggleGridIsDrawn(); }},
      {Qt::Key_F, Qt::NoModifier, "Toggles the display of the frame rate", [](Ondrel& v) { v.toggleFPSIsDisplayed(); }},
      {Qt::Key_S, Qt::NoModifier, "Toggles stereo display", [](Ondrel& v) { v.toggleStereoDisplay(); }},
      {Qt::Key_S, Qt::ControlModifier, "Saves the viewer state", [](Ondrel& v) { v.saveStateToFile(); }},
      {Qt::Key_Home, Qt::NoModifier, "Shows the whole scene again; its centre becomes the pivot",
       [](Ondrel& v) { v.fitScene(); }},
      {Qt::Key_P, Qt::ControlModifier, "Saves a snapshot of the view as <program>-NNNN.png",
       [](Ondrel& v) { v.saveNumberedSnapshot(); }},
      {Qt::Key_Return, Qt::AltModifier, "Toggles full screen display", [](Ondrel& v) { v.toggleFullScreen(); }},
      {Qt::Key_Escape, Qt::NoModifier, "Closes the window", [](Ondrel& v) { v.window()->close(); }},
  };
  return keys;
}

struct MouseBinding {
  const char* gesture;
  const char* description;
};

const std::vector<MouseBinding>& mouseBindings() {
  static const std::vector<MouseBinding> bindings = {
      {"Left button drag", "Rotates the camera around the scene centre, or the pivot a double click picked"},
      {"Right button drag", "Translates the camera"},
      {"Middle button drag", "Zooms toward the point under the cursor (up) or away (down), never past the pivot"},
      {"Wheel", "Zooms toward the point under the cursor in steps"},
      {"Left button double click", "On the scene: makes the point there the pivot; on the background: shows the whole scene"},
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
  const Qt::KeyboardModifiers modifiers = event->modifiers() & bindingModifiers;
  for (const KeyBinding& binding : libraryKeys()) {
    if (binding.key == event->key() && binding.modifiers == modifiers) {
      binding.action(*this);
      event->accept();
      return;
    }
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
    if (binding.modifiers == Qt::NoModifier && _keyDescriptions.contains(binding.key)) continue;
    text += row(keyName(binding.key, binding.modifiers), tr(binding.description));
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
  const std::optional<ondrel::Vec> point = pointUnder(position);
  _camera->frame()->setZoomTarget(point.value_or(_camera->pivotPoint()));
}

void Ondrel::mousePressEvent(QMouseEvent* event) {
  const ManipulatedFrame::Action action = actionFor(event->button());
  // One drag at a time: a second button pressed during it is ignored, and so is its release.
  if (action == ManipulatedFrame::NO_ACTION || _dragged) {
    event->ignore();
    return;
  }
  ManipulatedFrame* target = mouseTarget(event->modifiers());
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
  if (target == _camera->frame()) aimZoomAt(ondrel::eventPosition(event));
  target->wheel(delta, *_camera);
  event->accept();
  updateGL();
}
