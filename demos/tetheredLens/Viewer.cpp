/*
 * The viewer keeps two axis-and-plane constraints, a world one and a local one, and installs one
 * of them on the camera frame at a time. Key presses cycle the current one's types or the axis
 * indices, then rewrite both of its directions from those indices. Space copies the settings
 * across and installs the other constraint. draw shows the ribbon and overlays text read from the
 * same state.
 */
#include "Viewer.h"

#include <QFont>
#include <QKeyEvent>

#include "HelixRibbon.h"
#include "ondrel/LocalConstraint.h"
#include "ondrel/WorldConstraint.h"

using ondrel::AxisPlaneConstraint;
using ondrel::Vec;

namespace {

// The unit vector along X, Y or Z.
Vec axisVector(int axisIndex) {
  // axisIndex must be 0, 1 or 2; every caller keeps it in range with % 3.
  float coordinates[3] = {0.0f, 0.0f, 0.0f};
  coordinates[axisIndex] = 1.0f;
  return Vec(coordinates[0], coordinates[1], coordinates[2]);
}

// T runs FREE, PLANE, AXIS, FORBIDDEN and back to FREE.
AxisPlaneConstraint::Type nextTranslationType(AxisPlaneConstraint::Type type) {
  switch (type) {
  case AxisPlaneConstraint::FREE:
    return AxisPlaneConstraint::PLANE;
  case AxisPlaneConstraint::PLANE:
    return AxisPlaneConstraint::AXIS;
  case AxisPlaneConstraint::AXIS:
    return AxisPlaneConstraint::FORBIDDEN;
  case AxisPlaneConstraint::FORBIDDEN:
    break;
  }
  return AxisPlaneConstraint::FREE;
}

// R runs FREE, AXIS, FORBIDDEN and back to FREE; a PLANE rotation, meaningless, becomes FREE.
AxisPlaneConstraint::Type nextRotationType(AxisPlaneConstraint::Type type) {
  switch (type) {
  case AxisPlaneConstraint::FREE:
    return AxisPlaneConstraint::AXIS;
  case AxisPlaneConstraint::AXIS:
    return AxisPlaneConstraint::FORBIDDEN;
  case AxisPlaneConstraint::FORBIDDEN:
  case AxisPlaneConstraint::PLANE:
    break;
  }
  return AxisPlaneConstraint::FREE;
}

// drawTypeLabel indexes this table by the Type's numeric value, so its order must follow the
// enum's. The key letter fills %1, so "AXIS (%1)" with 'R' reads "AXIS (R)".
const char* const typeLabels[] = {"FREE (%1)", "AXIS (%1)", "PLANE (%1)", "FORBIDDEN (%1)"};
const char* const axisLabels[] = {"X (%1)", "Y (%1)", "Z (%1)"};

}  // namespace

void Viewer::init() {
  // State is restored before setAxisIsDrawn(true) below, so the axis is shown at every start
  // whatever the file saved.
  restoreStateFromFile();

  // Index 0 is the world constraint and index 1 the local one; currentReference selects between
  // them.
  referenceConstraints[0] = new ondrel::WorldConstraint();
  referenceConstraints[1] = new ondrel::LocalConstraint();

  // All indices start at zero: X for both directions and the world reference, matching the
  // constraint installed next.
  rotationAxisIndex = 0;
  translationAxisIndex = 0;
  currentReference = 0;

  camera()->frame()->setConstraint(referenceConstraints[0]);

  setAxisIsDrawn(true);

  setKeyDescription(Qt::Key_G, "Change translation constraint direction");
  setKeyDescription(Qt::Key_D, "Change rotation constraint direction");
  setKeyDescription(Qt::Key_Space, "Change constraint reference");
  setKeyDescription(Qt::Key_T, "Change translation constraint type");
  setKeyDescription(Qt::Key_R, "Change rotation constraint type");

  // Opens the help window as soon as the viewer starts.
  help();
}

