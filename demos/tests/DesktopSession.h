// Test support for demos run as real processes on a display managed by a window manager:
// windows found and typed at through XTEST (xdotool), the state file a demo leaves.
#pragma once

#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThread>

namespace desktop {

// Starts the demo program in folder at QT_SCALE_FACTOR scale; false if it does not start.
bool startDemo(QProcess& demo, const QString& program, const QString& folder, const QString& scale = "1");

// Runs xdotool with args and returns what it printed, trimmed.
QString xdotool(const QStringList& args, int timeoutMs = 10000);

// The window of that exact title once it is on screen; empty when none comes. A demo starting
// on a busy machine (a software renderer, tests running beside it) can take many seconds.
QString visibleWindow(const QString& title);

// A window's rectangle on screen with the window manager's frame around it.
QRect frameOf(const QString& window);

QSize screenSize();

// The values of the first line of stateFile that starts with key, empty when there is none.
QString stateValue(const QString& stateFile, const QString& key);

// Waits up to timeoutMs for condition, looking every 50 ms.
template <class Condition>
bool eventually(Condition condition, int timeoutMs = 5000) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    if (condition()) return true;
    QThread::msleep(50);
  }
  return condition();
}

}  // namespace desktop
