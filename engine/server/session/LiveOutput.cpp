#include "LiveOutput.h"

#include "Protocol.h"

namespace tellurix {
namespace proto = protocol;

namespace {
// Lines printed closer together than this share a frame.
constexpr auto kLineGap = std::chrono::milliseconds(20);
// Output held this long goes out even without a line feed (progress dots, prompts).
constexpr auto kHoldLimit = std::chrono::milliseconds(50);
// Held output this large goes out at once.
constexpr std::size_t kHeldLimit = 64 * 1024;
} // namespace

void LiveOutput::begin() {
  std::lock_guard<std::mutex> hold(_lock);
  _held.clear();
  _lastSent = Clock::now();
}

void LiveOutput::sendHeld(std::size_t size) {
  // A client that went away is found by the request loop when it sends the reply.
  proto::writeFrame(_out, proto::MessageType::Output, {iovec{&_held[0], size}});
  _held.erase(0, size);
  _lastSent = Clock::now();
}

std::streamsize LiveOutput::xsputn(const char *text, std::streamsize count) {
  std::lock_guard<std::mutex> hold(_lock);
  _held.append(text, static_cast<std::size_t>(count));
  const std::size_t lineEnd = _held.rfind('\n');
  if (lineEnd != std::string::npos &&
      (_held.size() >= kHeldLimit || Clock::now() - _lastSent >= kLineGap))
    sendHeld(lineEnd + 1);
  return count;
}

LiveOutput::int_type LiveOutput::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char one = traits_type::to_char_type(c);
  xsputn(&one, 1);
  return c;
}

void LiveOutput::flushIfDue() {
  std::lock_guard<std::mutex> hold(_lock);
  if (!_held.empty() && Clock::now() - _lastSent >= kHoldLimit) sendHeld(_held.size());
}

std::string LiveOutput::finish() {
  std::lock_guard<std::mutex> hold(_lock);
  std::string rest;
  rest.swap(_held);
  return rest;
}

} // namespace tellurix
