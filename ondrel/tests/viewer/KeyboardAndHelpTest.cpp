// Key bindings, the help window and the small parts of the widget's interface.
#include <QKeySequence>
#include <QSignalSpy>

#include "ondrel/HelpWindow.h"
#include "ViewerFixture.h"
#include "Warnings.h"

namespace {

struct ToggleCase {
  int key;
  bool (Ondrel::*state)() const;
  const char* signal;
};

TEST_F(ViewerTest, ToggleKeysFlipTheirOptionSignalAndRedraw) {
  const ToggleCase cases[] = {{Qt::Key_A, &Ondrel::axisIsDrawn, SIGNAL(axisIsDrawnChanged(bool))},
                              {Qt::Key_G, &Ondrel::gridIsDrawn, SIGNAL(gridIsDrawnChanged(bool))},
                              {Qt::Key_F, &Ondrel::FPSIsDisplayed, SIGNAL(FPSIsDisplayedChanged(bool))}};
  for (const ToggleCase& c : cases) {
    QSignalSpy spy(viewer.get(), c.signal);
    const bool before = (viewer.get()->*c.state)();
    const int draws = viewer->draws;
    press(c.key);
    EXPECT_NE((viewer.get()->*c.state)(), before) << c.key;
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toBool(), !before);
    EXPECT_EQ(viewer->draws, draws + 1);
    press(c.key, Qt::ShiftModifier);  // Shift does not change the binding
    EXPECT_EQ((viewer.get()->*c.state)(), before) << c.key;
  }
}

// Without quad buffers the library says so and shows stereo through its fallback.
TEST_F(ViewerTest, StereoKeyWarnsAndFallsBackWhereTheDisplayHasNoQuadBuffers) {
  ASSERT_FALSE(viewer->quadBufferedStereo());
  ondrel::testing::Warnings warnings;
  QSignalSpy spy(viewer.get(), SIGNAL(stereoChanged(bool)));
  press(Qt::Key_S);
  EXPECT_TRUE(viewer->displaysInStereo());
  EXPECT_EQ(warnings.messages, QStringList{"Stereo not supported on this display"});
  EXPECT_EQ(spy.count(), 1);
  press(Qt::Key_S);
  EXPECT_FALSE(viewer->displaysInStereo());
  EXPECT_EQ(warnings.messages.size(), 1);
}

TEST_F(ViewerTest, HelpKeyOpensOneWindowWithThreePages) {
  viewer->setKeyDescription(Qt::Key_Z, "Zaps the <scene>");
  viewer->setKeyDescription(Qt::Key_G, "Grows the garden");
  press(Qt::Key_H);
  auto* help = qobject_cast<ondrel::HelpWindow*>(viewer->helpWidget());
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(help->isWindow());
  EXPECT_EQ(help->count(), 3);
  EXPECT_EQ(help->pageText(0), viewer->helpText);
  const QString keyboard = help->pageText(1);
  EXPECT_TRUE(keyboard.contains("Zaps the &lt;scene&gt;"));
  // The program's own description takes the key from the library's binding.
  EXPECT_TRUE(keyboard.contains("Grows the garden"));
  EXPECT_FALSE(keyboard.contains("Toggles the display of the XY grid"));
  EXPECT_TRUE(keyboard.contains("Toggles the display of the world axis"));
  EXPECT_TRUE(help->pageText(2).contains("Rotates the camera around the scene centre"));
  // The mouse page tells what the mouse does: the turntable, the dial, the gizmo, and a zoom
  // that nears the point under the cursor without a word of a pivot it stops at.
  for (const char* said : {"turntable", "dial", "gizmo", "point under the cursor"})
    EXPECT_TRUE(help->pageText(2).contains(said)) << said;
  EXPECT_FALSE(help->pageText(2).contains("never past the pivot"));
  EXPECT_EQ(viewer->mouseBindingsString(), viewer->mouseString());
  EXPECT_EQ(viewer->shortcutBindingsString(), viewer->keyboardString());

  // A second help() reuses the window and shows the current texts.
  viewer->helpText = "<h2>Changed</h2>";
  viewer->help();
  EXPECT_EQ(viewer->helpWidget(), help);
  EXPECT_EQ(help->pageText(0), viewer->helpText);
}

TEST_F(ViewerTest, EscapeClosesTheWindowAndOtherKeysPassThrough) {
  QKeyEvent unbound(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier);
  viewer->keyPressEvent(&unbound);
  EXPECT_FALSE(unbound.isAccepted());
  press(Qt::Key_Escape);
  EXPECT_FALSE(viewer->isVisible());
}

