#include "ondrel/Ondrel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "GizmoWidget.h"
#include "ondrel/CameraAnimator.h"
#include "ondrel/HelpWindow.h"
#include "ondrel/SnapshotTiles.h"

using ondrel::Camera;

Ondrel::Ondrel(QWidget* parent, const QOpenGLWidget* shareWidget, Qt::WindowFlags flags)
    : QOpenGLWidget(parent, flags), _camera(std::make_unique<Camera>()), _shareWidget(shareWidget) {
  // The framebuffer object keeps its pixels until the next frame: a frame updateGL() drew is
  // still there when Qt composes the window, and the depth read under the cursor finds it.
  setUpdateBehavior(QOpenGLWidget::PartialUpdate);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  _gizmo = new ondrel::GizmoWidget(
      this, [this] { return _camera->orientation(); }, [this](ondrel::StandardView view) { showStandardView(view); });
  _messageTimer.setSingleShot(true);
  connect(&_messageTimer, &QTimer::timeout, this, [this] {
    updateGL();
    scheduleMessageFrame();
  });
}

Ondrel::~Ondrel() {
  if (_stage != Stage::Ready) return;
  // Going away: the save says nothing in the window.
  _stage = Stage::SavedOnClose;
  saveStateToFile();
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

bool Ondrel::quadBufferedStereo() const {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  // From Qt 6.5 the widget draws into a left and a right buffer when its format asks for
  // stereo and the context got it; paintGL() is then called once for each.
  return format().stereo() && context() && context()->format().stereo();
#else
  // Earlier, the widget's framebuffer object has one colour buffer, whatever the context has.
  return false;
#endif
}

void Ondrel::setStereoDisplay(bool stereo) {
  // Said every time, also when the fallback takes over, so the user knows why it is no
  // quad-buffered stereo.
  if (stereo && !quadBufferedStereo()) {
    qWarning("Stereo not supported on this display");
    showMessage(_stereoFallback == StereoFallback::Anaglyph
                    ? tr("Stereo not supported on this display: shown as a red-cyan anaglyph")
                    : tr("Stereo not supported on this display: shown side by side"),
                4000);
  }
  if (stereo == _stereo) return;
  _stereo = stereo;
  emit stereoChanged(stereo);
  updateGL();
}

void Ondrel::setStereoFallback(StereoFallback fallback) {
  _stereoFallback = fallback;
  updateGL();
}

void Ondrel::fitScene() {
  stopPath();
  recordView();
  showEntireScene();
  recordView();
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
  if (!isReady() || !isValid()) return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  // Each eye has its own buffer, drawn in turn from paintGL(): Qt draws both on its next paint.
  if (quadBufferedStereo()) {
    update();
    return;
  }
#endif
  // Asked from within a frame (a setter called by draw()): that frame is drawn already, so the
  // next one is queued rather than nested.
  if (_painting) {
    update();
    return;
  }
  // Drawn now into the framebuffer object; Qt composes it into the window on its next paint,
  // which does not draw it again. (QWidget::repaint() would not do: Qt 6 defers a repaint that
  // comes less than a screen refresh after the window was last composed.)
  makeCurrent();
  paintFrame();
  _drawnAhead = drawTarget();
  update();
}

Ondrel::DrawTarget Ondrel::drawTarget() const { return {defaultFramebufferObject(), deviceSize()}; }

QSize Ondrel::deviceSize() const {
  // As QOpenGLWidget sizes its framebuffer object, rounded to the nearest pixel.
  return size() * devicePixelRatioF();
}

void Ondrel::initializeGL() {
  setUpOpenGLState();
  if (_stage != Stage::Created) return;  // a new context (another window): init() ran already
  // initializeGL() comes from the resize or paint that show() sends while the window is not yet
  // on screen. A dialog's event loop run from there lets the window system's first geometry win
  // over the preferred size, and one run from a paint event recurses into painting; so init()
  // waits for the event loop.
  _stage = Stage::SetUpScheduled;
  QMetaObject::invokeMethod(this, [this] { setUpFromEventLoop(); }, Qt::QueuedConnection);
}

void Ondrel::setUpOpenGLState() {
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
}

void Ondrel::setUpFromEventLoop() {
  if (!isValid()) return;
  makeCurrent();
  _stage = Stage::Initializing;
  warnIfNotSharing();
  // The window may have changed size since the context was made.
  _camera->setScreenWidthAndHeight(width(), height());
  init();
  // A dialog in init() runs the event loop, which may leave another context current.
  makeCurrent();
  _stage = Stage::Ready;
  emit viewerInitialized();
  update();
}

void Ondrel::warnIfNotSharing() const {
  if (!_shareWidget) return;
  const QOpenGLContext* other = _shareWidget->context();
  const bool sharing = other ? QOpenGLContext::areSharing(context(), const_cast<QOpenGLContext*>(other))
                             : QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts) ||
                                   _shareWidget->window() == window();
  if (!sharing)
    qWarning("Ondrel: this viewer cannot share OpenGL objects with the widget given; viewers in "
             "different windows share when Qt::AA_ShareOpenGLContexts is set before the QApplication is made");
}

