// Where a mouse or wheel event happened, in widget pixels with their fractions: at a scale
// factor such as 1.5, a device pixel lies between two whole widget pixels.
#pragma once

#include <QMouseEvent>
#include <QPointF>
#include <QWheelEvent>
#include <QtGlobal>

namespace ondrel {

inline QPointF eventPosition(const QMouseEvent* event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
  return event->position();
#else
  return event->localPos();
#endif
}

inline QPointF eventPosition(const QWheelEvent* event) { return event->position(); }

}  // namespace ondrel
