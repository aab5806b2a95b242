// Stereo: the same scene for two eyes. Where the display has quad-buffered stereo, each eye
// gets its own buffer; elsewhere the viewer shows a red-cyan anaglyph (left eye red).
#include <ondrel/Ondrel.h>

#include <QApplication>

class StereoViewer : public Ondrel {
protected:
  void init() override {
    setSceneRadius(2.0f);
    showEntireScene();
    setStereoDisplay(true);  // S switches it off and on again
  }

  // Three columns of cubes at different depths, white so that both eyes see them.
  void draw() override {
    glColor3f(0.95f, 0.95f, 0.95f);
    for (int row = -1; row <= 1; ++row) {
      for (int column = -1; column <= 1; ++column) {
        glPushMatrix();
        glTranslatef(1.1f * column, 1.1f * row, 0.8f * row);
        drawCube(0.3f);
        glPopMatrix();
      }
    }
  }

private:
  static void drawCube(float h) {
    for (int axis = 0; axis < 3; ++axis) {
      for (float side : {-1.0f, 1.0f}) {
        float normal[3] = {0, 0, 0};
        normal[axis] = side;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        glBegin(GL_QUADS);
        glNormal3fv(normal);
        static const float square[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& point : square) {
          float corner[3];
          corner[axis] = side * h;
          corner[u] = point[0] * h;
          corner[v] = point[1] * h * side;
          glVertex3fv(corner);
        }
        glEnd();
      }
    }
  }
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  StereoViewer viewer;
  viewer.setWindowTitle("Stereo");
  viewer.show();
  return application.exec();
}
