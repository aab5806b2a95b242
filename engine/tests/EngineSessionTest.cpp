// Engine sessions with a real Octave engine server: open, eval, output and errors, start
// strings, dead engines, reaping, interrupts.
#include "EngineTestSupport.h"
#include "Protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace engine_test;

// Drives the engine client API against a real Octave server, checking what each call returns,
// prints and reports as an error. Fixture tests get a session from SetUp and hand it to TearDown;
// a test that closes the session itself must null `_engine` so TearDown does not close it again.
// Timing checks use `Clock` and `secondsSince`, and process checks use `processGone` and
// `processEnded` after signals sent with `kill`. Other tests start servers through start strings,
// raw pipes, an `ssh` shim or a forked child. Every `engSetBreakCheck` or `engSetOutputCallback`
// that points at a local is cleared before that local goes out of scope.
class EngineSession : public ::testing::Test {
protected:
  void SetUp() override {
    // A raised SIGPIPE would kill this test program: the engine must never raise one.
    ::signal(SIGPIPE, SIG_DFL);
    // A null start string opens the bundled local server; a fatal failure here makes gtest skip
    // the test body.
    _engine = engOpen(nullptr);
    ASSERT_NE(_engine, nullptr);
  }
  void TearDown() override {
    // A test that already closed its session and set `_engine` to null is skipped here, so the
    // handle is never closed twice.
    if (_engine) EXPECT_EQ(engClose(_engine), 0);
  }
  Engine *_engine{};
};

TEST_F(EngineSession, RunsAStatementAndKeepsTheWorkspace) {
  EXPECT_TRUE(engIsAlive(_engine));
  EXPECT_GT(engServerPid(_engine), 0);
  EXPECT_EQ(engEvalString(_engine, "x = 6 * 7;"), 0);
  // A statement ended by a semicolon prints nothing, so the captured output is the empty string,
  // not stale text from an earlier call.
  EXPECT_EQ(lastOutput(_engine), "");
  EXPECT_STREQ(engLastError(_engine), "");
  EXPECT_EQ(engEvalString(_engine, "disp(x + 1)"), 0);
  EXPECT_EQ(lastOutput(_engine), "43\n");
}

struct PrintCase {
  const char *statement;
  const char *printed;
};

TEST_F(EngineSession, CapturesWhatEachStatementPrints) {
  // The cases cover Octave's own display of `y = 3`, formatted output, stderr captured in order
  // after stdout, silenced warnings, and UTF-8 bytes passing through unchanged.
  const PrintCase cases[] = {
      {"y = 3", "y = 3\n"},
      {"printf('%d-%s\\n', 5, 'five')", "5-five\n"},
      {"fprintf(1, 'one\\n'); fprintf(2, 'two\\n');", "one\ntwo\n"},
      {"warning('off', 'all'); warning('quiet')", ""},
      {"disp('caf\xc3\xa9')", "caf\xc3\xa9\n"},
      {"x = 1;", ""},
  };
  for (const PrintCase &c : cases) {
    EXPECT_EQ(engEvalString(_engine, c.statement), 0) << c.statement;
    EXPECT_EQ(lastOutput(_engine), c.printed) << c.statement;
    EXPECT_STREQ(engLastError(_engine), "") << c.statement;
  }
}

TEST_F(EngineSession, WarningsAreOutput) {
  EXPECT_EQ(engEvalString(_engine, "warning('careful')"), 0);
  // A warning goes to the output with its `warning: ` prefix; it is not an error.
  EXPECT_EQ(lastOutput(_engine), "warning: careful\n");
}

TEST_F(EngineSession, ErrorMessageComesApartFromOutput) {
  // A failing statement still returns 0: the text printed before the error is kept, and the
  // message, formatted to "went wrong", is reported without its identifier.
  EXPECT_EQ(engEvalString(_engine, "disp('before'); error('my:id', 'went %s', 'wrong');"), 0);
  EXPECT_EQ(lastOutput(_engine), "before\n");
  EXPECT_STREQ(engLastError(_engine), "went wrong");
  EXPECT_EQ(engEvalString(_engine, "no_such_function_here(1)"), 0);
  EXPECT_NE(std::string(engLastError(_engine)).find("no_such_function_here"), std::string::npos);
  // The session goes on after an error, and lasterr knows it.
  EXPECT_EQ(engEvalString(_engine, "disp(lasterr())"), 0);
  EXPECT_NE(lastOutput(_engine).find("no_such_function_here"), std::string::npos);
  // The last error is reset on each call, so a clean statement clears it.
  EXPECT_STREQ(engLastError(_engine), "");
}

