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
#include <QTimer>

#include <GL/gl.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>
#include <optional>

#include "Camera.h"
#include "Drawing.h"
#include "FadingMessage.h"
#include "FrameTimeMeter.h"
#include "ManipulatedFrame.h"
#include "OverlayLayout.h"
#include "StandardView.h"
#include "Vec.h"
#include "ViewHistory.h"

namespace ondrel {
class CameraAnimator;
class HelpWindow;
}

/// The viewer widget: an OpenGL window onto a 3D scene that the user turns, moves and zooms
/// with the mouse. Derive from it, draw your scene in draw() and set it up in init(); the
/// widget does the rest: the camera and its mouse bindings, the keys and the help window that
/// lists them, the axis, grid and frame-time overlays, stereo, snapshots, and a state file that
/// keeps the view between runs. See \ref minimal_viewer and the pages after it.
class Ondrel : public QOpenGLWidget {
  Q_OBJECT

public:
  /// A viewer with its own Camera. Textures and other OpenGL objects are shared with
  /// shareWidget's context, the Qt way: all viewers in one top-level window share, and viewers
  /// in different windows share when the program sets Qt::AA_ShareOpenGLContexts before it
  /// makes its QApplication. A viewer that cannot share with shareWidget says so once it is
  /// set up.
  explicit Ondrel(QWidget* parent = nullptr, const QOpenGLWidget* shareWidget = nullptr,
                  Qt::WindowFlags flags = {});
  /// Saves the state file, unless closing the window has done so already.
  ~Ondrel() override;

  /// The window's preferred size: 600 by 400 pixels.
  QSize sizeHint() const override;

  /// The viewer's camera, owned by the viewer.
  ondrel::Camera* camera() const { return _camera.get(); }
  /// Radius of the scene sphere (Camera::sceneRadius()).
  float sceneRadius() const { return _camera->sceneRadius(); }
  /// Centre of the scene sphere (Camera::sceneCenter()).
  ondrel::Vec sceneCenter() const { return _camera->sceneCenter(); }
  /// Sets the radius of the sphere that holds the scene; call showEntireScene() to frame it.
  virtual void setSceneRadius(float radius) { _camera->setSceneRadius(radius); }
  /// Sets the centre of the sphere that holds the scene; call showEntireScene() to frame it.
  virtual void setSceneCenter(const ondrel::Vec& center) { _camera->setSceneCenter(center); }
  /// Frames the whole scene sphere and redraws.
  void showEntireScene();

  /// The frame that the mouse moves while Control is held; not owned, null for none.
  ondrel::ManipulatedFrame* manipulatedFrame() const { return _manipulatedFrame; }
  /// Sets the frame that the mouse moves while Control is held (not owned); null for none.
  void setManipulatedFrame(ondrel::ManipulatedFrame* frame);
  /// True while a mouse drag moves the camera: frames are then drawn with quickSketch().
  bool cameraIsManipulated() const { return _cameraIsManipulated; }

  /// Whether the world axis is drawn (A).
  bool axisIsDrawn() const { return _axisIsDrawn; }
  /// Whether the grid in the z = 0 plane is drawn (G).
  bool gridIsDrawn() const { return _gridIsDrawn; }
  /// Whether the frame time is shown at the top right (F).
  bool FPSIsDisplayed() const { return _fpsIsDisplayed; }
  /// Whether stereo display is on (S).
  bool displaysInStereo() const { return _stereo; }
  /// Whether the window fills the screen (Alt+Return).
  bool isFullScreen() const { return _fullScreen; }
  /// True once init() has run: only then do the setters redraw.
  bool isReady() const;
  /// The rate the last frames' drawing time implies, in frames per second (0 before any frame).
  float currentFPS() const;
  /// Mean time the last frames took to draw, in milliseconds.
  double frameMilliseconds() const;

  /// The colour of the overlays: the pivot's cross and the frame time.
  QColor foregroundColor() const { return _foregroundColor; }
  /// The colour the window is cleared with before each frame.
  QColor backgroundColor() const { return _backgroundColor; }
  /// Sets the colour of the overlays; shown from the next frame.
  void setForegroundColor(const QColor& color) { _foregroundColor = color; }
  /// Sets the colour the window is cleared with; shown from the next frame.
  void setBackgroundColor(const QColor& color) { _backgroundColor = color; }

