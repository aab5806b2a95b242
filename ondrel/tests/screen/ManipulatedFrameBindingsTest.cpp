// setManipulatedFrame: with Control held, the mouse moves that frame instead of the camera
// (left rotates, right translates, the wheel moves it along the view direction).
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

#include "UserInput.h"
#include "ondrel/Ondrel.h"

using ondrel::Quaternion;
using ondrel::Vec;

class ManipulatedFrameBindingsTest : public QObject {
  Q_OBJECT

private:
  // A drag with buttons held, sent as the window system would send it.
  void drag(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint from, QPoint to) {
    ondrel::testing::dragMouse(_viewer.get(), button, from, to, modifiers, 4);
  }

  void wheel(int delta, Qt::KeyboardModifiers modifiers) {
    ondrel::testing::turnWheel(_viewer.get(), delta, modifiers);
  }

  static bool samePose(const ondrel::Frame& a, const Vec& position, const Quaternion& orientation) {
    const Quaternion q = a.orientation();
    return (a.position() - position).norm() < 1e-6f &&
           std::fabs(std::fabs(q.x() * orientation.x() + q.y() * orientation.y() + q.z() * orientation.z() +
                               q.w() * orientation.w()) - 1.0) < 1e-9;
  }

  QTemporaryDir _folder;
  std::unique_ptr<Ondrel> _viewer;
  ondrel::ManipulatedFrame _frame;
  int _viewersOpened = 0;

private slots:
  void initTestCase() {
    QVERIFY(_folder.isValid());
    QVERIFY(QDir::setCurrent(_folder.path()));
  }

  void init() {
    _frame.setPositionAndOrientation(Vec(0.2f, -0.1f, 0.3f), Quaternion());
    _viewer = std::make_unique<Ondrel>();
    _viewer->setStateFileName(QString("viewer-%1.ondrel").arg(++_viewersOpened));
    _viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(_viewer.get()));
    QTRY_VERIFY(_viewer->isReady());
    _viewer->setManipulatedFrame(&_frame);
    QCOMPARE(_viewer->manipulatedFrame(), &_frame);
  }

  void cleanup() { _viewer.reset(); }

  void controlRightDragKeepsTheFrameUnderTheMouse() {
    const ondrel::Camera& camera = *_viewer->camera();
    const Vec cameraPosition = camera.position();
    const Vec start = camera.projectedCoordinatesOf(_frame.position());
    const QPoint from(int(start.x), int(start.y)), to = from + QPoint(80, -50);

    drag(Qt::RightButton, Qt::ControlModifier, from, to);

    const Vec end = camera.projectedCoordinatesOf(_frame.position());
    QVERIFY2(std::fabs(end.x - start.x - 80.0f) < 1.0f && std::fabs(end.y - start.y + 50.0f) < 1.0f,
             qPrintable(QString("frame origin moved to %1, %2").arg(end.x).arg(end.y)));
    QVERIFY(std::fabs(end.z - start.z) < 1e-4f);  // no motion in depth
    QCOMPARE(_frame.orientation().angle(), 0.0);
    QCOMPARE(camera.position(), cameraPosition);
  }

  void controlLeftDragTurnsTheFrameAboutItsOrigin_data() {
    QTest::addColumn<QPoint>("motion");
    QTest::addColumn<QString>("axis");  // the camera axis the drag turns about
    QTest::addRow("horizontal") << QPoint(90, 0) << "up";
    QTest::addRow("vertical") << QPoint(0, 90) << "right";
  }

  void controlLeftDragTurnsTheFrameAboutItsOrigin() {
    QFETCH(QPoint, motion);
    QFETCH(QString, axis);
    const ondrel::Camera& camera = *_viewer->camera();
    const Vec cameraPosition = camera.position();
    const Vec position = _frame.position();
    const Vec start = camera.projectedCoordinatesOf(position);
    const QPoint from(int(start.x), int(start.y));

    drag(Qt::LeftButton, Qt::ControlModifier, from, from + motion);

    QVERIFY((_frame.position() - position).norm() < 1e-6f);
    QVERIFY(_frame.orientation().angle() > 0.3);
    // The frame began unrotated, so its orientation's axis is the turn's axis in the world.
    const Vec turnAxis = _frame.orientation().axis();
    const Vec expected = axis == "up" ? camera.upVector() : camera.rightVector();
    QVERIFY2(std::fabs(turnAxis * expected) > 0.99f,
             qPrintable(QString("turned about %1 %2 %3").arg(turnAxis.x).arg(turnAxis.y).arg(turnAxis.z)));
    QCOMPARE(camera.position(), cameraPosition);
  }

  void controlWheelMovesTheFrameAlongTheViewDirection_data() {
    QTest::addColumn<int>("delta");
    QTest::addRow("forward") << 240;
    QTest::addRow("back") << -120;
  }

  void controlWheelMovesTheFrameAlongTheViewDirection() {
    QFETCH(int, delta);
    const Vec position = _frame.position();
    const Vec cameraPosition = _viewer->camera()->position();

    wheel(delta, Qt::ControlModifier);

    const Vec moved = _frame.position() - position;
    QVERIFY(moved.norm() > 1e-3f);
    const float along = moved.unit() * _viewer->camera()->viewDirection();
    QVERIFY2(delta > 0 ? along > 0.999f : along < -0.999f, qPrintable(QString::number(along)));
    QCOMPARE(_viewer->camera()->position(), cameraPosition);
  }

  void withoutControlTheCameraMoves_data() {
    QTest::addColumn<int>("buttonNumber");
    QTest::addRow("left") << int(Qt::LeftButton);
    QTest::addRow("right") << int(Qt::RightButton);
  }

  void withoutControlTheCameraMoves() {
    QFETCH(int, buttonNumber);
    const Vec position = _frame.position();
    const Quaternion orientation = _frame.orientation();
    const Vec cameraPosition = _viewer->camera()->position();

    drag(Qt::MouseButton(buttonNumber), Qt::NoModifier, {300, 200}, {380, 150});
    wheel(120, Qt::NoModifier);

    QVERIFY(samePose(_frame, position, orientation));
    QVERIFY((_viewer->camera()->position() - cameraPosition).norm() > 1e-3f);
  }

  void withNoFrameControlMovesTheCamera() {
    _viewer->setManipulatedFrame(nullptr);
    QCOMPARE(_viewer->manipulatedFrame(), nullptr);
    const Vec position = _frame.position();
    const Vec cameraPosition = _viewer->camera()->position();

    drag(Qt::RightButton, Qt::ControlModifier, {300, 200}, {380, 150});

    QCOMPARE(_frame.position(), position);
    QVERIFY((_viewer->camera()->position() - cameraPosition).norm() > 1e-3f);
  }
};

QTEST_MAIN(ManipulatedFrameBindingsTest)
#include "ManipulatedFrameBindingsTest.moc"
