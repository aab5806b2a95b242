/*
 * Each drawing hook logs which level ran and the primitives it submitted.
 */
#include "SketchViewer.h"

void SketchViewer::draw() { frames.push_back({false, countSubmitted([this] { Viewer::draw(); }).primitives}); }

void SketchViewer::quickSketch() {
  frames.push_back({true, countSubmitted([this] { Viewer::quickSketch(); }).primitives});
}
