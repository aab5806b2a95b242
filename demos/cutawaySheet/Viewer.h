// A clip plane that the user places with the mouse (Control held) cuts the spiral ribbon;
// a grey square and an arrow along its normal show the plane.
#pragma once

#include "ondrel/Ondrel.h"

class Viewer : public Ondrel {
protected:
  QString helpString() const override;
  void init() override;
  void draw() override;
};
