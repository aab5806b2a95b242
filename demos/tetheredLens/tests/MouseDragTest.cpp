// The camera under tetheredLens's constraints, moved by real mouse drags on the window: the
// keys set the constraint, a drag moves the camera, and the motion must keep to it.
#include <QTest>

#include <cmath>

#include "ViewerSession.h"

using ondrel::Quaternion;
using ondrel::Vec;
using KeyList = QVector<int>;

namespace {

enum Expectation {
  Moves,   // a free motion: something happens
  Along,   // translation along the axis only, or rotation about it only
  Within,  // translation within the plane whose normal is the axis
  Still,   // no motion at all
};

struct Pose {
  Vec position;
  Quaternion orientation;
};

bool sameRotation(const Quaternion& a, const Quaternion& b) {
  for (int i = 0; i < 3; ++i)
    if ((a.rotate(axis(i)) - b.rotate(axis(i))).norm() > 1e-5f) return false;
  return true;
}

QByteArray describe(const Vec& v) { return QByteArray::number(v.x) + ", " + QByteArray::number(v.y) + ", " + QByteArray::number(v.z); }

}  // namespace

class MouseDragTest : public QObject {
  Q_OBJECT

private slots:
  void dragKeepsToTheConstraint_data();
  void dragKeepsToTheConstraint();
  void axisRotationKeepsTheDragsTurnAboutTheAxis_data();
  void axisRotationKeepsTheDragsTurnAboutTheAxis();
};

void MouseDragTest::dragKeepsToTheConstraint_data() {
  QTest::addColumn<KeyList>("keys");
  QTest::addColumn<int>("button");
  QTest::addColumn<int>("axisIndex");
  QTest::addColumn<bool>("cameraAxes");
  QTest::addColumn<int>("expectation");

  const int right = Qt::RightButton, left = Qt::LeftButton, middle = Qt::MiddleButton;
  const int T = Qt::Key_T, R = Qt::Key_R, G = Qt::Key_G, D = Qt::Key_D, Space = Qt::Key_Space;

  QTest::newRow("translate, world free") << KeyList{} << right << 0 << false << int(Moves);
  QTest::newRow("translate, world axis X") << KeyList{T, T} << right << 0 << false << int(Along);
  QTest::newRow("translate, world axis Y") << KeyList{T, T, G} << right << 1 << false << int(Along);
  QTest::newRow("translate, world axis Z") << KeyList{T, T, G, G} << right << 2 << false << int(Along);
  QTest::newRow("translate, world plane Y") << KeyList{T, G} << right << 1 << false << int(Within);
  QTest::newRow("translate, world plane Z") << KeyList{T, G, G} << right << 2 << false << int(Within);
  QTest::newRow("translate, world forbidden") << KeyList{T, T, T} << right << 0 << false << int(Still);
  QTest::newRow("zoom, world axis X") << KeyList{T, T} << middle << 0 << false << int(Along);
  QTest::newRow("zoom, world forbidden") << KeyList{T, T, T} << middle << 0 << false << int(Still);
  QTest::newRow("translate, camera axis X") << KeyList{Space, T, T} << right << 0 << true << int(Along);
  QTest::newRow("translate, camera axis Y") << KeyList{Space, T, T, G} << right << 1 << true << int(Along);
  // A drag translates within the screen plane, which has no part along the camera's Z.
  QTest::newRow("translate, camera axis Z") << KeyList{Space, T, T, G, G} << right << 2 << true << int(Still);
  QTest::newRow("translate, camera plane X") << KeyList{Space, T} << right << 0 << true << int(Within);
  QTest::newRow("translate, camera forbidden") << KeyList{Space, T, T, T} << right << 0 << true << int(Still);

  QTest::newRow("rotate, world free") << KeyList{} << left << 0 << false << int(Moves);
  QTest::newRow("rotate, world axis X") << KeyList{R} << left << 0 << false << int(Along);
  QTest::newRow("rotate, world axis Y") << KeyList{R, D} << left << 1 << false << int(Along);
  QTest::newRow("rotate, world axis Z") << KeyList{R, D, D} << left << 2 << false << int(Along);
  QTest::newRow("rotate, world forbidden") << KeyList{R, R} << left << 0 << false << int(Still);
  QTest::newRow("rotate, camera axis X") << KeyList{Space, R} << left << 0 << true << int(Along);
  QTest::newRow("rotate, camera axis Y") << KeyList{Space, R, D} << left << 1 << true << int(Along);
  QTest::newRow("rotate, camera forbidden") << KeyList{Space, R, R} << left << 0 << true << int(Still);
}

