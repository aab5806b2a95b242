/*
 * Captures what a drawing routine sends by running it in OpenGL feedback mode. feedbackOf parses
 * the raw token stream into vertices tagged with their primitive. feedback wraps it in identity
 * matrices and a viewport that turns window coordinates back into device coordinates.
 * captureVertices runs that once unlit for positions and colours and, when asked, twice more under
 * lights to recover normals. Each pass saves and restores the caller's GL state, and draw must
 * send the same vertices on every call. distinctVertices and containsVertex then search the
 * captured list.
 */
#include "GLCapture.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <set>
#include <stdexcept>

namespace ondrel::testing {

namespace {

// Window coordinates are normalised device coordinates times this power of two: a large
// viewport keeps the rasteriser's snapping of window coordinates far below float precision.
constexpr float viewportScale = 4096.0f;

struct Feedback {
  Vec position;
  float color[4];
};

// Runs draw under identity matrices in feedback mode; the viewport is centred on the window
// origin so that window coordinates are exactly viewportScale times normalised device
// coordinates in x and y.
std::vector<Feedback> feedback(const std::function<void()>& draw) {
  // Sets the capture's viewport and identity matrices up, and puts the caller's back on every way out.
  struct IdentityView {
    IdentityView() {
      glPushAttrib(GL_ALL_ATTRIB_BITS);
      // With origin -4096 and size 8192 the viewport maps device x to (x + 1) * 4096 - 4096 = 4096
      // x, for example 0.25 to 1024; depth range 0 to 1 makes window z = (z + 1) / 2, and both
      // mappings are inverted below.
      glViewport(-GLint(viewportScale), -GLint(viewportScale), 2 * GLint(viewportScale), 2 * GLint(viewportScale));
      glDepthRange(0.0, 1.0);
      glMatrixMode(GL_PROJECTION);
      glPushMatrix();
      glLoadIdentity();
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      glLoadIdentity();
    }
    // Pops in the reverse order of the constructor, and glPopAttrib last also brings back the
    // caller's matrix mode; as a destructor it runs even when feedbackOf throws.
    ~IdentityView() {
      glMatrixMode(GL_PROJECTION);
      glPopMatrix();
      glMatrixMode(GL_MODELVIEW);
      glPopMatrix();
      glPopAttrib();
    }
  };
  std::vector<FedVertex> fed;
  {
    const IdentityView view;
    fed = feedbackOf(draw);
  }

  std::vector<Feedback> vertices;
  vertices.reserve(fed.size());
  for (const FedVertex& v : fed) {
    Feedback f;
    f.position = Vec(v.window.x / viewportScale, v.window.y / viewportScale, 2.0f * v.window.z - 1.0f);
    for (int c = 0; c < 4; ++c) f.color[c] = v.color[c];
    vertices.push_back(f);
  }
  return vertices;
}

// Lights whose colours make the lit colour (max(0, s n.x), max(0, s n.y), max(0, s n.z)).
void setUpNormalLights(float sign) {
  const GLfloat black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
  glEnable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
  // With no normalisation and no colour material, the diffuse term is the normal's raw dot product
  // with each light direction times white, so the lit colour reads the normal as sent; lit colours
  // are clamped to [0, 1].
  glDisable(GL_NORMALIZE);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
  glMatrixMode(GL_MODELVIEW);
  // GL_POSITION is transformed by the current model-view, so loading identity fixes each light
  // direction along an eye-space axis; the pop puts the caller's matrix back.
  glPushMatrix();
  glLoadIdentity();
  for (int axis = 0; axis < 8; ++axis) glDisable(GL_LIGHT0 + axis);
  for (int axis = 0; axis < 3; ++axis) {
    GLfloat direction[4] = {0, 0, 0, 0}, color[4] = {0, 0, 0, 1};
    // w stays 0, so each light is directional; with sign -1 the x light points along -x, and light
    // i colours only channel i.
    direction[axis] = sign;
    color[axis] = 1.0f;
    const GLenum light = GL_LIGHT0 + axis;
    glEnable(light);
    glLightfv(light, GL_POSITION, direction);
    glLightfv(light, GL_AMBIENT, black);
    glLightfv(light, GL_DIFFUSE, color);
    glLightfv(light, GL_SPECULAR, black);
  }
  glPopMatrix();
}

std::vector<Feedback> litFeedback(const std::function<void()>& draw, float sign) {
  return feedback([&] {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    setUpNormalLights(sign);
    draw();
    glPopAttrib();
  });
}

}  // namespace

std::vector<FedVertex> feedbackOf(const std::function<void()>& draw) {
  // Each vertex is 3 window coordinates, 4 colour and 4 texture components.
  constexpr GLint vertexSize = 11;
  // Room for 1 << 22 floats, about 381,000 vertices of 11 values; more than that makes
  // glRenderMode return a negative count.
  std::vector<GLfloat> buffer(1 << 22);
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  const GLint count = glRenderMode(GL_RENDER);
  if (count < 0) throw std::runtime_error("feedback buffer overflow");

  std::vector<FedVertex> vertices;
  int primitive = 0;
  // Reads n vertices of 11 floats starting at i, moves i past them and counts them as one
  // primitive; only s and t of the four texture values are kept.
  auto readVertices = [&](GLint& i, GLint token, GLint n) {
    for (GLint k = 0; k < n; ++k, i += vertexSize) {
      const GLfloat* d = &buffer[size_t(i)];
      vertices.push_back({Vec(d[0], d[1], d[2]), {d[3], d[4], d[5], d[6]}, {d[7], d[8]}, token, primitive});
    }
    ++primitive;
  };
  for (GLint i = 0; i < count;) {
    // Tokens are stored as floats in the buffer and are turned back into integers here.
    const GLint token = GLint(buffer[size_t(i++)]);
    switch (token) {
    case GL_POLYGON_TOKEN: {
      const GLint n = GLint(buffer[size_t(i++)]);
      readVertices(i, token, n);
      break;
    }
    case GL_LINE_TOKEN:
    case GL_LINE_RESET_TOKEN:
      readVertices(i, token, 2);
      break;
    case GL_POINT_TOKEN:
    case GL_BITMAP_TOKEN:
    case GL_DRAW_PIXEL_TOKEN:
    case GL_COPY_PIXEL_TOKEN:
      readVertices(i, token, 1);
      break;
    case GL_PASS_THROUGH_TOKEN:
      // A pass-through token is followed by one value, which is skipped without starting a
      // primitive.
      ++i;
      break;
    default:
      throw std::runtime_error("unknown feedback token");
    }
  }
  return vertices;
}

std::vector<CapturedVertex> captureVertices(const std::function<void()>& draw, bool withNormals) {
  const std::vector<Feedback> plain = feedback([&] {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_LIGHTING);
    draw();
    glPopAttrib();
  });
  std::vector<CapturedVertex> result(plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    result[i].position = plain[i].position;
    for (int c = 0; c < 4; ++c) result[i].color[c] = plain[i].color[c];
  }
  if (!withNormals) return result;

