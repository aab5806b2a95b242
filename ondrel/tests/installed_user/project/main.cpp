// A viewer derived from the installed Ondrel. It draws a red square over the middle of a blue
// background, reads back the first frame it draws and exits 0 when the middle is red and a
// corner blue; 1 when they are not, 2 when no frame is drawn at all.
#include <ondrel/Ondrel.h>

#include <QApplication>
#include <QColor>
#include <QTimer>
#include <cstdio>

namespace {

class SquareViewer : public Ondrel {
protected:
  // In clip coordinates, so the camera's pose does not matter.
  void draw() override {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_QUADS);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(-0.5f, 0.5f);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
  }

  // The finished frame, still in the back buffer: what the user is about to see.
  void postDraw() override {
    Ondrel::postDraw();
    if (_checked)
      return;
    _checked = true;
    const QColor middle = pixel(width() / 2, height() / 2);
    const QColor corner = pixel(2, 2);
    std::printf("middle %s, corner %s\n", qPrintable(middle.name()), qPrintable(corner.name()));
    const bool right = middle == QColor(255, 0, 0) && corner == QColor(0, 0, 255);
    QTimer::singleShot(0, [right] { QCoreApplication::exit(right ? 0 : 1); });
  }

private:
  QColor pixel(int x, int y) {
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return QColor(rgba[0], rgba[1], rgba[2]);
  }

  bool _checked{};
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  SquareViewer viewer;
  viewer.setBackgroundColor(QColor(0, 0, 255));
  viewer.show();
  QTimer::singleShot(20000, [] {
    std::fprintf(stderr, "no frame drawn within 20 s\n");
    QCoreApplication::exit(2);
  });
  return app.exec();
}
