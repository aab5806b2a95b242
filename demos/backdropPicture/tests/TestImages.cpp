/*
 * Writes test picture files into a folder and returns their paths: pictures of four flat quadrants
 * saved through QImage, and broken files (a truncated PNG, text under a .png name, an empty .jpg)
 * written byte for byte through writeBytes. Any open, write or save that fails stops the run with
 * qFatal.
 */
#include "TestImages.h"

#include <QFile>
#include <QImage>

namespace testimages {

namespace {
QColor quadrantColour(int x, int y, QSize size) {
  // Rounding up gives an odd middle column or row to the left or top: a width of 9 gives (9 + 1) /
  // 2 = 5, so columns 0 to 4 are left.
  const bool left = x < (size.width() + 1) / 2;
  const bool top = y < (size.height() + 1) / 2;
  if (top) return left ? topLeft : topRight;
  return left ? bottomLeft : bottomRight;
}

QString writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A short write counts as a failure, as a failed open does.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
  return path;
}
}  // namespace

QString writeQuadrants(const QString& folder, QSize size, const char* format) {
  QImage image(size, QImage::Format_RGB32);
  // Straight into the rows: pictures of many megapixels are written too.
  for (int y = 0; y < size.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) row[x] = quadrantColour(x, y, size).rgb();
  }
  const QString path = QString("%1/quadrants-%2x%3.%4").arg(folder).arg(size.width()).arg(size.height()).arg(format);
  // PNG is lossless at any compression; JPEG at its best quality keeps the flat colours.
  const int quality = QByteArray(format) == "png" ? -1 : 100;
  if (!image.save(path, format, quality)) qFatal("cannot save %s", qPrintable(path));
  return path;
}

QString writeTruncatedPng(const QString& folder) {
  QFile good(writeQuadrants(folder, {64, 64}, "png"));
  if (!good.open(QIODevice::ReadOnly)) qFatal("cannot read back %s", qPrintable(good.fileName()));
  const QByteArray bytes = good.readAll();
  // Keeps only the first third of the good 64 × 64 file's bytes.
  return writeBytes(folder + "/truncated.png", bytes.left(bytes.size() / 3));
}

QString writeTextAsPng(const QString& folder) {
  return writeBytes(folder + "/notes.png", "These are not the pixels you are looking for.\n");
}

QString writeEmptyJpg(const QString& folder) { return writeBytes(folder + "/empty.jpg", QByteArray()); }

}  // namespace testimages