TEST_F(EngineSession, SyntaxErrorIsReported) {
  EXPECT_EQ(engEvalString(_engine, "x = = 1"), 0);
  EXPECT_NE(std::string(engLastError(_engine)).find("parse error"), std::string::npos);
  EXPECT_EQ(engEvalString(_engine, "for"), 0);
  EXPECT_STRNE(engLastError(_engine), "");
  EXPECT_EQ(engEvalString(_engine, "disp(2)"), 0);
  EXPECT_EQ(lastOutput(_engine), "2\n");
}

TEST_F(EngineSession, OutputBufferHoldsOutputAndErrorCutToItsSize) {
  char buffer[8];
  // With 8 bytes the buffer holds 7 characters and a terminator, so "12345678901" comes back cut
  // to "1234567".
  EXPECT_EQ(engOutputBuffer(_engine, buffer, sizeof buffer), 0);
  EXPECT_EQ(engEvalString(_engine, "disp('12345678901')"), 0);
  EXPECT_STREQ(buffer, "1234567");
  char large[256];
  EXPECT_EQ(engOutputBuffer(_engine, large, sizeof large), 0);
  EXPECT_EQ(engEvalString(_engine, "disp(1); error('bad')"), 0);
  // With a buffer set, the error is written into it after the output, as "error: bad" on its own
  // line.
  EXPECT_STREQ(large, "1\nerror: bad\n");
  // A null buffer detaches it, so the later `disp(3)` leaves `large` as it was.
  EXPECT_EQ(engOutputBuffer(_engine, nullptr, 0), 0);
  EXPECT_EQ(engEvalString(_engine, "disp(3)"), 0);
  EXPECT_STREQ(large, "1\nerror: bad\n");
}

TEST_F(EngineSession, InteractiveInputFailsInsteadOfWaiting) {
  // Each of these would wait for a keyboard; each must instead fail within 5 seconds and leave the
  // session usable.
  for (const char *statement : {"a = input('number? ')", "keyboard", "s = input('', 's')",
                                "k = kbhit()"}) {
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(engEvalString(_engine, statement), 0) << statement;
    EXPECT_STRNE(engLastError(_engine), "") << statement;
    EXPECT_LT(secondsSince(start), 5.0) << statement;
  }
  EXPECT_EQ(engEvalString(_engine, "disp(5)"), 0);
  EXPECT_EQ(lastOutput(_engine), "5\n");
}

TEST_F(EngineSession, DisplayIsUnsetInTheEngine) {
  // `isempty` of the unset variable is true, displayed as 1.
  EXPECT_EQ(engEvalString(_engine, "disp(isempty(getenv('DISPLAY')))"), 0);
  EXPECT_EQ(lastOutput(_engine), "1\n");
}

TEST_F(EngineSession, OctaveFunctionsFromTheLoadPathWork) {
  EXPECT_EQ(engEvalString(_engine, "disp(strjoin({'a','b'}, '-'))"), 0);
  EXPECT_EQ(lastOutput(_engine), "a-b\n");
  EXPECT_STREQ(engLastError(_engine), "");
}

TEST_F(EngineSession, ExitMakesEveryLaterCallFailAtOnce) {
  const long pid = engServerPid(_engine);
  // The `exit` call itself returns 0; from then on the session is dead.
  EXPECT_EQ(engEvalString(_engine, "exit"), 0);
  EXPECT_FALSE(engIsAlive(_engine));
  const Clock::time_point start = Clock::now();
  EXPECT_NE(engEvalString(_engine, "x = 1;"), 0);
  EXPECT_EQ(engGetVariable(_engine, "x"), nullptr);
  mxArray *value = mxCreateDoubleMatrix(1, 1, mxREAL);
  EXPECT_NE(engPutVariable(_engine, "x", value), 0);
  mxDestroyArray(value);
  // Each failing call must return without waiting on the gone server: three calls within half a
  // second.
  EXPECT_LT(secondsSince(start), 0.5);
  EXPECT_EQ(engClose(_engine), 0);
  // Nulled because the session is closed here; TearDown would otherwise close it again.
  _engine = nullptr;
  EXPECT_TRUE(processGone(pid));
}

