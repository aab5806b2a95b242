// A shown tetheredLens window for one test, with helpers that send it real input events.
// Its state file lives in a temporary working directory that goes away with the session.
#pragma once

#include <QDir>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <memory>

#include "Viewer.h"

// What one drawText call received, and the OpenGL state it drew under.
struct DrawnText {
  int x;
  int y;
  QString text;
  bool lightingOn;
  float color[4];
};

// The demo's viewer, recording the texts of the last frame.
class RecordingViewer : public Viewer {
public:
  void drawText(int x, int y, const QString& text, const QFont& font = QFont()) override;

  QVector<DrawnText> lastFrameTexts;
  // Lighting state right after the last draw() returned.
  bool lightingAfterDraw{};
  // Set to enter draw() with lighting switched off.
  bool unlitBeforeDraw{};

protected:
  void draw() override;
};

class ViewerSession {
public:
  ViewerSession();
  ~ViewerSession();

  RecordingViewer& viewer() { return *_viewer; }
  // The constraint installed on the camera frame.
  ondrel::AxisPlaneConstraint* constraint() const;

  void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Press, a few moves with the button held, release.
  void drag(Qt::MouseButton button, const QPoint& from, const QPoint& to);

private:
  QString _previousDirectory;
  QTemporaryDir _directory;
  std::unique_ptr<RecordingViewer> _viewer;
};

// The unit vector along X, Y or Z.
ondrel::Vec axis(int index);
