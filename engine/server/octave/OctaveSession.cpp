// The embedded Octave interpreter of the engine server.
#include "OctaveSession.h"
#include "LoadPath.h"
#include "Plotting.h"
#include "Protocol.h"

#include <iostream>
#include <new>
#include <sstream>

#include <sys/stat.h>
#include <time.h>

#include <octave/builtin-defun-decls.h>
#include <octave/error.h>
#include <octave/input.h>
#include <octave/interpreter.h>
#include <octave/load-path.h>
#include <octave/oct-rand.h>
#include <octave/ov-builtin.h>
#include <octave/pager.h>
#include <octave/quit.h>
#include <octave/sighandlers.h>
#include <octave/symtab.h>

namespace tellurix {
namespace {

// Sends what Octave writes to std::cout and std::cerr into one buffer while alive. Puts the
// old buffers back only where ours is still in place, so a statement that swapped them
// itself is not undone behind its back.
class OutputCapture {
public:
  explicit OutputCapture(std::streambuf *into) : _into(into) {
    std::cout.flush();
    std::cerr.flush();
    _previousOut = std::cout.rdbuf(into);
    _previousErr = std::cerr.rdbuf(into);
  }
  ~OutputCapture() {
    try {
      octave::flush_stdout();
    } catch (...) {
    }
    std::cout.flush();
    std::cerr.flush();
    if (std::cout.rdbuf() == _into) std::cout.rdbuf(_previousOut);
    if (std::cerr.rdbuf() == _into) std::cerr.rdbuf(_previousErr);
  }
  OutputCapture(const OutputCapture &) = delete;
  OutputCapture &operator=(const OutputCapture &) = delete;

private:
  std::streambuf *_into;
  std::streambuf *_previousOut{};
  std::streambuf *_previousErr{};
};

// The engine's standard input is the protocol's, so nothing may wait for a user's answer.
octave_value_list refuseKeyboard(const octave_value_list &, int) {
  error("keyboard: the engine has no interactive input");
}
octave_value_list refuseInput(const octave_value_list &, int) {
  error("input: the engine has no interactive input");
}
octave_value_list refuseKbhit(const octave_value_list &, int) {
  error("kbhit: the engine has no interactive input");
}

void installRefusals(octave::interpreter &interpreter) {
  struct Refusal {
    const char *name;
    octave_builtin::fcn function;
  };
  const Refusal refusals[] = {
      {"keyboard", refuseKeyboard}, {"input", refuseInput}, {"kbhit", refuseKbhit}};
  octave::symbol_table &symbols = interpreter.get_symbol_table();
  for (const Refusal &refusal : refusals)
    symbols.install_built_in_function(
        refusal.name, octave_value(new octave_builtin(refusal.function, refusal.name,
                                                      "tellurix-engine-server", "")));
}

// The variable a rehearsal assigns.
constexpr const char kRehearsalName[] = "__engine_warm_up__";

} // namespace

OctaveSession::OctaveSession() = default;

OctaveSession::~OctaveSession() = default;

bool OctaveSession::start(const PrivateDirectory &scratchDirectory) {
  try {
    _interpreter = std::make_unique<octave::interpreter>();
    octave::interpreter &interpreter = *_interpreter;
    interpreter.interactive(false);
    interpreter.read_site_files(false);
    interpreter.read_init_files(false);
    interpreter.inhibit_startup_message(true);
    interpreter.initialize_history(false);
    ::clock_gettime(CLOCK_REALTIME, &_pathReadAt);
    initializeLoadPath(interpreter);
    registerToolkit(interpreter);  // before execute() runs the load path's PKG_ADD files
    if (interpreter.execute() != 0) return false;
    // Without these the embedded interpreter dies of the first SIGINT.
    octave::install_signal_handlers();
    // A stray SIGTERM or SIGHUP must not write octave-workspace files into the cwd.
    octave::Fsighup_dumps_octave_core(ovl(false));
    octave::Fsigterm_dumps_octave_core(ovl(false));
    octave::Fsigquit_dumps_octave_core(ovl(false));
    octave::Fcrash_dumps_octave_core(interpreter, ovl(false));
    interpreter.get_output_system().page_screen_output(false);
    installRefusals(interpreter);
    preparePlotting(interpreter, scratchDirectory);
    return true;
  } catch (const std::exception &failure) {
    std::cerr << "tellurix-engine-server: Octave did not start: " << failure.what() << std::endl;
    return false;
  } catch (...) {
    return false;
  }
}

bool OctaveSession::reseed() {
  try {
    for (const char *distribution : {"uniform", "normal", "exponential", "poisson", "gamma"})
      octave::rand::reset(distribution);
    return true;
  } catch (...) {
    return false;
  }
}

bool OctaveSession::resumeAfterFork() {
  try {
    octave::install_signal_handlers();
  } catch (...) {
    return false;
  }
  return rehearse();
}

bool OctaveSession::pathChangedSinceStart() const {
  // File times come from a coarse clock: a second's margin takes in every change since.
  const time_t since = _pathReadAt.tv_sec - 1;
  const string_vector folders = _interpreter->get_load_path().dirs();
  for (octave_idx_type i = -1; i < folders.numel(); ++i) {
    struct stat folder {};
    if (::stat(i < 0 ? "." : folders[i].c_str(), &folder) == 0 && folder.st_mtim.tv_sec >= since)
      return true;
  }
  return false;
}

bool OctaveSession::seeFilesAsTheyAreNow() {
  try {
    // Folders whose contents changed are read again, so a file that shadows a function now
    // comes first (Octave's own update costs milliseconds, the look at the folders' times
    // a fraction of one); functions already looked up are checked against their files again
    // at their next call, as after a prompt.
    if (pathChangedSinceStart()) _interpreter->get_load_path().update();
    Vlast_prompt_time.stamp();
  } catch (...) {
    _interpreter->recover_from_exception();
    return false;
  }
  return true;
}

bool OctaveSession::rehearse() {
  // A name no user picks, taken out at once, so the workspace is as empty as it was. Not by
  // `clear`, which costs as much again as the assignment and which no first statement needs.
  const bool ran = evaluate(std::string(kRehearsalName) + " = 1;").status == protocol::kOk;
  try {
    _interpreter->clear_variable(kRehearsalName);
  } catch (...) {
    _interpreter->recover_from_exception();
    return false;
  }
  return ran;
}

template <typename Work> OctaveSession::Outcome OctaveSession::run(Work work) {
  Outcome outcome;
  std::stringbuf captured;
  {
    OutputCapture capture(_liveOutput ? _liveOutput : &captured);
    try {
      work(outcome);
    } catch (const octave::execution_exception &failure) {
      _interpreter->get_error_system().save_exception(failure);
      outcome.status = protocol::kFailed;
      outcome.error = failure.message();
      outcome.identifier = failure.identifier();
      _interpreter->recover_from_exception();
    } catch (const octave::interrupt_exception &) {
      outcome.status = protocol::kFailed;
      outcome.error = "interrupted";
      outcome.identifier = TELLURIX_ID_INTERRUPTED;
      _interpreter->recover_from_exception();
    } catch (const octave::exit_exception &request) {
      outcome.status = protocol::kExited;
      outcome.exitStatus = request.exit_status();
    } catch (const std::bad_alloc &) {
      outcome.status = protocol::kFailed;
      outcome.error = "out of memory or dimension too large for Octave's index type";
      outcome.identifier = TELLURIX_ID_BAD_ALLOC;
      _interpreter->recover_from_exception();
    }
  }
  if (!_liveOutput) outcome.output = captured.str();
  return outcome;
}

OctaveSession::Outcome OctaveSession::evaluate(const std::string &statement) {
  return run([&](Outcome &) {
    int parseStatus = 0;
    _interpreter->eval_string(statement, false, parseStatus, 0);
  });
}

OctaveSession::Outcome OctaveSession::call(const std::string &function,
                                           const octave_value_list &arguments, int nargout) {
  return run([&](Outcome &outcome) {
    outcome.results = _interpreter->feval(function, arguments, nargout);
    if (outcome.results.length() < nargout)
      error_with_id(TELLURIX_ID_INVALID_CALL, "%s: function called with too many outputs",
                    function.c_str());
  });
}

bool OctaveSession::respondToIdleSignals() {
  if (!octave_signal_caught) return true;
  octave_signal_caught = 0;
  try {
    octave::respond_to_pending_signals();
  } catch (const octave::exit_exception &) {
    return false;
  } catch (...) {
    _interpreter->recover_from_exception();
  }
  return true;
}

void OctaveSession::forgetIdleInterrupts() {
  octave_interrupt_state = 0;
  octave_signal_caught = 0;
}

octave_value OctaveSession::variable(const std::string &name) {
  try {
    return _interpreter->varval(name);
  } catch (...) {
    _interpreter->recover_from_exception();
    return octave_value();
  }
}

bool OctaveSession::assign(const std::string &name, const octave_value &value, std::string &error) {
  try {
    _interpreter->assign(name, value);
    return true;
  } catch (const octave::execution_exception &failure) {
    error = failure.message();
  } catch (const std::bad_alloc &) {
    error = "out of memory";
  } catch (...) {
    error = "assignment failed";
  }
  _interpreter->recover_from_exception();
  return false;
}

} // namespace tellurix
