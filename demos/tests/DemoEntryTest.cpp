// Each demo program as a user starts it: on the test display, drawing its first frame,
// then closing both its windows and exiting with status 0.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct DemoRun {
  int exitCode = -1;
  QImage frame;
  QString output;
  bool stateSaved = false;
  // The first page of the help window, when it was open as the frame was drawn.
  bool helpOpen = false;
  QString helpPage;
};

DemoRun runDemo(const QString& name, const QStringList& arguments = {}) {
  // A fresh empty folder per run, so a state file left by an earlier run cannot make stateSaved
  // true. It is removed when runDemo returns, which is why the frame, the state file and the help
  // page are all read before returning.
  QTemporaryDir cwd;
  QProcess process;
  process.setWorkingDirectory(cwd.path());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const QString shot = cwd.filePath("frame.png");
  // The frame is read back from this path once the program has exited, and the help page from the
  // same path with ".help.html" appended.
  environment.insert("ONDREL_SNAPSHOT", shot);
  process.setProcessEnvironment(environment);
  // Standard output and standard error arrive together in run.output, which each test prints when
  // the exit code check fails.
  process.setProcessChannelMode(QProcess::MergedChannels);
  // DEMO_BIN_DIR is a string literal joined at compile time with "/", so the program is looked up
  // by its plain name in that directory.
  process.start(QStringLiteral(DEMO_BIN_DIR "/") + name, arguments);
  DemoRun run;
  // After 60 s the program is killed and waited for, so it does not outlive the QProcess. The run
  // keeps exitCode -1 and a null frame, so both the status and the size checks fail.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  // After a crash the exit code carries no meaning, so -1 is stored in its place.
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.output = QString::fromLocal8Bit(process.readAll());
  // With no snapshot file this gives a null image whose size is 0x0, which fails every 600x400
  // check.
  run.frame = QImage(shot);
  // The state file is the program name between a dot and ".ondrel", for example
  // ".tetheredLens.ondrel", in the working folder.
  run.stateSaved = QFile::exists(cwd.filePath("." + name + ".ondrel"));
  QFile help(shot + ".help.html");
  // This is true only if the help snapshot was written. Otherwise readAll reads nothing and
  // helpPage stays empty.
  run.helpOpen = help.open(QIODevice::ReadOnly);
  run.helpPage = QString::fromUtf8(help.readAll());
  return run;
}

class DemoEntry : public ::testing::TestWithParam<const char*> {};

// Each program must exit with 0, leave a 600x400 frame, and save its state file on closing.
TEST_P(DemoEntry, DrawsAtSixHundredByFourHundredClosesAndExitsWithZero) {
  const DemoRun run = runDemo(GetParam());
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  EXPECT_EQ(run.frame.size(), QSize(600, 400));
  EXPECT_TRUE(run.stateSaved);
}

// One test per program name, run in turn against the same expectations.
INSTANTIATE_TEST_SUITE_P(Programs, DemoEntry,
                         ::testing::Values("tetheredLens", "backdropPicture", "cutawaySheet", "basisSwap",
                                           "quickSketch", "binocularScene"));

TEST(DemoEntry, ToolkitOptionsAreTakenAndOtherArgumentsIgnored) {
  // "-style fusion" is a toolkit option; the two words after it are unknown to the program, and
  // the run must still end normally.
  const DemoRun run = runDemo("tetheredLens", {"-style", "fusion", "unrelated", "--words"});
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  EXPECT_EQ(run.frame.size(), QSize(600, 400));
}

TEST(DemoEntry, TetheredLensShowsTheRibbonRedLowBlueHigh) {
  const DemoRun run = runDemo("tetheredLens");
  ASSERT_EQ(run.frame.size(), QSize(600, 400));
  int redLow = 0, blueHigh = 0;
  // Every second pixel on both axes is sampled, which gives 300x200 = 60000 samples. Row y grows
  // downward, so y > 240 is the lower part. For example, pixel (200, 60, 40) counts as red: 200 >
  // 80 and 200 > 2*40.
  for (int y = 0; y < 400; y += 2)
    for (int x = 0; x < 600; x += 2) {
      const QRgb p = run.frame.pixel(x, y);
      if (y > 240 && qRed(p) > 2 * qBlue(p) && qRed(p) > 80) ++redLow;
      if (y < 200 && qBlue(p) > 2 * qRed(p) && qBlue(p) > 80) ++blueHigh;
    }
  EXPECT_GT(redLow, 500);
  EXPECT_GT(blueHigh, 200);
}

