// Each frame the viewer draws, read back before the swap: colours and the world point seen
// at each pixel, so a test can ask which side of the clip plane the visible surface is on.
#pragma once

#include <QColor>
#include <QImage>

#include <vector>

#include "ondrel/Vec.h"

class Ondrel;

struct SeenPoint {
  ondrel::Vec world;
  QColor colour;
};

class FrameCapture {
public:
  // Reads the current GL framebuffer of viewer (context current, frame just drawn).
  static FrameCapture readBack(Ondrel& viewer);

  // Every pixel where something was drawn, with the world point drawn there.
  const std::vector<SeenPoint>& points() const { return _points; }
  const QImage& image() const { return _image; }

private:
  std::vector<SeenPoint> _points;
  QImage _image;
};
