// binocularScene: the spiral ribbon shown in stereo, with no change to the scene code.
#pragma once

#include "ondrel/Ondrel.h"

class Viewer : public Ondrel {
protected:
  // The demo's help page.
  QString helpString() const override;
  // Restores the saved state, switches stereo display on and opens the help.
  void init() override;
  // The ribbon; the library calls this once per eye in stereo.
  void draw() override;
};
