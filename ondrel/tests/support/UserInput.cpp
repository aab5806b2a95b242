/*
 * Builds mouse and wheel events by hand and delivers each with QApplication::sendEvent, so the
 * widget has handled it when the call returns.
 */
#include "UserInput.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

namespace ondrel::testing {

void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& at, Qt::MouseButton button,
               Qt::MouseButtons held, Qt::KeyboardModifiers modifiers) {
  // The fraction in at is kept, offset by the widget origin's place on screen.
  const QPointF global = at + QPointF(widget->mapToGlobal(QPoint(0, 0)));
  QMouseEvent event(type, at, global, button, held, modifiers);
  QApplication::sendEvent(widget, &event);
}

void dragMouse(QWidget* widget, Qt::MouseButton button, const QPoint& from, const QPoint& to,
               Qt::KeyboardModifiers modifiers, int steps) {
  sendMouse(widget, QEvent::MouseButtonPress, from, button, button, modifiers);
  for (int i = 1; i <= steps; ++i)
    sendMouse(widget, QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, button, modifiers);
  sendMouse(widget, QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
}

void turnWheel(QWidget* widget, int delta, Qt::KeyboardModifiers modifiers, QPoint at) {
  // (-1, -1) stands for the centre, 300, 200 in a 600 by 400 widget.
  if (at == QPoint(-1, -1)) at = QPoint(widget->width() / 2, widget->height() / 2);
  QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

}  // namespace ondrel::testing
