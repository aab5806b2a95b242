// The embedded Octave interpreter of the engine server: statements in, printed text out.
#ifndef TELLURIX_ENGINE_OCTAVESESSION_H
#define TELLURIX_ENGINE_OCTAVESESSION_H

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include <octave/oct.h>

namespace octave {
class interpreter;
}

namespace tellurix {

class PrivateDirectory;

class OctaveSession {
public:
  struct Outcome {
    std::uint32_t status{0};  // protocol::ReplyStatus
    int exitStatus{0};        // for kExited
    std::string output;       // what the statement printed, standard output and error merged
    std::string error;        // the message of its error, "" when it ran without one
    std::string identifier;   // its identifier (TELLURIX_ID_UNDEFINED, say), often ""
    octave_value_list results;  // what a called function returned
  };

  OctaveSession();
  ~OctaveSession();

  // Starts the interpreter: non-interactive, no start-up files, no history, load path on,
  // plotting off screen with its scratch files in scratchDirectory.
  bool start(const PrivateDirectory &scratchDirectory);
  // New seeds for the random generators from fresh entropy, as a started session has. A
  // template calls it after each fork, for the next spare, so every spare draws its own
  // numbers.
  bool reseed();
  // In a process forked from a started session that has run nothing: Octave's signal
  // watcher thread again (threads do not survive a fork) and one statement that leaves
  // nothing behind, so the pages the first statements use are this process's own before a
  // session is handed to it. Plotting keeps using the scratch directory start() was given,
  // created by now.
  bool resumeAfterFork();
  // Runs a statement that leaves nothing behind. In a template, so its spares find the code
  // of a statement's path bound and paged in; in a spare, so the pages it writes are its own.
  bool rehearse();
  // A spare's view of the load path and of the functions it looked up was taken when the
  // template started: brought up to date with the files as they are now.
  bool seeFilesAsTheyAreNow();
  // Acts on signals noted while no statement ran; false when one asks the engine to end.
  bool respondToIdleSignals();
  // An interrupt that arrived while no statement ran belongs to none: call before one starts.
  void forgetIdleInterrupts();
  // From now on what statements and calls print goes to output as it is printed (their
  // outcomes' output stays empty); NULL: it is captured into the outcome.
  void setLiveOutput(std::streambuf *output) { _liveOutput = output; }
  // Runs statement text, capturing what it prints.
  Outcome evaluate(const std::string &statement);
  // Calls a function by name with arguments, capturing what it prints; the first nargout
  // values it returns are the outcome's results.
  Outcome call(const std::string &function, const octave_value_list &arguments, int nargout);
  // The workspace variable (undefined when missing); name must be a valid identifier.
  octave_value variable(const std::string &name);
  // Sets the workspace variable; false with a message when Octave refused.
  bool assign(const std::string &name, const octave_value &value, std::string &error);

private:
  // Runs work with output captured and Octave's errors turned into the outcome.
  template <typename Work> Outcome run(Work work);
  // Whether a folder on the load path (or the working directory) changed since start().
  bool pathChangedSinceStart() const;

  std::unique_ptr<octave::interpreter> _interpreter;
  timespec _pathReadAt{};  // when start() began reading the load path's folders
  std::streambuf *_liveOutput{};
};

} // namespace tellurix

#endif
