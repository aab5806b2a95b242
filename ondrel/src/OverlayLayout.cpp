/*
 * Places overlay rectangles in the window without overlap. takeFirstFree tries candidates in order
 * and keeps the first that lies inside the window and misses every rectangle already taken;
 * corners supplies such candidates.
 */
#include "ondrel/OverlayLayout.h"

#include <algorithm>

namespace ondrel {

bool OverlayLayout::isFree(const QRect& area) const {
  if (!_window.contains(area)) return false;
  return std::none_of(_taken.begin(), _taken.end(), [&](const QRect& taken) { return taken.intersects(area); });
}

std::optional<QRect> OverlayLayout::takeFirstFree(const std::vector<QRect>& candidates) {
  for (const QRect& area : candidates)
    if (isFree(area)) {
      occupy(area);
      return area;
    }
  return std::nullopt;
}

std::vector<QRect> OverlayLayout::corners(const QSize& size) const {
  // right and bottom are the left and top coordinates that leave margin pixels to the window's
  // right and bottom edges; the candidates go top-right, bottom-right, top-left, bottom-left.
  const int right = _window.width() - margin - size.width(), bottom = _window.height() - margin - size.height();
  return {QRect(QPoint(right, margin), size), QRect(QPoint(right, bottom), size), QRect(QPoint(margin, margin), size),
          QRect(QPoint(margin, bottom), size)};
}

}  // namespace ondrel
