// The camera and frames: a planet and a moon, the moon on a frame of its own; the camera set
// from code to look at them; a label drawn on screen where the moon is.
#include <ondrel/Frame.h>
#include <ondrel/Ondrel.h>

#include <GL/glu.h>
#include <QApplication>

class OrbitViewer : public Ondrel {
public:
  OrbitViewer() {
    // The moon's frame: 2.2 units along x, turned 30 degrees about z.
    _moon.setPositionAndOrientation({2.2f, 0, 0}, ondrel::Quaternion({0, 0, 1}, 0.52));
    _quadric = gluNewQuadric();
  }
  ~OrbitViewer() override { gluDeleteQuadric(_quadric); }

protected:
  void init() override {
    setSceneRadius(2.8f);
    // Above and behind the planet, looking at it: the camera looks down its own -z axis.
    const ondrel::Vec eye(0, -5.5f, 3.5f);
    camera()->setPosition(eye);
    camera()->setOrientation(ondrel::Quaternion({0, 0, -1}, -eye));
  }

  void draw() override {
    glColor3f(0.25f, 0.45f, 0.9f);
    gluSphere(_quadric, 1.0, 48, 24);  // the planet, at the world origin

    glPushMatrix();
    glMultMatrixd(_moon.matrix());  // from here on, coordinates are the moon's
    glColor3f(0.8f, 0.8f, 0.75f);
    gluSphere(_quadric, 0.3, 32, 16);
    drawAxis(0.6f);
    glPopMatrix();

    // A point given in the moon's coordinates, found in the world, then on the screen.
    const ondrel::Vec top = _moon.inverseCoordinatesOf({0, 0, 0.3f});
    const ondrel::Vec pixel = camera()->projectedCoordinatesOf(top);
    glColor3f(1, 1, 1);
    drawText(int(pixel.x) + 8, int(pixel.y) - 8, "moon");
  }

private:
  ondrel::Frame _moon;
  GLUquadric* _quadric{};
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  OrbitViewer viewer;
  viewer.setWindowTitle("Orbit");
  viewer.show();
  return application.exec();
}
