// Where the library's own overlays go in a frame: the first of their preferred places that is
// inside the window and meets nothing placed before, the program's text first of all.
#pragma once

#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace ondrel {

/// Places rectangles in a window so that none covers another: what is occupied first stays.
class OverlayLayout {
public:
  /// Space left between an overlay and the window's edge, in pixels.
  static constexpr int margin = 10;

  /// An empty layout of a window of this size (pixels).
  explicit OverlayLayout(const QSize& window) : _window(QPoint(0, 0), window) {}

  /// Marks area as taken (the program's text, an overlay placed earlier).
  void occupy(const QRect& area) { _taken.push_back(area); }
  /// True when area lies inside the window and meets nothing taken.
  bool isFree(const QRect& area) const;
  /// Takes the first of candidates that is free, in their order; nothing when none is.
  std::optional<QRect> takeFirstFree(const std::vector<QRect>& candidates);

  /// A box of size at each corner, margin from the edges: top right, bottom right, top left, bottom left.
  std::vector<QRect> corners(const QSize& size) const;

private:
  QRect _window;
  std::vector<QRect> _taken;
};

}  // namespace ondrel
