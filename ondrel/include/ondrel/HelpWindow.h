// The viewer's help window: one top-level window with the program's help text, its keyboard
// bindings and its mouse bindings on three pages.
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

private:
  QTextBrowser* _pages[3];
};

}  // namespace ondrel
