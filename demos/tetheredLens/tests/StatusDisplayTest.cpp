// tetheredLens's status display (what drawText receives each frame and what reaches the
// pixels), its lighting discipline, and the help window's texts.
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <QTextDocument>

#include "ViewerSession.h"
#include "ondrel/HelpWindow.h"

using KeyList = QVector<int>;

namespace {

const char* const worldLine = "Constraint direction defined w/r to WORLD (SPACE)";
const char* const cameraLine = "Constraint direction defined w/r to CAMERA (SPACE)";

struct ExpectedText {
  int x;
  int y;
  QString text;
};

// The seven texts in drawing order, placed for a w by h window.
QVector<ExpectedText> layout(int w, int h, const QStringList& labels) {
  return {{10, h - 30, "TRANSLATION :"}, {190, h - 30, labels[0]},     {10, h - 60, labels[1]},
          {w - 220, h - 30, "ROTATION :"}, {w - 100, h - 30, labels[2]}, {w - 220, h - 60, labels[3]},
          {20, 20, labels[4]}};
}

void checkFrame(RecordingViewer& viewer, const QStringList& labels) {
  const QVector<ExpectedText> expected = layout(viewer.width(), viewer.height(), labels);
  const QVector<DrawnText>& drawn = viewer.lastFrameTexts;
  QCOMPARE(drawn.size(), expected.size());
  const QColor foreground = viewer.foregroundColor();
  for (int i = 0; i < expected.size(); ++i) {
    QCOMPARE(drawn[i].text, expected[i].text);
    QCOMPARE(QPoint(drawn[i].x, drawn[i].y), QPoint(expected[i].x, expected[i].y));
    QVERIFY2(!drawn[i].lightingOn, qPrintable(drawn[i].text));
    QCOMPARE(qRound(drawn[i].color[0] * 255), foreground.red());
    QCOMPARE(qRound(drawn[i].color[1] * 255), foreground.green());
    QCOMPARE(qRound(drawn[i].color[2] * 255), foreground.blue());
  }
}

void resizeTo(RecordingViewer& viewer, const QSize& size) {
  viewer.resize(size);
  QTRY_COMPARE(viewer.size(), size);
}

}  // namespace

class StatusDisplayTest : public QObject {
  Q_OBJECT

private slots:
  void textsAfterKeys_data();
  void textsAfterKeys();
  void textsFollowAResize_data();
  void textsFollowAResize();
  void textsReachThePixels();
  void spiralIsDrawnUnderTheTexts();
  void lightingIsOnAgainAfterDraw_data();
  void lightingIsOnAgainAfterDraw();
  void helpWindowListsTheFiveKeys();
};

void StatusDisplayTest::textsAfterKeys_data() {
  QTest::addColumn<KeyList>("keys");
  // Translation axis, translation type, rotation axis, rotation type, reference line.
  QTest::addColumn<QStringList>("labels");

  const int T = Qt::Key_T, R = Qt::Key_R, G = Qt::Key_G, D = Qt::Key_D, Space = Qt::Key_Space;
  QTest::newRow("start") << KeyList{} << QStringList{"X (G)", "FREE (T)", "X (D)", "FREE (R)", worldLine};
  QTest::newRow("Space") << KeyList{Space} << QStringList{"X (G)", "FREE (T)", "X (D)", "FREE (R)", cameraLine};
  QTest::newRow("T") << KeyList{T} << QStringList{"X (G)", "PLANE (T)", "X (D)", "FREE (R)", worldLine};
  QTest::newRow("T T R") << KeyList{T, T, R} << QStringList{"X (G)", "AXIS (T)", "X (D)", "AXIS (R)", worldLine};
  QTest::newRow("T R G D D, Space")
      << KeyList{T, R, G, D, D, Space} << QStringList{"Y (G)", "PLANE (T)", "Z (D)", "AXIS (R)", cameraLine};
  QTest::newRow("T T T R R G G, Space Space")
      << KeyList{T, T, T, R, R, G, G, Space, Space}
      << QStringList{"Z (G)", "FORBIDDEN (T)", "X (D)", "FORBIDDEN (R)", worldLine};
}

void StatusDisplayTest::textsAfterKeys() {
  QFETCH(KeyList, keys);
  QFETCH(QStringList, labels);
  ViewerSession session;
  session.viewer().updateGL();
  for (const int key : keys) session.pressKey(key);
  checkFrame(session.viewer(), labels);
}

