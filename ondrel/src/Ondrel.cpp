#include "ondrel/Ondrel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <iterator>

#include "ondrel/CameraAnimator.h"
#include "ondrel/HelpWindow.h"

using ondrel::Camera;

Ondrel::Ondrel(QWidget* parent, const QGLWidget* shareWidget, Qt::WindowFlags flags)
    : QGLWidget(parent, shareWidget, flags), _camera(std::make_unique<Camera>()) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
}

Ondrel::~Ondrel() {
  if (_stage == Stage::Ready) saveStateToFile();
}

QSize Ondrel::sizeHint() const { return {600, 400}; }

void Ondrel::showEntireScene() {
  _camera->showEntireScene();
  _pivotMarkerShown = false;
  updateGL();
}

void Ondrel::setManipulatedFrame(ondrel::ManipulatedFrame* frame) {
  if (_dragged == _manipulatedFrame) _dragged = nullptr;
  _manipulatedFrame = frame;
}

void Ondrel::setAxisIsDrawn(bool draw) {
  _axisIsDrawn = draw;
  emit axisIsDrawnChanged(draw);
  updateGL();
}

void Ondrel::setGridIsDrawn(bool draw) {
  _gridIsDrawn = draw;
  emit gridIsDrawnChanged(draw);
  updateGL();
}

void Ondrel::setFPSIsDisplayed(bool display) {
  _fpsIsDisplayed = display;
  emit FPSIsDisplayedChanged(display);
  updateGL();
}

bool Ondrel::quadBuffered() const { return format().stereo(); }

void Ondrel::setStereoDisplay(bool stereo) {
  // Said every time, also when the fallback takes over, so the user knows why it is no
  // quad-buffered stereo.
  if (stereo && !quadBuffered()) qWarning("Stereo not supported on this display");
  if (stereo == _stereo) return;
  _stereo = stereo;
  emit stereoChanged(stereo);
  updateGL();
}

void Ondrel::setStereoFallback(StereoFallback fallback) {
  _stereoFallback = fallback;
  updateGL();
}

void Ondrel::fitScene() { showEntireScene(); }

void Ondrel::setFullScreen(bool fullScreen) {
  _fullScreen = fullScreen;
  QWidget* window = this->window();
  if (fullScreen)
    window->showFullScreen();
  else
    window->showNormal();
}

void Ondrel::help() {
  const bool first = !_helpWindow;
  if (first) _helpWindow = std::make_unique<ondrel::HelpWindow>();
  const QString title = window()->windowTitle();
  _helpWindow->setWindowTitle(title.isEmpty() ? tr("Help") : tr("%1 help").arg(title));
  _helpWindow->setPages(helpString(), keyboardString(), mouseString());
  // Beside the viewer, so neither hides the other at start.
  _helpWindow->showBeside(window(), first);
}

QWidget* Ondrel::helpWidget() const { return _helpWindow.get(); }

QString Ondrel::helpString() const { return tr("No help available."); }

QString Ondrel::stateFileName() const {
  if (!_stateFileName.isEmpty()) return _stateFileName;
  QString program = QCoreApplication::applicationName();
  if (program.isEmpty()) program = QStringLiteral("ondrel");
  return QStringLiteral(".%1.ondrel").arg(program);
}

bool Ondrel::isReady() const { return _stage == Stage::Ready || _stage == Stage::SavedOnClose; }

void Ondrel::updateGL() {
  if (isReady()) QGLWidget::updateGL();
}

void Ondrel::glInit() {
  switch (_stage) {
  case Stage::Created:
    // The first call comes from the resize that show() sends while the window is not yet on
    // screen. A dialog's event loop run from there lets the window system's first geometry
    // win over the preferred size, and one run from a paint event recurses into painting;
    // so the set-up waits for the event loop.
    _stage = Stage::SetUpScheduled;
    QMetaObject::invokeMethod(this, [this] { setUpFromEventLoop(); }, Qt::QueuedConnection);
    return;
  case Stage::SetUpScheduled:
  case Stage::Initializing:
    // Already on its way; or init() runs a nested event loop (a modal dialog), and a resize
    // from there must not start over.
    return;
  case Stage::Ready:
  case Stage::SavedOnClose:
    QGLWidget::glInit();
    return;
  }
}

void Ondrel::setUpFromEventLoop() {
  if (!isValid()) return;
  makeCurrent();
  QGLWidget::glInit();
  // Resizes before the context existed set no viewport; the window may have changed size
  // since (a dialog in init() runs the event loop), so take the size it has now.
  const qreal ratio = devicePixelRatioF();
  resizeGL(int(width() * ratio), int(height() * ratio));
  update();
}

void Ondrel::glDraw() {
  // Nothing is drawn before init() has run.
  if (!isReady()) return;
  QGLWidget::glDraw();
}

void Ondrel::initializeGL() {
  _stage = Stage::Initializing;
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  // A headlight: the light is given under the identity, so it moves with the camera.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat headlight[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, headlight);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  _camera->setScreenWidthAndHeight(width(), height());
  init();
  makeCurrent();
  _stage = Stage::Ready;
  emit viewerInitialized();
}

void Ondrel::resizeGL(int width, int height) {
  // Qt passes the size in device pixels; the camera works in widget pixels, as the mouse does.
  glViewport(0, 0, GLint(width), GLint(height));
  _camera->setScreenWidthAndHeight(this->width(), this->height());
}

