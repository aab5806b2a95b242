// The viewer widget: an OpenGL window onto a 3D scene that the user turns, moves and zooms
// with the mouse. Programs derive from it and override init(), draw() and the other hooks.
// It builds against Qt 6 and Qt 5.15 alike.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMap>
#include <QOpenGLWidget>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <GL/gl.h>

#include <memory>
#include <vector>
#include <optional>

#include "Camera.h"
#include "Drawing.h"
#include "FrameTimeMeter.h"
#include "ManipulatedFrame.h"
#include "StandardView.h"
#include "Vec.h"

namespace ondrel {
class CameraAnimator;
class HelpWindow;
}

class Ondrel : public QOpenGLWidget {
  Q_OBJECT

public:
  // Textures and other OpenGL objects are shared with shareWidget's context, the Qt way: all
  // viewers in one top-level window share, and viewers in different windows share when the
  // program sets Qt::AA_ShareOpenGLContexts before it makes its QApplication. A viewer that
  // cannot share with shareWidget says so once it is set up.
  explicit Ondrel(QWidget* parent = nullptr, const QOpenGLWidget* shareWidget = nullptr,
                  Qt::WindowFlags flags = {});
  ~Ondrel() override;

  // 600 by 400 pixels.
  QSize sizeHint() const override;

  ondrel::Camera* camera() const { return _camera.get(); }
  float sceneRadius() const { return _camera->sceneRadius(); }
  ondrel::Vec sceneCenter() const { return _camera->sceneCenter(); }
  virtual void setSceneRadius(float radius) { _camera->setSceneRadius(radius); }
  virtual void setSceneCenter(const ondrel::Vec& center) { _camera->setSceneCenter(center); }
  // Frames the whole scene sphere and redraws.
  void showEntireScene();

  // The frame that the mouse moves while Control is held; not owned, null for none.
  ondrel::ManipulatedFrame* manipulatedFrame() const { return _manipulatedFrame; }
  void setManipulatedFrame(ondrel::ManipulatedFrame* frame);
  // True while a mouse drag moves the camera: frames are then drawn with quickSketch().
  bool cameraIsManipulated() const { return _cameraIsManipulated; }

  bool axisIsDrawn() const { return _axisIsDrawn; }
  bool gridIsDrawn() const { return _gridIsDrawn; }
  bool FPSIsDisplayed() const { return _fpsIsDisplayed; }
  bool displaysInStereo() const { return _stereo; }
  bool isFullScreen() const { return _fullScreen; }
  // True once init() has run: only then do the setters redraw.
  bool isReady() const;
  // The rate the last frames' drawing time implies, in frames per second (0 before any frame).
  float currentFPS() const;
  // Mean time the last frames took to draw, in milliseconds.
  double frameMilliseconds() const;

  QColor foregroundColor() const { return _foregroundColor; }
  QColor backgroundColor() const { return _backgroundColor; }
  void setForegroundColor(const QColor& color) { _foregroundColor = color; }
  void setBackgroundColor(const QColor& color) { _backgroundColor = color; }

  // Text at pixel (x, y), x from the left edge and y down from the top (the baseline), in the
  // current colour; drawn at the screen's own resolution, so it stays sharp when scaled.
  virtual void drawText(int x, int y, const QString& text, const QFont& font = QFont());
  // Sets the current OpenGL colour to color.
  void qglColor(const QColor& color) const;
  // The image as 32-bit RGBA (straight alpha), its bottom row first: what glTexImage2D takes
  // for GL_RGBA and GL_UNSIGNED_BYTE.
  static QImage convertToGLFormat(const QImage& image);
  // The widget's size in the framebuffer's pixels: its size times the device pixel ratio.
  QSize deviceSize() const;
  // Until stopScreenCoordinatesSystem(), vertices are window pixels; upward puts the origin
  // at the bottom-left with y up, otherwise at the top-left with y down.
  void startScreenCoordinatesSystem(bool upward = false) const;
  // Puts back the matrices current before startScreenCoordinatesSystem().
  void stopScreenCoordinatesSystem() const;

  // The library's drawing helpers (ondrel/Drawing.h), reachable through the widget.
  static void drawArrow(float length = 1.0f, float radius = -1.0f, int nbSubdivisions = 12) {
    ondrel::drawArrow(length, radius, nbSubdivisions);
  }
  static void drawAxis(float length = 1.0f) { ondrel::drawAxis(length); }
  static void drawGrid(float size = 1.0f, int nbSubdivisions = 10) { ondrel::drawGrid(size, nbSubdivisions); }

  // The text the help window shows for key; a demo's text replaces the library's own.
  void setKeyDescription(int key, const QString& description);
  QString keyDescription(int key) const { return _keyDescriptions.value(key); }

