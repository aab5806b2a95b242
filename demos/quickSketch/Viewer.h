// quickSketch: a lit tube wound along a spiral, drawn in full when the camera rests and as a
// cheap sketch of the same shape while the mouse moves the camera.
#pragma once

#include "ondrel/Ondrel.h"

class Viewer : public Ondrel {
protected:
  // The demo's help page.
  QString helpString() const override;
  // Sets the tube's shiny material, then restores the saved state and opens the help.
  void init() override;
  // The full tube: 50 strips of 1200 vertices.
  void draw() override;
  // The sketch drawn during camera motion: 2 strips of 120 vertices.
  void quickSketch() override;
};
