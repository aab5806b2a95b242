// tetheredLens's keys, sent as real key events: the type and direction cycles, the reference
// switch, and the rewrite of both directions and the redraw after every key.
#include <QSignalSpy>
#include <QTest>

#include "ViewerSession.h"
#include "ondrel/LocalConstraint.h"
#include "ondrel/WorldConstraint.h"

using ondrel::AxisPlaneConstraint;
using ondrel::Vec;
using Type = AxisPlaneConstraint::Type;
using TypeList = QVector<int>;

Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class KeyHandlingTest : public QObject {
  Q_OBJECT

private slots:
  void initSetsTheWorldConstraintAndLeavesItsDefaults();
  void typeKeysCycle_data();
  void typeKeysCycle();
  void rotationPlaneBecomesFree();
  void directionKeysCycle_data();
  void directionKeysCycle();
  void spaceTwiceRestoresTheWorldConstraint_data();
  void spaceTwiceRestoresTheWorldConstraint();
  void spaceCopiesTypesAndDirectionsToTheCameraConstraint();
  void everyKeyRewritesBothDirectionsAndRedraws_data();
  void everyKeyRewritesBothDirectionsAndRedraws();
  void otherKeysReachTheLibrary();
};

void KeyHandlingTest::initSetsTheWorldConstraintAndLeavesItsDefaults() {
  ViewerSession session;
  auto* world = dynamic_cast<ondrel::WorldConstraint*>(session.constraint());
  QVERIFY(world);
  QCOMPARE(world->translationConstraintType(), AxisPlaneConstraint::FREE);
  QCOMPARE(world->rotationConstraintType(), AxisPlaneConstraint::FREE);
  QVERIFY(world->translationConstraintDirection() == Vec(0, 0, 0));
  QVERIFY(world->rotationConstraintDirection() == Vec(0, 0, 0));
  QVERIFY(session.viewer().axisIsDrawn());
}

void KeyHandlingTest::typeKeysCycle_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
  QTest::addColumn<bool>("translation");  // which type the key changes
  QTest::addColumn<TypeList>("expected");  // the type after each press

  const TypeList translationCycle{AxisPlaneConstraint::PLANE, AxisPlaneConstraint::AXIS,
                                  AxisPlaneConstraint::FORBIDDEN, AxisPlaneConstraint::FREE,
                                  AxisPlaneConstraint::PLANE};
  const TypeList rotationCycle{AxisPlaneConstraint::AXIS, AxisPlaneConstraint::FORBIDDEN, AxisPlaneConstraint::FREE,
                               AxisPlaneConstraint::AXIS};
  QTest::newRow("T") << int(Qt::Key_T) << Qt::KeyboardModifiers() << true << translationCycle;
  QTest::newRow("Shift+T") << int(Qt::Key_T) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true << translationCycle;
  QTest::newRow("Ctrl+T") << int(Qt::Key_T) << Qt::KeyboardModifiers(Qt::ControlModifier) << true << translationCycle;
  QTest::newRow("R") << int(Qt::Key_R) << Qt::KeyboardModifiers() << false << rotationCycle;
  QTest::newRow("Shift+R") << int(Qt::Key_R) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false << rotationCycle;
}

void KeyHandlingTest::typeKeysCycle() {
  QFETCH(int, key);
  QFETCH(Qt::KeyboardModifiers, modifiers);
  QFETCH(bool, translation);
  QFETCH(TypeList, expected);
  ViewerSession session;
  AxisPlaneConstraint* constraint = session.constraint();

  for (int press = 0; press < expected.size(); ++press) {
    session.pressKey(key, modifiers);
    QCOMPARE(session.constraint(), constraint);
    const Type changed = translation ? constraint->translationConstraintType() : constraint->rotationConstraintType();
    const Type untouched = translation ? constraint->rotationConstraintType() : constraint->translationConstraintType();
    QCOMPARE(int(changed), expected[press]);
    QCOMPARE(untouched, AxisPlaneConstraint::FREE);
  }
}

