// The demo's viewer as the tests drive it: the file dialog replaced by a name the test
// sets, and the demo's state and texture open to inspection.
#pragma once

#include <QSize>
#include <QStringList>

#include "Viewer.h"

class ProbedViewer : public Viewer {
public:
  ProbedViewer() {
    setImageFileChooser([this](QWidget* parent) {
      ++chooserCalls;
      chooserParent = parent;
      helpOpenWhenAsked = helpWidget() && helpWidget()->isVisible();
      return nextImageFile;
    });
    connect(this, &Ondrel::drawFinished, [this] { ++framesDrawn; });
  }

  using Viewer::drawBackdrop;

  float extentS() const { return imageExtentS; }
  float extentT() const { return imageExtentT; }
  bool isBackdropShown() const { return backdropShown; }

  // Level 0 of the bound 2D texture, as OpenGL holds it.
  QSize textureSize() {
    makeCurrent();
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    return {width, height};
  }

  // The texture's texels, row 0 being the one at t = 0, as RGBA bytes.
  QImage textureImage() {
    const QSize size = textureSize();
    QImage texels(size, QImage::Format_RGBA8888);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.bits());
    return texels;
  }

  // What the replaced dialog answers next: a path, or empty for a cancel.
  QString nextImageFile;
  int chooserCalls = 0;
  QWidget* chooserParent = nullptr;
  bool helpOpenWhenAsked = false;
  int framesDrawn = 0;
};
