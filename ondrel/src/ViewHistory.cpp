/*
 * Undo and redo over camera poses, with _current indexing the pose now shown.
 */
#include "ondrel/ViewHistory.h"

namespace ondrel {

void ViewHistory::record(const CameraPath::Pose& pose) {
  // A repeat of the current pose is ignored. Recording drops every pose after the current one and,
  // once over capacity, the oldest.
  if (_current >= 0 && _poses[_current] == pose) return;
  _poses.resize(_current + 1);
  _poses.push_back(pose);
  if (int(_poses.size()) > capacity) _poses.erase(_poses.begin());
  _current = int(_poses.size()) - 1;
}

std::optional<CameraPath::Pose> ViewHistory::undo() {
  if (_current <= 0) return std::nullopt;
  return _poses[--_current];
}

std::optional<CameraPath::Pose> ViewHistory::redo() {
  if (_current + 1 >= int(_poses.size())) return std::nullopt;
  return _poses[++_current];
}

}  // namespace ondrel
