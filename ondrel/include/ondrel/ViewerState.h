// What the viewer keeps between runs, and its text form: a header, a version line, then one
// "key value..." line for each field.
#pragma once

#include <QString>

#include <map>
#include <optional>

#include "CameraPath.h"
#include "Quaternion.h"
#include "Vec.h"

class Ondrel;

namespace ondrel {

/// What a viewer keeps between runs in its state file (\ref state_files), as a value.
struct ViewerState {
  Vec cameraPosition;           ///< the camera's position, world coordinates
  Quaternion cameraOrientation; ///< the camera's orientation
  float fieldOfView{};          ///< the camera's vertical field of view, radians
  float sceneRadius{1.0f};      ///< the scene sphere's radius
  Vec sceneCenter;              ///< the scene sphere's centre
  bool axisIsDrawn{};           ///< whether the world axis is drawn
  bool gridIsDrawn{};           ///< whether the grid is drawn
  bool fpsIsDisplayed{};        ///< whether the frame time is displayed
  bool stereo{};                ///< whether stereo display is on
  // Added after the first files were written: a file without them still reads, with these.
  int navigationStyle{};        ///< 0 trackball, 1 turntable
  float rotationSpeed{1.0f};    ///< how fast a drag turns the camera
  bool orthographic{};          ///< whether the projection is orthographic
  std::map<int, CameraPath> cameraPaths;  ///< the camera paths that have keys, by number

  /// The state file's text: a header line, a version line, then one "key value..." line
  /// for each field.
  QString toText() const;
  /// The state a text describes; nothing (and why in error) if any line is missing,
  /// unknown, malformed or out of range. A text of a newer version than this one writes is read
  /// for the entries this version knows, the others passed over, and fromNewerVersion is set.
  static std::optional<ViewerState> fromText(const QString& text, QString* error, bool* fromNewerVersion = nullptr);

  /// The state viewer is in now.
  static ViewerState of(const Ondrel& viewer);
  /// Puts viewer in this state through its setters, so their signals and redraws follow.
  void applyTo(Ondrel& viewer) const;
};

}  // namespace ondrel
