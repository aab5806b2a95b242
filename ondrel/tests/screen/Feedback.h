// What a drawing routine sends to OpenGL, captured with feedback mode: each polygon vertex
// in window coordinates, with its colour.
#pragma once

#include <QtGlobal>
#include <QtOpenGL/QGLWidget>

#include <vector>

struct FedVertex {
  double x, y, z;   // window x, y and depth
  float colour[4];  // RGBA after lighting
  int polygon;      // index of the polygon the vertex belongs to
};

template <class Draw>
std::vector<FedVertex> feedbackOf(Draw draw, GLenum kinds = GL_POLYGON_TOKEN) {
  std::vector<GLfloat> buffer(1 << 20);
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  const GLint used = glRenderMode(GL_RENDER);
  if (used < 0) qFatal("feedback buffer overflow");
  std::vector<FedVertex> vertices;
  int polygon = 0;
  for (GLint i = 0; i < used; ++polygon) {
    const GLint token = GLint(buffer[size_t(i++)]);
    GLint count = 1;
    if (token == GL_POLYGON_TOKEN) count = GLint(buffer[size_t(i++)]);
    else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) count = 2;
    else if (token == GL_PASS_THROUGH_TOKEN) { ++i; continue; }
    const bool wanted = GLenum(token) == kinds || (kinds == GL_POLYGON_TOKEN && token == GL_POLYGON_TOKEN);
    for (GLint v = 0; v < count; ++v, i += 7) {
      const GLfloat* d = &buffer[size_t(i)];
      if (wanted) vertices.push_back({d[0], d[1], d[2], {d[3], d[4], d[5], d[6]}, polygon});
    }
  }
  return vertices;
}
