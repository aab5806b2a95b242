// The camera poses a user went through, to step back to a lost view and forward again.
#pragma once

#include <optional>
#include <vector>

#include "CameraPath.h"

namespace ondrel {

/// The last poses of the camera, taken where a motion ended, for undo and redo.
class ViewHistory {
public:
  /// How many poses are kept; the oldest go first.
  static constexpr int capacity = 50;

  /// Takes pose as the one the camera is at now: poses undone after the current one are
  /// dropped. A pose equal to the current one is not taken twice.
  void record(const CameraPath::Pose& pose);
  /// The pose before the current one, which becomes current; nothing at the oldest.
  std::optional<CameraPath::Pose> undo();
  /// The pose after the current one, back again after an undo; nothing at the newest.
  std::optional<CameraPath::Pose> redo();
  /// How many poses are kept.
  int size() const { return int(_poses.size()); }

private:
  std::vector<CameraPath::Pose> _poses;
  int _current{-1};
};

}  // namespace ondrel
