// Drawing the backdrop: the quad OpenGL receives, the picture's corners in the window's
// corners, the ribbon in front, and the B key.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

#include "GLCapture.h"
#include "Warnings.h"
#include "ProbedViewer.h"
#include "ReadyViewer.h"
#include "TestImages.h"

namespace {

// One vertex as feedback mode reports it: window position, colour, texture coordinate.
struct FedVertex {
  QPointF window;
  QColor colour;
  QPointF texture;
};

// Every polygon vertex draw sends, as the window sees it.
std::vector<FedVertex> captureFeedback(const std::function<void()>& draw) {
  std::vector<FedVertex> vertices;
  for (const ondrel::testing::FedVertex& v : ondrel::testing::feedbackOf(draw)) {
    if (v.kind != GL_POLYGON_TOKEN) qFatal("unexpected feedback token %d", v.kind);
    vertices.push_back({{v.window.x, v.window.y},
                        QColor::fromRgbF(v.color[0], v.color[1], v.color[2], v.color[3]),
                        {v.texture[0], v.texture[1]}});
  }
  return vertices;
}

// Pixels a few steps in from each window corner, past the blur of linear filtering.
struct Corners {
  QColor topLeft, topRight, bottomLeft, bottomRight;
};

Corners cornersOf(const QImage& frame) {
  const int right = frame.width() - 5, bottom = frame.height() - 5;
  return {frame.pixelColor(4, 4), frame.pixelColor(right, 4), frame.pixelColor(4, bottom),
          frame.pixelColor(right, bottom)};
}

const QColor background(51, 51, 51);

}  // namespace

class DrawingTest : public QObject {
  Q_OBJECT

private:
  void load(QSize size) {
    _viewer->nextImageFile = testimages::writeQuadrants(_folder.path(), size, "png");
    QTest::keyClick(_viewer.get(), Qt::Key_L);
    QCOMPARE(_log->own().value(0), QString("Loading %1, %2x%3 pixels")
                                            .arg(_viewer->nextImageFile)
                                            .arg(size.width())
                                            .arg(size.height()));
  }

  void expectPictureInCorners(const QImage& frame) {
    const Corners corners = cornersOf(frame);
    QCOMPARE(corners.topLeft, testimages::topLeft);
    QCOMPARE(corners.topRight, testimages::topRight);
    QCOMPARE(corners.bottomLeft, testimages::bottomLeft);
    QCOMPARE(corners.bottomRight, testimages::bottomRight);
  }

  QTemporaryDir _folder;
  std::unique_ptr<ProbedViewer> _viewer;
  std::unique_ptr<ondrel::testing::Warnings> _log;

private slots:
  void initTestCase() {
    QVERIFY(_folder.isValid());
    QVERIFY(QDir::setCurrent(_folder.path()));
  }

  void init() {
    _viewer = std::make_unique<ProbedViewer>();
    QVERIFY(ondrel::testing::showReady(*_viewer));
    _log = std::make_unique<ondrel::testing::Warnings>();
  }

  void cleanup() {
    _log.reset();
    _viewer.reset();
  }

  void quadCoversTheWindowWithThePicturesTexels_data() {
    QTest::addColumn<QSize>("imageSize");
    QTest::addColumn<float>("extentS");
    QTest::addColumn<float>("extentT");
    QTest::addRow("256x256") << QSize(256, 256) << 1.0f << 1.0f;
    QTest::addRow("300x200") << QSize(300, 200) << 300.0f / 512.0f << 200.0f / 256.0f;
    QTest::addRow("257x1") << QSize(257, 1) << 257.0f / 512.0f << 1.0f;
    QTest::addRow("1x1") << QSize(1, 1) << 1.0f << 1.0f;
  }

  void quadCoversTheWindowWithThePicturesTexels() {
    QFETCH(QSize, imageSize);
    QFETCH(float, extentS);
    QFETCH(float, extentT);
    load(imageSize);

    // A drawn frame first: the driver may still hold the window's size from before it was shown.
    _viewer->renderFrame();
    _viewer->makeCurrent();
    double modelViewBefore[16], projectionBefore[16], modelViewAfter[16], projectionAfter[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelViewBefore);
    glGetDoublev(GL_PROJECTION_MATRIX, projectionBefore);
    const std::vector<FedVertex> vertices = captureFeedback([&] { _viewer->drawBackdrop(); });
    glGetDoublev(GL_MODELVIEW_MATRIX, modelViewAfter);
    glGetDoublev(GL_PROJECTION_MATRIX, projectionAfter);

    // Window corner (bottom-up y) to the texture coordinate it must carry.
    const float bottomT = 1.0f - extentT;
    const QVector<QPair<QPointF, QPointF>> expected = {{{0, 0}, {0, bottomT}},
                                                       {{0, 400}, {0, 1}},
                                                       {{600, 400}, {extentS, 1}},
                                                       {{600, 0}, {extentS, bottomT}}};
    QVERIFY2(vertices.size() >= 4, "the backdrop sent no quad");
    for (const FedVertex& vertex : vertices) {
      auto match = std::find_if(expected.begin(), expected.end(), [&](const auto& corner) {
        return (corner.first - vertex.window).manhattanLength() < 0.01;
      });
      QVERIFY2(match != expected.end(), "a vertex off the window's corners");
      QVERIFY(qAbs(vertex.texture.x() - match->second.x()) < 1e-6);
      QVERIFY(qAbs(vertex.texture.y() - match->second.y()) < 1e-6);
      // Unlit and white, so the texture shows in its own colours.
      QCOMPARE(vertex.colour, QColor(Qt::white));
    }
    for (const auto& corner : expected) {
      QVERIFY(std::any_of(vertices.begin(), vertices.end(),
                          [&](const FedVertex& v) { return (corner.first - v.window).manhattanLength() < 0.01; }));
    }

    // The state the scene expects is back: lit, untextured, the camera's matrices.
    QVERIFY(glIsEnabled(GL_LIGHTING));
    QVERIFY(!glIsEnabled(GL_TEXTURE_2D));
    QVERIFY(std::equal(modelViewBefore, modelViewBefore + 16, modelViewAfter));
    QVERIFY(std::equal(projectionBefore, projectionBefore + 16, projectionAfter));
  }

