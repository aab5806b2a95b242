// The clip plane follows the manipulated frame: what is visible lies on the kept side of
// the plane in every frame, the first included; the grey square and the arrow show it.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

#include "FrameCapture.h"
#include "ReadyViewer.h"
#include "Viewer.h"
#include "UserInput.h"

Q_DECLARE_METATYPE(ondrel::Vec)

using ondrel::Quaternion;
using ondrel::Vec;

namespace {

// Depth read-back puts a pixel's point this close to the surface drawn there.
constexpr float tolerance = 0.01f;

// Keeps every frame the viewer draws, read back before it is swapped away.
class CapturingViewer : public Viewer {
public:
  CapturingViewer() {
    connect(this, &Ondrel::drawFinished, [this] { frames.push_back(FrameCapture::readBack(*this)); });
  }
  std::vector<FrameCapture> frames;
};

// Puts the camera at eye, looking at the origin with the world's y axis up.
void lookFrom(ondrel::Camera& camera, const Vec& eye) {
  const Quaternion turn(Vec(0, 0, -1), -eye);
  const Vec wantedUp = (Vec(0, 1, 0) - Vec(0, 1, 0).projectedOnAxis(eye)).unit();
  const Quaternion roll(turn.rotate(Vec(0, 1, 0)), wantedUp);
  camera.setOrientation(roll * turn);
  camera.setPosition(eye);
}

// Lit from any angle, the grey sheet stays grey; no shade of the ribbon is.
bool isGrey(const QColor& c) { return qAbs(c.red() - c.green()) <= 2 && qAbs(c.green() - c.blue()) <= 2; }

// What a frame shows, with each visible point taken into the plane frame's coordinates.
struct Census {
  int cutAway = 0;      // visible points behind the plane: there should be none
  int ribbon = 0;       // points well off the square and away from the arrow
  int square = 0;       // points on the square
  int greySquare = 0;
  int arrow = 0;        // points on the arrow's body, off the square
  int greyArrow = 0;
};

Census census(const FrameCapture& frame, const ondrel::Frame& plane) {
  Census c;
  for (const SeenPoint& point : frame.points()) {
    const Vec local = plane.coordinatesOf(point.world);
    const float axisDistance = std::hypot(local.x, local.y);
    if (local.z < -tolerance) {
      ++c.cutAway;
    } else if (std::fabs(local.z - 0.001f) < tolerance && std::fabs(local.x) < 1.0f && std::fabs(local.y) < 1.0f) {
      ++c.square;
      c.greySquare += isGrey(point.colour);
    } else if (axisDistance < 0.05f && local.z < 0.4f + tolerance) {
      ++c.arrow;
      c.greyArrow += isGrey(point.colour);
    } else if (axisDistance > 0.1f) {
      ++c.ribbon;
    }
  }
  return c;
}

QByteArray describe(const Census& c) {
  return QString("cut away %1, ribbon %2, square %3 (grey %4), arrow %5 (grey %6)")
      .arg(c.cutAway).arg(c.ribbon).arg(c.square).arg(c.greySquare).arg(c.arrow).arg(c.greyArrow)
      .toLatin1();
}

// Viewpoints from which the ribbon behind the plane would show if it were not cut away.
void addViewpoints() {
  QTest::addColumn<Vec>("eye");
  QTest::addRow("side") << Vec(3.0f, 0.5f, 0.25f);
  QTest::addRow("from below") << Vec(1.5f, -2.5f, 0.6f);
  QTest::addRow("other side, above") << Vec(-2.5f, 1.5f, 0.4f);
}

}  // namespace

class CutawayTest : public QObject {
  Q_OBJECT

private:
  // A viewer seen from eye, drawn once at least. Each has a state file of its own, so no
  // viewer starts from the pose an earlier one saved.
  std::unique_ptr<CapturingViewer> openViewer(const Vec& eye) {
    auto viewer = std::make_unique<CapturingViewer>();
    viewer->setStateFileName(QString("viewer-%1.ondrel").arg(++_viewersOpened));
    lookFrom(*viewer->camera(), eye);
    if (!ondrel::testing::showReady(*viewer)) return nullptr;
    if (!QTest::qWaitFor([&] { return !viewer->frames.empty(); })) return nullptr;
    return viewer;
  }

  QTemporaryDir _folder;
  int _viewersOpened = 0;

private slots:
  void initTestCase() {
    QVERIFY(_folder.isValid());
    QVERIFY(QDir::setCurrent(_folder.path()));
  }

  void initHandsTheViewerAnIdentityFrame() {
    auto viewer = openViewer({0.0f, 0.0f, 3.0f});
    QVERIFY(viewer);
    const ondrel::ManipulatedFrame* frame = viewer->manipulatedFrame();
    QVERIFY(frame);
    QCOMPARE(frame->position(), Vec());
    QCOMPARE(frame->orientation().angle(), 0.0);
    viewer->makeCurrent();
    QVERIFY(glIsEnabled(GL_CLIP_PLANE0));
  }

