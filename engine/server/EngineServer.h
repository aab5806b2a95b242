// The engine server: Octave behind the engine protocol on one input and one output
// descriptor, one handler per message type.
#ifndef TELLURIX_ENGINE_ENGINESERVER_H
#define TELLURIX_ENGINE_ENGINESERVER_H

#include "InputWatch.h"
#include "LiveOutput.h"
#include "OctaveSession.h"
#include "Protocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tellurix {

class EngineServer {
public:
  // Takes the protocol off fds 0 and 1 (pointing those at /dev/null and standard error, so
  // nothing Octave or a child program prints can corrupt the channel) and starts Octave.
  bool start();
  // Greets the client, then answers requests until Quit or the end of input.
  [[noreturn]] void run();

private:
  // ---- channel ----
  [[noreturn]] void quit(int status);
  [[noreturn]] void channelBroken() { quit(0); }
  void readPayload(void *buffer, std::size_t size, std::uint64_t &left);
  std::string readText(std::uint64_t size, std::uint64_t &left);
  void skipRest(std::uint64_t &left);
  void send(protocol::MessageType type, std::vector<iovec> payload);
  // A reply that is only a status word and a message.
  void sendStatus(protocol::MessageType type, std::uint32_t status, const std::string &message);

  // Waits for the next request, acting on signals that came meanwhile.
  void waitForRequest();

  // ---- handlers (EngineServer.cpp, VariableHandlers.cpp) ----
  void handleEval(std::uint64_t length);
  void handleGet(std::uint64_t length);
  void handlePut(std::uint64_t length);
  bool receivePut(std::uint64_t length, std::string &name, octave_value &value,
                  std::string &refusal);
  // The frame that follows every PutVariable: true for PutCommit, false for PutAbort.
  bool receivePutDecision();
  void handlePing(std::uint64_t length);

  // ---- values (VariableHandlers.cpp) ----
  void sendValue(protocol::WireClass classId, bool isComplex, const dim_vector &dims,
                 const std::string &className, std::vector<iovec> data, std::uint64_t dataLength);
  void sendComplexValue(const ComplexNDArray &array);
  octave_value receiveReal(const dim_vector &dims, std::uint64_t count, std::uint64_t &left);
  octave_value receiveComplex(const dim_vector &dims, std::uint64_t count, std::uint64_t &left);
  octave_value receiveChars(const dim_vector &dims, std::uint64_t count, std::uint64_t &left);

  int _in{-1};
  int _out{-1};
  protocol::Reader _input;
  OctaveSession _session;
  LiveOutput _output{-1};
  InputWatch _watch{_input, [this] { _output.flushIfDue(); }};
  // The data of the last Value reply. Its pages are mapped into the pipe rather than copied,
  // so it is kept alive, unchanged, until the client has read the reply, which is certain
  // once the client's next request arrives.
  octave_value _sentData;
};

} // namespace tellurix

#endif