void Ondrel::resizeGL(int width, int height) {
  // Widget pixels, as the mouse gives them; the viewport, in the framebuffer's pixels, is set
  // with every frame. Qt has made a new framebuffer object: nothing drawn ahead is in it.
  _camera->setScreenWidthAndHeight(width, height);
  _drawnAhead.reset();
}

void Ondrel::preDraw() {
  GLbitfield clear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  if (_eyeDrawn != Camera::Eye::Mono) {
    const bool left = _eyeDrawn == Camera::Eye::Left;
    // With quad buffers each eye has a framebuffer of its own, bound before paintGL(), and
    // clears all of it. Where both eyes share one buffer, the first clears all of it and the
    // second only depth.
    if (!usesQuadBuffers()) {
      if (!left) clear = GL_DEPTH_BUFFER_BIT;
      if (_stereoFallback == StereoFallback::Anaglyph) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      } else {
        const QSize frame = frameSize();
        const int half = frame.width() / 2;
        setViewRegion(QRect(left ? 0 : half, 0, half, frame.height()));
      }
    }
  }
  // A snapshot may leave the background out: alpha 0 where nothing is drawn.
  const float alpha = _snapshotTile && _transparentSnapshotBackground ? 0.0f : 1.0f;
  glClearColor(_backgroundColor.redF() * alpha, _backgroundColor.greenF() * alpha, _backgroundColor.blueF() * alpha,
               alpha);
  glClear(clear);
  // Anaglyph: the left eye writes red, the right eye green and blue.
  if (_eyeDrawn != Camera::Eye::Mono && !usesQuadBuffers() && _stereoFallback == StereoFallback::Anaglyph) {
    const GLboolean left = _eyeDrawn == Camera::Eye::Left;
    glColorMask(left, !left, !left, GL_TRUE);
  }
  _camera->loadMatrices(_eyeDrawn);
  narrowProjection();
}

void Ondrel::postDraw() {
  drawOverlays();
}

void Ondrel::drawView(Camera::Eye eye) {
  _eyeDrawn = eye;
  _queuedText.clear();
  _queueingText = true;
  preDraw();
  if (_cameraIsManipulated)
    quickSketch();
  else
    draw();
  postDraw();
  _queueingText = false;
  drawQueuedText();
}

void Ondrel::drawFrame() {
  const bool sideBySide = _stereo && !usesQuadBuffers() && _stereoFallback == StereoFallback::SideBySide;
  // Each half of a side-by-side frame is a view of its own width.
  _camera->setScreenWidthAndHeight(sideBySide ? width() / 2 : width(), height());
  // The framebuffer is in device pixels, the camera in widget pixels.
  const QRect whole(QPoint(0, 0), frameSize());
  setViewRegion(whole);
  if (_stereo) {
    drawView(Camera::Eye::Left);
    drawView(Camera::Eye::Right);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    setViewRegion(whole);
    _camera->setScreenWidthAndHeight(width(), height());
  } else {
    drawView(Camera::Eye::Mono);
  }
}

void Ondrel::setViewRegion(const QRect& region) {
  _narrowing = bool(_snapshotTile);
  if (!_narrowing) {
    glViewport(region.x(), region.y(), region.width(), region.height());
    return;
  }
  // The tile in the same pixels as region, y up; the viewport is the part of region in it.
  const QRect& tile = _snapshotTile->tile;
  const QRect tileUp(tile.x(), _snapshotTile->picture.height() - tile.y() - tile.height(), tile.width(), tile.height());
  const QRect part = region & tileUp;
  _viewNarrowing = ondrel::SnapshotTiles::narrowing(region, part);
  glViewport(part.x() - tileUp.x(), part.y() - tileUp.y(), part.width(), part.height());
}

