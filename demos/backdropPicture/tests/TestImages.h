// Image files written by the tests themselves: four flat quadrants of known colours, so a
// rendered frame shows which corner of the picture lands where.
#pragma once

#include <QColor>
#include <QSize>
#include <QString>

namespace testimages {

// Quadrant colours of every picture, by the picture's corner.
const QColor topLeft(255, 0, 0);
const QColor topRight(0, 255, 0);
const QColor bottomLeft(0, 0, 255);
const QColor bottomRight(255, 255, 0);

// Writes a picture of size in format ("png", "jpg", "xpm") into folder; returns its path.
QString writeQuadrants(const QString& folder, QSize size, const char* format);
// A copy of a good PNG cut off after its first bytes.
QString writeTruncatedPng(const QString& folder);
// A text file that only claims to be a picture by its name.
QString writeTextAsPng(const QString& folder);
// An empty file with an image suffix.
QString writeEmptyJpg(const QString& folder);

}  // namespace testimages
