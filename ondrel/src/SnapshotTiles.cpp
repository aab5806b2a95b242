/*
 * Cuts a picture into square tiles of at most largestTile pixels, row by row from the top left,
 * with the last column and row trimmed to fit. narrowing gives the projection matrix that shows
 * one part of a region across the full viewport.
 */
#include "ondrel/SnapshotTiles.h"

#include <algorithm>

namespace ondrel {

SnapshotTiles::SnapshotTiles(const QSize& picture, int largestTile) {
  // A side below 1 becomes 1 so the loops advance; an empty picture gives no tiles.
  const int side = std::max(1, largestTile);
  for (int top = 0; top < picture.height(); top += side)
    for (int left = 0; left < picture.width(); left += side)
      _tiles.emplace_back(left, top, std::min(side, picture.width() - left), std::min(side, picture.height() - top));
}

std::array<double, 16> SnapshotTiles::narrowing(const QRect& region, const QRect& part) {
  // The part's edges in the region's normalised device coordinates, mapped onto -1 and 1.
  auto axis = [](double regionStart, double regionSize, double partStart, double partSize, double* scale,
                 double* shift) {
    const double low = 2.0 * (partStart - regionStart) / regionSize - 1.0;
    const double high = 2.0 * (partStart + partSize - regionStart) / regionSize - 1.0;
    *scale = 2.0 / (high - low);
    *shift = -(high + low) / (high - low);
  };
  double sx = 1, tx = 0, sy = 1, ty = 0;
  if (!part.isEmpty() && !region.isEmpty()) {
    axis(region.x(), region.width(), part.x(), part.width(), &sx, &tx);
    axis(region.y(), region.height(), part.y(), part.height(), &sy, &ty);
  }
  // Column-major, so the shifts go in the last column. Region width 100 and part x 50, width 50
  // give low 0, high 1, scale 2 and shift -1.
  return {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1};
}

}  // namespace ondrel