  /// Shows text over the view for milliseconds, then fades it out: at the bottom centre, else at
  /// the bottom right or the top centre, wherever it covers neither the program's text nor the
  /// library's overlays (left out when there is no such place). A new message replaces the one shown; an empty text removes it.
  /// Snapshots leave it out.
  void showMessage(const QString& text, int milliseconds = 2500);
  /// The message shown now, empty for none.
  QString message() const { return _message.isShown() ? _message.text() : QString(); }

  /// Text at pixel (x, y), x from the left edge and y down from the top (the baseline), in the
  /// current colour; drawn at the screen's own resolution, so it stays sharp when scaled.
  virtual void drawText(int x, int y, const QString& text, const QFont& font = QFont());
  /// Sets the current OpenGL colour to color.
  void qglColor(const QColor& color) const;
  /// The image as 32-bit RGBA (straight alpha), its bottom row first: what glTexImage2D takes
  /// for GL_RGBA and GL_UNSIGNED_BYTE.
  static QImage convertToGLFormat(const QImage& image);
  /// The widget's size in the framebuffer's pixels: its size times the device pixel ratio.
  QSize deviceSize() const;
  /// Until stopScreenCoordinatesSystem(), vertices are window pixels; upward puts the origin
  /// at the bottom-left with y up, otherwise at the top-left with y down.
  void startScreenCoordinatesSystem(bool upward = false) const;
  /// Puts back the matrices current before startScreenCoordinatesSystem().
  void stopScreenCoordinatesSystem() const;

  /// ondrel::drawArrow(), reachable through the widget.
  static void drawArrow(float length = 1.0f, float radius = -1.0f, int nbSubdivisions = 12) {
    ondrel::drawArrow(length, radius, nbSubdivisions);
  }
  /// ondrel::drawAxis(), reachable through the widget.
  static void drawAxis(float length = 1.0f) { ondrel::drawAxis(length); }
  /// ondrel::drawGrid(), reachable through the widget.
  static void drawGrid(float size = 1.0f, int nbSubdivisions = 10) { ondrel::drawGrid(size, nbSubdivisions); }

  /// Sets the text the help window's keyboard page shows for key (a Qt::Key); for one of the
  /// library's keys without modifiers, it replaces the library's own text.
  void setKeyDescription(int key, const QString& description);
  /// The text set for key, empty for none.
  QString keyDescription(int key) const { return _keyDescriptions.value(key); }

  /// Rich text of the help window's first page; override it to describe your program.
  virtual QString helpString() const;
  /// Rich text table of the keyboard page: the program's keys, then the library's.
  virtual QString keyboardString() const;
  /// Rich text table of the mouse page.
  virtual QString mouseString() const;
  /// The same as mouseString().
  virtual QString mouseBindingsString() const { return mouseString(); }
  /// The same as keyboardString().
  virtual QString shortcutBindingsString() const { return keyboardString(); }
  /// The help window, once help() has made it; null before.
  QWidget* helpWidget() const;

  /// The per-program state file in the working directory, `.<program>.ondrel` by default.
  QString stateFileName() const;
  /// Sets the state file's name (a path); empty for the default.
  void setStateFileName(const QString& name) { _stateFileName = name; }
  /// Reads the camera pose and the options back; false when there is no file or it is
  /// damaged (then a warning is printed and shown, and nothing changes). A file of a newer
  /// version gives what this version knows of it, and a warning. A file that could not be read
  /// whole is kept: saveStateToFile() does not write over it.
  virtual bool restoreStateFromFile();
  /// Writes the whole file or nothing; false (with a warning) when it cannot, or when the file
  /// is one restoreStateFromFile() could not read whole.
  virtual bool saveStateToFile();

  /// Draws one frame and returns its pixels, at the framebuffer's size (device pixels).
  QImage renderFrame();
  /// Writes the current frame as an image, PNG or JPEG by the name's extension; false (with a
  /// warning) when it cannot.
  bool saveSnapshot(const QString& fileName);
  /// Writes the view drawn at scale times the framebuffer's size (device pixels), off screen and
  /// in tiles where that is beyond what OpenGL draws at once; with a transparent background
  /// where transparentSnapshotBackground() says so (PNG keeps it). Messages are left out. False
  /// (with a warning) for a scale of 0 or less, a picture of more than maxSnapshotPixels, or a
  /// file that cannot be written.
  bool saveSnapshot(const QString& fileName, qreal scale);
  /// The largest picture saveSnapshot(fileName, scale) draws, in pixels (a gibibyte of RGBA).
  static constexpr qint64 maxSnapshotPixels = qint64(1) << 28;
  /// Whether scaled snapshots leave the background transparent (alpha 0 where nothing is drawn).
  bool transparentSnapshotBackground() const { return _transparentSnapshotBackground; }
  /// Makes scaled snapshots leave the background transparent, or fill it with the background colour.
  void setTransparentSnapshotBackground(bool transparent) { _transparentSnapshotBackground = transparent; }
  /// The largest side of a tile a scaled snapshot is drawn in, 0 for the largest OpenGL allows.
  int snapshotTileSize() const { return _snapshotTileSize; }
  /// Sets the largest side of a snapshot's tiles (less memory, more tiles); 0 for OpenGL's limit.
  void setSnapshotTileSize(int pixels) { _snapshotTileSize = pixels > 0 ? pixels : 0; }
  /// The world point drawn at pixel (window coordinates, y down) in the frame last drawn, read
  /// from its depth buffer; nothing when the background is there.
  std::optional<ondrel::Vec> pointUnderPixel(const QPoint& pixel);

