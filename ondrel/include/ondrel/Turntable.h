// Turntable navigation: a drag turns the camera about the world's up axis and tilts it about
// its own horizontal axis, so up stays up; the tilt stops short of looking straight up or down.
#pragma once

#include "Quaternion.h"
#include "Vec.h"

namespace ondrel::turntable {

/// How far short of the poles the tilt stops, in radians.
constexpr double poleMargin = 0.02;

/// The orientation that looks the same way as orientation, with the camera's horizontal axis
/// level (at right angles to up) and its own up axis on up's side. A camera looking straight
/// along up keeps its horizontal axis where it is.
Quaternion levelled(const Quaternion& orientation, const Vec& up);

/// Angle of the camera above the horizontal plane through what it looks at, in [-pi/2, pi/2]:
/// positive when it looks down.
double elevation(const Quaternion& orientation, const Vec& up);

/// The world rotation that turns a level camera of orientation by yaw radians about up and then
/// tilts it by pitch radians (positive: looking more from above), the tilt clamped poleMargin
/// short of the poles, or at where the camera already is when it is closer to a pole than that.
Quaternion rotation(const Quaternion& levelOrientation, const Vec& up, double yaw, double pitch);

/// Radians a drag of one pixel turns at speed 1 in a width by height window: the same rate as
/// the trackball near its centre.
double radiansPerPixel(int width, int height);

}  // namespace ondrel::turntable
