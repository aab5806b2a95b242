// A viewer whose draw() and drawWithNames() run whatever the test gives them.
#pragma once

#include <functional>

#include "ondrel/Ondrel.h"

class ScriptedViewer : public Ondrel {
public:
  std::function<void(ScriptedViewer&)> drawing = [](ScriptedViewer&) {};
  std::function<void(ScriptedViewer&)> naming = [](ScriptedViewer&) {};

protected:
  void draw() override { drawing(*this); }
  void drawWithNames() override { naming(*this); }
};

