// Collects what the program prints through Qt's message channel while it is alive.
#pragma once

#include <QStringList>
#include <QtGlobal>

class MessageLog {
public:
  MessageLog();
  ~MessageLog();
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  // Warnings printed since construction or the last clear(), in order.
  QStringList warnings() const { return _warnings; }
  void clear() { _warnings.clear(); }

private:
  static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message);

  QStringList _warnings;
  QtMessageHandler _previous{};
};
