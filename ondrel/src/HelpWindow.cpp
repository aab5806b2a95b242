#include "ondrel/HelpWindow.h"

#include <QTextBrowser>

namespace ondrel {

HelpWindow::HelpWindow(QWidget* parent) : QTabWidget(parent) {
  setWindowFlags(Qt::Window);
  const char* titles[3] = {"&Help", "&Keyboard", "&Mouse"};
  for (int i = 0; i < 3; ++i) {
    _pages[i] = new QTextBrowser(this);
    _pages[i]->setOpenExternalLinks(false);
    addTab(_pages[i], tr(titles[i]));
  }
  resize(440, 400);
}

void HelpWindow::setPages(const QString& help, const QString& keyboard, const QString& mouse) {
  const QString* texts[3] = {&help, &keyboard, &mouse};
  for (int i = 0; i < 3; ++i) _pages[i]->setHtml(*texts[i]);
  _pages[0]->setProperty("ondrelText", help);
  _pages[1]->setProperty("ondrelText", keyboard);
  _pages[2]->setProperty("ondrelText", mouse);
}

QString HelpWindow::pageText(int page) const {
  if (page < 0 || page > 2) return {};
  return _pages[page]->property("ondrelText").toString();
}

}  // namespace ondrel
