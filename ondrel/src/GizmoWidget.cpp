#include "GizmoWidget.h"

#include <QCoreApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>

#include "EventPosition.h"

namespace ondrel {

namespace {

// x red, y green, z blue; the negative ends are rings of a lighter shade.
QColor axisColour(StandardView view) {
  switch (view) {
  case StandardView::Right:
  case StandardView::Left:
    return QColor(230, 64, 64);
  case StandardView::Top:
  case StandardView::Bottom:
    return QColor(64, 200, 64);
  case StandardView::Front:
  case StandardView::Back:
    return QColor(72, 112, 240);
  case StandardView::Isometric:
    break;
  }
  return Qt::white;
}

bool isPositiveEnd(StandardView view) {
  return view == StandardView::Right || view == StandardView::Top || view == StandardView::Front;
}

const char* axisLetter(StandardView view) {
  switch (view) {
  case StandardView::Right:
    return "X";
  case StandardView::Top:
    return "Y";
  case StandardView::Front:
    return "Z";
  default:
    return "";
  }
}

}  // namespace

GizmoWidget::GizmoWidget(QWidget* viewer, std::function<Quaternion()> orientation,
                         std::function<void(StandardView)> pick)
    : QWidget(viewer), _orientation(std::move(orientation)), _pick(std::move(pick)) {
  setObjectName(QStringLiteral("ondrelOrientationGizmo"));
  // The keyboard stays with the viewer; the frame shows through where nothing is painted.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  resize(OrientationGizmo::size, OrientationGizmo::size);
  hide();
}

void GizmoWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  constexpr double radius = 7.0;
  // Back to front, so the ends nearer the viewer cover the farther ones.
  for (const OrientationGizmo::AxisEnd& end : OrientationGizmo::axisEnds(_orientation(), centre())) {
    const QColor colour = axisColour(end.view);
    if (isPositiveEnd(end.view)) {
      painter.setPen(QPen(colour.darker(140), 2.0));
      painter.drawLine(centre(), end.pixel);
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      painter.drawEllipse(end.pixel, radius, radius);
      painter.setPen(Qt::black);
      QFont font = painter.font();
      font.setPixelSize(10);
      font.setBold(true);
      painter.setFont(font);
      painter.drawText(QRectF(end.pixel - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)), Qt::AlignCenter,
                       QString::fromLatin1(axisLetter(end.view)));
    } else {
      painter.setPen(QPen(colour.lighter(125), 2.0));
      painter.setBrush(QColor(0, 0, 0, 90));
      painter.drawEllipse(end.pixel, radius - 1.0, radius - 1.0);
    }
  }
}

void GizmoWidget::mousePressEvent(QMouseEvent* event) {
  _pressed = event->button() == Qt::LeftButton
                 ? OrientationGizmo::viewAt(eventPosition(event), _orientation(), centre())
                 : std::nullopt;
  _pressedAt = eventPosition(event);
  _forwarding = false;
  // Anywhere else the press starts what it starts on the viewer.
  if (_pressed)
    event->accept();
  else
    event->ignore();
}

void GizmoWidget::mouseMoveEvent(QMouseEvent* event) {
  // Moved off the press by more than a click's tremble: a drag, which the viewer turns by.
  constexpr double dragDistance = 4.0;
  if (_pressed && QLineF(_pressedAt, eventPosition(event)).length() > dragDistance) {
    _pressed.reset();
    _forwarding = true;
    forward(QEvent::MouseButtonPress, _pressedAt, Qt::LeftButton, Qt::LeftButton, event->modifiers());
  }
  if (_forwarding) {
    forward(QEvent::MouseMove, eventPosition(event), Qt::NoButton, event->buttons(), event->modifiers());
    event->accept();
  } else if (_pressed) {
    event->accept();
  } else {
    event->ignore();
  }
}

void GizmoWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (_forwarding && event->button() == Qt::LeftButton) {
    _forwarding = false;
    forward(QEvent::MouseButtonRelease, eventPosition(event), Qt::LeftButton, event->buttons(), event->modifiers());
    event->accept();
    return;
  }
  if (!_pressed || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const std::optional<StandardView> released = OrientationGizmo::viewAt(eventPosition(event), _orientation(), centre());
  const StandardView pressed = *_pressed;
  _pressed.reset();
  event->accept();
  if (released == pressed) _pick(pressed);
}

void GizmoWidget::forward(QEvent::Type type, const QPointF& pos, Qt::MouseButton button, Qt::MouseButtons held,
                          Qt::KeyboardModifiers modifiers) {
  QWidget* viewer = parentWidget();
  const QPointF inViewer = pos + QPointF(geometry().topLeft());
  QMouseEvent event(type, inViewer, inViewer, QPointF(viewer->mapToGlobal(inViewer.toPoint())), button, held, modifiers);
  QCoreApplication::sendEvent(viewer, &event);
}

void GizmoWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  // A second click on an axis end goes to its view again; elsewhere the viewer's double click.
  mousePressEvent(event);
}

}  // namespace ondrel
