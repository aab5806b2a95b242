// The entry every demo program shares: application, one titled viewer window, event loop.
#pragma once

#include <QApplication>
#include <QSurfaceFormat>

#include <optional>

class Ondrel;

enum class StereoFormat { NotRequested, Requested };

namespace demo {
// For `make run` on a machine without a screen: when ONDREL_SNAPSHOT names a file, the
// program answers any dialog with Cancel, saves its first full frame there (and, beside it
// as <file>.help.html, the first page of its help window when that is open) and quits.
void enableSnapshotOnRequest(Ondrel& viewer);

// Whether the display gives a context of this format stereo buffers, found with a throwaway
// context. Needs the application object.
bool displayOffersStereo(const QSurfaceFormat& format);
}  // namespace demo

// Runs a demo: builds the application from the command line (which takes the toolkit's own
// options), makes a stereo OpenGL format the default before the viewer exists if requested and
// the display offers one (elsewhere the window's context would be asked for buffers it cannot
// have), shows the viewer titled title at its preferred size and runs the event loop until the
// last window closes.
template <class Viewer>
int runDemo(int& argc, char** argv, const char* title, StereoFormat stereo = StereoFormat::NotRequested) {
  QApplication application(argc, argv);
  std::optional<QSurfaceFormat> format;
  if (stereo == StereoFormat::Requested) {
    format.emplace();
    format->setStereo(true);
    if (demo::displayOffersStereo(*format)) QSurfaceFormat::setDefaultFormat(*format);
  }
  Viewer viewer;
  viewer.setWindowTitle(QString::fromLatin1(title));
  demo::enableSnapshotOnRequest(viewer);
  viewer.setVisible(true);
  return application.exec();
}
