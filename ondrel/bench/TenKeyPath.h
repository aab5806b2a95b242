// The camera path both navigation benchmarks play: ten keys on a rising circle, looped.
#pragma once

#include <cmath>

#include "ondrel/CameraPath.h"

inline ondrel::CameraPath tenKeyPath() {
  ondrel::CameraPath path;
  for (int i = 0; i < 10; ++i) {
    const double a = i * 0.6;
    path.addKey({ondrel::Vec(float(3 * std::cos(a)), float(0.2 * i), float(3 * std::sin(a))),
                 ondrel::Quaternion(ondrel::Vec(0, 1, 0), -a)});
  }
  path.setLooped(true);
  return path;
}
