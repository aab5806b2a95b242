// A flight of the camera to a view that orbits the pivot: the orientation turns smoothly while
// the camera keeps its place about the pivot, its distance (and an orthographic view's size)
// going evenly from the start's to the end's, so it never cuts through the scene or jumps.
#pragma once

#include "CameraPath.h"
#include "Vec.h"

namespace ondrel {

/// A flight from one pose to another about a pivot that may move from one point to another.
struct CameraFlight {
  CameraPath::Pose from;  ///< where the camera starts
  CameraPath::Pose to;    ///< where it arrives
  Vec pivotFrom;          ///< the pivot at the start
  Vec pivotTo;            ///< the pivot at the end
  float halfHeightFrom{}; ///< the orthographic view's half height at the start
  float halfHeightTo{};   ///< and at the end

  /// The pivot at fraction s (0 to 1) of the flight.
  Vec pivotAt(double s) const;
  /// The pose at fraction s: turned by spherical interpolation, and as far from pivotAt(s)
  /// as the start and end distances give at s.
  CameraPath::Pose poseAt(double s) const;
  /// The orthographic view's half height at fraction s.
  float halfHeightAt(double s) const;
};

}  // namespace ondrel
