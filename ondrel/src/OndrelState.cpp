// Saving the viewer's state when its window closes and reading it back at the next start.
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "ondrel/Ondrel.h"
#include "ondrel/ViewerState.h"

using ondrel::ViewerState;

bool Ondrel::restoreStateFromFile() {
  QFile file(stateFileName());
  if (!file.exists()) return false;  // a first run: nothing to restore, nothing to say
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning("Ondrel: cannot read the viewer state file %s (%s); using the defaults",
             qPrintable(file.fileName()), qPrintable(file.errorString()));
    return false;
  }
  // A state file is a few hundred bytes; anything far larger is not one.
  const QByteArray bytes = file.read(64 * 1024);
  QString error;
  const std::optional<ViewerState> state = ViewerState::fromText(QString::fromUtf8(bytes), &error);
  if (!state) {
    qWarning("Ondrel: the viewer state file %s is damaged (%s); using the defaults",
             qPrintable(file.fileName()), qPrintable(error));
    return false;
  }
  state->applyTo(*this);
  // The setters redraw for the options they change; the camera has moved too.
  updateGL();
  return true;
}

bool Ondrel::saveStateToFile() {
  const ViewerState state = ViewerState::of(*this);

  // QSaveFile writes beside the target and renames on commit: the old file stays whole
  // until the new one is complete.
  QSaveFile file(stateFileName());
  if (!file.open(QIODevice::WriteOnly) || file.write(state.toText().toUtf8()) < 0 || !file.commit()) {
    qWarning("Ondrel: cannot save the viewer state to %s (%s)",
             qPrintable(QFileInfo(file.fileName()).absoluteFilePath()), qPrintable(file.errorString()));
    // The window has room for the file's name; the console has the whole path.
    if (_stage == Stage::Ready)
      showMessage(tr("Cannot save the viewer state to %1").arg(QFileInfo(file.fileName()).fileName()), 5000);
    return false;
  }
  // Said in the window while it is open; a save on closing has nobody to tell.
  if (_stage == Stage::Ready) showMessage(tr("Viewer state saved to %1").arg(QFileInfo(file.fileName()).fileName()));
  return true;
}
