// A short message shown over the view for a while: fully there at first, then fading out over
// its last half second, then gone.
#pragma once

#include <QElapsedTimer>
#include <QString>

namespace ondrel {

/// A message that shows for a given time and fades out at the end of it.
class FadingMessage {
public:
  /// The fade at the end of a message, in milliseconds (less for a message shorter than three times this).
  static constexpr int fadeMilliseconds = 500;

  /// Shows text for milliseconds from now, replacing any message shown; an empty text or a
  /// time of 0 or less removes the message.
  void show(const QString& text, int milliseconds);
  /// Removes the message.
  void clear() { _text.clear(); }
  /// The message's text, empty for none.
  QString text() const { return _text; }
  /// True while the message is there, however faint.
  bool isShown() const { return !_text.isEmpty() && elapsed() < _duration; }
  /// How opaque the message is now: 1 until its fade, then down to 0 at its end.
  double opacity() const { return isShown() ? opacityAt(elapsed(), _duration) : 0.0; }
  /// Milliseconds until the message starts to fade (0 once it fades or is gone).
  int millisecondsBeforeFade() const;

  /// How opaque a message of duration milliseconds is elapsed milliseconds after it was shown.
  static double opacityAt(qint64 elapsed, int duration);

private:
  qint64 elapsed() const { return _clock.isValid() ? _clock.elapsed() : 0; }
  static int fadeOf(int duration);

  QString _text;
  int _duration{};
  QElapsedTimer _clock;
};

}  // namespace ondrel
