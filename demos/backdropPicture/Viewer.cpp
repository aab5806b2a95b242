#include "Viewer.h"

#include "HelixRibbon.h"

void Viewer::init() {
  restoreStateFromFile();
  help();
}

void Viewer::draw() { drawHelixRibbon(); }

QString Viewer::helpString() const { return "<h2>B a c k d r o p P i c t u r e</h2>"; }
