#include "InputWatch.h"
#include "engine_facts.h"

#include <chrono>
#include <cstdlib>
#include <utility>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace tellurix {
namespace proto = protocol;

namespace {
// How often the thread looks whether a statement runs, and ticks while one does.
constexpr int kTickMs = TELLURIX_WAIT_SLICE_MS;
} // namespace

InputWatch::InputWatch(proto::Reader &input, std::function<void(int status)> endServer,
                       std::function<void()> tick)
    : _input(input), _endServer(std::move(endServer)), _tick(std::move(tick)) {}

void InputWatch::start() {
  if (!_thread.joinable()) _thread = std::thread([this] { run(); });
}

void InputWatch::begin() {
  // No wake-up: the thread looks within a tick, so a short statement costs it nothing.
  std::lock_guard<std::mutex> hold(_lock);
  _watching = true;
}

void InputWatch::end() {
  std::lock_guard<std::mutex> hold(_lock);
  _watching = false;
}

void InputWatch::takeFrame() {
  proto::FrameHeader header{};
  if (!_input.readFrameHeader(header)) _endServer(proto::kExitDone);  // the client is gone: no orphans
  if (header.type == static_cast<std::uint32_t>(proto::MessageType::Interrupt) &&
      header.length == 0) {
    // The same path as a SIGINT from outside: Octave's handler marks the interrupt.
    ::kill(::getpid(), SIGINT);
    return;
  }
  // A client waits for each reply before it sends anything but Interrupt: not our protocol.
  _endServer(proto::kExitProtocolBroken);
}

bool InputWatch::inputReady(int timeoutMs) {
  pollfd ready{_input.fd(), POLLIN, 0};
  return _input.buffered() > 0 || ::poll(&ready, 1, timeoutMs) > 0;
}

void InputWatch::run() {
  std::unique_lock<std::mutex> hold(_lock);
  for (;;) {
    if (!_changed.wait_for(hold, std::chrono::milliseconds(kTickMs), [this] { return _watching; }))
      continue;
    if (!inputReady(0)) {
      hold.unlock();
      pollfd ready{_input.fd(), POLLIN, 0};
      ::poll(&ready, 1, kTickMs);
      hold.lock();
    }
    // Looked at again under the lock: the statement may have ended while we slept, and the
    // request loop may have read what woke us.
    if (!_watching) continue;
    if (inputReady(0))
      takeFrame();
    else
      _tick();
  }
}

} // namespace tellurix
