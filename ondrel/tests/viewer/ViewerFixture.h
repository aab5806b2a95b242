// A viewer that counts its hooks, shown on screen, and helpers to drive it like a user.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

#include "ondrel/Ondrel.h"

// Counts calls to init, draw and quickSketch, so tests can check how often each hook ran.
// keyPressEvent is made public so tests can call it directly.
class CountingViewer : public Ondrel {
public:
  int inits = 0, draws = 0, sketches = 0;
  // Returned by helpString(). Tests can replace it to change the help shown.
  QString helpText = QStringLiteral("<h2>T e s t</h2>Some <b>help</b>.");

  using Ondrel::keyPressEvent;
  QString helpString() const override { return helpText; }

protected:
  void init() override { ++inits; }
  void draw() override { ++draws; }
  void quickSketch() override { ++sketches; }
};

class ViewerTest : public ::testing::Test {
protected:
  void SetUp() override;
  void drag(Qt::MouseButton button, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
            int steps = 5);
  void wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

  // Created anew in each SetUp. A test may reset it to destroy the viewer early.
  std::unique_ptr<CountingViewer> viewer;
};
