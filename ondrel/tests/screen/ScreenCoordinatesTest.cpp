// startScreenCoordinatesSystem / stopScreenCoordinatesSystem: vertices in window pixels,
// either origin, and the matrices put back afterwards.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include "Feedback.h"
#include "ondrel/Ondrel.h"

class ScreenCoordinatesTest : public QObject {
  Q_OBJECT

private:
  QTemporaryDir _folder;
  Ondrel _viewer;

private slots:
  void initTestCase() {
    QVERIFY(_folder.isValid());
    QVERIFY(QDir::setCurrent(_folder.path()));
    _viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&_viewer));
    QTRY_VERIFY(_viewer.isReady());
    QCOMPARE(_viewer.size(), QSize(600, 400));
  }

  void verticesAreWindowPixels_data() {
    QTest::addColumn<bool>("upward");
    QTest::addColumn<QPoint>("vertex");
    QTest::addColumn<QPointF>("window");  // OpenGL window coordinates: origin bottom-left
    QTest::addRow("upward, near origin") << true << QPoint(10, 20) << QPointF(10, 20);
    QTest::addRow("upward, far corner") << true << QPoint(600, 400) << QPointF(600, 400);
    QTest::addRow("upward, middle") << true << QPoint(300, 100) << QPointF(300, 100);
    QTest::addRow("downward, near origin") << false << QPoint(10, 20) << QPointF(10, 380);
    QTest::addRow("downward, bottom-right") << false << QPoint(600, 400) << QPointF(600, 0);
    QTest::addRow("downward, middle") << false << QPoint(300, 100) << QPointF(300, 300);
  }

  void verticesAreWindowPixels() {
    QFETCH(bool, upward);
    QFETCH(QPoint, vertex);
    QFETCH(QPointF, window);
    _viewer.makeCurrent();
    const auto fed = feedbackOf(
        [&] {
          _viewer.startScreenCoordinatesSystem(upward);
          glBegin(GL_POINTS);
          glVertex2i(vertex.x(), vertex.y());
          glEnd();
          _viewer.stopScreenCoordinatesSystem();
        },
        GL_POINT_TOKEN);
    QCOMPARE(fed.size(), size_t(1));
    QVERIFY(qAbs(fed[0].x - window.x()) < 1e-3);
    QVERIFY(qAbs(fed[0].y - window.y()) < 1e-3);
  }

  void previousMatricesComeBack() {
    _viewer.makeCurrent();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, -5);
    glRotatef(30, 0, 1, 0);
    double modelView[16], projection[16], modelViewAfter[16], projectionAfter[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    GLint depths[2], depthsAfter[2];
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depths[0]);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depths[1]);

    for (bool upward : {true, false}) {
      _viewer.startScreenCoordinatesSystem(upward);
      _viewer.stopScreenCoordinatesSystem();
      glGetDoublev(GL_MODELVIEW_MATRIX, modelViewAfter);
      glGetDoublev(GL_PROJECTION_MATRIX, projectionAfter);
      glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthsAfter[0]);
      glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depthsAfter[1]);
      QVERIFY(std::equal(modelView, modelView + 16, modelViewAfter));
      QVERIFY(std::equal(projection, projection + 16, projectionAfter));
      QCOMPARE(depthsAfter[0], depths[0]);
      QCOMPARE(depthsAfter[1], depths[1]);
      GLint mode = 0;
      glGetIntegerv(GL_MATRIX_MODE, &mode);
      QCOMPARE(mode, GLint(GL_MODELVIEW));
    }
  }
};

QTEST_MAIN(ScreenCoordinatesTest)
#include "ScreenCoordinatesTest.moc"
