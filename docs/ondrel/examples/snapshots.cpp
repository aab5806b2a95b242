// Snapshots: the view saved as an image file, and read back as pixels, when the user presses P.
// (Ctrl+P, one of the library's own keys, saves <program>-NNNN.png.)
#include <ondrel/Ondrel.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

class SnapshotViewer : public Ondrel {
public:
  SnapshotViewer() { setKeyDescription(Qt::Key_P, "Saves view.jpg and thumbnail.png"); }

protected:
  void init() override {
    setAxisIsDrawn();
    camera()->setOrientation(ondrel::Quaternion(ondrel::Vec(1, 0.3f, 0), 1.0));
    showEntireScene();
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_P && event->modifiers() == Qt::NoModifier) {
      saveSnapshot("view.jpg");  // the format follows the name: PNG, JPEG, ...
      const QImage frame = renderFrame();  // a fresh frame as an image, window-sized
      frame.scaledToWidth(frame.width() / 4, Qt::SmoothTransformation).save("thumbnail.png");
    } else {
      Ondrel::keyPressEvent(event);
    }
  }

  void draw() override {
    glColor3f(0.8f, 0.3f, 0.6f);
    drawArrow(1.0f, 0.1f);
  }
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  SnapshotViewer viewer;
  viewer.setWindowTitle("Snapshots");
  viewer.show();
  return application.exec();
}
