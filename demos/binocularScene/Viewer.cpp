#include "Viewer.h"

#include "HelixRibbon.h"

void Viewer::init() {
  restoreStateFromFile();
  help();
}

void Viewer::draw() { drawHelixRibbon(); }

QString Viewer::helpString() const { return "<h2>B i n o c u l a r S c e n e</h2>"; }
