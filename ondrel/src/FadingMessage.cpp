/*
 * Times a text message that stays fully opaque, then fades linearly over its last stretch until
 * its duration ends.
 */
#include "ondrel/FadingMessage.h"

#include <algorithm>

namespace ondrel {

// The fade lasts at most a third of the duration and at most fadeMilliseconds.
int FadingMessage::fadeOf(int duration) { return std::min(fadeMilliseconds, duration / 3); }

void FadingMessage::show(const QString& text, int milliseconds) {
  if (text.isEmpty() || milliseconds <= 0) {
    clear();
    return;
  }
  _text = text;
  _duration = milliseconds;
  _clock.start();
}

int FadingMessage::millisecondsBeforeFade() const {
  if (!isShown()) return 0;
  return int(std::max<qint64>(0, _duration - fadeOf(_duration) - elapsed()));
}

double FadingMessage::opacityAt(qint64 elapsed, int duration) {
  // With a positive duration, a negative elapsed time still gives full opacity.
  if (elapsed < 0 || duration <= 0 || elapsed >= duration) return elapsed < 0 && duration > 0 ? 1.0 : 0.0;
  const int fade = fadeOf(duration);
  const qint64 left = duration - elapsed;
  if (fade <= 0 || left >= fade) return 1.0;
  // If the fade is 300 ms long, 150 ms before the end this gives 0.5.
  return double(left) / double(fade);
}

}  // namespace ondrel
