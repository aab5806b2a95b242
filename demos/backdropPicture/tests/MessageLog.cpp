#include "MessageLog.h"

#include <QRegularExpression>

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
  // Only the program's own lines count, not the toolkit's: its categorised chatter (xcb, qpa)
  // and its uncategorised complaints, which start with the complaining class ("QFoo::bar").
  static const QRegularExpression toolkitComplaint("^Q[A-Za-z]+::");
  const bool ownWarning = type == QtWarningMsg && (!context.category || qstrcmp(context.category, "default") == 0) &&
                          !toolkitComplaint.match(message).hasMatch();
  if (activeLog && ownWarning) activeLog->_warnings << message;
  if (forwardTo) forwardTo(type, context, message);
}
