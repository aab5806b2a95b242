// What the viewer keeps between runs, and its text form: one "key value..." line each.
#pragma once

#include <QString>

#include <optional>

#include "Quaternion.h"
#include "Vec.h"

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

  QString toText() const;
  // The state a text describes; nothing (and why in error) if any line is missing,
  // unknown, malformed or out of range.
  static std::optional<ViewerState> fromText(const QString& text, QString* error);
};

}  // namespace ondrel
