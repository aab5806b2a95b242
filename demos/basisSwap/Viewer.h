#pragma once

#include "ondrel/Ondrel.h"

class Viewer : public Ondrel {
protected:
  QString helpString() const override;
  void init() override;
  void draw() override;
};
