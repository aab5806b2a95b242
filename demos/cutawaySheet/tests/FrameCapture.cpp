/*
 * Reads back the viewer's colour and depth buffers and turns every pixel where something was drawn
 * into a world point paired with its colour. It uses the camera's current model-view and
 * projection matrices and the GL viewport.
 */
#include "FrameCapture.h"

#include <GL/glu.h>

#include "ondrel/Ondrel.h"

FrameCapture FrameCapture::readBack(Ondrel& viewer) {
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  const int width = viewport[2], height = viewport[3];
  double modelView[16], projection[16];
  viewer.camera()->getModelViewMatrix(modelView);
  viewer.camera()->getProjectionMatrix(projection);

  FrameCapture capture;
  capture._image = QImage(width, height, QImage::Format_RGBA8888);
  std::vector<float> depth(size_t(width) * size_t(height));
  // Packing alignment 1 keeps the RGBA and float depth rows tightly packed, with no padding at row
  // ends.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, capture._image.bits());
  glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  // OpenGL's rows run bottom-up.
  capture._image = capture._image.mirrored();

  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const float d = depth[size_t(row) * size_t(width) + size_t(column)];
      if (d >= 1.0f) continue;  // nothing drawn: the cleared far depth
      double x, y, z;
      // Unprojects the pixel centre. Depth rows run bottom-up while the mirrored image runs
      // top-down, so the colour row is height - 1 - row.
      gluUnProject(column + 0.5, row + 0.5, d, modelView, projection, viewport, &x, &y, &z);
      capture._points.push_back(
          {{float(x), float(y), float(z)}, capture._image.pixelColor(column, height - 1 - row)});
    }
  }
  return capture;
}
