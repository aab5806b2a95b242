// A picture chosen by the user fills the window behind the spiral ribbon. L loads another
// picture, B shows or hides it.
#pragma once

#include <QString>

#include <functional>

#include "ondrel/Ondrel.h"

class Viewer : public Ondrel {
public:
  // Asks the user for an image file; an empty name means the user cancelled.
  using ImageFileChooser = std::function<QString(QWidget* parent)>;

  // Replaces the open-file dialog, so the viewer can be driven without a user.
  void setImageFileChooser(ImageFileChooser chooser) { _chooseImageFile = std::move(chooser); }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  QString helpString() const override;
  void init() override;
  void draw() override;
  // The picture as one window-sized textured quad; the scene drawn next stays in front.
  virtual void drawBackdrop();

  // Asks for an image file and makes it the texture; a cancel or an unreadable file changes nothing.
  void loadBackdropImage();

  // Parts of the texture that the picture covers: s from 0, t down from 1.
  float imageExtentS{1.0f};
  float imageExtentT{1.0f};
  bool backdropShown{true};

private:
  static QString askForImageFile(QWidget* parent);
  // The longest texture side worth making here: the GL's limit and the screens' size.
  int textureLimit();
  // The picture in file name, read no larger than limit a side (fileSize: its own size).
  QImage readAside(const QString& name, int limit, QSize* fileSize);

  ImageFileChooser _chooseImageFile{askForImageFile};
};
