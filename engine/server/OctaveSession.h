// The embedded Octave interpreter of the engine server: statements in, printed text out.
#ifndef TELLURIX_ENGINE_OCTAVESESSION_H
#define TELLURIX_ENGINE_OCTAVESESSION_H

#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>

#include <octave/oct.h>

namespace octave {
class interpreter;
}

namespace tellurix {

class OctaveSession {
public:
  struct Outcome {
    std::uint32_t status{0};  // protocol::ReplyStatus
    int exitStatus{0};        // for kExited
    std::string output;       // what the statement printed, standard output and error merged
    std::string error;        // the message of its error, "" when it ran without one
  };

  OctaveSession();
  ~OctaveSession();

  // Starts the interpreter: non-interactive, no start-up files, no history, load path on.
  bool start();
  // Acts on signals noted while no statement ran; false when one asks the engine to end.
  bool respondToIdleSignals();
  // An interrupt that arrived while no statement ran belongs to none: call before one starts.
  void forgetIdleInterrupts();
  // Runs statement text; what it prints goes to output (the outcome's output stays empty).
  Outcome evaluate(const std::string &statement, std::streambuf &output);
  // The workspace variable (undefined when missing); name must be a valid identifier.
  octave_value variable(const std::string &name);
  // Sets the workspace variable; false with a message when Octave refused.
  bool assign(const std::string &name, const octave_value &value, std::string &error);

private:
  std::unique_ptr<octave::interpreter> _interpreter;
};

} // namespace tellurix

#endif
