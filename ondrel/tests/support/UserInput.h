// Test support: mouse input delivered to a widget as a user's would be. (QTest::mouseMove on
// a QWidget delivers no drag in Qt 5, so the events are sent directly.)
#pragma once

#include <QEvent>
#include <QPoint>
#include <QPointF>
#include <QWidget>

namespace ondrel::testing {

// One mouse event at pixel at (fractions of a widget pixel allowed, as a screen with 1.5
// device pixels a widget pixel gives them): button is the one that changed, held the ones
// down after it.
void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& at, Qt::MouseButton button,
               Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Press at from, steps moves along the straight line to to, release at to.
void dragMouse(QWidget* widget, Qt::MouseButton button, const QPoint& from, const QPoint& to,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier, int steps = 5);

// One wheel turn of delta eighths of a degree (120 a notch) over pixel at, by default the
// widget's centre.
void turnWheel(QWidget* widget, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               QPoint at = QPoint(-1, -1));

}  // namespace ondrel::testing