  // Rich text of the help window's first page.
  virtual QString helpString() const;
  // Rich text tables of the keyboard and mouse pages.
  virtual QString keyboardString() const;
  virtual QString mouseString() const;
  virtual QString mouseBindingsString() const { return mouseString(); }
  virtual QString shortcutBindingsString() const { return keyboardString(); }
  // The help window, once help() has made it.
  QWidget* helpWidget() const;

  // The per-program state file in the working directory, ".<program>.ondrel" by default.
  QString stateFileName() const;
  void setStateFileName(const QString& name) { _stateFileName = name; }
  // Reads the camera pose and the options back; false when there is no file or it is
  // damaged (then a warning is printed and nothing changes).
  virtual bool restoreStateFromFile();
  // Writes the whole file or nothing; false (with a warning) when it cannot.
  virtual bool saveStateToFile();

  // Draws one frame and returns its pixels, at the framebuffer's size (device pixels).
  QImage renderFrame();
  // Writes the current frame as an image, PNG or JPEG by the name's extension; false (with a
  // warning) when it cannot.
  bool saveSnapshot(const QString& fileName);
  // The world point drawn at pixel (window coordinates, y down) in the frame last drawn, read
  // from its depth buffer; nothing when the background is there.
  std::optional<ondrel::Vec> pointUnderPixel(const QPoint& pixel);

  // How stereo shows where the display has no quad buffers: red (left eye) and cyan
  // (right eye) in one picture, or the two eyes side by side.
  enum class StereoFallback { Anaglyph, SideBySide };
  StereoFallback stereoFallback() const { return _stereoFallback; }
  void setStereoFallback(StereoFallback fallback);

  // Picking: runs beginSelection, drawWithNames, endSelection and postSelection for the
  // pixel point; selectedName() is then the nearest name drawn there, -1 for none.
  virtual void select(const QPoint& point);
  int selectedName() const { return _selectedName; }

  // Views, projections and camera paths (OndrelNavigation.cpp).
  // Flies the camera in about 0.3 s to the whole scene seen from one side.
  void showStandardView(ondrel::StandardView view);
  // Adds where the camera is now as the last key of path number (1 to 12), a second after the
  // key before it; the path is kept in the state file.
  void addKeyToPath(int number);
  // Plays path number from its start, once or round and round as the path says.
  void playPath(int number);
  void stopPath();
  bool isPlayingPath() const;
  // The number of the path playing, 0 for none.
  int playingPath() const { return isPlayingPath() ? _playingPath : 0; }
  void setPathLooped(int number, bool looped);
  void deletePath(int number);
  // Draws path number played at framesPerSecond, one frame per picture, into folder as
  // frame-00000.png, frame-00001.png and so on; false (with a warning) when it cannot.
  bool savePathFrames(int number, const QString& folder, int framesPerSecond);

public slots:
  // Trackball or turntable: how a left drag turns the camera.
  void toggleNavigationStyle();
  // Perspective or orthographic, the pivot's plane keeping its size on screen.
  void toggleProjection();
  void setAxisIsDrawn(bool draw = true);
  void toggleAxisIsDrawn() { setAxisIsDrawn(!_axisIsDrawn); }
  void setGridIsDrawn(bool draw = true);
  void toggleGridIsDrawn() { setGridIsDrawn(!_gridIsDrawn); }
  void setFPSIsDisplayed(bool display = true);
  void toggleFPSIsDisplayed() { setFPSIsDisplayed(!_fpsIsDisplayed); }
  // Draws each frame once per eye into the left and right back buffers; where the context
  // has none, warns "Stereo not supported on this display" and shows the eyes through the
  // stereo fallback instead.
  void setStereoDisplay(bool stereo = true);
  // True where each eye is drawn into a buffer of its own: built against Qt 6.5 or later, on a
  // display that gave the context stereo buffers.
  bool quadBufferedStereo() const;
  void toggleStereoDisplay() { setStereoDisplay(!_stereo); }
  void setFullScreen(bool fullScreen = true);
  void toggleFullScreen() { setFullScreen(!_fullScreen); }
  // Opens (or raises) the help window.
  virtual void help();
  // Frames the whole scene and makes its centre the pivot again: the way back from a lost view.
  void fitScene();
  // Saves a snapshot as <program>-NNNN.png in the working directory, never over an older one.
  void saveNumberedSnapshot();
  virtual void animate() { emit animateNeeded(); }
  // Redraws now, once init() has run.
  void updateGL();

signals:
  void viewerInitialized();
  void axisIsDrawnChanged(bool drawn);
  void gridIsDrawnChanged(bool drawn);
  void FPSIsDisplayedChanged(bool displayed);
  void stereoChanged(bool on);
  void animateNeeded();
  // Emitted after each complete frame.
  void drawFinished(bool automatic);

protected:
  // The library's key bindings; keys it does not bind are ignored (passed to the parent).
  void keyPressEvent(QKeyEvent* event) override;
  // Once, with the context current, before the first frame.
  virtual void init() {}
  // The scene, in world coordinates, lit, with the current colour feeding the material.
  virtual void draw() {}
  // Drawn instead of draw() while the camera is being moved.
  virtual void quickSketch() { draw(); }
  virtual void beginSelection(const QPoint& point);
  virtual void drawWithNames() {}
  virtual void endSelection(const QPoint& point);
  virtual void postSelection(const QPoint& point) { (void)point; }

