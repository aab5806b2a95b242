// The quickSketch viewer with its two levels callable from tests, and a log of the hook each
// frame used and how many primitives it submitted.
#pragma once

#include <vector>

#include "ExactCapture.h"
#include "Viewer.h"

class SketchViewer : public Viewer {
public:
  struct Frame {
    bool sketched;
    unsigned primitives;  // quads: 118 for the sketch, 29950 for the full tube
  };

  using Viewer::helpString;
  void drawFull() { Viewer::draw(); }
  void drawSketch() { Viewer::quickSketch(); }
  std::vector<Frame> frames;

protected:
  void draw() override;
  void quickSketch() override;
};
