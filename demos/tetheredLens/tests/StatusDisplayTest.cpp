// tetheredLens's status display (what drawText receives each frame and what reaches the
// pixels), its lighting discipline, and the help window's texts.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <QTextDocument>

#include "ViewerSession.h"
#include "ondrel/HelpWindow.h"

using KeyList = QVector<int>;

namespace {

// The reference line drawn last at (20, 20). cameraLine replaces worldLine after an odd number of
// Space presses.
const char* const worldLine = "Constraint direction defined w/r to WORLD (SPACE)";
const char* const cameraLine = "Constraint direction defined w/r to CAMERA (SPACE)";

// One expected drawText call: its baseline position and its string.
struct ExpectedText {
  int x;
  int y;
  QString text;
};

// The seven texts in drawing order, placed for a w by h window.
QVector<ExpectedText> layout(int w, int h, const QStringList& labels) {
  // Each position is a fixed offset from the left, right or bottom edge. In a 600 by 400 window,
  // "ROTATION :" sits at (380, 370) and the rotation type at (380, 340).
  return {{10, h - 30, "TRANSLATION :"}, {190, h - 30, labels[0]},     {10, h - 60, labels[1]},
          {w - 220, h - 30, "ROTATION :"}, {w - 100, h - 30, labels[2]}, {w - 220, h - 60, labels[3]},
          {20, 20, labels[4]}};
}

// Compares the texts recorded for the last frame, in order, with layout() for the viewer's current
// size. Every text must be drawn with lighting off and in the foreground colour. The recorded
// float channels are scaled by 255 and rounded for the comparison, so 0.5 becomes 128.
void checkFrame(RecordingViewer& viewer, const QStringList& labels) {
  const QVector<ExpectedText> expected = layout(viewer.width(), viewer.height(), labels);
  const QVector<DrawnText>& drawn = viewer.lastFrameTexts;
  // ASSERT stops the test here on a count mismatch, so the loop below never indexes past either
  // vector.
  ASSERT_EQ(drawn.size(), expected.size());
  const QColor foreground = viewer.foregroundColor();
  for (int i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(drawn[i].text, expected[i].text);
    EXPECT_EQ(QPoint(drawn[i].x, drawn[i].y), QPoint(expected[i].x, expected[i].y));
    EXPECT_FALSE(drawn[i].lightingOn) << drawn[i].text.toStdString();
    EXPECT_EQ(qRound(drawn[i].color[0] * 255), foreground.red());
    EXPECT_EQ(qRound(drawn[i].color[1] * 255), foreground.green());
    EXPECT_EQ(qRound(drawn[i].color[2] * 255), foreground.blue());
  }
}

void resizeTo(RecordingViewer& viewer, const QSize& size) {
  viewer.resize(size);
  // A resize of a shown window can take effect later, so this waits up to 30 s for the new size
  // before checking it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.size() == size; }, 30000));
  EXPECT_EQ(viewer.size(), size);
}


struct KeysAndLabels {
  const char* name;
  KeyList keys;
  // Translation axis, translation type, rotation axis, rotation type, reference line.
  QStringList labels;
};

class StatusAfterKeys : public ::testing::TestWithParam<KeysAndLabels> {};

// The first updateGL ensures a frame has been drawn even for the Start row, which presses no key,
// so lastFrameTexts is filled.
TEST_P(StatusAfterKeys, TextsAfterKeys) {
  const KeysAndLabels& row = GetParam();
  ViewerSession session;
  session.viewer().updateGL();
  for (const int key : row.keys) session.pressKey(key);
  checkFrame(session.viewer(), row.labels);
}

const int T = Qt::Key_T, R = Qt::Key_R, G = Qt::Key_G, D = Qt::Key_D, Space = Qt::Key_Space;

// TRGDD_Space shows the world state carried into the camera line. TTTRRGG_SpaceSpace is back on
// worldLine with both types FORBIDDEN and translation on Z.
INSTANTIATE_TEST_SUITE_P(
    Keys, StatusAfterKeys,
    ::testing::Values(
        KeysAndLabels{"Start", KeyList{}, QStringList{"X (G)", "FREE (T)", "X (D)", "FREE (R)", worldLine}},
        KeysAndLabels{"Space", KeyList{Space}, QStringList{"X (G)", "FREE (T)", "X (D)", "FREE (R)", cameraLine}},
        KeysAndLabels{"T", KeyList{T}, QStringList{"X (G)", "PLANE (T)", "X (D)", "FREE (R)", worldLine}},
        KeysAndLabels{"TTR", KeyList{T, T, R}, QStringList{"X (G)", "AXIS (T)", "X (D)", "AXIS (R)", worldLine}},
        KeysAndLabels{"TRGDD_Space", KeyList{T, R, G, D, D, Space},
                      QStringList{"Y (G)", "PLANE (T)", "Z (D)", "AXIS (R)", cameraLine}},
        KeysAndLabels{"TTTRRGG_SpaceSpace", KeyList{T, T, T, R, R, G, G, Space, Space},
                      QStringList{"Z (G)", "FORBIDDEN (T)", "X (D)", "FORBIDDEN (R)", worldLine}}),
    [](const ::testing::TestParamInfo<KeysAndLabels>& info) { return std::string(info.param.name); });

class StatusAfterAResize : public ::testing::TestWithParam<QSize> {};

// T is pressed before the resize to show the state survives it. The redraw after the resize
// recomputes the positions; at 820 by 530 the rotation label moves to (600, 500).
TEST_P(StatusAfterAResize, TextsFollowAResize) {
  ViewerSession session;
  session.pressKey(Qt::Key_T);
  resizeTo(session.viewer(), GetParam());
  session.viewer().updateGL();
  checkFrame(session.viewer(), {"X (G)", "PLANE (T)", "X (D)", "FREE (R)", worldLine});
}

INSTANTIATE_TEST_SUITE_P(Sizes, StatusAfterAResize, ::testing::Values(QSize(500, 300), QSize(820, 530)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                           return info.index == 0 ? std::string("Smaller") : std::string("Larger");
                         });

// Each text's place in a rendered frame holds pixels of the foreground colour.
TEST(Status, TextsReachThePixels) {
  ViewerSession session;
  RecordingViewer& viewer = session.viewer();
  resizeTo(viewer, QSize(640, 420));
  const QImage frame = viewer.renderFrame();
  const QColor foreground = viewer.foregroundColor();
  const QFontMetrics metrics{QFont()};
  // All seven texts must have been recorded for the rendered frame before their places are
  // checked.
  ASSERT_EQ(viewer.lastFrameTexts.size(), 7);

  for (const DrawnText& text : viewer.lastFrameTexts) {
    // Text stands on its baseline at y, so the glyphs lie above it.
    const QRect place(text.x, text.y - metrics.ascent(), metrics.horizontalAdvance(text.text), metrics.height());
    // The same box moved down one line height plus 2 pixels.
    const QRect below = place.translated(0, metrics.height() + 2);
    const auto countForeground = [&](const QRect& box) {
      int count = 0;
      for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
          // Points outside the frame read pixel (0, 0) instead, so boxes near an edge never index
          // past the image.
          const QColor c = frame.pixelColor(frame.rect().contains(x, y) ? QPoint(x, y) : QPoint(0, 0));
          // A tolerance of 11 per channel lets antialiased glyph edges count as text colour.
          if (std::abs(c.red() - foreground.red()) < 12 && std::abs(c.green() - foreground.green()) < 12 &&
              std::abs(c.blue() - foreground.blue()) < 12)
            ++count;
        }
      return count;
    };
    EXPECT_GE(countForeground(place), 10) << text.text.toStdString();
    // Just below the text (clear of the others) there is none: the colour is the text's own.
    if (text.y == 20 || text.y == viewer.height() - 30) {
      EXPECT_EQ(countForeground(below), 0) << text.text.toStdString();
    }
  }
}

