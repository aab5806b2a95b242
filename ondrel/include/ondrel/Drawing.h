// Drawing helpers for scenes and overlays: each draws in the current coordinate system and
// leaves the matrix stack as it found it.
#pragma once

namespace ondrel {

/// A lit solid arrow from the local origin along +z; a negative radius means length / 20.
void drawArrow(float length = 1.0f, float radius = -1.0f, int nbSubdivisions = 12);
/// Three arrows along x (red), y (green) and z (blue).
void drawAxis(float length = 1.0f);
/// A square grid in the z = 0 plane, size on each side of the origin.
void drawGrid(float size = 1.0f, int nbSubdivisions = 10);

}  // namespace ondrel
