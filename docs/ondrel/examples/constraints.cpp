// Constraints: a slider that the mouse (with Control held) moves only along its rail, the
// world x axis, and turns only about the vertical; and a camera that turns only about the
// vertical too, like a turntable.
#include <ondrel/ManipulatedFrame.h>
#include <ondrel/Ondrel.h>
#include <ondrel/WorldConstraint.h>

#include <QApplication>

class SliderViewer : public Ondrel {
public:
  SliderViewer() {
    // The directions of a WorldConstraint are world directions.
    _rail.setTranslationConstraint(ondrel::AxisPlaneConstraint::AXIS, {1, 0, 0});
    _rail.setRotationConstraint(ondrel::AxisPlaneConstraint::AXIS, {0, 0, 1});
    _slider.setConstraint(&_rail);
    setManipulatedFrame(&_slider);

    // The camera's own frame: it may move anywhere, but turns only about the world z axis.
    _turntable.setRotationConstraint(ondrel::AxisPlaneConstraint::AXIS, {0, 0, 1});
    camera()->frame()->setConstraint(&_turntable);

    // Code goes through the constraint too: only the x part of this move is made.
    _slider.translate(ondrel::Vec(0.5f, 0.8f, 0.3f));
  }

protected:
  void init() override {
    setSceneRadius(2.0f);
    camera()->setPosition({0, -4.5f, 2.5f});
    camera()->setOrientation(ondrel::Quaternion({0, 0, -1}, ondrel::Vec(0, 4.5f, -2.5f)));
  }

  void draw() override {
    glColor3f(0.6f, 0.6f, 0.6f);  // the rail
    glBegin(GL_LINES);
    glVertex3f(-2, 0, 0);
    glVertex3f(2, 0, 0);
    glEnd();

    glPushMatrix();
    glMultMatrixd(_slider.matrix());
    glColor3f(0.9f, 0.3f, 0.3f);
    drawArrow(0.8f, 0.12f);   // points along the slider's own z axis
    glRotatef(90, 0, 1, 0);
    drawArrow(0.6f, 0.06f);   // and along its x axis, to show how it is turned
    glPopMatrix();
  }

private:
  ondrel::ManipulatedFrame _slider;
  ondrel::WorldConstraint _rail;
  ondrel::WorldConstraint _turntable;
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  SliderViewer viewer;
  viewer.setWindowTitle("Slider");
  viewer.show();
  return application.exec();
}
