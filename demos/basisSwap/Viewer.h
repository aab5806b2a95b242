// basisSwap: lines whose starts are given in camera coordinates and in world coordinates,
// all ending on a unit circle in the world's z = 0 plane.
#pragma once

#include "ondrel/Ondrel.h"

class Viewer : public Ondrel {
protected:
  // The demo's help page.
  QString helpString() const override;
  // Restores the saved state, then frames the scene, shows the axis and turns lighting off.
  void init() override;
  // 150 segments in one GL_LINES batch; the camera-fixed starts follow the camera.
  void draw() override;
};