  void firstFrameIsAlreadyCut_data() { addViewpoints(); }

  void firstFrameIsAlreadyCut() {
    QFETCH(Vec, eye);
    auto viewer = openViewer(eye);
    QVERIFY(viewer);
    const Census first = census(viewer->frames.front(), *viewer->manipulatedFrame());
    QVERIFY2(first.cutAway == 0, describe(first));
    QVERIFY2(first.ribbon > 1000, describe(first));
  }

  void identityFrameKeepsTheFrontHalfAndShowsTheSheet_data() { addViewpoints(); }

  void identityFrameKeepsTheFrontHalfAndShowsTheSheet() {
    QFETCH(Vec, eye);
    auto viewer = openViewer(eye);
    QVERIFY(viewer);
    viewer->renderFrame();
    const Census c = census(viewer->frames.back(), *viewer->manipulatedFrame());
    QVERIFY2(c.cutAway == 0, describe(c));
    QVERIFY2(c.ribbon > 1000, describe(c));
    // The slab taken for the square also holds the ribbon's pixels right at the cut.
    QVERIFY2(c.square > 200 && c.greySquare >= c.square * 95 / 100, describe(c));
    QVERIFY2(c.arrow > 20 && c.greyArrow >= c.arrow * 9 / 10, describe(c));
  }

  void controlDragMovesTheCutAndTheSheetTogether_data() {
    QTest::addColumn<int>("buttonNumber");
    QTest::addRow("left rotates") << int(Qt::LeftButton);
    QTest::addRow("right translates") << int(Qt::RightButton);
  }

  void controlDragMovesTheCutAndTheSheetTogether() {
    QFETCH(int, buttonNumber);
    const auto button = Qt::MouseButton(buttonNumber);
    // Seen nearly edge-on, so the ribbon right behind the plane is not hidden by the sheet.
    auto viewer = openViewer({3.0f, 0.5f, 0.25f});
    QVERIFY(viewer);
    const ondrel::ManipulatedFrame& plane = *viewer->manipulatedFrame();
    const Vec cameraBefore = viewer->camera()->position();

    // A leftward drag turns the plane about the vertical or pushes it along its normal, so that
    // it cuts more; the release lands well past the last move, so the frame drawn at the
    // release is the first with the plane's final pose.
    const QPoint path[] = {{300, 200}, {290, 200}, {280, 200}, {250, 200}};
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
      ondrel::testing::sendMouse(viewer.get(), type, at, button, held, Qt::ControlModifier);
    };
    send(QEvent::MouseButtonPress, path[0], button);
    send(QEvent::MouseMove, path[1], button);
    send(QEvent::MouseMove, path[2], button);
    viewer->frames.clear();
    send(QEvent::MouseButtonRelease, path[3], Qt::NoButton);

    QCOMPARE(viewer->frames.size(), size_t(1));
    QCOMPARE(viewer->camera()->position(), cameraBefore);
    if (button == Qt::LeftButton) {
      QCOMPARE(plane.position(), Vec());
      QVERIFY(plane.orientation().angle() > 0.1);
    } else {
      QVERIFY(plane.position().norm() > 0.1f);
      QCOMPARE(plane.orientation().angle(), 0.0);
    }
    const Census c = census(viewer->frames.front(), plane);
    QVERIFY2(c.cutAway == 0, describe(c));
    QVERIFY2(c.ribbon > 1000, describe(c));
    QVERIFY2(c.square > 200 && c.greySquare >= c.square * 95 / 100, describe(c));
  }

  // Wheeling back brings the sheet towards the viewer, along the view direction.
  void controlWheelMovesTheSheetAlongTheViewDirection() {
    auto viewer = openViewer({1.5f, -2.5f, 0.6f});
    QVERIFY(viewer);
    const ondrel::ManipulatedFrame& plane = *viewer->manipulatedFrame();
    viewer->frames.clear();
    ondrel::testing::turnWheel(viewer.get(), -240, Qt::ControlModifier);

    const Vec moved = plane.position();
    QVERIFY(moved.norm() > 0.1f);
    QVERIFY((moved.unit() * viewer->camera()->viewDirection()) < -0.999f);
    QCOMPARE(viewer->frames.size(), size_t(1));
    const Census c = census(viewer->frames.front(), plane);
    QVERIFY2(c.cutAway == 0, describe(c));
    QVERIFY2(c.ribbon > 1000, describe(c));
  }
};

QTEST_MAIN(CutawayTest)
#include "CutawayTest.moc"
