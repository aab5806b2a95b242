#include "ondrel/Ondrel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "ondrel/HelpWindow.h"

using ondrel::Camera;

namespace {
qint64 monotonicMilliseconds() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}
}  // namespace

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

void Ondrel::setStereoDisplay(bool stereo) {
  if (stereo && !format().stereo()) {
    qWarning("Stereo not supported on this display");
    stereo = false;
  }
  if (stereo == _stereo) return;
  _stereo = stereo;
  emit stereoChanged(stereo);
  updateGL();
}

void Ondrel::setFullScreen(bool fullScreen) {
  _fullScreen = fullScreen;
  QWidget* window = this->window();
  if (fullScreen)
    window->showFullScreen();
  else
    window->showNormal();
}

void Ondrel::help() {
  if (!_helpWindow) {
    _helpWindow = std::make_unique<ondrel::HelpWindow>();
    // Beside the viewer, so neither hides the other at start.
    const QRect frame = window()->frameGeometry();
    _helpWindow->move(frame.right() + 10, frame.top());
  }
  const QString title = window()->windowTitle();
  _helpWindow->setWindowTitle(title.isEmpty() ? tr("Help") : tr("%1 help").arg(title));
  _helpWindow->setPages(helpString(), keyboardString(), mouseString());
  _helpWindow->show();
  _helpWindow->raise();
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
  if (_eyeDrawn != Camera::Eye::Mono) glDrawBuffer(_eyeDrawn == Camera::Eye::Left ? GL_BACK_LEFT : GL_BACK_RIGHT);
  glClearColor(_backgroundColor.redF(), _backgroundColor.greenF(), _backgroundColor.blueF(), 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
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

void Ondrel::paintGL() {
  _camera->setScreenWidthAndHeight(width(), height());
  // Given every frame: it also makes the GL driver look at the window's size again, so a
  // window resized while the driver held an older size draws right from the next frame on.
  const qreal ratio = devicePixelRatioF();
  glViewport(0, 0, GLint(width() * ratio), GLint(height() * ratio));
  if (_stereo) {
    drawView(Camera::Eye::Left);
    drawView(Camera::Eye::Right);
    glDrawBuffer(GL_BACK);
  } else {
    drawView(Camera::Eye::Mono);
  }
  countFrame();
  emit drawFinished(true);
}

void Ondrel::countFrame() {
  const qint64 now = monotonicMilliseconds();
  if (_fpsWindowStart < 0) _fpsWindowStart = now;
  ++_framesThisSecond;
  if (now - _fpsWindowStart >= 1000) {
    _fps = 1000.0f * float(_framesThisSecond) / float(now - _fpsWindowStart);
    _framesThisSecond = 0;
    _fpsWindowStart = now;
  }
}

void Ondrel::closeEvent(QCloseEvent* event) {
  // Saved here while the window still exists; the destructor saves only if this did not.
  if (isReady() && saveStateToFile()) _stage = Stage::SavedOnClose;
  QGLWidget::closeEvent(event);
}

QImage Ondrel::renderFrame() {
  makeCurrent();
  paintGL();
  glFinish();
  const QImage image = grabFrameBuffer();
  swapBuffers();
  return image;
}