void Viewer::keyPressEvent(QKeyEvent* event) {
  // Only the key code counts, so Shift+T acts as T.
  switch (event->key()) {
  case Qt::Key_G:
    // G steps X to Y to Z and back to X.
    translationAxisIndex = (translationAxisIndex + 1) % 3;
    break;
  case Qt::Key_D:
    rotationAxisIndex = (rotationAxisIndex + 1) % 3;
    break;
  case Qt::Key_Space:
    switchReference();
    break;
  case Qt::Key_T:
    currentConstraint()->setTranslationConstraintType(
        nextTranslationType(currentConstraint()->translationConstraintType()));
    break;
  case Qt::Key_R:
    currentConstraint()->setRotationConstraintType(
        nextRotationType(currentConstraint()->rotationConstraintType()));
    break;
  default:
    // Other keys are passed to the base viewer, and the directions below are still rewritten
    // afterwards.
    Ondrel::keyPressEvent(event);
  }

  // The directions are rewritten after every key, so after Space the newly installed constraint
  // has its axes set again from the same indices.
  currentConstraint()->setTranslationConstraintDirection(axisVector(translationAxisIndex));
  currentConstraint()->setRotationConstraintDirection(axisVector(rotationAxisIndex));
  updateGL();
}

void Viewer::switchReference() {
  const quint16 previous = currentReference;
  // This toggles between 0 and 1.
  currentReference = (previous + 1) % 2;
  AxisPlaneConstraint* const oldConstraint = referenceConstraints[previous];
  AxisPlaneConstraint* const newConstraint = referenceConstraints[currentReference];

  // The directions are copied as numbers: the same axis, read in the new reference.
  newConstraint->setTranslationConstraintType(oldConstraint->translationConstraintType());
  newConstraint->setTranslationConstraintDirection(oldConstraint->translationConstraintDirection());
  newConstraint->setRotationConstraintType(oldConstraint->rotationConstraintType());
  newConstraint->setRotationConstraintDirection(oldConstraint->rotationConstraintDirection());

  camera()->frame()->setConstraint(newConstraint);
}

void Viewer::draw() {
  drawHelixRibbon();
  drawConstraintStatus();
}

void Viewer::drawConstraintStatus() {
  const int w = width();
  const int h = height();

  qglColor(foregroundColor());
  // Plain text colour, whatever the scene's lights.
  glDisable(GL_LIGHTING);

  drawText(10, h - 30, "TRANSLATION :", QFont());
  // In a 600x400 window the rotation block starts at x = 380 and its axis label at x = 500. Both
  // rows sit 30 and 60 px from the bottom coordinate.
  drawAxisLabel(translationAxisIndex, 190, h - 30, 'G');
  drawTypeLabel(currentConstraint()->translationConstraintType(), 10, h - 60, 'T');

  drawText(w - 220, h - 30, "ROTATION :", QFont());
  drawAxisLabel(rotationAxisIndex, w - 100, h - 30, 'D');
  drawTypeLabel(currentConstraint()->rotationConstraintType(), w - 220, h - 60, 'R');

  drawText(20, 20,
           currentReference == 0 ? "Constraint direction defined w/r to WORLD (SPACE)"
                                 : "Constraint direction defined w/r to CAMERA (SPACE)",
           QFont());

  // Lighting is turned back on unconditionally for whatever is drawn next.
  glEnable(GL_LIGHTING);
}

void Viewer::drawTypeLabel(AxisPlaneConstraint::Type type, int x, int y, char keyLetter) {
  drawText(x, y, QString(typeLabels[type]).arg(keyLetter), QFont());
}

void Viewer::drawAxisLabel(unsigned short axisIndex, int x, int y, char keyLetter) {
  drawText(x, y, QString(axisLabels[axisIndex]).arg(keyLetter), QFont());
}

// This text must match the tetheredLens help case in DemoEntryTest character for character.
QString Viewer::helpString() const {
  QString text("<h2>T e t h e r e d L e n s</h2>");
  text += "The camera frame can be constrained to limit the camera displacements.<br><br>";
  text += "Try the different translation (press <b>G</b> and <b>T</b>) and rotation ";
  text += "(<b>D</b> and <b>R</b>) constraints while moving the camera with the mouse. ";
  text += "The constraints can be defined with respect to various coordinates ";
  text += "systems : press <b>Space</b> to switch.<br><br>";
  text += "You can easily define your own constraints to create a specific camera constraint.";
  return text;
}
