// The viewer's help window: one top-level window with the program's help text, its keyboard
// bindings and its mouse bindings on three pages. It opens beside its viewer and leaves the
// keyboard with it.
#pragma once

#include <QTabWidget>

class QTextBrowser;

namespace ondrel {

/// The viewer's help window (Ondrel::help()): one top-level window with three pages, the
/// program's help text (Ondrel::helpString()), its keyboard bindings and its mouse bindings.
class HelpWindow : public QTabWidget {
  Q_OBJECT

public:
  /// An empty help window; a top-level window when parent is null.
  explicit HelpWindow(QWidget* parent = nullptr);
  /// Sets the rich text of the three pages.
  void setPages(const QString& help, const QString& keyboard, const QString& mouse);
  /// The rich text shown on page 0 (help), 1 (keyboard) or 2 (mouse).
  QString pageText(int page) const;

  /// Shows the window, first placed beside viewerWindow when place is true: at once when the
  /// viewer is on screen, else as soon as the window manager has put it there, so the help
  /// lands beside where the viewer really is. Never takes the keyboard from the viewer.
  void showBeside(QWidget* viewerWindow, bool place);
  /// Moves and sizes the window beside viewerWindow, inside the available area of its screen,
  /// moving the viewer aside where that makes room.
  void placeBeside(QWidget* viewerWindow);
  /// Where a window of frameSize goes beside a viewer whose frame is viewerFrame, all inside
  /// available: to the right, else to the left, below or above, where it fits whole; else the
  /// same with the viewer moved aside as far as the screen allows (by viewerOffset); else on
  /// the side with the most room, made smaller to fit; over the viewer only where no side can
  /// hold even a small window (a viewer filling the screen).
  struct Placement {
    /// The help window's frame rectangle, decorations included.
    QRect frame;
    /// How far the viewer moves to make room; null when it stays.
    QPoint viewerOffset;
  };
  /// The placement of a help window of frameSize beside viewerFrame inside available.
  static Placement placementBeside(const QRect& viewerFrame, const QSize& frameSize, const QRect& available);

protected:
  /// Shows the window once the viewer it waits for is exposed.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QTextBrowser* _pages[3];
  /// The viewer whose first exposure the window waits for before it shows.
  QWidget* _waitingFor{};
};

}  // namespace ondrel
