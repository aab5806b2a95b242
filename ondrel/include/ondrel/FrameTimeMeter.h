// How long frames take to draw: the median of the last few, so one slow frame does not stand
// for the rest. The first frame of all is not counted: it sets up fonts, glyph caches and
// the driver's state once, and says nothing of the frames after it.
#pragma once

#include <array>
#include <cstdint>

namespace ondrel {

/// The median time the latest frames took to draw.
class FrameTimeMeter {
public:
  /// How many of the latest frames the median is taken over.
  static constexpr int window = 15;

  /// Records the time one frame took from the start of its drawing to the GL finishing it.
  void add(std::int64_t nanoseconds);
  /// True once a frame after the first has been measured.
  bool hasMeasure() const { return _count > 0; }
  /// The median of the latest frames, in milliseconds; 0 before any.
  double milliseconds() const;
  /// The rate that time implies, in frames per second; 0 before any.
  double framesPerSecond() const;

private:
  std::array<std::int64_t, window> _samples{};
  int _count{};
  int _next{};
  bool _warmedUp{};
};

}  // namespace ondrel