  /// How stereo shows where the display has no quad buffers.
  enum class StereoFallback {
    Anaglyph,   ///< red (left eye) and cyan (right eye) in one picture
    SideBySide  ///< the two eyes side by side, left eye on the left
  };
  /// How stereo shows where the display has no quad buffers; Anaglyph by default.
  StereoFallback stereoFallback() const { return _stereoFallback; }
  /// Sets how stereo shows where the display has no quad buffers, and redraws.
  void setStereoFallback(StereoFallback fallback);

  /// Picking: runs beginSelection, drawWithNames, endSelection and postSelection for the
  /// pixel point; selectedName() is then the nearest name drawn there, -1 for none.
  virtual void select(const QPoint& point);
  /// The name select() found last, -1 for none.
  int selectedName() const { return _selectedName; }

  /// Whether the orientation gizmo is shown: the world axes as the camera sees them, in the
  /// first corner (bottom left, bottom right, top left, top right) where it covers neither the
  /// program's text nor the frame time, and left out where there is none. A click on an axis
  /// end shows the view from there. On by default.
  bool orientationGizmoIsShown() const { return _gizmoShown; }
  /// Shows or hides the orientation gizmo, and redraws.
  void setOrientationGizmoShown(bool shown);

  /// Views, projections and camera paths (OndrelNavigation.cpp).
  /// Flies the camera in about 0.3 s to the whole scene seen from one side.
  void showStandardView(ondrel::StandardView view);
  /// Adds where the camera is now as the last key of path number (1 to 12), a second after the
  /// key before it, and says so in a message; the path is kept in the state file.
  void addKeyToPath(int number);
  /// Plays path number from its start, once or round and round as the path says; an empty
  /// path plays nothing and says so.
  void playPath(int number);
  /// The path last played or added to (what Shift+Delete deletes), 0 for none.
  int lastPath() const { return _lastPath; }
  /// Stops a playing path or a flight to a view where the camera is.
  void stopPath();
  /// True while a path or a flight to a view is playing.
  bool isPlayingPath() const;
  /// The number of the path playing, 0 for none.
  int playingPath() const { return isPlayingPath() ? _playingPath : 0; }
  /// Makes path number loop, or play once, and says which.
  void setPathLooped(int number, bool looped);
  /// Removes every key of path number, stopping it first if it plays, and says so.
  void deletePath(int number);
  /// Draws path number played at framesPerSecond, one frame per picture, into folder as
  /// frame-00000.png, frame-00001.png and so on; false (with a warning) when it cannot.
  bool savePathFrames(int number, const QString& folder, int framesPerSecond);

