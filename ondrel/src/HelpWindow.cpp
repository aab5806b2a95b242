#include "ondrel/HelpWindow.h"

#include <QEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace ondrel {

namespace {
// Space between the viewer and its help window, and the smallest help window worth opening.
constexpr int gap = 10;
constexpr int leastWidth = 160;
constexpr int leastHeight = 120;
}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QTabWidget(parent) {
  setWindowFlags(Qt::Window);
  // Opening the help must not take the keyboard from the viewer: its keys go on working.
  setAttribute(Qt::WA_ShowWithoutActivating);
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

HelpWindow::Placement HelpWindow::placementBeside(const QRect& viewer, const QSize& size, const QRect& available) {
  // How far the viewer may move toward each side's opposite edge to make room (right, left,
  // below, above), and the room each side then has.
  const int push[4] = {std::max(0, viewer.left() - available.left()), std::max(0, available.right() - viewer.right()),
                       std::max(0, viewer.top() - available.top()), std::max(0, available.bottom() - viewer.bottom())};
  auto roomOf = [&](int side, int pushed) {
    const QRect v = side < 2 ? viewer.translated(side == 0 ? -pushed : pushed, 0)
                             : viewer.translated(0, side == 2 ? -pushed : pushed);
    const QRect rooms[4] = {
        QRect(QPoint(v.right() + 1 + gap, available.top()), available.bottomRight()),
        QRect(available.topLeft(), QPoint(v.left() - 1 - gap, available.bottom())),
        QRect(QPoint(available.left(), v.bottom() + 1 + gap), available.bottomRight()),
        QRect(available.topLeft(), QPoint(available.right(), v.top() - 1 - gap)),
    };
    return rooms[side];
  };
  const auto offsetOf = [](int side, int pushed) {
    return side < 2 ? QPoint(side == 0 ? -pushed : pushed, 0) : QPoint(0, side == 2 ? -pushed : pushed);
  };
  // Level with the viewer's top (left edge for below and above), moved into the room.
  auto placeIn = [&](int side, int pushed) {
    const QRect room = roomOf(side, pushed);
    const QRect v = viewer.translated(offsetOf(side, pushed));
    const QSize fitted = size.boundedTo(room.size());
    QPoint at = side < 2 ? QPoint(side == 0 ? room.left() : room.right() + 1 - fitted.width(), v.top())
                         : QPoint(v.left(), side == 2 ? room.top() : room.bottom() + 1 - fitted.height());
    at.setX(std::clamp(at.x(), room.left(), room.right() + 1 - fitted.width()));
    at.setY(std::clamp(at.y(), room.top(), room.bottom() + 1 - fitted.height()));
    return Placement{QRect(at, fitted), offsetOf(side, pushed)};
  };
  const auto fitsWhole = [&](const QRect& room) { return room.width() >= size.width() && room.height() >= size.height(); };

  for (int side = 0; side < 4; ++side)
    if (fitsWhole(roomOf(side, 0))) return placeIn(side, 0);
  // Move the viewer no further than the help window needs.
  for (int side = 0; side < 4; ++side) {
    if (!fitsWhole(roomOf(side, push[side]))) continue;
    const int short_ = side < 2 ? size.width() - roomOf(side, 0).width() : size.height() - roomOf(side, 0).height();
    return placeIn(side, std::clamp(short_, 0, push[side]));
  }
  auto fittedArea = [&](int side) {
    const QSize fitted = size.boundedTo(roomOf(side, push[side]).size());
    return fitted.width() * fitted.height();
  };
  int best = -1;
  for (int side = 0; side < 4; ++side) {
    const QRect room = roomOf(side, push[side]);
    if (room.width() < leastWidth || room.height() < leastHeight) continue;
    if (best < 0 || fittedArea(side) > fittedArea(best)) best = side;
  }
  if (best >= 0) return placeIn(best, push[best]);
  // No room anywhere: the bottom-right corner of the screen.
  const QSize fitted = size.boundedTo(available.size());
  return {QRect(available.bottomRight() - QPoint(fitted.width() - 1, fitted.height() - 1), fitted), QPoint()};
}

void HelpWindow::showBeside(QWidget* viewerWindow, bool place) {
  QWindow* handle = viewerWindow->windowHandle();
  if (place && handle && !handle->isExposed()) {
    // Not on screen yet: a window manager may still move it (openbox centres new windows).
    if (!_waitingFor) handle->installEventFilter(this);
    _waitingFor = viewerWindow;
    return;
  }
  if (place) placeBeside(viewerWindow);
  show();
  raise();
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
  auto* handle = qobject_cast<QWindow*>(watched);
  if (_waitingFor && handle && event->type() == QEvent::Expose && handle->isExposed()) {
    handle->removeEventFilter(this);
    // Once this event is through, the viewer's place and frame are known.
    QTimer::singleShot(0, this, [this] {
      QWidget* viewer = _waitingFor;
      _waitingFor = nullptr;
      if (viewer) showBeside(viewer, true);
    });
  }
  return QTabWidget::eventFilter(watched, event);
}

void HelpWindow::placeBeside(QWidget* viewerWindow) {
  const QScreen* screen = viewerWindow->screen();
  if (!screen) return;
  // The window manager's decorations, taken to be the same as the viewer's.
  const QRect viewerFrame = viewerWindow->frameGeometry();
  const QRect viewerInside = viewerWindow->geometry();
  const QSize decoration = viewerFrame.size() - viewerInside.size();
  const Placement placement = placementBeside(viewerFrame, size() + decoration, screen->availableGeometry());
  resize(placement.frame.size() - decoration);
  move(placement.frame.topLeft());
  if (!placement.viewerOffset.isNull()) viewerWindow->move(viewerFrame.topLeft() + placement.viewerOffset);
}

}  // namespace ondrel