// At the demo's own size its texts take both bottom corners, the top left and the edges' middles:
// a confirmation the user asked for shows all the same, and the orientation gizmo and the frame
// time share the one corner left.
TEST(Status, ConfirmationsAndOverlaysFindRoomAtTheDefaultSize) {
  ViewerSession session;
  RecordingViewer& viewer = session.viewer();
  ASSERT_EQ(viewer.size(), QSize(600, 400));
  // Clearing the message first keeps it out of the "before" frame. More than 100 changed pixels
  // means the confirmation from Ctrl+S or Ctrl+P reached the frame.
  for (const int key : {Qt::Key_S, Qt::Key_P}) {
    viewer.showMessage(QString(), 0);
    const QImage before = viewer.renderFrame();
    session.pressKey(key, Qt::ControlModifier);
    ASSERT_FALSE(viewer.message().isEmpty());
    const QImage after = viewer.renderFrame();
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < after.width(); ++x) changed += after.pixel(x, y) != before.pixel(x, y);
    EXPECT_GT(changed, 100) << "Ctrl+" << char(key) << ": " << viewer.message().toStdString() << " is not shown";
  }
  viewer.showMessage(QString(), 0);

  QWidget* gizmo = nullptr;
  // The gizmo is taken to be the last direct child widget that is not a separate window.
  for (QWidget* child : viewer.findChildren<QWidget*>())
    if (child->parentWidget() == &viewer && !child->isWindow()) gizmo = child;
  ASSERT_NE(gizmo, nullptr);
  viewer.renderFrame();
  ASSERT_TRUE(QTest::qWaitFor([&] { return gizmo->isVisible(); }, 5000)) << "no gizmo at the start";
  // With the frame time on, the gizmo must stay visible, and one recorded text must contain "ms a
  // frame".
  session.pressKey(Qt::Key_F);
  viewer.renderFrame();
  QTest::qWait(200);
  EXPECT_TRUE(gizmo->isVisible()) << "the frame time took the gizmo's corner";
  EXPECT_TRUE(viewer.FPSIsDisplayed());
  const QString frameTime = "ms a frame";
  bool shown = false;
  for (const DrawnText& text : viewer.lastFrameTexts) shown = shown || text.text.contains(frameTime);
  EXPECT_TRUE(shown) << "the frame time is left out";
}

