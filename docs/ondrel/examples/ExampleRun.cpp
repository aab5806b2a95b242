// Linked into every example program of the guide, and no part of what the guide shows: it lets
// the tests and the docs build run an example with no one at the screen. When ONDREL_SNAPSHOT
// names a file, the first viewer shown (a window of its own or a widget inside one) gets the
// keys listed in ONDREL_KEYS (key names as Qt's QKeySequence reads them, separated by spaces)
// once it is ready, then draws a fresh frame, saves it there, and the program quits as if the
// user closed its windows.
#include <ondrel/Ondrel.h>

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// The first viewer shown and ready, a window of its own or a widget inside one.
Ondrel* readyViewer() {
  for (QWidget* widget : QApplication::allWidgets()) {
    auto* viewer = qobject_cast<Ondrel*>(widget);
    if (viewer && viewer->isVisible() && viewer->isReady()) return viewer;
  }
  return nullptr;
}

void pressKeys(Ondrel& viewer, const QString& keys) {
  for (const QString& name : keys.split(' ', Qt::SkipEmptyParts)) {
    const QKeySequence sequence(name);
    if (sequence.isEmpty()) {
      std::fprintf(stderr, "example run: no key named %s\n", qPrintable(name));
      std::exit(2);
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const int combined = sequence[0].toCombined();
#else
    const int combined = sequence[0];
#endif
    const auto key = Qt::Key(combined & ~Qt::KeyboardModifierMask);
    const auto modifiers = Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, name.size() == 1 ? name : QString());
    QApplication::sendEvent(&viewer, &press);
  }
}

void snapshotWhenAsked() {
  const QString path = QString::fromLocal8Bit(qgetenv("ONDREL_SNAPSHOT"));
  if (path.isEmpty()) return;
  const QString keys = QString::fromLocal8Bit(qgetenv("ONDREL_KEYS"));

  // Never hang: an example that has not drawn in this time has failed.
  QTimer::singleShot(30000, [] {
    std::fprintf(stderr, "example run: no frame drawn in 30 s\n");
    std::exit(1);
  });
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [poll, path, keys] {
    Ondrel* viewer = readyViewer();
    if (!viewer) return;
    poll->stop();
    pressKeys(*viewer, keys);
    const QImage frame = viewer->renderFrame();
    if (!frame.save(path)) {
      std::fprintf(stderr, "example run: cannot write %s\n", qPrintable(path));
      std::exit(1);
    }
    QApplication::closeAllWindows();
  });
  poll->start(100);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(snapshotWhenAsked)
