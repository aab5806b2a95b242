// Test support: what a drawing routine sends to OpenGL, read back with feedback mode.
#pragma once

#include <GL/gl.h>

#include <functional>
#include <vector>

#include "ondrel/Vec.h"

namespace ondrel::testing {

// One vertex as OpenGL's feedback mode reports it.
struct FedVertex {
  Vec window;         // window x and y (origin bottom-left) and depth in [0, 1]
  float color[4];     // the colour after lighting
  float texture[2];   // s and t of the texture coordinate
  GLint kind;         // GL_POLYGON_TOKEN, GL_LINE_TOKEN, GL_POINT_TOKEN, ...
  int primitive;      // index of the primitive the vertex belongs to
};

// Runs draw in feedback mode under the current matrices, viewport and lighting, and returns
// the vertices of every primitive it produced, in order. A GL context must be current.
std::vector<FedVertex> feedbackOf(const std::function<void()>& draw);

struct CapturedVertex {
  Vec position;   // as sent, under identity matrices
  float color[4]; // the current colour (lighting off)
  Vec normal;     // the current normal (see captureVertices)
};

// Runs draw under identity matrices in feedback mode and returns the vertices of every
// triangle, line or point it produced, in order. A GL context must be current. Positions must
// lie within [-1, 1] on each axis (feedback clips like drawing does). With withNormals, draw
// runs twice more under three coloured directional lights to read each vertex's normal back.
std::vector<CapturedVertex> captureVertices(const std::function<void()>& draw, bool withNormals = false);

// The distinct vertices (position, colour and normal alike) in order of first appearance.
std::vector<CapturedVertex> distinctVertices(const std::vector<CapturedVertex>& vertices);

// True if some captured vertex lies within tolerance of position (and colour, if given).
bool containsVertex(const std::vector<CapturedVertex>& vertices, const Vec& position,
                    const float* color = nullptr, float tolerance = 1e-5f);

}  // namespace ondrel::testing
