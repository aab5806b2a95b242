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

struct ViewerState {
  Vec cameraPosition;
  Quaternion cameraOrientation;
  float fieldOfView{};
  float sceneRadius{1.0f};
  Vec sceneCenter;
  bool axisIsDrawn{};
  bool gridIsDrawn{};
  bool fpsIsDisplayed{};
  bool stereo{};
  // Added after the first files were written: a file without them still reads, with these.
  int navigationStyle{};
  float rotationSpeed{1.0f};
  bool orthographic{};
  std::map<int, CameraPath> cameraPaths;

  QString toText() const;
  // The state a text describes; nothing (and why in error) if any line is missing,
  // unknown, malformed or out of range.
  static std::optional<ViewerState> fromText(const QString& text, QString* error);

  // The state viewer is in now.
  static ViewerState of(const Ondrel& viewer);
  // Puts viewer in this state through its setters, so their signals and redraws follow.
  void applyTo(Ondrel& viewer) const;
};

}  // namespace ondrel
