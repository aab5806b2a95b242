// Snapshots: the frame on screen, or the view drawn larger off screen, in tiles where it is
// larger than OpenGL draws at once.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ondrel/Ondrel.h"
#include "PngRowWriter.h"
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
  bool saved = false;
  if (QFileInfo(fileName).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0) {
    // Written a band of rows at a time as they are drawn: memory stays a band's, whatever the scale.
    std::unique_ptr<ondrel::PngRowWriter> png;
    saved = drawPictureBands(scale, bandRowsForStreaming, [&](const QSize& picture, int top, int height, const uchar* rows) {
      if (top == 0) png = std::make_unique<ondrel::PngRowWriter>(fileName, picture.width(), picture.height());
      return png->writeRows(rows, height);
    });
    saved = saved && png && png->finish();
  } else {
    const QImage picture = renderPicture(scale);
    saved = !picture.isNull() && picture.save(fileName);
  }
  if (!saved) {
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
  QImage picture;
  const bool drawn = drawPictureBands(scale, 0, [&](const QSize& size, int top, int height, const uchar* rows) {
    if (top == 0) picture = QImage(size, QImage::Format_RGBA8888_Premultiplied);
    if (picture.isNull()) return false;
    for (int row = 0; row < height; ++row)
      std::memcpy(picture.scanLine(top + row), rows + size_t(row) * size_t(size.width()) * 4, size_t(size.width()) * 4);
    return true;
  });
  return drawn ? picture : QImage();
}

bool Ondrel::drawPictureBands(qreal scale, int bandRows, const BandTaker& take) {
  if (!isReady() || !isValid()) return false;
  const QSize device = deviceSize();
  if (!std::isfinite(scale) || scale <= 0.0 ||
      double(device.width()) * scale * double(device.height()) * scale > double(maxSnapshotPixels)) {
    qWarning("Ondrel: a snapshot at %g times %dx%d pixels is not drawn: the scale must be above 0 and the picture "
             "at most %lld pixels",
             scale, device.width(), device.height(), maxSnapshotPixels);
    return false;
  }
  const QSize size(std::max(1, int(std::lround(device.width() * scale))),
                   std::max(1, int(std::lround(device.height() * scale))));

  makeCurrent();
  const int largest = bandRows > 0 ? std::min(largestSnapshotTile(), bandRows) : largestSnapshotTile();
  QOpenGLFramebufferObjectFormat format;
  format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  format.setInternalTextureFormat(GL_RGBA8);
  QOpenGLFramebufferObject target(std::min(size.width(), largest), std::min(size.height(), largest), format);
  if (!target.isValid() || !target.bind()) return false;

  // Drawn as a frame of the window is, at scale times the pixels; messages are for the user.
  // Tiles come a band at a time: each band's rows go to take once its tiles are drawn.
  _messagesHidden = true;
  _painting = true;
  std::vector<uchar> band, tileRows;
  bool taken = true;
  const ondrel::SnapshotTiles tiles(size, largest);
  const std::vector<QRect>& all = tiles.tiles();
  // Work that takes longer than this shows a wait cursor and its progress in the window, which
  // is drawn and composed between bands.
  constexpr qint64 longWorkMilliseconds = 500;
  QElapsedTimer clock;
  clock.start();
  bool busy = false;
  // Each showing draws the window once: a second apart, often enough to see it move.
  constexpr qint64 progressMilliseconds = 1000;
  qint64 shownAt = longWorkMilliseconds - progressMilliseconds;
  const auto showProgress = [&](size_t tilesDone) {
    if (clock.elapsed() - shownAt < progressMilliseconds || isPlayingPath()) return;
    shownAt = clock.elapsed();
    if (!busy) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    busy = true;
    _snapshotTile.reset();
    _narrowing = false;
    _painting = false;
    _messagesHidden = false;
    target.release();
    showMessage(tr("Saving a snapshot of %1x%2 pixels: %3%")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(int(100 * tilesDone / all.size())),
                60000);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    makeCurrent();
    target.bind();
    _painting = true;
    _messagesHidden = true;
  };
  for (size_t i = 0; i < all.size() && taken; ++i) {
    const QRect& tile = all[i];
    band.resize(size_t(size.width()) * size_t(tile.height()) * 4);
    _snapshotTile = SnapshotTile{size, devicePixelRatioF() * scale, tile};
    drawFrame();
    tileRows.resize(size_t(tile.width()) * size_t(tile.height()) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, tile.width(), tile.height(), GL_RGBA, GL_UNSIGNED_BYTE, tileRows.data());
    // OpenGL's rows go up, the picture's down.
    for (int row = 0; row < tile.height(); ++row)
      std::memcpy(band.data() + (size_t(tile.height() - 1 - row) * size_t(size.width()) + size_t(tile.x())) * 4,
                  tileRows.data() + size_t(row) * size_t(tile.width()) * 4, size_t(tile.width()) * 4);
    const bool bandDone = i + 1 == all.size() || all[i + 1].y() != tile.y();
    if (bandDone) {
      taken = take(size, tile.y(), tile.height(), band.data());
      if (i + 1 < all.size()) showProgress(i + 1);
    }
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
  if (busy) {
    QGuiApplication::restoreOverrideCursor();
    showMessage(QString(), 0);
  }
  return taken;
}