  // Positions come from the unlit pass only. Each lit pass gives channel k = max(0, sign n_k), so
  // the positive pass minus the negative pass is n_k: for n.x = -0.6 the +x light gives 0, the -x
  // light gives 0.6, and 0 - 0.6 = -0.6.
  const std::vector<Feedback> positive = litFeedback(draw, 1.0f);
  const std::vector<Feedback> negative = litFeedback(draw, -1.0f);
  if (positive.size() != plain.size() || negative.size() != plain.size())
    throw std::runtime_error("draw sent different vertices on different calls");
  for (size_t i = 0; i < plain.size(); ++i)
    result[i].normal = Vec(positive[i].color[0] - negative[i].color[0], positive[i].color[1] - negative[i].color[1],
                           positive[i].color[2] - negative[i].color[2]);
  return result;
}

std::vector<CapturedVertex> distinctVertices(const std::vector<CapturedVertex>& vertices) {
  std::vector<CapturedVertex> distinct;
  // Two vertices count as the same only when all ten floats compare equal: position, all four
  // colour channels and normal. Under std::set ordering, 0.0 and -0.0 count as one key, and the
  // first vertex of each key keeps its place.
  std::set<std::array<float, 10>> seen;
  for (const CapturedVertex& v : vertices) {
    const std::array<float, 10> key{v.position.x, v.position.y, v.position.z, v.color[0], v.color[1],
                                    v.color[2],   v.color[3],   v.normal.x,   v.normal.y, v.normal.z};
    if (seen.insert(key).second) distinct.push_back(v);
  }
  return distinct;
}

bool containsVertex(const std::vector<CapturedVertex>& vertices, const Vec& position, const float* color,
                    float tolerance) {
  for (const CapturedVertex& v : vertices) {
    // Distance is Euclidean. With a colour given, only red, green and blue are checked, each
    // against the same tolerance. An empty list gives false.
    if ((v.position - position).norm() > tolerance) continue;
    if (color && (std::fabs(v.color[0] - color[0]) > tolerance || std::fabs(v.color[1] - color[1]) > tolerance ||
                  std::fabs(v.color[2] - color[2]) > tolerance))
      continue;
    return true;
  }
  return false;
}

}  // namespace ondrel::testing
