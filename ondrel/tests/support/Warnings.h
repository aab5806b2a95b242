// Test support: the warnings sent through qWarning while one of these lives. Each is still
// passed on to the handler that was there before, so a failing test shows them.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace ondrel::testing {

class Warnings {
public:
  Warnings() {
    Q_ASSERT_X(!active, "Warnings", "only one Warnings may be alive at a time");
    active = this;
    _previous = qInstallMessageHandler(collect);
  }
  ~Warnings() {
    qInstallMessageHandler(_previous);
    active = nullptr;
  }
  Warnings(const Warnings&) = delete;
  Warnings& operator=(const Warnings&) = delete;

  // How many warnings were exactly text.
  int count(const QString& text) const { return int(messages.count(text)); }
  // How many warnings hold part.
  int containing(const QString& part) const { return int(messages.filter(part).size()); }
  // The program's own warnings, in order: not the toolkit's categorised chatter (xcb, qpa) nor
  // its uncategorised complaints, which start with the complaining class ("QFoo::bar").
  QStringList own() const { return _own; }
  // Forgets every warning so far.
  void clear() {
    messages.clear();
    _own.clear();
  }

  QStringList messages;

private:
  static void collect(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (active && type == QtWarningMsg) {
      static const QRegularExpression toolkitComplaint("^Q[A-Za-z]+::");
      active->messages << text;
      if ((!context.category || qstrcmp(context.category, "default") == 0) && !toolkitComplaint.match(text).hasMatch())
        active->_own << text;
    }
    if (active && active->_previous) active->_previous(type, context, text);
  }

  static inline Warnings* active = nullptr;
  QtMessageHandler _previous{};
  QStringList _own;
};

}  // namespace ondrel::testing
