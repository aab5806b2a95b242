// The viewer the benchmarks draw: a sphere of a few thousand lit triangles, a frame of some
// weight, the same in every run.
#pragma once

#include <cmath>

#include "ondrel/Ondrel.h"

class BenchViewer : public Ondrel {
protected:
  void draw() override {
    glColor3f(0.8f, 0.5f, 0.2f);
    for (int ring = 0; ring < 40; ++ring) {
      glBegin(GL_TRIANGLE_STRIP);
      for (int i = 0; i <= 60; ++i)
        for (int k = 0; k < 2; ++k) {
          const double a = 2 * M_PI * i / 60, b = M_PI * (ring + k) / 40;
          glNormal3d(std::sin(b) * std::cos(a), std::cos(b), std::sin(b) * std::sin(a));
          glVertex3d(std::sin(b) * std::cos(a), std::cos(b), std::sin(b) * std::sin(a));
        }
      glEnd();
    }
  }
};
