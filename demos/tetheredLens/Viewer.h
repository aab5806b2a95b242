// The camera constraint demo: two axis-and-plane constraints, one in world and one in camera
// coordinates, switched and tuned from the keyboard while the user moves the camera.
#pragma once

#include <QtGlobal>

#include "ondrel/AxisPlaneConstraint.h"
#include "ondrel/Ondrel.h"

class Viewer : public Ondrel {
protected:
  // G, D, Space, T and R change the constraint; every key then rewrites both directions.
  void keyPressEvent(QKeyEvent* event) override;
  QString helpString() const override;
  void init() override;
  // The spiral, then the constraint status over it.
  void draw() override;

private:
  // Installs the other constraint, handing it the current types and directions.
  void switchReference();

  // The seven status texts: translation at the bottom left, rotation at the bottom right,
  // the reference at the top left.
  void drawConstraintStatus();
  void drawTypeLabel(ondrel::AxisPlaneConstraint::Type type, int x, int y, char keyLetter);
  void drawAxisLabel(unsigned short axisIndex, int x, int y, char keyLetter);

  ondrel::AxisPlaneConstraint* currentConstraint() const {
    return referenceConstraints[currentReference];
  }

  // Left unset until init(), which sets them all before anything reads them.
  int translationAxisIndex;
  int rotationAxisIndex;
  // 0: the world constraint, 1: the camera one. Never deleted: the camera frame holds them.
  ondrel::AxisPlaneConstraint* referenceConstraints[2];
  quint16 currentReference;
};