struct HelpCase {
  const char* program;
  const char* text;  // the program's helpString()
};

class DemoHelp : public ::testing::TestWithParam<HelpCase> {};

// The page is compared as exact text, so any change to a program's helpString must be copied into
// the matching case below.
TEST_P(DemoHelp, WindowOpensAtStartWithTheProgramsText) {
  const DemoRun run = runDemo(GetParam().program);
  ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
  EXPECT_TRUE(run.helpOpen);
  EXPECT_EQ(run.helpPage.toStdString(), GetParam().text);
}

// The generator names each test after its program, for example
// "Programs/DemoHelp.WindowOpensAtStartWithTheProgramsText/tetheredLens".
INSTANTIATE_TEST_SUITE_P(
    Programs, DemoHelp,
    ::testing::Values(
        HelpCase{"tetheredLens",
                 "<h2>T e t h e r e d L e n s</h2>"
                 "The camera frame can be constrained to limit the camera displacements.<br><br>"
                 "Try the different translation (press <b>G</b> and <b>T</b>) and rotation "
                 "(<b>D</b> and <b>R</b>) constraints while moving the camera with the mouse. "
                 "The constraints can be defined with respect to various coordinates "
                 "systems : press <b>Space</b> to switch.<br><br>"
                 "You can easily define your own constraints to create a specific camera constraint."},
        HelpCase{"backdropPicture",
                 "<h2>B a c k d r o p P i c t u r e</h2>"
                 "This example is derived from <i>binocularScene</i>, which shows the same spiral ribbon.<br><br>"
                 "It displays a background image in the viewer using a texture.<br><br>"
                 "Press <b>L</b> to load a new image, and <b>B</b> to toggle the background display."},
        HelpCase{"cutawaySheet",
                 "<h2>C u t a w a y S h e e t</h2>"
                 "The standard OpenGL <i>GL_CLIP_PLANE</i> feature is used to add an additionnal clipping "
                 "plane in the scene, which position and orientation are set by a <b>ManipulatedFrame</b>.<br><br>"
                 "Hold the <b>Control</b> key pressed down while using the mouse to modify the plane orientation "
                 "(left button) and position (right button) and to interactively see the clipped result.<br><br>"
                 "Since the plane equation is defined with respect to the current modelView matrix, a constant "
                 "equation (normalalong the Z axis) can be used since we transformed the coordinates system using "
                 "the <b>matrix()</b> method."},
        HelpCase{"basisSwap",
                 "<h2>B a s i s S w a p</h2>This example illustrates how easy it is to switch between the camera "
                 "and the world coordinate systems using the <i>camera()->cameraCoordinatesOf()</i> "
                 "and <i>camera::worldCoordinatesOf()</i> functions.<br><br>"
                 "You can create your own hierarchy of local coordinates systems and each of "
                 "them can be manipulated with the mouse (see the <i>cutawaySheet</i> and <i>tetheredLens</i> "
                 "examples). Standard functions allow you to convert from any local frame to any other, "
                 "the world/camera conversion presented here simply being an illustration.<br><br>"
                 "See <i>examples/basisSwap.html</i> for an explanation of the meaning of these weird lines."},
        HelpCase{"quickSketch",
                 "<h2>Q u i c k S k e t c h</h2>"
                 "The <code>quickSketch()</code> function is called instead of <code>draw()</code> when the camera "
                 "is manipulated. Providing such a simplified version of <code>draw()</code> allows for interactive "
                 "frame rates when the camera is moved, even for very complex scenes."},
        HelpCase{"binocularScene",
                 "<h2>B i n o c u l a r S c e n e</h2>"
                 "You can display in stereo with no change to your application, provided that your hardware "
                 "supports stereo display.<br><br>"
                 "If you get a <b>Stereo not supported on this display</b> error message, check that "
                 "your machine supports stereo (search for quad-buffer in <i>glxinfo</i> and find stereo glasses "
                 "!).<br><br>"
                 "You can then toggle the stereo display by pressing <b>S</b> in any application."}),
    [](const ::testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.program); });

}  // namespace
