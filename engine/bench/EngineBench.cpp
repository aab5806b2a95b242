// Engine benchmark: medians of the bare pipe round trip beside engEvalString, octave-cli
// start beside engOpen to first statement, put/get rates, and peak memory of both processes.
#include "engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so octave-cli gets this process's environment.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Sorts its own copy; an even count averages the two middle values, e.g. {1, 4, 2, 3} gives 2.5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// One steady-clock time in seconds per repeat, including the work's own checks.
std::vector<double> timeEach(int repeats, const std::function<void()> &work) {
  std::vector<double> times;
  for (int i = 0; i < repeats; ++i) {
    const Clock::time_point start = Clock::now();
    work();
    times.push_back(seconds(start, Clock::now()));
  }
  return times;
}

// A frame-sized message there and back between two processes over two pipes.
double barePipeRoundTrip(int repeats) {
  // there carries parent to child, back carries child to parent.
  int there[2], back[2];
  if (::pipe(there) != 0 || ::pipe(back) != 0) return -1;
  const pid_t child = ::fork();
  // The child closes its unused ends and echoes each full 32-byte message until a read comes up
  // short, which happens once the parent closes there[1].
  if (child == 0) {
    ::close(there[1]);
    ::close(back[0]);
    char message[32];
    while (::read(there[0], message, sizeof message) == sizeof message)
      if (::write(back[1], message, sizeof message) != sizeof message) break;
    ::_exit(0);
  }
  ::close(there[0]);
  ::close(back[1]);
  // The statement text fills the start of the buffer, and the rest of the 32 bytes are zero.
  char message[32] = "x=1;";
  // One timed repeat is one write plus one blocking read of the echo; any short transfer aborts
  // the run.
  const std::vector<double> times = timeEach(repeats, [&] {
    if (::write(there[1], message, sizeof message) != sizeof message ||
        ::read(back[0], message, sizeof message) != sizeof message)
      std::abort();
  });
  ::close(there[1]);
  ::close(back[0]);
  ::waitpid(child, nullptr, 0);
  return median(times);
}

