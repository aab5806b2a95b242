// Saving the viewer's state when its window closes and reading it back at the next start.
#include <QFile>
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
  _camera->setSceneRadius(state->sceneRadius);
  _camera->setSceneCenter(state->sceneCenter);
  _camera->setFieldOfView(state->fieldOfView);
  _camera->frame()->setPositionAndOrientation(state->cameraPosition, state->cameraOrientation);
  _axisIsDrawn = state->axisIsDrawn;
  _gridIsDrawn = state->gridIsDrawn;
  _fpsIsDisplayed = state->fpsIsDisplayed;
  emit axisIsDrawnChanged(_axisIsDrawn);
  emit gridIsDrawnChanged(_gridIsDrawn);
  emit FPSIsDisplayedChanged(_fpsIsDisplayed);
  setStereoDisplay(state->stereo);
  updateGL();
  return true;
}

bool Ondrel::saveStateToFile() {
  ViewerState state;
  state.cameraPosition = _camera->position();
  state.cameraOrientation = _camera->orientation();
  state.fieldOfView = _camera->fieldOfView();
  state.sceneRadius = _camera->sceneRadius();
  state.sceneCenter = _camera->sceneCenter();
  state.axisIsDrawn = _axisIsDrawn;
  state.gridIsDrawn = _gridIsDrawn;
  state.fpsIsDisplayed = _fpsIsDisplayed;
  state.stereo = _stereo;

  // QSaveFile writes beside the target and renames on commit: the old file stays whole
  // until the new one is complete.
  QSaveFile file(stateFileName());
  if (!file.open(QIODevice::WriteOnly) || file.write(state.toText().toUtf8()) < 0 || !file.commit()) {
    qWarning("Ondrel: cannot save the viewer state to %s (%s)", qPrintable(file.fileName()),
             qPrintable(file.errorString()));
    return false;
  }
  return true;
}
