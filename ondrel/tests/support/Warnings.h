// Test support: the warnings sent through qWarning while one of these lives.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace ondrel::testing {

class Warnings {
public:
  Warnings() {
    active = this;
    _previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
      if (active && type == QtWarningMsg) active->messages << text;
    });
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

  QStringList messages;

private:
  static inline Warnings* active = nullptr;
  QtMessageHandler _previous;
};

}  // namespace ondrel::testing
