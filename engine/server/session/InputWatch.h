// Watches the server's input while a statement runs, when the request loop is not reading:
// an Interrupt from the client interrupts the statement, and the end of the input (the
// client died or closed) ends the server at once, whatever the statement is doing.
#ifndef TELLURIX_ENGINE_INPUTWATCH_H
#define TELLURIX_ENGINE_INPUTWATCH_H

#include "Protocol.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tellurix {

class InputWatch {
public:
  // Reads from input only between begin() and end(), and calls tick every
  // TELLURIX_WAIT_SLICE_MS or so meanwhile. Ends the server through endServer, which must not
  // return.
  InputWatch(protocol::Reader &input, std::function<void(int status)> endServer,
             std::function<void()> tick);
  // The thread runs until the process ends (the server leaves through _Exit).
  ~InputWatch() {
    if (_thread.joinable()) _thread.detach();
  }
  InputWatch(const InputWatch &) = delete;
  InputWatch &operator=(const InputWatch &) = delete;

  // Starts the thread; before the first begin(). Not earlier than the process that serves
  // needs it: a spare engine's thread would not survive the fork that makes it.
  void start();
  // A statement starts: from now on (within TELLURIX_WAIT_SLICE_MS) the watch owns the input.
  void begin();
  // The statement ended: once this returns, the watch reads nothing more.
  void end();

private:
  void run();
  // Something to read within timeoutMs (call under _lock, or while nothing else reads).
  bool inputReady(int timeoutMs);
  // Reads one frame (under _lock); ends the server on end of input or a stray request.
  void takeFrame();

  protocol::Reader &_input;
  std::function<void(int status)> _endServer;
  std::function<void()> _tick;
  std::mutex _lock;
  std::condition_variable _changed;
  bool _watching{false};
  std::thread _thread;
};

} // namespace tellurix

#endif
