// Embedding: the viewer as one widget among others in a main window, kept in step with a
// check box through signals and slots.
#include <ondrel/Ondrel.h>

#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QVBoxLayout>

class ArrowsViewer : public Ondrel {
protected:
  void init() override {
    camera()->setOrientation(ondrel::Quaternion(ondrel::Vec(1, 0.4f, 0), 1.0));
    showEntireScene();
  }

  void draw() override {
    for (int i = 0; i < 8; ++i) {
      glPushMatrix();
      glRotatef(45.0f * i, 0, 0, 1);
      glRotatef(90, 0, 1, 0);
      glColor3f(0.2f + 0.1f * i, 0.5f, 0.9f - 0.1f * i);
      drawArrow(0.9f, 0.05f);
      glPopMatrix();
    }
  }
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QMainWindow window;
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  auto* viewer = new ArrowsViewer;  // owned by its parent from here on, like any widget
  auto* grid = new QCheckBox("Show the grid");
  layout->addWidget(viewer, 1);
  layout->addWidget(grid);
  window.setCentralWidget(central);

  // The check box and the viewer's own G key stay in step: a change to either reaches the other.
  QObject::connect(grid, &QCheckBox::toggled, viewer, &Ondrel::setGridIsDrawn);
  QObject::connect(viewer, &Ondrel::gridIsDrawnChanged, grid, &QCheckBox::setChecked);

  window.setWindowTitle("Arrows");
  window.resize(640, 520);
  window.show();
  return application.exec();
}
