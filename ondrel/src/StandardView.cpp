#include "ondrel/StandardView.h"

#include <algorithm>
#include <cmath>

namespace ondrel {

namespace {
constexpr StandardView allViews[] = {StandardView::Front, StandardView::Back,  StandardView::Left,
                                     StandardView::Right, StandardView::Top,   StandardView::Bottom};
// Distance from the gizmo's centre to an axis end, and how near a click must come to one.
constexpr double axisLength = 0.38 * OrientationGizmo::size;
constexpr double pickRadius = 9.0;
}  // namespace

Vec standardViewSide(StandardView view) {
  switch (view) {
  case StandardView::Front:
    return {0, 0, 1};
  case StandardView::Back:
    return {0, 0, -1};
  case StandardView::Left:
    return {-1, 0, 0};
  case StandardView::Right:
    return {1, 0, 0};
  case StandardView::Top:
    return {0, 1, 0};
  case StandardView::Bottom:
    return {0, -1, 0};
  case StandardView::Isometric:
    return Vec(1, 1, 1).unit();
  }
  return {0, 0, 1};
}

Quaternion standardViewOrientation(StandardView view) {
  // The camera's backward axis points at the side it looks from.
  const Vec back = standardViewSide(view);
  Vec up(0, 1, 0);
  if (view == StandardView::Top) up = Vec(0, 0, -1);
  if (view == StandardView::Bottom) up = Vec(0, 0, 1);
  // Up as near the wanted one as a view from that side allows.
  const Vec right = (up ^ back).unit();
  return Quaternion::fromRotatedAxes(right, back ^ right, back);
}

std::array<OrientationGizmo::AxisEnd, 6> OrientationGizmo::axisEnds(const Quaternion& orientation,
                                                                    const QPointF& centre) {
  std::array<AxisEnd, 6> ends;
  for (int i = 0; i < 6; ++i) {
    const Vec inCamera = orientation.inverseRotate(standardViewSide(allViews[i]));
    ends[i] = {allViews[i], QPointF(centre.x() + axisLength * inCamera.x, centre.y() - axisLength * inCamera.y),
               inCamera.z};
  }
  std::stable_sort(ends.begin(), ends.end(), [](const AxisEnd& a, const AxisEnd& b) { return a.depth < b.depth; });
  return ends;
}

std::optional<StandardView> OrientationGizmo::viewAt(const QPointF& pixel, const Quaternion& orientation,
                                                     const QPointF& centre) {
  const std::array<AxisEnd, 6> ends = axisEnds(orientation, centre);
  for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
    const QPointF d = pixel - it->pixel;
    if (std::hypot(d.x(), d.y()) <= pickRadius) return it->view;
  }
  return std::nullopt;
}

}  // namespace ondrel