  // What every view does around draw(): clear and load the camera of the eye being drawn;
  // then the overlays.
  virtual void preDraw();
  virtual void postDraw();
  // One view of the frame: the whole of it in mono, or one eye's buffer in stereo.
  void drawView(ondrel::Camera::Eye eye);

  // The context is made: the library's OpenGL state, and init() queued for the event loop.
  void initializeGL() override;
  void resizeGL(int width, int height) override;
  void paintGL() override;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  // The widget's life: shown, set up from the event loop, init() running, drawing; and,
  // once the close has saved the state, drawing still but with nothing left to save.
  enum class Stage { Created, SetUpScheduled, Initializing, Ready, SavedOnClose };

  // Where a frame is drawn: the framebuffer object and its size.
  struct DrawTarget {
    GLuint framebuffer;
    QSize size;
    bool operator==(const DrawTarget& other) const { return framebuffer == other.framebuffer && size == other.size; }
  };
  DrawTarget drawTarget() const;
  // One frame, timed, then drawFinished().
  void paintFrame();
  void setUpOpenGLState();
  void setUpFromEventLoop();
  void warnIfNotSharing() const;
  void drawFrame();
  void drawOverlays();
  void displayFPS();
  // Text given to drawText() while a view is drawn waits for the end of the view and is then
  // drawn over everything, the library's overlays included.
  struct QueuedText {
    QPoint origin;
    QString text;
    QFont font;
    float colour[4];
  };
  void drawQueuedText();
  // Where a line of the library's own text goes: the first window corner where it covers none
  // of the program's text; nothing when no corner is free.
  std::optional<QPoint> freeCornerFor(const QString& text, const QFont& font) const;
  std::vector<QueuedText> _queuedText;
  bool _queueingText{};
  void drawPivotMarker();
  void countFrame(qint64 nanoseconds);
  // The world point drawn under a position in widget pixels, fractions of a pixel allowed.
  std::optional<ondrel::Vec> pointUnder(const QPointF& position);
  // The zoom toward the point under a position, or toward the pivot over the background.
  void aimZoomAt(const QPointF& position);
  ondrel::ManipulatedFrame* mouseTarget(Qt::KeyboardModifiers modifiers) const;

  std::unique_ptr<ondrel::Camera> _camera;
  QPointer<const QOpenGLWidget> _shareWidget;
  ondrel::ManipulatedFrame* _manipulatedFrame{};
  ondrel::ManipulatedFrame* _dragged{};
  Qt::MouseButton _dragButton{Qt::NoButton};
  std::unique_ptr<ondrel::HelpWindow> _helpWindow;
  QMap<int, QString> _keyDescriptions;
  QString _stateFileName;
  QColor _foregroundColor{180, 180, 180};
  QColor _backgroundColor{51, 51, 51};
  bool _axisIsDrawn{};
  bool _gridIsDrawn{};
  bool _fpsIsDisplayed{};
  bool _stereo{};
  StereoFallback _stereoFallback{StereoFallback::Anaglyph};
  bool _fullScreen{};
  Stage _stage{Stage::Created};
  ondrel::Camera::Eye _eyeDrawn{ondrel::Camera::Eye::Mono};
  bool _cameraIsManipulated{};
  int _selectedName{-1};
  unsigned _selectBuffer[4 * 1024]{};
  // Drawing times of the last frames, in nanoseconds, oldest overwritten first.
  ondrel::FrameTimeMeter _frameTimes;
  bool _pivotMarkerShown{};
  bool _painting{};
  // Set when updateGL() or renderFrame() drew a frame that Qt has not composed yet.
  std::optional<DrawTarget> _drawnAhead;
  // With quad buffers, the left eye's drawing time until the right eye's is added.
  qint64 _leftEyeNanoseconds{};
  std::unique_ptr<ondrel::CameraAnimator> _animator;
  // The path being played, 0 for none.
  int _playingPath{};
};