  /// Keyboard navigation and the view history (OndrelNavigation.cpp).
  /// Turns the camera about the pivot so the scene goes right and down by these angles
  /// (radians), in the navigation style, through the camera frame's constraint.
  void turnView(double right, double down);
  /// Moves the camera sideways so the scene at the pivot's depth goes right and down by these
  /// shares of the view's height, through the constraint.
  void moveView(double right, double down);
  /// Zooms toward the pivot by wheel notches (away for a negative number).
  void zoomView(int notches);
  /// Takes the camera back to the pose before the last motion (a drag, a flight, a fit, a
  /// standard view or a key's step); the last ViewHistory::capacity poses are kept.
  void undoView();
  /// Takes the camera forward again to the pose undoView() left.
  void redoView();
  /// The poses undoView() and redoView() go through.
  const ondrel::ViewHistory& viewHistory() const { return _history; }

public slots:
  /// Trackball or turntable: how a left drag turns the camera.
  void toggleNavigationStyle();
  /// Perspective or orthographic, the pivot's plane keeping its size on screen.
  void toggleProjection();
  /// Shows or hides the world axis, and redraws.
  void setAxisIsDrawn(bool draw = true);
  /// Shows the world axis if hidden, hides it if shown.
  void toggleAxisIsDrawn() { setAxisIsDrawn(!_axisIsDrawn); }
  /// Shows or hides the grid, and redraws.
  void setGridIsDrawn(bool draw = true);
  /// Shows the grid if hidden, hides it if shown.
  void toggleGridIsDrawn() { setGridIsDrawn(!_gridIsDrawn); }
  /// Shows or hides the frame time, and redraws.
  void setFPSIsDisplayed(bool display = true);
  /// Shows the frame time if hidden, hides it if shown.
  void toggleFPSIsDisplayed() { setFPSIsDisplayed(!_fpsIsDisplayed); }
  /// Draws each frame once per eye into the left and right back buffers; where the context
  /// has none, warns "Stereo not supported on this display" and shows the eyes through the
  /// stereo fallback instead.
  void setStereoDisplay(bool stereo = true);
  /// True where each eye is drawn into a buffer of its own: built against Qt 6.5 or later, on a
  /// display that gave the context stereo buffers.
  bool quadBufferedStereo() const;
  /// Switches stereo display on if off, off if on.
  void toggleStereoDisplay() { setStereoDisplay(!_stereo); }
  /// Makes the viewer's window fill the screen, or puts it back.
  void setFullScreen(bool fullScreen = true);
  /// Switches full screen on if off, off if on.
  void toggleFullScreen() { setFullScreen(!_fullScreen); }
  /// Opens (or raises) the help window.
  virtual void help();
  /// Frames the whole scene and makes its centre the pivot again: the way back from a lost view.
  void fitScene();
  /// Saves a snapshot as `<program>-NNNN.png` in the working directory, never over an older one,
  /// at scale times the window's size.
  void saveNumberedSnapshot(qreal scale = 1.0);
  /// Emits animateNeeded(), for whoever drives an animation of the scene.
  virtual void animate() { emit animateNeeded(); }
  /// Redraws now, once init() has run.
  void updateGL();

signals:
  /// Emitted once init() has run and the viewer is ready to draw.
  void viewerInitialized();
  /// Emitted when the world axis is shown or hidden.
  void axisIsDrawnChanged(bool drawn);
  /// Emitted when the grid is shown or hidden.
  void gridIsDrawnChanged(bool drawn);
  /// Emitted when the frame time is shown or hidden.
  void FPSIsDisplayedChanged(bool displayed);
  /// Emitted when stereo display is switched on or off.
  void stereoChanged(bool on);
  /// Emitted by animate().
  void animateNeeded();
  /// Emitted after each complete frame.
  void drawFinished(bool automatic);

protected:
  /// The library's key bindings; keys it does not bind are ignored (passed to the parent).
  /// Override it for keys of your own, and pass the others on to this one.
  void keyPressEvent(QKeyEvent* event) override;
  /// Once, with the context current, before the first frame.
  virtual void init() {}
  /// The scene, in world coordinates, lit, with the current colour feeding the material.
  virtual void draw() {}
  /// Drawn instead of draw() while the camera is being moved.
  virtual void quickSketch() { draw(); }
  /// Picking's first step: OpenGL's selection mode, with a projection that sees only a few
  /// pixels about point.
  virtual void beginSelection(const QPoint& point);
  /// The scene for picking: each pickable part drawn under its own `glPushName`.
  virtual void drawWithNames() {}
  /// Picking's last step: back to drawing, with the nearest name hit kept for selectedName().
  virtual void endSelection(const QPoint& point);
  /// Called after each select(), selectedName() set: react to the pick here.
  virtual void postSelection(const QPoint& point) { (void)point; }

  /// What every view does before draw(): clear with the background colour and load the
  /// camera of the eye being drawn.
  virtual void preDraw();
  /// What every view does after draw(): the axis, grid and text overlays.
  virtual void postDraw();
  /// One view of the frame: the whole of it in mono, or one eye's buffer in stereo.
  void drawView(ondrel::Camera::Eye eye);

  /// The context is made: the library's OpenGL state, and init() queued for the event loop.
  void initializeGL() override;
  /// Keeps the viewport and the camera's view size with the window's.
  void resizeGL(int width, int height) override;
  /// Draws a frame: one view in mono, one per eye in stereo.
  void paintGL() override;

