// Snapshots: the frame on screen, or the view drawn larger off screen, in tiles where it is
// larger than OpenGL draws at once.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ondrel/Ondrel.h"
#include "ondrel/SnapshotTiles.h"

bool Ondrel::saveSnapshot(const QString& fileName) {
  _messagesHidden = true;
  const QImage image = renderFrame();
  _messagesHidden = false;
  if (image.isNull() || !image.save(fileName)) {
    qWarning("Ondrel: cannot save a snapshot to %s", qPrintable(QFileInfo(fileName).absoluteFilePath()));
    return false;
  }
  return true;
}

void Ondrel::saveNumberedSnapshot(qreal scale) {
  QString program = QCoreApplication::applicationName();
  if (program.isEmpty()) program = QStringLiteral("ondrel");
  for (int n = 0; n < 10000; ++n) {
    const QString name = QStringLiteral("%1-%2.png").arg(program).arg(n, 4, 10, QLatin1Char('0'));
    if (QFileInfo::exists(name)) continue;
    if (scale == 1.0 ? saveSnapshot(name) : saveSnapshot(name, scale)) {
      qInfo("Snapshot saved to %s", qPrintable(QFileInfo(name).absoluteFilePath()));
      showMessage(tr("Snapshot saved to %1").arg(name));
    }
    return;
  }
  qWarning("Ondrel: no free snapshot name left in %s", qPrintable(QDir::currentPath()));
}

QImage Ondrel::renderFrame() {
  // A fresh frame, drawn into the framebuffer object and read at its size in device pixels;
  // the window shows that frame when Qt next composes it.
  _drawnAhead.reset();
  const QImage frame = grabFramebuffer();
  if (isReady()) {
    _drawnAhead = drawTarget();
    update();
  }
  return frame;
}

bool Ondrel::saveSnapshot(const QString& fileName, qreal scale) {
  const QImage picture = renderPicture(scale);
  if (picture.isNull() || !picture.save(fileName)) {
    qWarning("Ondrel: cannot save a snapshot to %s", qPrintable(QFileInfo(fileName).absoluteFilePath()));
    return false;
  }
  return true;
}

int Ondrel::largestSnapshotTile() const {
  // The tile is a renderbuffer and a texture, and the viewport spans it.
  GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  int largest = std::min({texture, renderbuffer, viewport[0], viewport[1]});
  if (_snapshotTileSize > 0) largest = std::min(largest, _snapshotTileSize);
  return std::max(largest, 1);
}

QImage Ondrel::renderPicture(qreal scale) {
  if (!isReady() || !isValid()) return {};
  const QSize device = deviceSize();
  if (!std::isfinite(scale) || scale <= 0.0 ||
      double(device.width()) * scale * double(device.height()) * scale > double(maxSnapshotPixels)) {
    qWarning("Ondrel: a snapshot at %g times %dx%d pixels is not drawn: the scale must be above 0 and the picture "
             "at most %lld pixels",
             scale, device.width(), device.height(), maxSnapshotPixels);
    return {};
  }
  const QSize size(std::max(1, int(std::lround(device.width() * scale))),
                   std::max(1, int(std::lround(device.height() * scale))));
  QImage picture(size, QImage::Format_RGBA8888_Premultiplied);
  if (picture.isNull()) return {};

  makeCurrent();
  const int largest = largestSnapshotTile();
  QOpenGLFramebufferObjectFormat format;
  format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  format.setInternalTextureFormat(GL_RGBA8);
  QOpenGLFramebufferObject target(std::min(size.width(), largest), std::min(size.height(), largest), format);
  if (!target.isValid() || !target.bind()) return {};

  // Drawn as a frame of the window is, at scale times the pixels; messages are for the user.
  _messagesHidden = true;
  _painting = true;
  std::vector<uchar> rows;
  const ondrel::SnapshotTiles tiles(size, largest);
  for (const QRect& tile : tiles.tiles()) {
    _snapshotTile = SnapshotTile{size, devicePixelRatioF() * scale, tile};
    drawFrame();
    rows.resize(size_t(tile.width()) * size_t(tile.height()) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, tile.width(), tile.height(), GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // OpenGL's rows go up, the picture's down.
    for (int row = 0; row < tile.height(); ++row)
      std::memcpy(picture.scanLine(tile.y() + tile.height() - 1 - row) + size_t(tile.x()) * 4,
                  rows.data() + size_t(row) * size_t(tile.width()) * 4, size_t(tile.width()) * 4);
  }
  _snapshotTile.reset();
  _narrowing = false;
  _painting = false;
  _messagesHidden = false;
  target.release();
  // Back to the widget's own framebuffer, which still holds the frame on screen.
  QOpenGLContext::currentContext()->functions()->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
  const QSize frame = deviceSize();
  glViewport(0, 0, frame.width(), frame.height());
  return picture;
}
