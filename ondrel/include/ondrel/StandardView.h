// The six views along the world axes, and the small gizmo that shows the world axes as the
// camera sees them and takes a click on an axis end to the view from there.
#pragma once

#include <QPointF>

#include <array>
#include <optional>

#include "Quaternion.h"
#include "Vec.h"

namespace ondrel {

/// Front looks from +z toward -z, right from +x, top from +y (looking down, -z up on screen);
/// back, left and bottom from the opposite ends. +y is up in the four side views. Isometric
/// looks from the +x, +y, +z corner toward the centre, +y up on screen.
enum class StandardView { Front, Back, Left, Right, Top, Bottom, Isometric };

/// The camera orientation of view.
Quaternion standardViewOrientation(StandardView view);
/// The unit direction view looks from: Front +z, Right +x, Top +y, and so on; Isometric
/// (1, 1, 1) over its length.
Vec standardViewSide(StandardView view);

/// The world axes as the camera sees them, drawn small in a corner; a click on an axis end picks that view.
class OrientationGizmo {
public:
  /// One end of a world axis in the gizmo.
  struct AxisEnd {
    /// The view from that end.
    StandardView view;
    /// Window pixels (y down) of the end.
    QPointF pixel;
    /// Toward the viewer positive: ends in front are drawn last and picked first.
    float depth;
  };

  /// Side of the square the gizmo fills, in pixels.
  static constexpr int size = 80;

  /// The six axis ends, back to front, for a camera of orientation with the gizmo's centre at
  /// pixel centre.
  static std::array<AxisEnd, 6> axisEnds(const Quaternion& orientation, const QPointF& centre);
  /// The view whose axis end is under pixel, the front one where ends overlap.
  static std::optional<StandardView> viewAt(const QPointF& pixel, const Quaternion& orientation,
                                            const QPointF& centre);
};

}  // namespace ondrel
