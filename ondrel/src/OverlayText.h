// Text over an OpenGL frame, rasterised by QPainter at the framebuffer's resolution and drawn
// as one textured quad on whole device pixels: sharp at any device pixel ratio, in the colour
// the caller gives, and leaving every piece of OpenGL state as it found it.
#pragma once

#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>

namespace ondrel {

// Draws text with its baseline starting at origin (widget pixels, y down) into a framebuffer of
// deviceSize pixels that holds a widget of ratio device pixels per widget pixel, in the current
// OpenGL colour. Draws nothing outside GL_RENDER mode (picking and feedback see no text).
void drawOverlayText(const QString& text, const QFont& font, QPoint origin, QSize deviceSize, double ratio);

}  // namespace ondrel
