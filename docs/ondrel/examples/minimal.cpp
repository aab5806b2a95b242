// A minimal viewer: one lit pyramid that the mouse turns, moves and zooms.
#include <QApplication>
#include <ondrel/Ondrel.h>

class PyramidViewer : public Ondrel {
protected:
  void draw() override {
    const ondrel::Vec apex(0, 0, 1), base[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 4; ++i) {
      const ondrel::Vec &a = base[i], &b = base[(i + 1) % 4];
      glColor3f(0.3f + 0.2f * i, 0.6f, 1.0f - 0.2f * i);
      glNormal3fv(((b - a) ^ (apex - a)).unit());
      glVertex3fv(a);
      glVertex3fv(b);
      glVertex3fv(apex);
    }
    glEnd();
  }
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  PyramidViewer viewer;
  viewer.setSceneRadius(1.5f);  // a sphere about the origin that holds the pyramid
  viewer.camera()->setOrientation(ondrel::Quaternion({1, 0, 0}, 1.1));  // look from the side
  viewer.showEntireScene();
  viewer.show();
  return application.exec();
}
