#include "DemoMain.h"

#include <QFile>
#include <QOpenGLContext>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "ondrel/HelpWindow.h"
#include "ondrel/Ondrel.h"

namespace demo {

namespace {
// The help window's first page as it shows on screen; no file while the window is closed.
bool saveHelpPage(const Ondrel& viewer, const QString& fileName) {
  const auto* help = qobject_cast<const ondrel::HelpWindow*>(viewer.helpWidget());
  if (!help || !help->isVisible()) return true;
  QFile file(fileName);
  return file.open(QIODevice::WriteOnly) && file.write(help->pageText(0).toUtf8()) >= 0;
}
}  // namespace

void enableSnapshotOnRequest(Ondrel& viewer) {
  const QByteArray path = qgetenv("ONDREL_SNAPSHOT");
  if (path.isEmpty()) return;

  // A modal dialog opened by init() would wait for a user who is not there.
  auto* dismisser = new QTimer(&viewer);
  QObject::connect(dismisser, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  dismisser->start(200);

  // Never hang: a program that has not drawn in this time has failed.
  QTimer::singleShot(30000, [] {
    std::fprintf(stderr, "snapshot: no frame drawn in 30 s\n");
    std::exit(1);
  });

  QObject::connect(&viewer, &Ondrel::viewerInitialized, &viewer, [&viewer, path] {
    // Let the window settle, then draw a fresh frame and read it before it is swapped away.
    QTimer::singleShot(300, &viewer, [&viewer, path] {
      const QImage image = viewer.renderFrame();
      if (!image.save(QString::fromLocal8Bit(path)) || !saveHelpPage(viewer, QString::fromLocal8Bit(path + ".help.html"))) {
        std::fprintf(stderr, "snapshot: cannot write %s\n", path.constData());
        std::exit(1);
      }
      QApplication::closeAllWindows();
    });
  });
}

bool displayOffersStereo(const QSurfaceFormat& format) {
  QOpenGLContext probe;
  probe.setFormat(format);
  // A context that cannot have stereo comes back with a reduced format.
  return probe.create() && probe.format().stereo();
}

}  // namespace demo