  /// Starts a drag of the camera, or of the manipulated frame with Control held.
  void mousePressEvent(QMouseEvent* event) override;
  /// Moves what the drag moves.
  void mouseMoveEvent(QMouseEvent* event) override;
  /// Ends the drag.
  void mouseReleaseEvent(QMouseEvent* event) override;
  /// On the scene, makes the point under the cursor the pivot; on the background, fitScene().
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  /// Zooms toward the point under the cursor, or moves the manipulated frame with Control.
  void wheelEvent(QWheelEvent* event) override;
  /// Saves the state file and closes the help window with the viewer.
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
  // The picture a frame is drawn for: the framebuffer on screen, or the whole of a scaled
  // snapshot of which one tile (its pixels, y down) is drawn now.
  QSize frameSize() const { return _snapshotTile ? _snapshotTile->picture : deviceSize(); }
  double framePixelRatio() const { return _snapshotTile ? _snapshotTile->ratio : devicePixelRatioF(); }
  QRect frameTile() const { return _snapshotTile ? _snapshotTile->tile : QRect(QPoint(0, 0), deviceSize()); }
  // Draws the next view over region (frame pixels, y up): the viewport, and for a tile the
  // part of region inside it.
  void setViewRegion(const QRect& region);
  // Narrows the projection loaded to the part of the view the tile holds.
  void narrowProjection() const;
  bool usesQuadBuffers() const { return !_snapshotTile && quadBufferedStereo(); }
  QImage renderPicture(qreal scale);
  // Takes a band of a picture being drawn: the picture's size, the band's first row and its
  // rows (premultiplied RGBA, top down, the picture's width each); false stops the drawing.
  using BandTaker = std::function<bool(const QSize& picture, int top, int rows, const uchar* pixels)>;
  // Draws the view at scale times the framebuffer's size in tiles of at most bandRows a side
  // (0: as large as OpenGL draws), handing each band of tiles to take; false when it could not.
  bool drawPictureBands(qreal scale, int bandRows, const BandTaker& take);
  // A band of a streamed snapshot: rows of the picture's width, a few megabytes at most.
  static constexpr int bandRowsForStreaming = 512;
  int largestSnapshotTile() const;
  // One frame, timed, then drawFinished().
  void paintFrame();
  void setUpOpenGLState();
  void setUpFromEventLoop();
  void warnIfNotSharing() const;
  void drawFrame();
  void drawOverlays();
  // In a free corner, or sharing the gizmo's.
  void displayFPS(ondrel::OverlayLayout& layout, const std::optional<QRect>& gizmo);
  /// Text given to drawText() while a view is drawn waits for the end of the view and is then
  /// drawn over everything, the library's overlays included.
  struct QueuedText {
    QPoint origin;
    QString text;
    QFont font;
    float colour[4];
  };
  void drawQueuedText();
  // The window with the text queued so far taken: where the library's overlays may go.
  ondrel::OverlayLayout layoutOfQueuedText() const;
  void drawMessage(ondrel::OverlayLayout& layout);
  // Finds the gizmo its corner in this frame, and moves it there once the frame is drawn; the
  // place, nothing where it is left out.
  std::optional<QRect> placeGizmo(ondrel::OverlayLayout& layout);
  // Redraws when the message starts to fade, through its fade, and once it is gone.
  void scheduleMessageFrame();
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
  struct SnapshotTile {
    QSize picture;
    double ratio;
    QRect tile;
  };
  std::optional<SnapshotTile> _snapshotTile;
  std::array<double, 16> _viewNarrowing{};
  bool _narrowing{};
  bool _transparentSnapshotBackground{};
  int _snapshotTileSize{};
  bool _gizmoShown{true};
  // A child widget painted over the frame; owned by Qt as this widget's child.
  QWidget* _gizmo{};
  ondrel::FadingMessage _message;
  QTimer _messageTimer;
  // Set while a snapshot is drawn: messages are for the user, not for the picture.
  bool _messagesHidden{};
  /// The path being played, 0 for none.
  int _playingPath{};
  /// The path last played or added to, 0 for none.
  int _lastPath{};
  ondrel::ViewHistory _history;
  // Takes the camera's pose into the view history.
  void recordView();
  // The animator, made on first use; a flight's end goes into the view history.
  ondrel::CameraAnimator& animator();
  // Puts the camera at pose, or says otherwise where there is none.
  void applyHistoryPose(const std::optional<ondrel::CameraPath::Pose>& pose, const QString& otherwise);
  /// A state file that could not be read whole (absolute path): never saved over.
  QString _keptStateFile;
};
