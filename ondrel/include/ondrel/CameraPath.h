// A camera path: poses (keys) the camera passes through at given times. Between keys the
// position follows a cubic spline through all of them (a Catmull-Rom spline that takes the
// keys' uneven spacing in time into account) and the orientation turns by spherical
// interpolation. A looped path goes on from its last key back to its first, and round again.
#pragma once

#include <vector>

#include "Quaternion.h"
#include "Vec.h"

namespace ondrel {

/// Poses a camera passes through at given times: a smooth path through them, open or looped.
class CameraPath {
public:
  /// Where a camera is and which way it looks.
  struct Pose {
    /// World position.
    Vec position;
    /// Orientation: the camera frame's rotation.
    Quaternion orientation;
    /// Exactly the same position and orientation, component by component.
    bool operator==(const Pose& other) const {
      for (int i = 0; i < 4; ++i)
        if (orientation[i] != other.orientation[i]) return false;
      return position == other.position;
    }
  };
  /// One pose of a path and its time.
  struct Key {
    /// The pose the path passes through.
    Pose pose;
    /// Seconds; strictly increasing from key to key.
    double time{};
  };

  /// The keys, in time order.
  const std::vector<Key>& keys() const { return _keys; }
  /// How many keys the path has.
  int keyCount() const { return int(_keys.size()); }
  /// True for a path with no key.
  bool isEmpty() const { return _keys.empty(); }
  /// Removes every key; the closing time goes back to its default.
  void clear();

  /// Appends a key one second after the last one (the first key is at time 0).
  void addKey(const Pose& pose);
  /// Appends a key at time seconds; false, and nothing added, unless time comes after the last
  /// key's time.
  bool addKey(const Pose& pose, double time);
  /// Moves key index to time; false, and nothing changed, unless it stays strictly between its
  /// neighbours' times.
  bool setKeyTime(int index, double time);
  /// Retimes the keys so the camera runs at one speed along the straight lines between them:
  /// the first key stays at its time and the whole run (back to the first key too when looped)
  /// takes seconds. Keys at one place with different orientations still get a share of the time.
  void spreadTimesByDistance(double seconds);

  /// True when the path goes on from its last key back to its first.
  bool isLooped() const { return _looped; }
  /// Makes the path looped or open.
  void setLooped(bool looped) { _looped = looped; }
  /// Seconds from the last key back to the first when looped: by default at the path's mean
  /// speed, as spreadTimesByDistance keeps it.
  double closingDuration() const;
  /// A negative value goes back to the default.
  void setClosingDuration(double seconds);

  /// The first key's time: where a run starts.
  double startTime() const { return _keys.empty() ? 0.0 : _keys.front().time; }
  /// Seconds of one run: first key to last, and on back to the first when looped.
  double duration() const;

  /// Where the camera is time seconds after the path's start (the first key's time); before it
  /// the first pose, after a run of an open path the last pose, and a looped path round again.
  Pose poseAt(double elapsed) const;

private:
  /// Key index taken round the loop (or clamped to the ends of an open path), with its time
  /// moved by whole periods so that times keep increasing.
  Key extendedKey(int index) const;
  /// The velocity the spline has at key index.
  Vec tangentAt(int index) const;
  double chordWeight(int from, int to) const;

  std::vector<Key> _keys;
  bool _looped{};
  double _closingDuration{-1.0};
};

}  // namespace ondrel
