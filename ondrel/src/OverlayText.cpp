#include "OverlayText.h"

#include <QFontMetricsF>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>

#include <GL/gl.h>

#include <cmath>

namespace ondrel {

namespace {

// A whole widget pixel at or left of (above) at, some pixels away from it, that also falls on a
// whole device pixel (at ratio 1.5: an even one). The picture starts there, so the text inside
// it lies on the same device pixels, to the fraction, as QPainter would put it on the window.
int alignedStart(double at, double ratio) {
  const int start = int(std::floor(at)) - 2;
  for (int candidate = start; candidate > start - 8; --candidate)
    if (std::abs(candidate * ratio - std::round(candidate * ratio)) < 1e-9) return candidate;
  return start;
}

// The text in white on transparent, premultiplied: each pixel's alpha is the glyphs' coverage.
// topLeft receives the device pixel where the picture's top-left corner goes.
QImage rasterise(const QString& text, const QFont& font, QPoint origin, double ratio, QPoint* topLeft) {
  const QRectF ink = QFontMetricsF(font).boundingRect(text).translated(origin);
  const int left = alignedStart(ink.left(), ratio), top = alignedStart(ink.top(), ratio);
  *topLeft = QPoint(int(std::round(left * ratio)), int(std::round(top * ratio)));
  // Whole device pixels around the ink, with a margin for antialiasing.
  const int right = int(std::ceil(ink.right() * ratio)) + 2;
  const int bottom = int(std::ceil(ink.bottom() * ratio)) + 2;
  QImage picture(right - topLeft->x(), bottom - topLeft->y(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  picture.setDevicePixelRatio(ratio);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(Qt::white);
  painter.setFont(font);
  // The baseline's place inside the picture, in whole widget pixels.
  painter.drawText(QPoint(origin.x() - left, origin.y() - top), text);
  return picture;
}

}  // namespace

void drawOverlayText(const QString& text, const QFont& font, QPoint origin, const OverlayTarget& target) {
  GLint renderMode = GL_RENDER;
  glGetIntegerv(GL_RENDER_MODE, &renderMode);
  if (text.isEmpty() || renderMode != GL_RENDER) return;

  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  QPoint topLeft;
  const QImage picture = rasterise(text, font, origin, target.ratio, &topLeft);
  if (picture.isNull()) return;

  QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  gl->glUseProgram(0);
  gl->glActiveTexture(GL_TEXTURE0);

  // Only the text's own pixels change: no lighting, depth, clipping or other texture.
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_FOG);
  glDisable(GL_COLOR_LOGIC_OP);
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_3D);
  glDisable(GL_TEXTURE_CUBE_MAP);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  for (int plane = 0; plane < 6; ++plane) glDisable(GL_CLIP_PLANE0 + plane);
  // Premultiplied coverage times the colour, over what is there.
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(colour[0] * colour[3], colour[1] * colour[3], colour[2] * colour[3], colour[3]);

  // The whole framebuffer, one unit a frame pixel, y down: whole window positions, like a
  // QPainter's, whatever viewport an eye of a stereo frame uses; a tile shows its part.
  const QRect& tile = target.tile;
  glViewport(0, 0, tile.width(), tile.height());
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(tile.left(), tile.left() + tile.width(), tile.top() + tile.height(), tile.top(), -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  // One texel a device pixel: nearest filtering keeps every glyph pixel as QPainter made it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // ARGB32 words are BGRA bytes on the little-endian machines Qt runs OpenGL on here.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width(), picture.height(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
               picture.constBits());
  glEnable(GL_TEXTURE_2D);

  // The picture's first row is its top one: t = 0 at the top edge.
  const int x0 = topLeft.x(), y0 = topLeft.y(), x1 = x0 + picture.width(), y1 = y0 + picture.height();
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2i(x0, y0);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2i(x0, y1);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2i(x1, y1);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2i(x1, y0);
  glEnd();

  glDeleteTextures(1, &texture);
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();
  gl->glUseProgram(GLuint(program));
}

}  // namespace ondrel
