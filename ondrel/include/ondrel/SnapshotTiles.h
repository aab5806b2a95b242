// A picture larger than OpenGL draws at once, cut into tiles it can draw: each tile is drawn
// with the projection narrowed to its part of the view (an off-axis frustum, or a part of an
// orthographic box), so the tiles put side by side are the picture drawn whole.
#pragma once

#include <QRect>
#include <QSize>

#include <array>
#include <vector>

namespace ondrel {

/// Tiles of a picture, each at most largestTile pixels a side, and the projections that draw them.
class SnapshotTiles {
public:
  /// Cuts a picture of size into tiles, left to right and top to bottom.
  SnapshotTiles(const QSize& picture, int largestTile);

  /// The tiles, in the picture's pixels (y down), covering it once.
  const std::vector<QRect>& tiles() const { return _tiles; }

  /// The matrix (column-major) that, multiplied before a projection, draws only the part
  /// sub-window of the view that fills region onto the whole viewport: region and part in the
  /// same pixels, part inside region.
  static std::array<double, 16> narrowing(const QRect& region, const QRect& part);

private:
  std::vector<QRect> _tiles;
};

}  // namespace ondrel
