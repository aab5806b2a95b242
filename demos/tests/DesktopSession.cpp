/*
 * These helpers drive demo processes on the X display by running the xdotool and xprop tools and
 * waiting for each one to finish. startDemo launches a program in a folder at a chosen scale. The
 * window helpers turn window titles into ids and ids into on-screen rectangles, frame included,
 * and stateValue reads back a line of the state file the demo saved.
 */
#include "DesktopSession.h"

#include <QFile>
#include <QProcess>

#include <map>

namespace desktop {

bool startDemo(QProcess& demo, const QString& program, const QString& folder, const QString& scale) {
  demo.setWorkingDirectory(folder);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_SCALE_FACTOR", scale);
  demo.setProcessEnvironment(environment);
  demo.start(program, QStringList());
  return demo.waitForStarted();
}

QString xdotool(const QStringList& args, int timeoutMs) {
  QProcess process;
  process.start("xdotool", args);
  // A hung tool is killed, and an empty string is returned; callers compare that against the ids
  // they expect.
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString visibleWindow(const QString& title) {
  // The anchors make "tetheredLens" skip "tetheredLens help". --sync waits for the window to
  // appear, and only the first id found is kept.
  return xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"}, 60000).section('\n', 0, 0);
}

QRect frameOf(const QString& window) {
  std::map<QString, int> values;
  for (const QString& line : xdotool({"getwindowgeometry", "--shell", window}).split('\n')) {
    const QStringList pair = line.split('=');
    if (pair.size() == 2) values[pair[0]] = pair[1].toInt();
  }
  // Keys missing from the output read as 0 through map::operator[].
  QRect rect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
  // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
  QProcess xprop;
  xprop.start("xprop", {"-id", window, "_NET_FRAME_EXTENTS"});
  xprop.waitForFinished(5000);
  const QString extents = QString::fromUtf8(xprop.readAllStandardOutput()).section('=', 1).trimmed();
  const QStringList e = extents.split(',');
  // Extents "4, 4, 20, 4" widen the rect by 4 on the left, 20 on top, 4 on the right and 4 at the
  // bottom.
  if (e.size() == 4) rect.adjust(-e[0].toInt(), -e[2].toInt(), e[1].toInt(), e[3].toInt());
  return rect;
}

QSize screenSize() {
  const QStringList size = xdotool({"getdisplaygeometry"}).split(' ');
  return size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize();
}

QString stateValue(const QString& stateFile, const QString& key) {
  QFile file(stateFile);
  if (!file.open(QIODevice::ReadOnly)) return {};
  for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
    if (line.startsWith(key + ' ')) return line.section(' ', 1);
  return {};
}

}  // namespace desktop
