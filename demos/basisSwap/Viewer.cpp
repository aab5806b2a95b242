#include "Viewer.h"

#include "HelixRibbon.h"

void Viewer::init() {
  restoreStateFromFile();
  help();
}

void Viewer::draw() { drawHelixRibbon(); }

QString Viewer::helpString() const { return "<h2>B a s i s S w a p</h2>"; }