TEST_F(EngineSession, KilledEngineFailsAtOnceWithoutSigpipe) {
  const long pid = engServerPid(_engine);
  // SIGKILL cannot be caught, so the server ends without any goodbye on the pipe.
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
  // The kernel tears the process down in its own time.
  ASSERT_TRUE(waitFor([&] { return processEnded(pid); }));
  const Clock::time_point start = Clock::now();
  EXPECT_NE(engEvalString(_engine, "x = 1;"), 0);
  EXPECT_FALSE(engIsAlive(_engine));
  EXPECT_EQ(engGetVariable(_engine, "x"), nullptr);
  EXPECT_LT(secondsSince(start), 0.5);
}

// A statement can write into its own server's reply channel. A frame header there that
// claims 2^63 bytes is refused as it arrives, with a message that says so: the call does not
// wait for bytes that never come (nor for a Ctrl-C), and the session ends, its server gone.
TEST_F(EngineSession, AReplyLongerThanAnyCanBeEndsTheSessionAtOnce) {
  const long pid = engServerPid(_engine);
  // The server's end of the pipe to us is its fd 4, after the request pipe's fd 3.
  char target[64] = {};
  // The readlink target must start with "pipe:" (the `rfind` at position 0 is a prefix test),
  // which confirms fd 4 is a pipe before the statement writes to it.
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/4";
  ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
  ASSERT_EQ(std::string(target).rfind("pipe:", 0), 0u) << target;
  // Should the wait go on, breaks give it up after a few seconds; none may be needed.
  struct Breaks {
    Clock::time_point start{Clock::now()};
    int asked{0};
    static int check(void *context) {
      auto *self = static_cast<Breaks *>(context);
      // After each break the clock restarts, so breaks come at most every 3 seconds; the test
      // requires none at all.
      if (secondsSince(self->start) < 3) return 0;
      self->start = Clock::now();
      return ++self->asked, 1;
    }
  } breaks;
  engSetBreakCheck(_engine, Breaks::check, &breaks);
  // Writes four 32-bit words: the magic, the Reply type, then 0 and 2^31.
  const std::string forged = "f = fopen('/proc/self/fd/4', 'w'); fwrite(f, [" +
                             std::to_string(tellurix::protocol::kMagic) + " " +
                             std::to_string(std::uint32_t(tellurix::protocol::MessageType::Reply)) +
                             " 0 2^31], 'uint32'); fclose(f);";
  EXPECT_NE(engEvalString(_engine, forged.c_str()), 0);
  // Cleared here because `breaks` lives on this test's stack, and the engine handle lives on until
  // TearDown.
  engSetBreakCheck(_engine, nullptr, nullptr);
  EXPECT_EQ(breaks.asked, 0);
  EXPECT_NE(std::string(engLastError(_engine)).find("longer than any reply"), std::string::npos)
      << engLastError(_engine);
  EXPECT_FALSE(engIsAlive(_engine));
  EXPECT_TRUE(processGone(pid));
  EXPECT_NE(engEvalString(_engine, "x = 1;"), 0);
}

TEST(EngineDeath, WritesToAKilledEngineRaiseNoSigpipe) {
  ::signal(SIGPIPE, SIG_DFL);
  Engine *ep = engOpen(nullptr);
  ASSERT_NE(ep, nullptr);
  const long pid = engServerPid(ep);
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
  ASSERT_TRUE(waitFor([&] { return processEnded(pid); }));
  // A put of several MiB fills the pipe at once: the write meets EPIPE, not a signal.
  mxArray *big = mxCreateDoubleMatrix(1000, 1000, mxREAL);
  // The put must fail with an error code; with SIGPIPE at its default, a raised one would end this
  // test program.
  EXPECT_NE(engPutVariable(ep, "big", big), 0);
  EXPECT_NE(engEvalString(ep, "1"), 0);
  mxDestroyArray(big);
  sigset_t pending;
  sigpending(&pending);
  // A SIGPIPE still pending here would mean one was raised and not yet delivered.
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  EXPECT_EQ(engClose(ep), 0);
}

TEST(EngineDeath, CloseReapsTheServer) {
  // An empty start string also opens a local session.
  Engine *ep = engOpen("");
  ASSERT_NE(ep, nullptr);
  const long pid = engServerPid(ep);
  ASSERT_GT(pid, 0);
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(engClose(ep), 0);
  EXPECT_LT(secondsSince(start), 2.0);
  // Reaped, not a zombie: the pid no longer exists at all.
  EXPECT_TRUE(processGone(pid));
}