void StatusDisplayTest::textsFollowAResize_data() {
  QTest::addColumn<QSize>("size");
  QTest::newRow("smaller") << QSize(500, 300);
  QTest::newRow("larger") << QSize(820, 530);
}

void StatusDisplayTest::textsFollowAResize() {
  QFETCH(QSize, size);
  ViewerSession session;
  session.pressKey(Qt::Key_T);
  resizeTo(session.viewer(), size);
  session.viewer().updateGL();
  checkFrame(session.viewer(), {"X (G)", "PLANE (T)", "X (D)", "FREE (R)", worldLine});
}

// Each text's place in a rendered frame holds pixels of the foreground colour.
void StatusDisplayTest::textsReachThePixels() {
  ViewerSession session;
  RecordingViewer& viewer = session.viewer();
  resizeTo(viewer, QSize(640, 420));
  const QImage frame = viewer.renderFrame();
  const QColor foreground = viewer.foregroundColor();
  const QFontMetrics metrics{QFont()};
  QCOMPARE(viewer.lastFrameTexts.size(), 7);

  for (const DrawnText& text : viewer.lastFrameTexts) {
    // Text stands on its baseline at y, so the glyphs lie above it.
    const QRect place(text.x, text.y - metrics.ascent(), metrics.horizontalAdvance(text.text), metrics.height());
    const QRect below = place.translated(0, metrics.height() + 2);
    const auto countForeground = [&](const QRect& box) {
      int count = 0;
      for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
          const QColor c = frame.pixelColor(frame.rect().contains(x, y) ? QPoint(x, y) : QPoint(0, 0));
          if (std::abs(c.red() - foreground.red()) < 12 && std::abs(c.green() - foreground.green()) < 12 &&
              std::abs(c.blue() - foreground.blue()) < 12)
            ++count;
        }
      return count;
    };
    QVERIFY2(countForeground(place) >= 10, qPrintable(text.text));
    // Just below the text (clear of the others) there is none: the colour is the text's own.
    if (text.y == 20 || text.y == viewer.height() - 30) QVERIFY2(countForeground(below) == 0, qPrintable(text.text));
  }
}

void StatusDisplayTest::spiralIsDrawnUnderTheTexts() {
  ViewerSession session;
  const QImage frame = session.viewer().renderFrame();
  int reddish = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const QColor c = frame.pixelColor(x, y);
      if (c.red() > 120 && c.green() < 80 && c.blue() < 80) ++reddish;
    }
  QVERIFY2(reddish > 1000, qPrintable(QString::number(reddish)));
  QCOMPARE(session.viewer().lastFrameTexts.size(), 7);
}

void StatusDisplayTest::lightingIsOnAgainAfterDraw_data() {
  QTest::addColumn<bool>("unlitBefore");
  QTest::newRow("lit before") << false;
  QTest::newRow("unlit before") << true;
}

void StatusDisplayTest::lightingIsOnAgainAfterDraw() {
  QFETCH(bool, unlitBefore);
  ViewerSession session;
  session.viewer().unlitBeforeDraw = unlitBefore;
  session.viewer().lightingAfterDraw = false;
  session.viewer().updateGL();
  QVERIFY(session.viewer().lightingAfterDraw);
}

void StatusDisplayTest::helpWindowListsTheFiveKeys() {
  ViewerSession session;
  Ondrel& viewer = session.viewer();

  // init() opened the help window with the demo's five key descriptions.
  auto* help = qobject_cast<ondrel::HelpWindow*>(viewer.helpWidget());
  QVERIFY(help);
  // It opens beside the viewer once the viewer is on screen.
  QTRY_VERIFY(help->isVisible());
  const QPair<int, const char*> keys[] = {{Qt::Key_G, "Change translation constraint direction"},
                                          {Qt::Key_D, "Change rotation constraint direction"},
                                          {Qt::Key_Space, "Change constraint reference"},
                                          {Qt::Key_T, "Change translation constraint type"},
                                          {Qt::Key_R, "Change rotation constraint type"}};
  for (const auto& key : keys) {
    QCOMPARE(viewer.keyDescription(key.first), QString(key.second));
    QVERIFY2(help->pageText(1).contains(key.second), key.second);
  }
}

QTEST_MAIN(StatusDisplayTest)
#include "StatusDisplayTest.moc"
