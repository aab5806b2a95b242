// Loading pictures into the backdrop texture: messages, texture sizes, extents, padding, and
// what a cancel or a bad file leaves behind.
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <QtTest>

#include <memory>

#include "Warnings.h"
#include "ProbedViewer.h"
#include "ReadyViewer.h"
#include "TestImages.h"
#include "TextureSize.h"

class LoadingTest : public QObject {
  Q_OBJECT

private:
  // Loads path through the L key, as a user would.
  void load(const QString& path) {
    _viewer->nextImageFile = path;
    QTest::keyClick(_viewer.get(), Qt::Key_L);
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

  void loadsEveryFormatAndEdgeSize_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("imageSize");
    QTest::addColumn<QSize>("textureSize");
    for (const char* format : {"png", "jpg", "xpm"}) {
      const auto row = [&](QSize image, QSize texture) {
        QTest::addRow("%s %dx%d", format, image.width(), image.height()) << QByteArray(format) << image << texture;
      };
      row({256, 256}, {256, 256});
      row({300, 200}, {512, 256});
      row({257, 1}, {512, 1});
      row({1, 1}, {1, 1});
    }
  }

  void loadsEveryFormatAndEdgeSize() {
    QFETCH(QByteArray, format);
    QFETCH(QSize, imageSize);
    QFETCH(QSize, textureSize);
    const QString path = testimages::writeQuadrants(_folder.path(), imageSize, format.constData());

    load(path);

    QStringList expected{QString("Loading %1, %2x%3 pixels").arg(path).arg(imageSize.width()).arg(imageSize.height())};
    if (imageSize != textureSize)
      expected << QString("Image size set to %1x%2 pixels").arg(textureSize.width()).arg(textureSize.height());
    QCOMPARE(_log->own(), expected);
    QCOMPARE(_viewer->textureSize(), textureSize);
    QCOMPARE(_viewer->extentS(), float(imageSize.width()) / float(textureSize.width()));
    QCOMPARE(_viewer->extentT(), float(imageSize.height()) / float(textureSize.height()));
  }

  void padsThePictureIntoTheTopLeftCorner() {
    load(testimages::writeQuadrants(_folder.path(), {300, 200}, "png"));
    const QImage texels = _viewer->textureImage();
    QCOMPARE(texels.size(), QSize(512, 256));

    // Texture rows run bottom-up: the picture's top row is the texture's last one.
    const auto texel = [&](int column, int pictureRow) { return texels.pixelColor(column, 255 - pictureRow); };
    QCOMPARE(texel(0, 0), testimages::topLeft);
    QCOMPARE(texel(299, 0), testimages::topRight);
    QCOMPARE(texel(0, 199), testimages::bottomLeft);
    QCOMPARE(texel(299, 199), testimages::bottomRight);
    // Everything right of and below the picture is zero: black (opaque, as the picture has no alpha).
    const QColor zero(0, 0, 0);
    for (int row : {0, 100, 199, 200, 255}) QCOMPARE(texel(300, row), zero);
    for (int column : {0, 150, 299, 511}) QCOMPARE(texel(column, 200), zero);
    QCOMPARE(texel(511, 255), zero);
  }

  // A picture larger than any texture worth making is scaled down once while it is read; it
  // still fills the texture by the padding rule, so the backdrop looks as before.
  void hugePictureIsScaledDownToTheLargestTexture() {
    // No texture side beyond the power of two that holds the screen's longest side.
    int screenSide = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
      const QSize pixels = screen->size() * screen->devicePixelRatio();
      screenSide = std::max({screenSide, pixels.width(), pixels.height()});
    }
    QVERIFY(screenSide > 0);
    const int limit = textureDimensionFor(screenSide);
    const QSize huge(limit + 600, limit + 20);
    const QString path = testimages::writeQuadrants(_folder.path(), huge, "png");

    load(path);

