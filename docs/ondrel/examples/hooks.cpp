// The hooks: init() once before the first frame, draw() for every frame, quickSketch() while
// the camera moves, helpString() for the first page of the help window.
#include <ondrel/Ondrel.h>

#include <QApplication>

#include <cmath>

class TorusViewer : public Ondrel {
public:
  QString helpString() const override {
    return "<h2>Torus</h2><p>A torus built once, in <i>init()</i>, and drawn every frame. "
           "While you turn it, a coarser one stands in for it.</p>";
  }

protected:
  void init() override {
    // The OpenGL context is current here: build what every frame reuses.
    _torus = glGenLists(1);
    glNewList(_torus, GL_COMPILE);
    drawTorus(96, 48);
    glEndList();
    // Frame the scene, a sphere of radius 1.4 about the origin that holds the torus, seen
    // from above at a slant.
    setSceneRadius(1.4f);
    camera()->setOrientation(ondrel::Quaternion({1, 0, 0}, 0.8));
    showEntireScene();
    setGridIsDrawn();
  }

  void draw() override {
    glColor3f(0.9f, 0.55f, 0.2f);
    glCallList(_torus);
  }

  // Drawn instead of draw() while a drag moves the camera: cheaper, so the motion stays fluid.
  void quickSketch() override {
    glColor3f(0.9f, 0.55f, 0.2f);
    drawTorus(16, 8);
  }

private:
  // A torus about the z axis, radius 1 through the middle of a tube of radius 0.35.
  static void drawTorus(int rings, int sides) {
    const float pi = 3.14159265f, tube = 0.35f;
    for (int i = 0; i < rings; ++i) {
      glBegin(GL_QUAD_STRIP);
      for (int j = 0; j <= sides; ++j) {
        for (int k : {i, i + 1}) {
          const float u = 2 * pi * k / rings, v = 2 * pi * j / sides;
          const ondrel::Vec normal(std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v));
          glNormal3fv(normal);
          glVertex3fv(ondrel::Vec(std::cos(u), std::sin(u), 0) + tube * normal);
        }
      }
      glEnd();
    }
  }

  GLuint _torus{};
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  TorusViewer viewer;
  viewer.setWindowTitle("Torus");
  viewer.show();
  return application.exec();
}
