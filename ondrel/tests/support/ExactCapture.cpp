/*
 * Makes a drawing routine's positions come back exactly by running it through captureVertices
 * three times. Each run uses a projection that puts one world coordinate, divided by 16, on device
 * x, and that x is multiplied back by 16 into the matching coordinate of the result. Colours and
 * normals come from the first run only. countSubmitted instead wraps a single call of draw in two
 * pipeline statistics queries and reads both counts back.
 */
#include "ExactCapture.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <GL/gl.h>
#include <GL/glext.h>

#include <stdexcept>

using ondrel::testing::CapturedVertex;

namespace {

constexpr double shrink = 16.0;

// Device x is world coordinate axis / 16; the other two coordinates fill device y and z.
void loadAxisProjection(int axis) {
  // Column-major, so entry 4*c+r is row r of column c: for axis 1, device x takes world y, device
  // y takes world z and device z takes world x, with w fixed at 1.
  GLdouble m[16] = {};
  m[4 * axis + 0] = 1.0 / shrink;
  m[4 * ((axis + 1) % 3) + 1] = 1.0 / shrink;
  m[4 * ((axis + 2) % 3) + 2] = 1.0 / shrink;
  m[15] = 1.0;
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(m);
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace

std::vector<CapturedVertex> captureExactly(const std::function<void()>& draw, bool withNormals) {
  std::vector<CapturedVertex> result;
  for (int axis = 0; axis < 3; ++axis) {
    // The projection leaves the model-view alone, so lighting and normals are untouched.
    const std::vector<CapturedVertex> pass = ondrel::testing::captureVertices(
        [&] {
          loadAxisProjection(axis);
          draw();
        },
        withNormals && axis == 0);
    // The first run supplies colours, normals and the vertex count; the later runs only overwrite
    // one coordinate each, so they must line up with it index by index.
    if (axis == 0)
      result = pass;
    else if (pass.size() != result.size())
      throw std::runtime_error("draw sent different vertices on different calls");
    // Dividing and multiplying by 16 are exact in binary floating point, so only device x, which
    // the viewport scales by a power of two, carries each coordinate.
    for (size_t i = 0; i < result.size(); ++i) (&result[i].position.x)[axis] = float(pass[i].position.x * shrink);
  }
  return result;
}

SubmittedCounts countSubmitted(const std::function<void()>& draw) {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  if (!context || !context->hasExtension("GL_ARB_pipeline_statistics_query"))
    throw std::runtime_error("counting needs a current context with GL_ARB_pipeline_statistics_query");
  QOpenGLExtraFunctions* gl = context->extraFunctions();
  GLuint queries[2];
  gl->glGenQueries(2, queries);
  // Both queries are open at once around the single call to draw, so they count the same
  // submission; they end in reverse order.
  gl->glBeginQuery(GL_VERTICES_SUBMITTED_ARB, queries[0]);
  gl->glBeginQuery(GL_PRIMITIVES_SUBMITTED_ARB, queries[1]);
  draw();
  gl->glEndQuery(GL_PRIMITIVES_SUBMITTED_ARB);
  gl->glEndQuery(GL_VERTICES_SUBMITTED_ARB);
  SubmittedCounts counts{};
  // With GL_QUERY_RESULT the call waits until the count is available.
  gl->glGetQueryObjectuiv(queries[0], GL_QUERY_RESULT, &counts.vertices);
  gl->glGetQueryObjectuiv(queries[1], GL_QUERY_RESULT, &counts.primitives);
  gl->glDeleteQueries(2, queries);
  return counts;
}
