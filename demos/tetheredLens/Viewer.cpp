#include "Viewer.h"

#include "HelixRibbon.h"

void Viewer::init() {
  restoreStateFromFile();
  help();
}

void Viewer::draw() { drawHelixRibbon(); }

QString Viewer::helpString() const { return "<h2>T e t h e r e d L e n s</h2>"; }
