// Shoemake's arcball on Bell's surface: the rotation a mouse drag describes.
#pragma once

#include <QPoint>

#include "Quaternion.h"
#include "Vec.h"

/// The trackball every turning frame uses: Shoemake's arcball on Bell's surface.
namespace ondrel::trackball {

/// The point above (x, y) on Bell's surface for a trackball of radius 1: a sphere near the
/// centre that blends into a hyperbola, so points far outside the ball still turn smoothly.
Vec projectOnBall(float x, float y);

/// The rotation that carries the press point (x0, y0) to the current point (x1, y1), both in
/// trackball units (x right, y up, origin at the ball's centre). As with Shoemake's arcball it
/// turns by twice the angle between the two surface points, so dragging along a closed path
/// brings the rotation back to where it started.
Quaternion rotation(float x0, float y0, float x1, float y1);

/// The rotation a mouse drag from pixel from to pixel to describes (window pixels, y down), on
/// a ball centred at pixel centre that fills most of the shorter side of a width by height window.
Quaternion dragRotation(const QPoint& from, const QPoint& to, const Vec& centre, int width, int height);

}  // namespace ondrel::trackball
