// The orientation gizmo: the world axes as the camera sees them, in a corner free of the
// program's text, and a click on an axis end through the window system goes to that view.
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "ReadyViewerTest.h"
#include "ScriptedViewer.h"
#include "UserInput.h"
#include "ondrel/StandardView.h"

using ondrel::OrientationGizmo;
using ondrel::Quaternion;
using ondrel::StandardView;

namespace {

const QColor xColour(230, 64, 64), yColour(64, 200, 64), zColour(72, 112, 240);

QWidget* gizmoOf(Ondrel& viewer) { return viewer.findChild<QWidget*>("ondrelOrientationGizmo"); }

// Mean place of the pixels of exactly colour inside area; (-1, -1) where there are none.
QPointF whereIs(const QImage& image, const QColor& colour, const QRect& area) {
  double x = 0, y = 0;
  int count = 0;
  for (int j = area.top(); j <= area.bottom(); ++j)
    for (int i = area.left(); i <= area.right(); ++i)
      if (image.pixelColor(i, j) == colour) {
        x += i;
        y += j;
        ++count;
      }
  return count ? QPointF(x / count, y / count) : QPointF(-1, -1);
}

class Gizmo : public ondrel::testing::ReadyViewerTest<ScriptedViewer> {
protected:
  void waitForTheCamera() {
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(20);
    while (viewer.isPlayingPath() && clock.elapsed() < 3000) QTest::qWait(10);
    QTest::qWait(50);  // the frame after the last pose, and the gizmo's paint
  }
  // Shows the front view and gives where the gizmo draws the +x end in the window.
  QPointF frontViewXEnd() {
    QTest::keyClick(&viewer, Qt::Key_1);
    waitForTheCamera();
    const QPointF centre = QRectF(gizmoOf(viewer)->geometry()).center();
    for (const OrientationGizmo::AxisEnd& end : OrientationGizmo::axisEnds(viewer.camera()->orientation(), centre))
      if (end.view == StandardView::Right) return end.pixel;
    return {};
  }
  // The window as the screen shows it, read back from the display: the frame Qt composed with
  // the widgets over it.
  // The window read back once the display shows what settles (the gizmo composed after the
  // last frame of a flight): the first read for which settled holds, or the last one read.
  QImage window(const std::function<bool(const QImage&)>& settled) {
    QImage shown;
    QTest::qWaitFor(
        [&] {
          shown = viewer.screen()->grabWindow(viewer.winId()).toImage().convertToFormat(QImage::Format_RGB32);
          return settled(shown);
        },
        3000);
    return shown;
  }
};

struct ViewCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  StandardView view;
};

const ViewCase viewCases[] = {
    {"Front", Qt::Key_1, Qt::NoModifier, StandardView::Front},
    {"Right", Qt::Key_3, Qt::NoModifier, StandardView::Right},
    {"Top", Qt::Key_7, Qt::NoModifier, StandardView::Top},
    {"Back", Qt::Key_1, Qt::ControlModifier, StandardView::Back},
};

class GizmoViews : public Gizmo, public ::testing::WithParamInterface<ViewCase> {};

// After a standard view the axis ends of the gizmo lie where that view sees the axes: the
// two across the screen at their places, the one along the view at the gizmo's middle.
TEST_P(GizmoViews, ShowTheAxesAsTheCameraSeesThem) {
  const ViewCase& c = GetParam();
  ondrel::testing::dragMouse(&viewer, Qt::LeftButton, QPoint(300, 200), QPoint(350, 170));
  QTest::keyClick(&viewer, c.key, c.modifiers);
  waitForTheCamera();
  QWidget* gizmo = gizmoOf(viewer);
  ASSERT_NE(gizmo, nullptr);
  ASSERT_TRUE(gizmo->isVisible());
  EXPECT_EQ(gizmo->geometry(), QRect(10, 310, 80, 80)) << "bottom left where the program wrote nothing";

  const QRect area = gizmo->geometry();
  const QPointF centre = QRectF(area).center();
  const Quaternion q = ondrel::standardViewOrientation(c.view);
  // Each positive end in view, its colour, and where it is seen in a picture of the window.
  struct Seen {
    OrientationGizmo::AxisEnd end;
    QColor colour;
  };
  std::vector<Seen> ends;
  for (const OrientationGizmo::AxisEnd& end : OrientationGizmo::axisEnds(q, centre)) {
    const QColor colour = end.view == StandardView::Right ? xColour
                          : end.view == StandardView::Top ? yColour
                          : end.view == StandardView::Front ? zColour
                                                            : QColor();
    if (colour.isValid() && end.depth >= -0.5f) ends.push_back({end, colour});  // else hidden behind the middle
  }
  ASSERT_GE(ends.size(), 2u);
  auto near = [&](const QImage& image, const Seen& s) {
    const QPointF seen = whereIs(image, s.colour, area);
    return std::hypot(seen.x() - s.end.pixel.x(), seen.y() - s.end.pixel.y()) <= 2.0;
  };
  const QImage shown =
      window([&](const QImage& image) { return std::all_of(ends.begin(), ends.end(), [&](const Seen& s) { return near(image, s); }); });
  for (const Seen& s : ends) {
    const QPointF seen = whereIs(shown, s.colour, area);
    EXPECT_NEAR(seen.x(), s.end.pixel.x(), 2.0) << c.name << " end of view " << int(s.end.view);
    EXPECT_NEAR(seen.y(), s.end.pixel.y(), 2.0) << c.name << " end of view " << int(s.end.view);
  }
}

