// State files: where the camera was and which options were on, kept between runs. The viewer
// saves them when its window closes; the program asks for them back in init().
#include <ondrel/Ondrel.h>

#include <QApplication>
#include <QDir>

class RememberingViewer : public Ondrel {
public:
  RememberingViewer() {
    // The default is ".<program>.ondrel" in the working directory.
    setStateFileName(QDir::home().filePath(".remembering-viewer.ondrel"));
  }

protected:
  void init() override {
    setGridIsDrawn();  // the first run's defaults ...
    camera()->setOrientation(ondrel::Quaternion({1, 0, 0}, 1.0));
    showEntireScene();
    restoreStateFromFile();  // ... replaced by the saved state from the second run on
  }

  void draw() override {
    glColor3f(0.4f, 0.75f, 0.9f);
    drawAxis(0.8f);
  }
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  RememberingViewer viewer;
  viewer.setWindowTitle("Remembering viewer");
  viewer.show();
  return application.exec();
}
