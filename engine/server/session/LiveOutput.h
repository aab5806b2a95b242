// What a statement prints, sent to the client as it is printed: complete lines go out in
// Output frames (at most one every few milliseconds, so a chatty loop costs few frames), and
// whatever is left when the statement ends travels in its EvalReply.
#ifndef TELLURIX_ENGINE_LIVEOUTPUT_H
#define TELLURIX_ENGINE_LIVEOUTPUT_H

#include <chrono>
#include <mutex>
#include <streambuf>
#include <string>

namespace tellurix {

class LiveOutput : public std::streambuf {
public:
  explicit LiveOutput(int out) : _out(out) {}
  void setDescriptor(int out) { _out = out; }

  // A statement starts: nothing is held.
  void begin();
  // Sends what has been held for a while, a partial line included (from the watch thread).
  void flushIfDue();
  // The statement ended: returns what was not sent.
  std::string finish();

protected:
  std::streamsize xsputn(const char *text, std::streamsize count) override;
  int_type overflow(int_type c) override;

private:
  using Clock = std::chrono::steady_clock;
  // Sends the first `size` held bytes in one Output frame (call with _lock held).
  void sendHeld(std::size_t size);

  std::mutex _lock;
  int _out;
  std::string _held;
  Clock::time_point _lastSent{};
};

} // namespace tellurix

#endif