void Ondrel::narrowProjection() const {
  if (!_narrowing) return;
  GLint mode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glMatrixMode(GL_PROJECTION);
  double projection[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glLoadMatrixd(_viewNarrowing.data());
  glMultMatrixd(projection);
  glMatrixMode(GLenum(mode));
}

void Ondrel::paintGL() {
  if (!isReady()) {
    // Before init() the window shows the background, not whatever the framebuffer held.
    glClearColor(_backgroundColor.redF(), _backgroundColor.greenF(), _backgroundColor.blueF(), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  // The frame updateGL() drew is still in this framebuffer: Qt only composes it now.
  const bool drawnAhead = _drawnAhead && *_drawnAhead == drawTarget();
  _drawnAhead.reset();
  if (!drawnAhead) paintFrame();
}

void Ondrel::paintFrame() {
  QElapsedTimer timer;
  timer.start();
  _painting = true;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  if (quadBufferedStereo()) {
    // Called once for the left buffer, then once for the right one.
    const bool left = currentTargetBuffer() == QOpenGLWidget::LeftBuffer;
    const QSize device = deviceSize();
    glViewport(0, 0, device.width(), device.height());
    _camera->setScreenWidthAndHeight(width(), height());
    drawView(_stereo ? (left ? Camera::Eye::Left : Camera::Eye::Right) : Camera::Eye::Mono);
    _painting = false;
    if (left) {
      _leftEyeNanoseconds = timer.nsecsElapsed();
      return;
    }
    countFrame(_leftEyeNanoseconds + timer.nsecsElapsed());
    emit drawFinished(true);
    return;
  }
#endif
  drawFrame();
  _painting = false;
  // Shown, the time is the whole frame's, the GL's work included, not only its submission.
  const bool measuring = _fpsIsDisplayed;
  if (measuring) glFinish();
  const bool hadMeasure = _frameTimes.hasMeasure();
  countFrame(timer.nsecsElapsed());
  emit drawFinished(true);
  // The frame just drawn could not show a time yet: one more frame shows the one it took.
  if (measuring && !hadMeasure) update();
}

void Ondrel::countFrame(qint64 nanoseconds) { _frameTimes.add(nanoseconds); }

double Ondrel::frameMilliseconds() const { return _frameTimes.milliseconds(); }

float Ondrel::currentFPS() const { return float(_frameTimes.framesPerSecond()); }

std::optional<ondrel::Vec> Ondrel::pointUnderPixel(const QPoint& pixel) { return pointUnder(QPointF(pixel)); }

std::optional<ondrel::Vec> Ondrel::pointUnder(const QPointF& position) {
  if (!isReady()) return std::nullopt;
  makeCurrent();
  // The framebuffer object's depth buffer still holds the frame last drawn, so what the user
  // sees is read without drawing again and without calling draw() behind a program's back.
  // The device pixel that holds the position; the small margin keeps a position given in
  // device pixels divided by the ratio (1.5: thirds) on its own pixel.
  const qreal ratio = devicePixelRatioF();
  const QSize device = deviceSize();
  const int column = int(std::floor(position.x() * ratio + 1e-6));
  const int row = device.height() - 1 - int(std::floor(position.y() * ratio + 1e-6));
  if (column < 0 || row < 0 || column >= device.width() || row >= device.height()) return std::nullopt;
  GLfloat depth = 1.0f;
  glReadPixels(column, row, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  if (depth >= 1.0f) return std::nullopt;
  return _camera->unprojectedCoordinatesOf(ondrel::Vec(float(position.x()), float(position.y()), depth));
}

void Ondrel::closeEvent(QCloseEvent* event) {
  // Saved here while the window still exists; the destructor saves only if no close came
  // (a failed save has said why once already).
  if (isReady()) {
    // Set first: a window that closes has no room for the save's message.
    _stage = Stage::SavedOnClose;
    saveStateToFile();
  }
  // The help window belongs to its viewer: the program ends with the viewer, not with
  // whichever window is left.
  if (_helpWindow) _helpWindow->close();
  QOpenGLWidget::closeEvent(event);
}