void KeyHandlingTest::rotationPlaneBecomesFree() {
  ViewerSession session;
  session.constraint()->setRotationConstraintType(AxisPlaneConstraint::PLANE);
  session.pressKey(Qt::Key_R);
  QCOMPARE(session.constraint()->rotationConstraintType(), AxisPlaneConstraint::FREE);
}

void KeyHandlingTest::directionKeysCycle_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
  QTest::addColumn<bool>("translation");  // which direction the key changes

  QTest::newRow("G") << int(Qt::Key_G) << Qt::KeyboardModifiers() << true;
  QTest::newRow("Shift+G") << int(Qt::Key_G) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
  QTest::newRow("D") << int(Qt::Key_D) << Qt::KeyboardModifiers() << false;
  QTest::newRow("Shift+D") << int(Qt::Key_D) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
}

void KeyHandlingTest::directionKeysCycle() {
  QFETCH(int, key);
  QFETCH(Qt::KeyboardModifiers, modifiers);
  QFETCH(bool, translation);
  ViewerSession session;
  const bool gridBefore = session.viewer().gridIsDrawn();

  // Y, Z, then X again, and on.
  const int expectedAxes[] = {1, 2, 0, 1};
  for (const int expectedAxis : expectedAxes) {
    session.pressKey(key, modifiers);
    const AxisPlaneConstraint* constraint = session.constraint();
    const Vec changed = translation ? constraint->translationConstraintDirection() : constraint->rotationConstraintDirection();
    const Vec untouched = translation ? constraint->rotationConstraintDirection() : constraint->translationConstraintDirection();
    QVERIFY(changed == axis(expectedAxis));
    QVERIFY(untouched == axis(0));
  }
  // The library binds G to the grid; the demo's G never reaches it.
  QCOMPARE(session.viewer().gridIsDrawn(), gridBefore);
}

void KeyHandlingTest::spaceTwiceRestoresTheWorldConstraint_data() {
  QTest::addColumn<TypeList>("setupKeys");  // pressed before the two Spaces
  QTest::addColumn<int>("translationType");
  QTest::addColumn<int>("rotationType");
  QTest::addColumn<int>("translationAxis");
  QTest::addColumn<int>("rotationAxis");

  QTest::newRow("defaults") << TypeList{} << int(AxisPlaneConstraint::FREE) << int(AxisPlaneConstraint::FREE) << 0 << 0;
  QTest::newRow("plane, axis, Y, Z")
      << TypeList{Qt::Key_T, Qt::Key_R, Qt::Key_G, Qt::Key_D, Qt::Key_D} << int(AxisPlaneConstraint::PLANE)
      << int(AxisPlaneConstraint::AXIS) << 1 << 2;
  QTest::newRow("forbidden, forbidden, Z, X")
      << TypeList{Qt::Key_T, Qt::Key_T, Qt::Key_T, Qt::Key_R, Qt::Key_R, Qt::Key_G, Qt::Key_G}
      << int(AxisPlaneConstraint::FORBIDDEN) << int(AxisPlaneConstraint::FORBIDDEN) << 2 << 0;
}

void KeyHandlingTest::spaceTwiceRestoresTheWorldConstraint() {
  QFETCH(TypeList, setupKeys);
  QFETCH(int, translationType);
  QFETCH(int, rotationType);
  QFETCH(int, translationAxis);
  QFETCH(int, rotationAxis);
  ViewerSession session;
  AxisPlaneConstraint* world = session.constraint();
  for (const int key : setupKeys) session.pressKey(key);

  session.pressKey(Qt::Key_Space);
  QVERIFY(dynamic_cast<ondrel::LocalConstraint*>(session.constraint()));
  session.pressKey(Qt::Key_Space);

  QCOMPARE(session.constraint(), world);
  QCOMPARE(int(world->translationConstraintType()), translationType);
  QCOMPARE(int(world->rotationConstraintType()), rotationType);
  QVERIFY(world->translationConstraintDirection() == axis(translationAxis));
  QVERIFY(world->rotationConstraintDirection() == axis(rotationAxis));
}