double octaveCliStart(int repeats) {
  return median(timeEach(repeats, [] {
    // These options skip startup files, history, the banner and the window system, so mostly
    // start-up and one statement are timed.
    const char *argv[] = {"octave-cli", "--norc", "--no-history", "--quiet", "--no-window-system",
                          "--eval", "x=1;", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input and output go to /dev/null; standard error is left as it is.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // Waiting until octave-cli exits makes each time span the whole run, start to exit.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char **>(argv), environ) == 0)
      ::waitpid(pid, nullptr, 0);
    posix_spawn_file_actions_destroy(&actions);
  }));
}

double engineStart(int repeats) {
  return median(timeEach(repeats, [] {
    // Each timed repeat covers engOpen, the first statement and engClose.
    Engine *ep = engOpen(nullptr);
    if (!ep || engEvalString(ep, "x=1;") != 0) std::abort();
    const Clock::time_point closing = Clock::now();
    engClose(ep);
    (void)closing;
  }));
}

// VmHWM of a process in MiB (peak resident set).
double peakMiB(const std::string &pid) {
  // The pid may be "self"; VmHWM is given in kB, so "VmHWM: 123456 kB" yields 123456 / 1024 =
  // 120.6 MiB, and -1 comes back when no such line is read.
  std::ifstream status("/proc/" + pid + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return -1;
}

// Lets the peak be measured again from the current resident size.
void resetPeak(const std::string &pid) {
  std::ofstream clear("/proc/" + pid + "/clear_refs");
  clear << "5" << std::endl;
}

// The real part holds 0, 1, 2, ... in column-major order and the imaginary part the negatives;
// mxGetPi is touched only for complex arrays.
mxArray *filled(mwSize m, mwSize n, bool complex) {
  mxArray *array = mxCreateDoubleMatrix(m, n, complex ? mxCOMPLEX : mxREAL);
  if (!array) std::abort();
  for (mwSize i = 0; i < m * n; ++i) {
    mxGetPr(array)[i] = static_cast<double>(i);
    if (complex) mxGetPi(array)[i] = -static_cast<double>(i);
  }
  return array;
}

void transferRates(Engine *ep, mwSize m, mwSize n, bool complex, int repeats) {
  mxArray *sent = filled(m, n, complex);
  // Payload only, doubled for complex because both parts move: 1000x1000 real is 8e6 bytes.
  const double bytes = static_cast<double>(m * n * sizeof(double) * (complex ? 2 : 1));
  // Every put overwrites the same variable A.
  const double put = median(timeEach(repeats, [&] {
    if (engPutVariable(ep, "A", sent) != 0) std::abort();
  }));
  // Each get repeat fetches a fresh copy and frees it.
  const double get = median(timeEach(repeats, [&] {
    mxArray *got = engGetVariable(ep, "A");
    if (!got) std::abort();
    mxDestroyArray(got);
  }));
  // Rate is bytes over median seconds over 1e9, e.g. 8e6 bytes in 4 ms prints 2.00 GB/s.
  std::printf("%-28s put %6.2f GB/s (%7.2f ms)   get %6.2f GB/s (%7.2f ms)\n",
              (std::to_string(m) + "x" + std::to_string(n) + (complex ? " complex" : " real")).c_str(),
              bytes / put / 1e9, put * 1e3, bytes / get / 1e9, get * 1e3);
  mxDestroyArray(sent);
  // Clears A so the next size starts without the previous matrix in the workspace.
  engEvalString(ep, "clear A");
}

// Peak memory over one put and one get of a 4000x4000 real matrix, each process measured
// from its resident size just before (the client's source matrix already made).
void transferMemory() {
  // A session of its own, opened after main has closed its own, so only this server is measured.
  Engine *ep = engOpen(nullptr);
  if (!ep) std::abort();
  // The server's pid as text, for its /proc paths.
  const std::string server = std::to_string(engServerPid(ep));
  const mwSize side = 4000;
  const double payloadMiB = side * side * sizeof(double) / 1048576.0;
  mxArray *sent = filled(side, side, false);
  // Reset after the source matrix is filled, so its pages count in the starting size and not as
  // extra.
  resetPeak("self");
  resetPeak(server);
  const double clientBefore = peakMiB("self"), serverBefore = peakMiB(server);
  if (engPutVariable(ep, "A", sent) != 0) std::abort();
  if (engPutVariable(ep, "A", sent) != 0) std::abort();  // replacing a variable too
  mxArray *got = engGetVariable(ep, "A");
  if (!got) std::abort();
  // Read while got is still alive, before anything is freed.
  const double clientPeak = peakMiB("self"), serverPeak = peakMiB(server);
  std::printf("peak memory, 4000x4000 put+put+get (payload %.0f MiB):\n", payloadMiB);
  std::printf("  client: %.0f MiB -> %.0f MiB peak, extra %.2f payloads (the result matrix)\n",
              clientBefore, clientPeak, (clientPeak - clientBefore) / payloadMiB);
  std::printf("  server: %.0f MiB -> %.0f MiB peak, extra %.2f payloads (the workspace variable)\n",
              serverBefore, serverPeak, (serverPeak - serverBefore) / payloadMiB);
  mxDestroyArray(got);
  mxDestroyArray(sent);
  engClose(ep);
}

} // namespace

int main() {
  // The pipe baseline runs before any engine exists.
  const double pipe = barePipeRoundTrip(5000);
  Engine *ep = engOpen(nullptr);
  if (!ep) {
    std::fprintf(stderr, "engOpen failed\n");
    return 1;
  }
  // Untimed warm-up statements before the timed ones.
  for (int i = 0; i < 200; ++i) engEvalString(ep, "x=1;");
  const double eval = median(timeEach(5000, [ep] {
    if (engEvalString(ep, "x=1;") != 0) std::abort();
  }));
  // The targets are only printed beside the ratio; nothing checks them.
  std::printf("round trip (median):  bare pipe %.1f us   engEvalString(\"x=1;\") %.1f us   ratio %.2f (target <= 1.5)\n",
              pipe * 1e6, eval * 1e6, eval / pipe);

  const double cli = octaveCliStart(7);
  // These sessions are opened and closed while ep stays open.
  const double open = engineStart(7);
  std::printf("start (median):       octave-cli %.1f ms   engOpen to first statement %.1f ms   ratio %.2f (target <= 1.2)\n",
              cli * 1e3, open * 1e3, open / cli);

  std::printf("transfer (median, payload bytes):\n");
  transferRates(ep, 1000, 1000, false, 21);
  // Fewer repeats for the 4000x4000 payload of 128e6 bytes.
  transferRates(ep, 4000, 4000, false, 7);
  transferRates(ep, 1000, 1000, true, 21);
  engClose(ep);
  transferMemory();
  return 0;
}
