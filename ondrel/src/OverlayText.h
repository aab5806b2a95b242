// Text over an OpenGL frame, rasterised by QPainter at the framebuffer's resolution and drawn
// as one textured quad on whole device pixels: sharp at any device pixel ratio, in the colour
// the caller gives, and leaving every piece of OpenGL state as it found it.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace ondrel {

// Where overlay text goes: a frame of frame pixels showing a widget at ratio frame pixels per
// widget pixel, of which the framebuffer bound holds the part tile (frame pixels, y down): all
// of it on screen, one tile of a large snapshot.
struct OverlayTarget {
  QSize frame;
  double ratio;
  QRect tile;
};

// Draws text with its baseline starting at origin (widget pixels, y down) into target, in the
// current OpenGL colour. Draws nothing outside GL_RENDER mode (picking and feedback see no text).
void drawOverlayText(const QString& text, const QFont& font, QPoint origin, const OverlayTarget& target);

}  // namespace ondrel