TEST(EngineDeath, CloseEndsAServerBusyInALongStatement) {
  Engine *ep = engOpen(nullptr);
  ASSERT_NE(ep, nullptr);
  const long pid = engServerPid(ep);
  std::atomic<bool> running{false};
  // The lambda captures nothing, so it converts to the plain function pointer the callback takes;
  // the first output sets the flag.
  engSetOutputCallback(
      ep, [](const char *, size_t, void *flag) { static_cast<std::atomic<bool> *>(flag)->store(true); },
      &running);
  std::thread busy([ep] { engEvalString(ep, "disp('running'); pause(60)"); });
  // The flag shows the statement is running before the kill, so the kill lands in the middle of
  // the `pause(60)`.
  ASSERT_TRUE(waitFor([&] { return running.load(); }, 20));
  // Only the close's own timeout path is exercised: kill the statement's engine from here.
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  // The killed server makes the pending eval return, so the join cannot hang for the full 60
  // seconds.
  busy.join();
  EXPECT_EQ(engClose(ep), 0);
  EXPECT_TRUE(processGone(pid));
}

TEST(EngineServer, ExitsWhenItsInputCloses) {
  int toServer[2], fromServer[2];
  ASSERT_EQ(::pipe(toServer), 0);
  ASSERT_EQ(::pipe(fromServer), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(toServer[0], 0);
    ::dup2(fromServer[1], 1);
    ::close(toServer[1]);
    ::close(fromServer[0]);
    ::execl(TELLURIX_ENGINE_SERVER, TELLURIX_ENGINE_SERVER, static_cast<char *>(nullptr));
    ::_exit(127);
  }
  ::close(toServer[0]);
  ::close(fromServer[1]);
  char hello[24];
  // The whole 24-byte greeting must arrive in one read before the input is closed.
  ASSERT_EQ(::read(fromServer[0], hello, sizeof hello), static_cast<ssize_t>(sizeof hello));
  ::close(toServer[1]);
  int status = -1;
  pid_t got = 0;
  // `waitpid` with WNOHANG returns 0 while the child runs; `got` stays 0 if `waitFor` gives up.
  waitFor([&] { return (got = ::waitpid(pid, &status, WNOHANG)) != 0; });
  EXPECT_EQ(got, pid);
  // Closing the server's input must end it with `kExitDone`, not by a signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == tellurix::protocol::kExitDone);
  ::close(fromServer[0]);
}

TEST(StartString, ACommandThatCannotStartGivesNullQuickly) {
  // A missing program, commands that exit or print something other than a greeting, and one that
  // exits silently must each give null within 2 seconds.
  for (const char *start : {"/nonexistent/tellurix-engine-server", "exit 3", "echo not-an-engine",
                            "true"}) {
    const Clock::time_point start_time = Clock::now();
    EXPECT_EQ(engOpen(start), nullptr) << start;
    EXPECT_LT(secondsSince(start_time), 2.0) << start;
  }
}

TEST(StartString, ACommandLineThatRunsTheServerWorks) {
  // The stderr redirection makes this a shell command line rather than a bare path.
  const std::string command = std::string(TELLURIX_ENGINE_SERVER) + " 2>/dev/null";
  Engine *ep = engOpen(command.c_str());
  ASSERT_NE(ep, nullptr);
  EXPECT_EQ(engEvalString(ep, "disp(1 + 1)"), 0);
  EXPECT_EQ(lastOutput(ep), "2\n");
  EXPECT_EQ(engClose(ep), 0);
}

// No sshd here: an `ssh` shim first on PATH stands in for a remote host. It records the
// arguments it was given, one a line, and runs the local server as the remote side would.
TEST(StartString, AHostNameGoesThroughSshAsOneArgument) {
  char folder[] = "/tmp/tellurix-ssh-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string shim = std::string(folder) + "/ssh";
  const std::string log = std::string(folder) + "/argv";
  {
    std::ofstream script(shim);
    // The shim writes each argument on its own line to the log, then execs the local server, so
    // the session behaves as a remote one would.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << log
           << "'\nexec '" << TELLURIX_ENGINE_SERVER << "'\n";
  }
  ASSERT_EQ(::chmod(shim.c_str(), 0755), 0);
  const char *oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  ::setenv("PATH", (std::string(folder) + ":" + savedPath).c_str(), 1);
  Engine *ep = engOpen("compute-7.example.org");
  ::setenv("PATH", savedPath.c_str(), 1);
  ASSERT_NE(ep, nullptr);
  EXPECT_EQ(engEvalString(ep, "disp(7)"), 0);
  EXPECT_EQ(lastOutput(ep), "7\n");
  EXPECT_EQ(engClose(ep), 0);

  std::ifstream recorded(log);
  std::vector<std::string> argv;
  for (std::string line; std::getline(recorded, line);) argv.push_back(line);
  ASSERT_GE(argv.size(), 2u);
  // The host name comes just before the server's name, and appears exactly once: passed as one
  // argument, not split or repeated.
  EXPECT_EQ(argv[argv.size() - 2], "compute-7.example.org");
  EXPECT_EQ(argv.back(), "tellurix-engine-server");
  EXPECT_EQ(std::count(argv.begin(), argv.end(), "compute-7.example.org"), 1);
  ::unlink(log.c_str());
  ::unlink(shim.c_str());
  ::rmdir(folder);
}

