// drawArrow: a solid, lit arrow from the local origin along +z, of the given length and
// radius, round in as many facets as subdivisions asked for.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <set>

#include "Feedback.h"
#include "ondrel/Ondrel.h"

namespace {
// Object coordinates of a vertex fed back under identity matrices in a 600x400 viewport.
struct Point {
  double x, y, z;
};
Point objectOf(const FedVertex& v) { return {v.x / 300.0 - 1.0, v.y / 200.0 - 1.0, 2.0 * v.z - 1.0}; }
}  // namespace

class ArrowTest : public QObject {
  Q_OBJECT

private:
  std::vector<FedVertex> arrowFeedback(float length, float radius, int subdivisions) {
    _viewer.makeCurrent();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // A light from the side, so facets facing round the axis catch it differently.
    const GLfloat sideLight[4] = {1.0f, 0.5f, 0.3f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, sideLight);
    glColor3f(0.8f, 0.8f, 0.8f);
    const auto fed = feedbackOf([&] { Ondrel::drawArrow(length, radius, subdivisions); });
    glPopAttrib();
    return fed;
  }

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

  void runsFromTheOriginAlongZ_data() {
    QTest::addColumn<float>("length");
    QTest::addColumn<float>("radius");
    QTest::addColumn<int>("subdivisions");
    QTest::addRow("cutawaySheet's arrow") << 0.4f << 0.015f << 12;
    QTest::addRow("long and thin") << 0.9f << 0.01f << 8;
    QTest::addRow("fine") << 0.5f << 0.03f << 24;
  }

  void runsFromTheOriginAlongZ() {
    QFETCH(float, length);
    QFETCH(float, radius);
    QFETCH(int, subdivisions);
    const auto fed = arrowFeedback(length, radius, subdivisions);
    QVERIFY2(!fed.empty(), "the arrow sent no polygon");

    double minZ = 1e9, maxZ = -1e9, sumX = 0, sumY = 0, widestShaft = 0;
    std::set<long> shaftAngles;
    for (const FedVertex& v : fed) {
      const Point p = objectOf(v);
      minZ = std::min(minZ, p.z);
      maxZ = std::max(maxZ, p.z);
      sumX += p.x;
      sumY += p.y;
      // The shaft is the part below the middle: as thick as asked, no thicker.
      if (p.z < 0.5 * length) {
        const double r = std::hypot(p.x, p.y);
        widestShaft = std::max(widestShaft, r);
        if (r > 0.5 * radius) {
          // Tenths of a degree in [0, 360), so the seam at +-180 and 0/360 counts once.
          const double degrees = std::atan2(p.y, p.x) * 180.0 / M_PI + 360.0;
          shaftAngles.insert(std::lround(degrees * 10.0) % 3600);
        }
      }
    }
    const double tolerance = 1e-4;
    QVERIFY(std::fabs(minZ) < tolerance);
    QVERIFY(std::fabs(maxZ - length) < tolerance);
    QVERIFY(std::fabs(widestShaft - radius) < tolerance);
    // Round about the z axis...
    QVERIFY(std::fabs(sumX / double(fed.size())) < tolerance);
    QVERIFY(std::fabs(sumY / double(fed.size())) < tolerance);
    // ... in as many facets as asked.
    QCOMPARE(int(shaftAngles.size()), subdivisions);
  }

  void isSolidAndLit() {
    const auto fed = arrowFeedback(0.4f, 0.015f, 12);
    // Facets facing different ways are lit differently, so the arrow gives normals.
    std::set<long> shades;
    for (const FedVertex& v : fed) shades.insert(std::lround(v.colour[0] * 1000.0f));
    QVERIFY2(shades.size() > 4, "the arrow's facets are all lit alike: no normals?");
    // The base is closed: a vertex on the axis at the origin.
    QVERIFY(std::any_of(fed.begin(), fed.end(), [](const FedVertex& v) {
      const Point p = objectOf(v);
      return std::hypot(p.x, p.y) < 1e-4 && std::fabs(p.z) < 1e-4;
    }));
  }

  void leavesTheMatrixAsItFoundIt() {
    _viewer.makeCurrent();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.1f, 0.2f, 0.3f);
    double before[16], after[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, before);
    Ondrel::drawArrow(0.4f, 0.015f, 12);
    glGetDoublev(GL_MODELVIEW_MATRIX, after);
    QVERIFY(std::equal(before, before + 16, after));
  }
};

QTEST_MAIN(ArrowTest)
#include "ArrowTest.moc"