    QCOMPARE(_log->own(),
             QStringList({QString("Loading %1, %2x%3 pixels").arg(path).arg(huge.width()).arg(huge.height()),
                          QString("Image scaled down to %1x%1 pixels to fit the largest texture").arg(limit)}));
    QCOMPARE(_viewer->textureSize(), QSize(limit, limit));
    QCOMPARE(_viewer->extentS(), 1.0f);
    QCOMPARE(_viewer->extentT(), 1.0f);
    const QImage texels = _viewer->textureImage();
    // Rows run bottom-up; well inside each quadrant the colour is the picture's own.
    QCOMPARE(texels.pixelColor(100, limit - 101), testimages::topLeft);
    QCOMPARE(texels.pixelColor(limit - 101, limit - 101), testimages::topRight);
    QCOMPARE(texels.pixelColor(100, 100), testimages::bottomLeft);
    QCOMPARE(texels.pixelColor(limit - 101, 100), testimages::bottomRight);

    // One side too long, the other padded as before.
    _log->clear();
    const QString wide = testimages::writeQuadrants(_folder.path(), {limit + 904, 300}, "png");
    load(wide);
    QCOMPARE(_log->own(),
             QStringList({QString("Loading %1, %2x300 pixels").arg(wide).arg(limit + 904),
                          QString("Image scaled down to %1x300 pixels to fit the largest texture").arg(limit),
                          QString("Image size set to %1x512 pixels").arg(limit)}));
    QCOMPARE(_viewer->textureSize(), QSize(limit, 512));
    QCOMPARE(_viewer->extentT(), 300.0f / 512.0f);
  }

  void badFileKeepsTheEarlierPicture_data() {
    QTest::addColumn<QString>("path");
    QTest::addRow("missing file") << _folder.filePath("no-such-picture.png");
    QTest::addRow("truncated png") << testimages::writeTruncatedPng(_folder.path());
    QTest::addRow("text named png") << testimages::writeTextAsPng(_folder.path());
    QTest::addRow("empty jpg") << testimages::writeEmptyJpg(_folder.path());
    QTest::addRow("a folder") << _folder.path();
  }

  void badFileKeepsTheEarlierPicture() {
    QFETCH(QString, path);
    load(testimages::writeQuadrants(_folder.path(), {300, 200}, "png"));
    const QImage texelsBefore = _viewer->textureImage();
    _log->clear();

    load(path);

    QCOMPARE(_log->own(), QStringList{"Unable to load file, unsupported file format"});
    QCOMPARE(_viewer->textureSize(), QSize(512, 256));
    QCOMPARE(_viewer->textureImage(), texelsBefore);
    QCOMPARE(_viewer->extentS(), 300.0f / 512.0f);
    QCOMPARE(_viewer->extentT(), 200.0f / 256.0f);
    QVERIFY(_viewer->isBackdropShown());
  }

  void cancelChangesNothing() {
    load(testimages::writeQuadrants(_folder.path(), {257, 1}, "xpm"));
    const QImage texelsBefore = _viewer->textureImage();
    const int framesBefore = _viewer->framesDrawn;
    _log->clear();

    load(QString());

    QCOMPARE(_log->own(), QStringList());
    QCOMPARE(_viewer->textureImage(), texelsBefore);
    QCOMPARE(_viewer->extentS(), 257.0f / 512.0f);
    QCOMPARE(_viewer->extentT(), 1.0f);
    QCOMPARE(_viewer->framesDrawn, framesBefore);
  }

  void lLoadsWhateverModifiersAreHeld_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addRow("none") << Qt::KeyboardModifiers(Qt::NoModifier);
    QTest::addRow("shift") << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::addRow("control") << Qt::KeyboardModifiers(Qt::ControlModifier);
  }

  void lLoadsWhateverModifiersAreHeld() {
    QFETCH(Qt::KeyboardModifiers, modifiers);
    const int callsBefore = _viewer->chooserCalls;
    _viewer->nextImageFile = testimages::writeQuadrants(_folder.path(), {256, 256}, "png");
    QTest::keyClick(_viewer.get(), Qt::Key_L, modifiers);
    QCOMPARE(_viewer->chooserCalls, callsBefore + 1);
    QCOMPARE(_viewer->chooserParent, static_cast<QWidget*>(_viewer.get()));
    QCOMPARE(_viewer->textureSize(), QSize(256, 256));
  }
};

QTEST_MAIN(LoadingTest)
#include "LoadingTest.moc"