INSTANTIATE_TEST_SUITE_P(Each, GizmoViews, ::testing::ValuesIn(viewCases),
                         [](const ::testing::TestParamInfo<ViewCase>& p) { return std::string(p.param.name); });

// A click on the +x end, sent through the window system as a user's would be, flies to the
// right view; a click beside the ends and a drag starting in the gizmo's square reach the viewer.
TEST_F(Gizmo, AClickOnAnAxisEndGoesToItsView) {
  QWidget* gizmo = gizmoOf(viewer);
  ASSERT_NE(gizmo, nullptr);
  const QPointF xEnd = frontViewXEnd();
  ASSERT_TRUE(gizmo->isVisible());
  QTest::mouseClick(viewer.windowHandle(), Qt::LeftButton, Qt::NoModifier, xEnd.toPoint());
  EXPECT_TRUE(viewer.isPlayingPath());
  waitForTheCamera();
  const Quaternion want = ondrel::standardViewOrientation(StandardView::Right);
  EXPECT_GT(std::fabs(Quaternion::dot(viewer.camera()->orientation(), want)), 1.0 - 1e-6);

  // Beside every end (a corner of the square): nothing happens to the view.
  QTest::mouseClick(viewer.windowHandle(), Qt::LeftButton, Qt::NoModifier, gizmo->geometry().topLeft() + QPoint(3, 3));
  EXPECT_FALSE(viewer.isPlayingPath());
  EXPECT_GT(std::fabs(Quaternion::dot(viewer.camera()->orientation(), want)), 1.0 - 1e-6);

  // A drag from there turns the camera as anywhere in the window.
  const QPoint from = gizmo->geometry().topLeft() + QPoint(3, 3);
  QTest::mousePress(viewer.windowHandle(), Qt::LeftButton, Qt::NoModifier, from);
  for (int i = 1; i <= 5; ++i) QTest::mouseMove(viewer.windowHandle(), from + QPoint(30 * i, -10 * i));
  QTest::mouseRelease(viewer.windowHandle(), Qt::LeftButton, Qt::NoModifier, from + QPoint(150, -50));
  EXPECT_LT(std::fabs(Quaternion::dot(viewer.camera()->orientation(), want)), 0.999);
}

// A drag that starts on an axis end turns the camera as a drag anywhere does, and flies to no
// view: the scene turns under the gizmo as in the viewers people know.
TEST_F(Gizmo, ADragFromAnAxisEndTurnsTheCamera) {
  QWidget* gizmo = gizmoOf(viewer);
  ASSERT_NE(gizmo, nullptr);
  const QPoint xEnd = frontViewXEnd().toPoint();
  ASSERT_TRUE(gizmo->isVisible());
  const Quaternion before = viewer.camera()->orientation();
  QTest::mousePress(viewer.windowHandle(), Qt::LeftButton, Qt::NoModifier, xEnd);
  for (int i = 1; i <= 5; ++i) QTest::mouseMove(viewer.windowHandle(), xEnd + QPoint(20 * i, -8 * i));
  QTest::mouseRelease(viewer.windowHandle(), Qt::LeftButton, Qt::NoModifier, xEnd + QPoint(100, -40));
  EXPECT_FALSE(viewer.isPlayingPath()) << "the drag went to a standard view";
  EXPECT_LT(std::fabs(Quaternion::dot(viewer.camera()->orientation(), before)), 0.999) << "the camera did not turn";
}

// The gizmo takes the first corner where the program wrote nothing, and is left out where
// every corner has text or when the setting is off.
TEST_F(Gizmo, StaysOutOfTheProgramsTextOrIsLeftOut) {
  struct Case {
    const char* name;
    std::vector<QPoint> text;  // baselines of a line of text
    std::optional<QRect> where;
  };
  const Case cases[] = {
      {"nothing written", {}, QRect(10, 310, 80, 80)},
      {"bottom left taken", {QPoint(10, 370)}, QRect(510, 310, 80, 80)},
      {"bottom taken", {QPoint(10, 370), QPoint(420, 380)}, QRect(10, 10, 80, 80)},
      {"every corner taken", {QPoint(10, 370), QPoint(420, 380), QPoint(10, 30), QPoint(420, 30)}, std::nullopt},
  };
  for (const Case& c : cases) {
    viewer.drawing = [&](ScriptedViewer& v) {
      for (const QPoint& at : c.text) v.drawText(at.x(), at.y(), "Some text here");
    };
    viewer.updateGL();
    QWidget* gizmo = gizmoOf(viewer);
    ASSERT_NE(gizmo, nullptr);
    if (c.where) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return gizmo->isVisible() && gizmo->geometry() == *c.where; }, 2000)) << c.name;
    } else {
      EXPECT_TRUE(QTest::qWaitFor([&] { return gizmo->isHidden(); }, 2000)) << c.name;
    }
  }
  viewer.drawing = [](ScriptedViewer&) {};
  viewer.setOrientationGizmoShown(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return gizmoOf(viewer)->isHidden(); }, 2000));
  EXPECT_FALSE(viewer.orientationGizmoIsShown());
  viewer.setOrientationGizmoShown(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return gizmoOf(viewer)->isVisible(); }, 2000));
}

}  // namespace