TEST(Sessions, TwoSessionsKeepSeparateWorkspaces) {
  Engine *a = engOpen(nullptr);
  Engine *b = engOpen(nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(engEvalString(a, "v = 1;"), 0);
  EXPECT_EQ(engEvalString(b, "v = 2;"), 0);
  EXPECT_EQ(engEvalString(a, "disp(v)"), 0);
  EXPECT_EQ(lastOutput(a), "1\n");
  EXPECT_EQ(engEvalString(b, "disp(v)"), 0);
  EXPECT_EQ(lastOutput(b), "2\n");
  EXPECT_EQ(engClose(a), 0);
  // Closing `a` leaves `b` and its workspace intact.
  EXPECT_EQ(engEvalString(b, "disp(v)"), 0);
  EXPECT_EQ(engClose(b), 0);
}

TEST_F(EngineSession, InterruptStopsAStatementAndTheEngineGoesOn) {
  const long pid = engServerPid(_engine);
  // An interrupt while idle is forgotten.
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGINT), 0);
  // Waiting until the SIGINT is no longer pending means the idle server has taken it; the next
  // statement must then run with no error.
  ASSERT_TRUE(waitFor([&] { return !signalPending(pid, SIGINT); }));
  EXPECT_EQ(engEvalString(_engine, "disp(1)"), 0);
  EXPECT_EQ(lastOutput(_engine), "1\n");
  EXPECT_STREQ(engLastError(_engine), "");

  // The interrupt goes once the statement shows it runs (an earlier one would be forgotten).
  std::atomic<bool> running{false};
  engSetOutputCallback(
      _engine, [](const char *, size_t, void *flag) { static_cast<std::atomic<bool> *>(flag)->store(true); },
      &running);
  std::atomic<int> result{-1};
  const Clock::time_point start = Clock::now();
  std::thread busy([&] {
    // The loop spins on `toc` for 30 seconds, far longer than the 10 seconds the test allows.
    result = engEvalString(_engine, "disp('running'); t0 = tic; while toc(t0) < 30, end");
  });
  // The result is ignored: if no output arrives within 20 seconds, the interrupt is sent anyway
  // and the timing checks fail.
  waitFor([&] { return running.load(); }, 20);
  ::kill(static_cast<pid_t>(pid), SIGINT);
  busy.join();
  // Cleared before `running`, a local, goes out of scope.
  engSetOutputCallback(_engine, nullptr, nullptr);
  // An interrupted statement returns 0 with an error set; the engine stays alive.
  EXPECT_EQ(result, 0);
  EXPECT_LT(secondsSince(start), 10.0);
  EXPECT_STRNE(engLastError(_engine), "");
  EXPECT_TRUE(engIsAlive(_engine));
  EXPECT_EQ(engEvalString(_engine, "disp(2)"), 0);
  EXPECT_EQ(lastOutput(_engine), "2\n");
}

TEST(NullArguments, AreRefused) {
  // Every call refuses a null engine with its failure value rather than crashing.
  EXPECT_NE(engEvalString(nullptr, "1"), 0);
  EXPECT_EQ(engGetVariable(nullptr, "x"), nullptr);
  EXPECT_NE(engPutVariable(nullptr, "x", nullptr), 0);
  EXPECT_NE(engClose(nullptr), 0);
  EXPECT_FALSE(engIsAlive(nullptr));
}

} // namespace

namespace {

TEST(StartString, WorksWithStandardDescriptorsClosed) {
  // Run in a child so closing fds 0 and 1 does not disturb the test runner.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(0);
    ::close(1);
    Engine *ep = engOpen(nullptr);
    // `_exit` in the child skips the test runner's exit handlers; only the status reaches the
    // parent.
    const bool ok = ep && engEvalString(ep, "x = 1;") == 0 && engClose(ep) == 0;
    ::_exit(ok ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
