// The engine server: Octave behind the engine protocol on one input and one output
// descriptor, one handler per message type.
#ifndef TELLURIX_ENGINE_ENGINESERVER_H
#define TELLURIX_ENGINE_ENGINESERVER_H

#include "Codec.h"
#include "InputWatch.h"
#include "LiveOutput.h"
#include "OctaveSession.h"
#include "OctaveValues.h"
#include "PrivateDirectory.h"
#include "Protocol.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tellurix {

// A workspace name: an identifier that is not one of Octave's keywords.
bool isVariableName(const std::string &name);

class EngineServer {
public:
  // Takes the protocol off fds 0 and 1 (pointing those at /dev/null and standard error, so
  // nothing Octave or a child program prints can corrupt the channel) and starts Octave.
  bool start();
  // Greets the client, then answers requests until Quit or the end of input.
  [[noreturn]] void run();
  // Ends the server: its scratch directory goes, the process exits with status.
  [[noreturn]] void quit(int status);

  // ---- spare engines (defined in EngineServer.cpp beside start(); called by
  // spares/SpareTemplate.cpp) ----
  // The template: Octave started as for a session, but no channel and no scratch directory;
  // first the remover service its spares hand their scratch directories to, on fd
  // removerService.
  bool startTemplate(int removerService);
  // In the template before it forks a spare: fresh seeds for the spare's random generators.
  bool seedNextSpare() { return _session.reseed(); }
  // In a spare just forked from the template: its own scratch directory (handed to the
  // remover service on fd removerService, which it then closes), and the threads that did
  // not survive the fork started again.
  bool prepareSpare(int removerService);
  // A spare's session arrives: its input, output and standard error become fds 0, 1 and 2
  // and are taken as start() takes them; regionFd is the shared region, or -1.
  bool takeSession(int in, int out, int err, int regionFd);
  // Acts on signals noted while no statement ran; false when one asks the engine to end.
  bool respondToIdleSignals() { return _session.respondToIdleSignals(); }

private:
  // ---- start ----
  bool takeChannel(int regionFd);
  void beHermetic();
  static void catchSigpipe();
  bool useScratchDirectory(int removerService = -1);

  // ---- channel ----
  [[noreturn]] void channelBroken() { quit(protocol::kExitDone); }
  void readPayload(void *buffer, std::size_t size, std::uint64_t &left);
  std::string readText(std::uint64_t size, std::uint64_t &left);
  void skipRest(std::uint64_t &left);
  // Every request gets one Reply: status, output, error message and identifier, values.
  // What it sends stays alive until the next request (see _sentData).
  void sendReply(std::uint32_t status, std::string output, const std::string &error,
                 const std::string &identifier, std::vector<wire::Value> values);
  void sendFailure(const std::string &error, const std::string &identifier = "");
  // Read a request's value or name; on a malformed one, drop the rest of the request (the
  // frame's length keeps the channel in step) and say why.
  bool readValue(std::uint64_t &left, wire::Value &value, std::string &error);
  bool readName(std::uint64_t &left, std::size_t maxLength, std::string &name,
                std::string &error);

  // Waits for the next request, acting on signals that came meanwhile.
  void waitForRequest();

  // The bracket every statement and call runs in: an interrupt that came before it is
  // forgotten, what it prints goes out as it is printed, the input is watched (Interrupt,
  // or the client's end). Then its reply, with the values results makes of a run that went
  // well; a run that ended in `exit` ends the server after its reply.
  using ResultsToWire =
      std::function<void(OctaveSession::Outcome &outcome, std::vector<wire::Value> &values)>;
  void runAndReply(const std::function<OctaveSession::Outcome()> &work,
                   const ResultsToWire &results = nullptr);

  // ---- handlers (EngineServer.cpp, VariableHandlers.cpp, CallHandler.cpp) ----
  void handleEval(std::uint64_t length);
  void handleGet(std::uint64_t length);
  void handlePut(std::uint64_t length);
  // Reads a PutVariable payload whole; false with a message when it is refused.
  bool receivePut(std::uint64_t length, std::string &name, octave_value &value,
                  std::string &error);
  // The frame that follows every PutVariable: true for PutCommit, false for PutAbort.
  bool receivePutDecision();
  void handleCall(std::uint64_t length);
  void resultsToWire(OctaveSession::Outcome &outcome, const std::string &function, int nargout,
                     std::vector<wire::Value> &values);

  int _in{-1};
  int _out{-1};
  protocol::Reader _input;
  // Shared with a local client; large frames go through it both ways.
  protocol::SharedRegion _region;
  // Octave's temporary files and the figures' pictures; TMPDIR points here.
  PrivateDirectory _scratch;
  OctaveSession _session;
  LiveOutput _output{-1};
  InputWatch _watch{_input, [this](int status) { quit(status); }, [this] { _output.flushIfDue(); }};
  // What the last reply sent. Its large blocks are mapped into the pipe rather than copied,
  // so they are kept alive, unchanged, until the client has read the reply, which is
  // certain once the client's next request arrives.
  KeptData _sentData;
  std::vector<wire::Value> _sentValues;
  std::string _sentOutput;
};

} // namespace tellurix

#endif
