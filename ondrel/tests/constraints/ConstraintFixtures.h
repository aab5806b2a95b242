// Frames and constraints the translation and rotation tables share.
#pragma once

#include <cmath>
#include <memory>

#include "ondrel/Frame.h"
#include "ondrel/LocalConstraint.h"
#include "ondrel/WorldConstraint.h"

// A frame turned a quarter turn about world Y: its X axis points along world -Z and its Z
// axis along world +X, so world and local directions give different answers.
inline ondrel::Frame turnedFrame() {
  return ondrel::Frame({1, 2, 3}, ondrel::Quaternion(ondrel::Vec(0, 1, 0), M_PI / 2));
}

enum class Reference { World, Local };

inline std::unique_ptr<ondrel::AxisPlaneConstraint> makeConstraint(Reference reference) {
  if (reference == Reference::World) return std::make_unique<ondrel::WorldConstraint>();
  return std::make_unique<ondrel::LocalConstraint>();
}
