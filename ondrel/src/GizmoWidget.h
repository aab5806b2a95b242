// The orientation gizmo on screen: a small transparent child of the viewer, painted with
// QPainter over its frame, that shows the world axes as the camera sees them. A click on an
// axis end asks for the view from there; every other mouse event goes on to the viewer.
#pragma once

#include <QEvent>
#include <QWidget>

#include <functional>
#include <optional>

#include "ondrel/Quaternion.h"
#include "ondrel/StandardView.h"

namespace ondrel {

class GizmoWidget : public QWidget {
public:
  GizmoWidget(QWidget* viewer, std::function<Quaternion()> orientation, std::function<void(StandardView)> pick);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  QPointF centre() const { return QPointF(width() / 2.0, height() / 2.0); }

  std::function<Quaternion()> _orientation;
  std::function<void(StandardView)> _pick;
  // Hands the viewer a mouse event of type at pos (this widget's pixels), as if it had been
  // pressed there: a drag that starts on an axis end turns the camera as any other.
  void forward(QEvent::Type type, const QPointF& pos, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers);

  // The axis end a press landed on, and where, until its release or a drag.
  std::optional<StandardView> _pressed;
  QPointF _pressedAt;
  // Set while a drag that started on an axis end goes on in the viewer.
  bool _forwarding{};
};

}  // namespace ondrel