void MouseDragTest::dragKeepsToTheConstraint() {
  QFETCH(KeyList, keys);
  QFETCH(int, button);
  QFETCH(int, axisIndex);
  QFETCH(bool, cameraAxes);
  QFETCH(int, expectation);
  ViewerSession session;
  ondrel::Camera* camera = session.viewer().camera();

  // A free turn first, so that no world axis lies along a camera axis.
  session.drag(Qt::LeftButton, {300, 200}, {370, 140});
  for (const int key : keys) session.pressKey(key);

  const Pose before{camera->position(), camera->orientation()};
  const Vec along = cameraAxes ? camera->frame()->inverseTransformOf(axis(axisIndex)) : axis(axisIndex);
  const Vec centre = camera->sceneCenter();

  session.drag(Qt::MouseButton(button), {250, 150}, {400, 300});

  const Vec moved = camera->position() - before.position;
  const Quaternion turn = camera->orientation() * before.orientation.inverse();
  const QByteArray report = "moved by " + describe(moved) + ", turned by " + QByteArray::number(turn.angle()) +
                            " about " + describe(turn.axis()) + "; axis " + describe(along);

  if (expectation == Still) {
    QVERIFY2(moved.norm() < 1e-5f, report);
    QVERIFY2(sameRotation(camera->orientation(), before.orientation), report);
    return;
  }

  if (button == Qt::LeftButton) {
    QVERIFY2(turn.angle() > 0.05, report);
    if (expectation == Along) {
      QVERIFY2((turn.axis() ^ along).norm() < 1e-3f, report);
      // Turning about an axis through the centre keeps the height along it and the distance.
      QVERIFY2(std::fabs((camera->position() - centre) * along - (before.position - centre) * along) < 1e-4f, report);
      QVERIFY2(std::fabs((camera->position() - centre).norm() - (before.position - centre).norm()) < 1e-4f, report);
    }
    return;
  }

  // Translations and zooms never turn the camera.
  QVERIFY2(sameRotation(camera->orientation(), before.orientation), report);
  QVERIFY2(moved.norm() > 0.05f, report);
  if (expectation == Along) QVERIFY2((moved ^ along).norm() < 1e-4f * std::max(1.0f, moved.norm()), report);
  if (expectation == Within) QVERIFY2(std::fabs(moved * along) < 1e-4f, report);
}

// Rotation AXIS on world Y with the camera upright, so Y is the camera's up: a drag across
// turns about Y as a free drag would, one up the window (about the right vector) not at all,
// and one a pixel off the vertical only a little, not a sudden large turn either way.
void MouseDragTest::axisRotationKeepsTheDragsTurnAboutTheAxis_data() {
  QTest::addColumn<QPoint>("to");
  QTest::addColumn<double>("least");  // angles in radians about world Y, signed
  QTest::addColumn<double>("most");
  QTest::addColumn<bool>("asFree");  // the same angle as without the constraint
  QTest::newRow("across: exact") << QPoint(400, 200) << -10.0 << 10.0 << true;
  QTest::newRow("up: none") << QPoint(300, 100) << -1e-5 << 1e-5 << false;
  QTest::newRow("a pixel right of up: a little") << QPoint(301, 100) << -0.035 << 0.035 << false;
  QTest::newRow("a pixel left of up: a little") << QPoint(299, 100) << -0.035 << 0.035 << false;
}

void MouseDragTest::axisRotationKeepsTheDragsTurnAboutTheAxis() {
  QFETCH(QPoint, to);
  QFETCH(double, least);
  QFETCH(double, most);
  QFETCH(bool, asFree);
  const QPoint from(300, 200);
  auto turnAboutY = [](const Quaternion& before, const Quaternion& after) {
    const Quaternion turn = after * before.inverse();
    const Vec y(0, 1, 0);
    return 2.0 * std::atan2(turn.x() * y.x + turn.y() * y.y + turn.z() * y.z, turn.w());
  };

  double free = 0.0;
  {
    ViewerSession session;
    const Quaternion before = session.viewer().camera()->orientation();
    session.drag(Qt::LeftButton, from, to);
    free = turnAboutY(before, session.viewer().camera()->orientation());
  }
  ViewerSession session;
  for (const int key : {Qt::Key_R, Qt::Key_D}) session.pressKey(key);
  QCOMPARE(session.constraint()->rotationConstraintType(), ondrel::AxisPlaneConstraint::AXIS);
  QCOMPARE(session.constraint()->rotationConstraintDirection(), Vec(0, 1, 0));
  const Quaternion before = session.viewer().camera()->orientation();
  session.drag(Qt::LeftButton, from, to);
  const Quaternion after = session.viewer().camera()->orientation();
  const double turned = turnAboutY(before, after);

  QVERIFY2(turned >= least && turned <= most, QByteArray::number(turned));
  // Only about Y: the rest of the turn is gone.
  QVERIFY(sameRotation(after, Quaternion(Vec(0, 1, 0), turned) * before));
  if (asFree) {
    QVERIFY2(std::fabs(free) > 0.3, QByteArray::number(free));
    QVERIFY2(std::fabs(turned - free) < 1e-4, QByteArray::number(turned) + " against " + QByteArray::number(free));
  }
}

QTEST_MAIN(MouseDragTest)
#include "MouseDragTest.moc"
