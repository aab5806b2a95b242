// Saving the viewer's state when its window closes and reading it back at the next start.
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "ondrel/CameraAnimator.h"
#include "ondrel/Ondrel.h"
#include "ondrel/ViewerState.h"

using ondrel::ViewerState;

namespace {
// How long the window says that a state file is kept: long enough to read two lines.
constexpr int keptFileMessageMilliseconds = 8000;
}  // namespace

bool Ondrel::restoreStateFromFile() {
  QFile file(stateFileName());
  if (!file.exists()) return false;  // a first run: nothing to restore, nothing to say
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning("Ondrel: cannot read the viewer state file %s (%s); using the defaults",
             qPrintable(file.fileName()), qPrintable(file.errorString()));
    return false;
  }
  // Read whole, however many path keys it holds: every file the viewer writes reads back.
  const QByteArray bytes = file.readAll();
  QString error;
  bool newer = false;
  const std::optional<ViewerState> state = ViewerState::fromText(QString::fromUtf8(bytes), &error, &newer);
  const QString name = QFileInfo(file.fileName()).fileName();
  // A file this viewer cannot read whole is the user's, perhaps with paths in it: it stays as it
  // is, and this run's state is not saved over it.
  if (!state || newer) _keptStateFile = QFileInfo(file.fileName()).absoluteFilePath();
  if (!state) {
    qWarning("Ondrel: the viewer state file %s is damaged (%s); using the defaults. The file is kept as it is: "
             "this run's state will not be saved over it",
             qPrintable(file.fileName()), qPrintable(error));
    showMessage(tr("%1 is damaged: defaults used, the file kept, not saved over")
                    .arg(name),
                keptFileMessageMilliseconds);
    return false;
  }
  if (newer) {
    qWarning("Ondrel: the viewer state file %s is from a newer version; what this version knows of it is restored. "
             "The file is kept as it is: this run's state will not be saved over it",
             qPrintable(file.fileName()));
    showMessage(tr("%1 is from a newer version: kept, not saved over")
                    .arg(name),
                keptFileMessageMilliseconds);
  }
  state->applyTo(*this);
  // The setters redraw for the options they change; the camera has moved too.
  updateGL();
  return true;
}

bool Ondrel::saveStateToFile() {
  ViewerState state = ViewerState::of(*this);
  // A flight to a view cut short by the close or the save is saved where it was going.
  if (_animator && _animator->isPlaying() && _playingPath == 0) {
    const ondrel::CameraPath::Pose end = _animator->destination();
    state.cameraPosition = end.position;
    state.cameraOrientation = end.orientation;
  }

  const QFileInfo target(stateFileName());
  if (!_keptStateFile.isEmpty() && target.absoluteFilePath() == _keptStateFile && target.exists()) {
    qWarning("Ondrel: the viewer state is not saved: %s could not be read whole and is kept as it was "
             "(move it away to save again)",
             qPrintable(_keptStateFile));
    if (_stage == Stage::Ready)
      showMessage(tr("State not saved: %1 is kept as it was (move it away to save again)").arg(target.fileName()),
                  keptFileMessageMilliseconds);
    return false;
  }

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
