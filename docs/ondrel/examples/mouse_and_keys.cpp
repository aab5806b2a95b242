// Keys and the mouse: a key of the program's own, listed in the help window beside the
// library's keys, and a box that the mouse moves instead of the camera while Control is held.
#include <ondrel/ManipulatedFrame.h>
#include <ondrel/Ondrel.h>

#include <QApplication>
#include <QKeyEvent>

class BoxViewer : public Ondrel {
public:
  BoxViewer() {
    setKeyDescription(Qt::Key_W, "Switches between a solid and a wireframe box");
    _box.setOrientation(ondrel::Quaternion(ondrel::Vec(1, 1, 0), 0.7));
    setManipulatedFrame(&_box);  // Control + drag or wheel moves it
  }

protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_W && event->modifiers() == Qt::NoModifier) {
      _wireframe = !_wireframe;
      updateGL();
    } else {
      Ondrel::keyPressEvent(event);  // the library's keys: H, A, G, F, S, Home, ...
    }
  }

  void draw() override {
    glPushMatrix();
    glMultMatrixd(_box.matrix());  // into the box's frame, wherever the mouse put it
    glPolygonMode(GL_FRONT_AND_BACK, _wireframe ? GL_LINE : GL_FILL);
    glColor3f(0.35f, 0.7f, 0.4f);
    drawBox(0.6f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    drawAxis(0.9f);  // the box's own axes
    glPopMatrix();
  }

private:
  static void drawBox(float h) {
    static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                    {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    static const float normals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0},
                                        {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    glBegin(GL_QUADS);
    for (int f = 0; f < 6; ++f) {
      glNormal3fv(normals[f]);
      for (int corner : faces[f])  // corner bits: x, y, z
        glVertex3f(corner & 4 ? h : -h, corner & 2 ? h : -h, corner & 1 ? h : -h);
    }
    glEnd();
  }

  ondrel::ManipulatedFrame _box;
  bool _wireframe{};
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  BoxViewer viewer;
  viewer.setWindowTitle("Box");
  viewer.show();
  return application.exec();
}