void KeyHandlingTest::spaceCopiesTypesAndDirectionsToTheCameraConstraint() {
  ViewerSession session;
  AxisPlaneConstraint* world = session.constraint();
  for (const int key : {Qt::Key_T, Qt::Key_T, Qt::Key_R, Qt::Key_G}) session.pressKey(key);

  session.pressKey(Qt::Key_Space);
  AxisPlaneConstraint* camera = session.constraint();
  QVERIFY(dynamic_cast<ondrel::LocalConstraint*>(camera));
  QCOMPARE(camera->translationConstraintType(), AxisPlaneConstraint::AXIS);
  QCOMPARE(camera->rotationConstraintType(), AxisPlaneConstraint::AXIS);
  QVERIFY(camera->translationConstraintDirection() == axis(1));
  QVERIFY(camera->rotationConstraintDirection() == axis(0));

  // Keys now change the camera constraint only; the world one keeps what it had.
  session.pressKey(Qt::Key_T);
  session.pressKey(Qt::Key_D);
  QCOMPARE(camera->translationConstraintType(), AxisPlaneConstraint::FORBIDDEN);
  QVERIFY(camera->rotationConstraintDirection() == axis(1));
  QCOMPARE(world->translationConstraintType(), AxisPlaneConstraint::AXIS);
  QVERIFY(world->rotationConstraintDirection() == axis(0));

  // Back to the world constraint, which takes over the camera constraint's state.
  session.pressKey(Qt::Key_Space);
  QCOMPARE(session.constraint(), world);
  QCOMPARE(world->translationConstraintType(), AxisPlaneConstraint::FORBIDDEN);
  QCOMPARE(world->rotationConstraintType(), AxisPlaneConstraint::AXIS);
  QVERIFY(world->translationConstraintDirection() == axis(1));
  QVERIFY(world->rotationConstraintDirection() == axis(1));
}

void KeyHandlingTest::everyKeyRewritesBothDirectionsAndRedraws_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("translationAxis");  // the axes after the key
  QTest::addColumn<int>("rotationAxis");

  QTest::newRow("G") << int(Qt::Key_G) << 1 << 0;
  QTest::newRow("D") << int(Qt::Key_D) << 0 << 1;
  QTest::newRow("Space") << int(Qt::Key_Space) << 0 << 0;
  QTest::newRow("T") << int(Qt::Key_T) << 0 << 0;
  QTest::newRow("R") << int(Qt::Key_R) << 0 << 0;
  QTest::newRow("A (library: axis)") << int(Qt::Key_A) << 0 << 0;
  QTest::newRow("X (bound to nothing)") << int(Qt::Key_X) << 0 << 0;
  QTest::newRow("Shift (a modifier alone)") << int(Qt::Key_Shift) << 0 << 0;
}

void KeyHandlingTest::everyKeyRewritesBothDirectionsAndRedraws() {
  QFETCH(int, key);
  QFETCH(int, translationAxis);
  QFETCH(int, rotationAxis);
  ViewerSession session;
  // Directions that no axis index gives, so only a rewrite brings the axes back.
  session.constraint()->setTranslationConstraintDirection({3, -4, 0});
  session.constraint()->setRotationConstraintDirection({0, -1, 1});
  QSignalSpy frames(&session.viewer(), &Ondrel::drawFinished);

  session.pressKey(key);

  QVERIFY(session.constraint()->translationConstraintDirection() == axis(translationAxis));
  QVERIFY(session.constraint()->rotationConstraintDirection() == axis(rotationAxis));
  QVERIFY(frames.count() >= 1);
}

void KeyHandlingTest::otherKeysReachTheLibrary() {
  ViewerSession session;
  QVERIFY(session.viewer().axisIsDrawn());
  session.pressKey(Qt::Key_A);
  QVERIFY(!session.viewer().axisIsDrawn());
  session.pressKey(Qt::Key_A, Qt::ShiftModifier);
  QVERIFY(session.viewer().axisIsDrawn());
  session.pressKey(Qt::Key_F);
  QVERIFY(session.viewer().FPSIsDisplayed());
}

QTEST_MAIN(KeyHandlingTest)
#include "KeyHandlingTest.moc"
