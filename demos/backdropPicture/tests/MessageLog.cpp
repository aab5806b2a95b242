#include "MessageLog.h"

namespace {
MessageLog* activeLog = nullptr;
QtMessageHandler forwardTo = nullptr;
}  // namespace

MessageLog::MessageLog() {
  Q_ASSERT_X(!activeLog, "MessageLog", "only one MessageLog may be alive at a time");
  activeLog = this;
  _previous = qInstallMessageHandler(collect);
  forwardTo = _previous;
}

MessageLog::~MessageLog() {
  qInstallMessageHandler(_previous);
  activeLog = nullptr;
  forwardTo = nullptr;
}

void MessageLog::collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Only the program's own lines count; the toolkit's categorised chatter (xcb, qpa) does not.
  const bool ownWarning = type == QtWarningMsg && (!context.category || qstrcmp(context.category, "default") == 0);
  if (activeLog && ownWarning) activeLog->_warnings << message;
  if (forwardTo) forwardTo(type, context, message);
}