  void windowCornersShowThePicturesCorners_data() {
    QTest::addColumn<QSize>("imageSize");
    QTest::addRow("256x256") << QSize(256, 256);
    QTest::addRow("300x200 padded") << QSize(300, 200);
  }

  void windowCornersShowThePicturesCorners() {
    QFETCH(QSize, imageSize);
    load(imageSize);
    expectPictureInCorners(_viewer->renderFrame());
  }

  void onePixelPictureFillsTheWindow() {
    load({1, 1});
    const Corners corners = cornersOf(_viewer->renderFrame());
    for (const QColor& colour : {corners.topLeft, corners.topRight, corners.bottomLeft, corners.bottomRight})
      QCOMPARE(colour, testimages::topLeft);
  }

  void ribbonIsDrawnInFrontOfThePicture() {
    load({256, 256});
    QTest::keyClick(_viewer.get(), Qt::Key_B);
    QVERIFY(!_viewer->isBackdropShown());
    const QImage alone = _viewer->renderFrame();
    QTest::keyClick(_viewer.get(), Qt::Key_B);
    const QImage withBackdrop = _viewer->renderFrame();

    // Where the ribbon is drawn over the plain background, it must look the same over the picture.
    int ribbonPixels = 0, unchanged = 0, backgroundLeft = 0;
    for (int y = 0; y < alone.height(); ++y) {
      for (int x = 0; x < alone.width(); ++x) {
        const QRgb before = alone.pixel(x, y), after = withBackdrop.pixel(x, y);
        if (QColor(before) == background) {
          backgroundLeft += QColor(after) == background;
          continue;
        }
        ++ribbonPixels;
        unchanged += before == after;
      }
    }
    QVERIFY2(ribbonPixels > 5000, qPrintable(QString("only %1 ribbon pixels").arg(ribbonPixels)));
    QCOMPARE(unchanged, ribbonPixels);
    QCOMPARE(backgroundLeft, 0);
  }

  void bTogglesTheBackdropWithOneRedrawEach_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addRow("B") << Qt::KeyboardModifiers(Qt::NoModifier);
    QTest::addRow("Shift+B") << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::addRow("Control+B") << Qt::KeyboardModifiers(Qt::ControlModifier);
  }

  void bTogglesTheBackdropWithOneRedrawEach() {
    QFETCH(Qt::KeyboardModifiers, modifiers);
    load({300, 200});
    const int frames = _viewer->framesDrawn;

    QTest::keyClick(_viewer.get(), Qt::Key_B, modifiers);
    QVERIFY(!_viewer->isBackdropShown());
    QCOMPARE(_viewer->framesDrawn, frames + 1);
    const Corners hidden = cornersOf(_viewer->renderFrame());
    for (const QColor& colour : {hidden.topLeft, hidden.topRight, hidden.bottomLeft, hidden.bottomRight})
      QCOMPARE(colour, background);

    QTest::keyClick(_viewer.get(), Qt::Key_B, modifiers);
    QVERIFY(_viewer->isBackdropShown());
    QCOMPARE(_viewer->framesDrawn, frames + 3);  // the key's redraw, after the one rendered above
    expectPictureInCorners(_viewer->renderFrame());
  }

  void hiddenBackdropSendsNothing() {
    load({256, 256});
    QTest::keyClick(_viewer.get(), Qt::Key_B);
    _viewer->makeCurrent();
    QVERIFY(captureFeedback([&] { _viewer->drawBackdrop(); }).empty());
  }

  void failedLoadLeavesThePictureOnScreen() {
    load({300, 200});
    _log->clear();
    _viewer->nextImageFile = testimages::writeTextAsPng(_folder.path());
    QTest::keyClick(_viewer.get(), Qt::Key_L);
    QCOMPARE(_log->own(), QStringList{"Unable to load file, unsupported file format"});
    expectPictureInCorners(_viewer->renderFrame());
  }

  void resizingStretchesThePicture() {
    load({300, 200});
    const QImage texels = _viewer->textureImage();
    _viewer->resize(320, 480);
    QTRY_COMPARE(_viewer->size(), QSize(320, 480));
    const QImage frame = _viewer->renderFrame();
    QCOMPARE(frame.size(), QSize(320, 480));
    expectPictureInCorners(frame);
    QCOMPARE(_viewer->textureImage(), texels);
  }
};

QTEST_MAIN(DrawingTest)
#include "DrawingTest.moc"
