#include "Viewer.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <thread>

#include "HelixRibbon.h"
#include "TextureSize.h"

QString Viewer::askForImageFile(QWidget* parent) {
  return QFileDialog::getOpenFileName(parent, "Select an image", ".", "Images (*.png *.xpm *.jpg)");
}

void Viewer::init() {
  restoreStateFromFile();

  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

  imageExtentS = 1.0f;
  imageExtentT = 1.0f;
  backdropShown = true;

  setKeyDescription(Qt::Key_L, "Loads a new background image");
  setKeyDescription(Qt::Key_B, "Toggles background display");

  loadBackdropImage();
  help();
  qWarning("fin init");
}

int Viewer::textureLimit() {
  makeCurrent();
  GLint glMaximum = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glMaximum);
  int longestScreenSide = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QSize pixels = screen->size() * screen->devicePixelRatio();
    longestScreenSide = std::max({longestScreenSide, pixels.width(), pixels.height()});
  }
  return textureSideLimit(glMaximum, longestScreenSide);
}

QImage Viewer::readAside(const QString& name, int limit, QSize* fileSize) {
  // A large picture takes seconds to decode: it is read on a thread of its own while the window
  // stays painted (the dialog gone), with a wait cursor and a message; input waits meanwhile.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  showMessage(QString("Loading %1 ...").arg(QFileInfo(name).fileName()), 600000);
  std::atomic<bool> done{false};
  QImage image;
  std::thread reading([&] {
    QImageReader reader(name);
    *fileSize = reader.size();
    const QSize readSize = cappedImageSize(*fileSize, limit);
    if (fileSize->isValid() && readSize != *fileSize) reader.setScaledSize(readSize);
    image = reader.read();
    done = true;
  });
  while (!done) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  reading.join();
  showMessage(QString(), 0);
  QApplication::restoreOverrideCursor();
  return image;
}

void Viewer::loadBackdropImage() {
  const QString name = _chooseImageFile(this);
  if (name.isEmpty()) return;

  // A picture larger than any texture we would make is scaled down while it is decoded, so a
  // huge file never sits in memory at full size.
  const int limit = textureLimit();
  QSize fileSize;
  QImage image = readAside(name, limit, &fileSize);
  if (image.isNull()) {
    qWarning("Unable to load file, unsupported file format");
    showMessage(QString("Cannot load %1: not a picture this program reads").arg(QFileInfo(name).fileName()), 6000);
    return;
  }
  const QSize original = fileSize.isValid() ? fileSize : image.size();
  qWarning("Loading %s, %dx%d pixels", name.toLatin1().constData(), original.width(), original.height());
  // A reader that cannot scale while decoding hands the full picture back: scale it once here.
  const QSize capped = cappedImageSize(image.size(), limit);
  if (image.size() != capped) image = image.scaled(capped, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (image.size() != original)
    qWarning("Image scaled down to %dx%d pixels to fit the largest texture", image.width(), image.height());

  const int textureWidth = textureDimensionFor(image.width());
  const int textureHeight = textureDimensionFor(image.height());
  imageExtentS = float(image.width()) / float(textureWidth);
  imageExtentT = float(image.height()) / float(textureHeight);
  if (image.width() != textureWidth || image.height() != textureHeight) {
    qWarning("Image size set to %dx%d pixels", textureWidth, textureHeight);
    // Padding, not scaling: the picture stays in the top-left corner, the rest is zero.
    image = image.copy(0, 0, textureWidth, textureHeight);
  }

  const QImage texture = convertToGLFormat(image);
  // The dialog ran an event loop of its own, which may have left another context current.
  makeCurrent();
  glTexImage2D(GL_TEXTURE_2D, 0, 4, texture.width(), texture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               texture.bits());
}

void Viewer::draw() {
  drawBackdrop();
  drawHelixRibbon(Precision::Double, Precision::Double);
}

void Viewer::drawBackdrop() {
  if (!backdropShown) return;

  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glColor3f(1.0f, 1.0f, 1.0f);

  startScreenCoordinatesSystem(true);
  // The texture's rows run bottom-up, so the picture's top edge is at t = 1.
  const float bottomT = 1.0f - imageExtentT;
  glNormal3f(0.0f, 0.0f, 1.0f);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, bottomT);
  glVertex2i(0, 0);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2i(0, height());
  glTexCoord2f(imageExtentS, 1.0f);
  glVertex2i(width(), height());
  glTexCoord2f(imageExtentS, bottomT);
  glVertex2i(width(), 0);
  glEnd();
  stopScreenCoordinatesSystem();

  // The scene drawn next must never hide behind the picture.
  glClear(GL_DEPTH_BUFFER_BIT);

  glDisable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
}

void Viewer::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
  case Qt::Key_B:
    backdropShown = !backdropShown;
    updateGL();
    break;
  case Qt::Key_L:
    loadBackdropImage();
    break;
  default:
    Ondrel::keyPressEvent(event);
  }
}

QString Viewer::helpString() const {
  QString text("<h2>B a c k d r o p P i c t u r e</h2>");
  text += "This example is derived from <i>binocularScene</i>, which shows the same spiral ribbon.<br><br>";
  text += "It displays a background image in the viewer using a texture.<br><br>";
  text += "Press <b>L</b> to load a new image, and <b>B</b> to toggle the background display.";
  return text;
}