// The help window closes with its viewer, so no window is left to keep the program running.
// Keys the common desktops take for themselves in their default set-up, so a program never sees
// them or is closed by them: none may be one of the library's bindings.
struct ReservedKeys {
  const char* desktops;
  Qt::KeyboardModifiers modifiers;
  int firstKey, lastKey;
};
const ReservedKeys reservedKeys[] = {
    // Alt+F4 closes the window everywhere; GNOME: Alt+F1, F2, F5 to F8, F10; KDE: Alt+F1 to F3;
    // Xfce: Alt+F1 to F12.
    {"openbox, GNOME, KDE, Xfce", Qt::AltModifier, Qt::Key_F1, Qt::Key_F12},
    // KDE: Ctrl+F1 to F4 desktops, Ctrl+F7 to F12 effects; Xfce: Ctrl+F1 to F12 workspaces.
    {"KDE, Xfce", Qt::ControlModifier, Qt::Key_F1, Qt::Key_F12},
    // The X server's switch to a virtual terminal.
    {"X server", Qt::ControlModifier | Qt::AltModifier, Qt::Key_F1, Qt::Key_F12},
    // GNOME: Shift+Alt+F6 windows of the application backward; KDE: Shift+Alt+F12 compositing.
    {"GNOME, KDE", Qt::AltModifier | Qt::ShiftModifier, Qt::Key_F1, Qt::Key_F12},
    // Workspaces (openbox, GNOME, KDE, Xfce), and openbox's send-to-workspace.
    {"openbox, GNOME, KDE, Xfce", Qt::ControlModifier | Qt::AltModifier, Qt::Key_Left, Qt::Key_Down},
    {"openbox", Qt::ShiftModifier | Qt::AltModifier, Qt::Key_Left, Qt::Key_Down},
    // Window switching and the window menu.
    {"openbox, GNOME, KDE, Xfce", Qt::AltModifier, Qt::Key_Tab, Qt::Key_Tab},
    {"openbox, GNOME, KDE, Xfce", Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Tab, Qt::Key_Tab},
    {"openbox, GNOME, Xfce", Qt::AltModifier, Qt::Key_Space, Qt::Key_Space},
    {"openbox, GNOME, Xfce", Qt::AltModifier, Qt::Key_Escape, Qt::Key_Escape},
    // Log out, lock, terminal.
    {"GNOME, KDE, Xfce", Qt::ControlModifier | Qt::AltModifier, Qt::Key_Delete, Qt::Key_Delete},
    {"GNOME, Xfce", Qt::ControlModifier | Qt::AltModifier, Qt::Key_L, Qt::Key_L},
    {"GNOME, Xfce", Qt::ControlModifier | Qt::AltModifier, Qt::Key_T, Qt::Key_T},
    {"Xfce", Qt::ControlModifier | Qt::AltModifier, Qt::Key_D, Qt::Key_D},
};

TEST_F(ViewerTest, NoLibraryKeyIsOneTheDesktopTakes) {
  for (const ReservedKeys& range : reservedKeys) {
    for (int key = range.firstKey; key <= range.lastKey; ++key) {
      QKeyEvent event(QEvent::KeyPress, key, range.modifiers);
      viewer->keyPressEvent(&event);
      EXPECT_FALSE(event.isAccepted()) << QKeySequence(int(range.modifiers) | key).toString().toStdString()
                                       << " is bound, but " << range.desktops << " take it";
    }
  }
  EXPECT_TRUE(viewer->isVisible());
}

TEST_F(ViewerTest, EscapeClosesTheHelpWindowToo) {
  viewer->help();
  ASSERT_TRUE(viewer->helpWidget()->isVisible());
  press(Qt::Key_Escape);
  EXPECT_FALSE(viewer->isVisible());
  EXPECT_FALSE(viewer->helpWidget()->isVisible());
  for (QWidget* window : QApplication::topLevelWidgets()) EXPECT_FALSE(window->isVisible()) << window->windowTitle().toStdString();
}

TEST_F(ViewerTest, TheKeyboardPageListsFitAndSnapshot) {
  const QString keyboard = viewer->keyboardString();
  EXPECT_TRUE(keyboard.contains("Shows the whole scene again"));
  EXPECT_TRUE(keyboard.contains("Saves a snapshot"));
}

TEST_F(ViewerTest, SettersRedrawOnlyOnceReady) {
  CountingViewer fresh;
  QSignalSpy spy(&fresh, SIGNAL(axisIsDrawnChanged(bool)));
  fresh.setAxisIsDrawn(true);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(fresh.draws, 0);
  EXPECT_EQ(fresh.inits, 0);

  const int draws = viewer->draws;
  viewer->setAxisIsDrawn(true);
  EXPECT_EQ(viewer->draws, draws + 1);
}

TEST_F(ViewerTest, AnimateOnlyAsksForAnimation) {
  QSignalSpy spy(viewer.get(), SIGNAL(animateNeeded()));
  const int draws = viewer->draws;
  viewer->animate();
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(viewer->draws, draws);
}

}  // namespace
