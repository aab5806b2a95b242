/*
 * Restores the saved state and opens help at start; draws the ribbon.
 */
#include "Viewer.h"

#include "HelixRibbon.h"

void Viewer::init() {
  restoreStateFromFile();
  help();
}

void Viewer::draw() { drawHelixRibbon(); }

QString Viewer::helpString() const { return "<h2>C u t a w a y S h e e t</h2>"; }