void Ondrel::preDraw() {
  GLbitfield clear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  if (_eyeDrawn != Camera::Eye::Mono) {
    const bool left = _eyeDrawn == Camera::Eye::Left;
    // Where both eyes share one buffer, the first clears all of it and the second only depth.
    if (quadBuffered()) {
      glDrawBuffer(left ? GL_BACK_LEFT : GL_BACK_RIGHT);
    } else if (_stereoFallback == StereoFallback::Anaglyph) {
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      if (!left) clear = GL_DEPTH_BUFFER_BIT;
    } else {
      const qreal ratio = devicePixelRatioF();
      const GLint half = GLint(width() * ratio) / 2;
      glViewport(left ? 0 : half, 0, half, GLint(height() * ratio));
      if (!left) clear = GL_DEPTH_BUFFER_BIT;
    }
  }
  glClearColor(_backgroundColor.redF(), _backgroundColor.greenF(), _backgroundColor.blueF(), 1.0f);
  glClear(clear);
  // Anaglyph: the left eye writes red, the right eye green and blue.
  if (_eyeDrawn != Camera::Eye::Mono && !quadBuffered() && _stereoFallback == StereoFallback::Anaglyph) {
    const GLboolean left = _eyeDrawn == Camera::Eye::Left;
    glColorMask(left, !left, !left, GL_TRUE);
  }
  _camera->loadMatrices(_eyeDrawn);
}

void Ondrel::postDraw() {
  drawOverlays();
}

void Ondrel::drawView(Camera::Eye eye) {
  _eyeDrawn = eye;
  preDraw();
  if (_cameraIsManipulated)
    quickSketch();
  else
    draw();
  postDraw();
}

void Ondrel::drawFrame() {
  const bool sideBySide = _stereo && !quadBuffered() && _stereoFallback == StereoFallback::SideBySide;
  // Each half of a side-by-side frame is a view of its own width.
  _camera->setScreenWidthAndHeight(sideBySide ? width() / 2 : width(), height());
  // Given every frame: it also makes the GL driver look at the window's size again, so a
  // window resized while the driver held an older size draws right from the next frame on.
  const qreal ratio = devicePixelRatioF();
  glViewport(0, 0, GLint(width() * ratio), GLint(height() * ratio));
  if (_stereo) {
    drawView(Camera::Eye::Left);
    drawView(Camera::Eye::Right);
    if (quadBuffered()) glDrawBuffer(GL_BACK);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, GLint(width() * ratio), GLint(height() * ratio));
    _camera->setScreenWidthAndHeight(width(), height());
  } else {
    drawView(Camera::Eye::Mono);
  }
}

void Ondrel::paintGL() {
  QElapsedTimer timer;
  timer.start();
  drawFrame();
  countFrame(timer.nsecsElapsed());
  emit drawFinished(true);
}

void Ondrel::countFrame(qint64 nanoseconds) {
  _frameNanoseconds[_framesTimed % int(std::size(_frameNanoseconds))] = nanoseconds;
  ++_framesTimed;
}

double Ondrel::frameMilliseconds() const {
  const int count = std::min(_framesTimed, int(std::size(_frameNanoseconds)));
  if (count == 0) return 0.0;
  qint64 total = 0;
  for (int i = 0; i < count; ++i) total += _frameNanoseconds[i];
  return double(total) / double(count) / 1e6;
}

float Ondrel::currentFPS() const {
  const double ms = frameMilliseconds();
  return ms > 0.0 ? float(1000.0 / ms) : 0.0f;
}

std::optional<ondrel::Vec> Ondrel::pointUnderPixel(const QPoint& pixel) {
  if (!isReady()) return std::nullopt;
  makeCurrent();
  // The depth buffer still holds the frame last drawn (only colour buffers are swapped), so
  // what the user sees is read without drawing again and without calling draw() behind a
  // program's back.
  const qreal ratio = devicePixelRatioF();
  GLfloat depth = 1.0f;
  glReadPixels(GLint(pixel.x() * ratio), GLint((height() - 1 - pixel.y()) * ratio), 1, 1, GL_DEPTH_COMPONENT,
               GL_FLOAT, &depth);
  if (depth >= 1.0f) return std::nullopt;
  // The depth was sampled at the pixel's centre: the point is on the ray through it.
  return _camera->unprojectedCoordinatesOf(ondrel::Vec(float(pixel.x()) + 0.5f, float(pixel.y()) + 0.5f, depth));
}

void Ondrel::closeEvent(QCloseEvent* event) {
  // Saved here while the window still exists; the destructor saves only if no close came
  // (a failed save has said why once already).
  if (isReady()) {
    saveStateToFile();
    _stage = Stage::SavedOnClose;
  }
  // The help window belongs to its viewer: the program ends with the viewer, not with
  // whichever window is left.
  if (_helpWindow) _helpWindow->close();
  QGLWidget::closeEvent(event);
}

bool Ondrel::saveSnapshot(const QString& fileName) {
  const QImage image = renderFrame();
  if (image.isNull() || !image.save(fileName)) {
    qWarning("Ondrel: cannot save a snapshot to %s", qPrintable(QFileInfo(fileName).absoluteFilePath()));
    return false;
  }
  return true;
}

void Ondrel::saveNumberedSnapshot() {
  QString program = QCoreApplication::applicationName();
  if (program.isEmpty()) program = QStringLiteral("ondrel");
  for (int n = 0; n < 10000; ++n) {
    const QString name = QStringLiteral("%1-%2.png").arg(program).arg(n, 4, 10, QLatin1Char('0'));
    if (QFileInfo::exists(name)) continue;
    if (saveSnapshot(name)) qInfo("Snapshot saved to %s", qPrintable(QFileInfo(name).absoluteFilePath()));
    return;
  }
  qWarning("Ondrel: no free snapshot name left in %s", qPrintable(QDir::currentPath()));
}

QImage Ondrel::renderFrame() {
  makeCurrent();
  paintGL();
  glFinish();
  const QImage image = grabFrameBuffer();
  swapBuffers();
  return image;
}
