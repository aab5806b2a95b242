// main() for GoogleTest programs that open windows: a QApplication for the whole run, and a
// fresh temporary working directory so state files never land in the source or build tree.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QTemporaryDir workingDirectory;
  if (!workingDirectory.isValid() || !QDir::setCurrent(workingDirectory.path())) return 2;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