TEST(Status, SpiralIsDrawnUnderTheTexts) {
  ViewerSession session;
  const QImage frame = session.viewer().renderFrame();
  int reddish = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const QColor c = frame.pixelColor(x, y);
      if (c.red() > 120 && c.green() < 80 && c.blue() < 80) ++reddish;
    }
  // More than 1000 strongly red pixels show the spiral was drawn, and all seven texts are still
  // recorded on the same frame.
  EXPECT_GT(reddish, 1000);
  EXPECT_EQ(session.viewer().lastFrameTexts.size(), 7);
}

class LightingAfterDraw : public ::testing::TestWithParam<bool> {};

// lightingAfterDraw is reset to false, and one draw must set it back to true. This must hold
// whether lighting was off before the draw (UnlitBefore) or on (LitBefore).
TEST_P(LightingAfterDraw, LightingIsOnAgainAfterDraw) {
  ViewerSession session;
  session.viewer().unlitBeforeDraw = GetParam();
  session.viewer().lightingAfterDraw = false;
  session.viewer().updateGL();
  EXPECT_TRUE(session.viewer().lightingAfterDraw);
}

INSTANTIATE_TEST_SUITE_P(Before, LightingAfterDraw, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("UnlitBefore") : std::string("LitBefore");
                         });

TEST(Status, HelpWindowListsTheFiveKeys) {
  ViewerSession session;
  Ondrel& viewer = session.viewer();

  // init() opened the help window with the demo's five key descriptions.
  auto* help = qobject_cast<ondrel::HelpWindow*>(viewer.helpWidget());
  ASSERT_TRUE(help);
  // It opens beside the viewer once the viewer is on screen.
  EXPECT_TRUE(QTest::qWaitFor([&] { return help->isVisible(); }, 30000));
  const QPair<int, const char*> keys[] = {{Qt::Key_G, "Change translation constraint direction"},
                                          {Qt::Key_D, "Change rotation constraint direction"},
                                          {Qt::Key_Space, "Change constraint reference"},
                                          {Qt::Key_T, "Change translation constraint type"},
                                          {Qt::Key_R, "Change rotation constraint type"}};
  for (const auto& key : keys) {
    // Each of the five keys needs a description equal to its text, and that text must appear on
    // page 1 of the help window.
    EXPECT_EQ(viewer.keyDescription(key.first), QString(key.second));
    EXPECT_TRUE(help->pageText(1).contains(key.second)) << key.second;
  }
}

}  // namespace
