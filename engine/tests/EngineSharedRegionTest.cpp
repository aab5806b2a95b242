// The memory region a local session shares with its server: which sessions have one, how it
// grows and gives memory back, a server that dies while a large value is on its way, and
// many sessions at once, each with its own region.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace engine_test;

constexpr long long kKeptBytes = 32ll << 20;  // what a session keeps mapped between calls

// The regions a process has mapped now, and their bytes, from the kernel's own list.
struct Mapped {
  int count{0};
  long long bytes{0};
};
Mapped mappedIn(const std::string &process) {
  std::ifstream maps("/proc/" + process + "/maps");
  Mapped found;
  for (std::string line; std::getline(maps, line);) {
    if (line.find("memfd:tellurix-region") == std::string::npos) continue;
    ++found.count;
    const std::size_t dash = line.find('-');
    found.bytes += std::stoll(line.substr(dash + 1), nullptr, 16) - std::stoll(line, nullptr, 16);
  }
  return found;
}
int mappedRegions() { return mappedIn("self").count; }

// Bytes of memory the region of this process holds, mapped or not (its file's blocks).
long long regionMemory() {
  const std::string fds = "/proc/self/fd/";
  for (int fd = 3; fd < 1024; ++fd) {
    char target[256] = {};
    const std::string path = fds + std::to_string(fd);
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0 || std::strstr(target, "memfd:tellurix-region") == nullptr) continue;
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_blocks) * 512 : -1;
  }
  return -1;
}

mxArray *numbered(mwSize m, mwSize n, double offset) {
  mxArray *array = mxCreateDoubleMatrix(m, n, mxREAL);
  for (mwSize i = 0; i < m * n; ++i) mxGetPr(array)[i] = offset + static_cast<double>(i);
  return array;
}

bool sameData(const mxArray *a, const mxArray *b) {
  return a && b && mxGetNumberOfElements(a) == mxGetNumberOfElements(b) &&
         std::memcmp(mxGetPr(a), mxGetPr(b), mxGetNumberOfElements(a) * sizeof(double)) == 0;
}

class SharedRegion : public ::testing::Test {
protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_DFL);
    ::unsetenv(TELLURIX_ENV_TRANSPORT);
    ASSERT_EQ(mappedRegions(), 0);
  }
  void TearDown() override { EXPECT_EQ(mappedRegions(), 0) << "a region outlived its session"; }
};

struct TransportCase {
  const char *transport;  // TELLURIX_TRANSPORT, or nullptr
  bool commandLine;       // started through a command line rather than engOpen(NULL)
  bool shared;
};

class TransportChoice : public SharedRegion,
                        public ::testing::WithParamInterface<TransportCase> {};

// Only the bundled local server shares memory, unless the pipe is asked for; the values are
// the same either way. What is tested here is the variable itself, unset included.
TEST_P(TransportChoice, IsChosenOnceAtTheStart) {
  const TransportCase c = GetParam();
  if (c.transport) ::setenv(TELLURIX_ENV_TRANSPORT, c.transport, 1);
  Engine *engine = engOpen(c.commandLine ? TELLURIX_ENGINE_SERVER : nullptr);
  ::unsetenv(TELLURIX_ENV_TRANSPORT);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engSharedRegionBytes(engine) >= 0, c.shared);
  mxArray *sent = numbered(500, 400, 0.25);
  ASSERT_EQ(engPutVariable(engine, "x", sent), 0);
  mxArray *got = engGetVariable(engine, "x");
  EXPECT_TRUE(sameData(sent, got));
  EXPECT_EQ(mappedRegions(), c.shared ? 1 : 0);
  mxDestroyArray(sent);
  mxDestroyArray(got);
  engClose(engine);
}

INSTANTIATE_TEST_SUITE_P(Starts, TransportChoice,
                         ::testing::Values(TransportCase{nullptr, false, true},
                                           TransportCase{"shared", false, true},
                                           TransportCase{"pipe", false, false},
                                           TransportCase{nullptr, true, false}));

// Values within what is kept reuse the same pages call after call. A larger one grows the
// region, which stays grown while calls keep moving such values; the first call that moves
// none gives back all that the smaller values do not use, on both sides.
TEST_F(SharedRegion, GrowsForLargeValuesAndGivesTheGrowthBackAfterThem) {
  Engine *engine = engOpen(nullptr);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engSharedRegionBytes(engine), 0);  // nothing mapped before the first large value

  mxArray *mid = numbered(1000, 1000, 1);
  ASSERT_EQ(engPutVariable(engine, "mid", mid), 0);
  const long long kept = engSharedRegionBytes(engine);
  EXPECT_GE(kept, 8000000);
  EXPECT_LE(kept, kKeptBytes);
  mxArray *back = engGetVariable(engine, "mid");
  EXPECT_TRUE(sameData(mid, back));
  EXPECT_EQ(engSharedRegionBytes(engine), kept);
  EXPECT_EQ(mappedIn("self").bytes, kept);
  EXPECT_LE(regionMemory(), kept);
  mxDestroyArray(back);
  const std::string server = std::to_string(engServerPid(engine));
  EXPECT_EQ(mappedIn(server).bytes, kept);

  // 72 MB each way: more than is kept, and kept while such values move.
  mxArray *large = numbered(3000, 3000, -5);
  ASSERT_EQ(engPutVariable(engine, "large", large), 0);
  EXPECT_GE(engSharedRegionBytes(engine), 72000000);
  back = engGetVariable(engine, "large");
  EXPECT_TRUE(sameData(large, back));
  EXPECT_GE(engSharedRegionBytes(engine), 72000000);
  EXPECT_GE(regionMemory(), 72000000);
  mxDestroyArray(back);

  // A call without a large value gives it back; the smaller values go on through the rest.
  EXPECT_EQ(engEvalString(engine, "printf('%d', isequal(large, reshape(-5 + (0:8999999), 3000, 3000)))"), 0);
  EXPECT_STREQ(engLastOutput(engine, nullptr), "1");
  EXPECT_EQ(engSharedRegionBytes(engine), kept) << "the region kept a large value's pages";
  EXPECT_LE(regionMemory(), kept) << "the region kept a large value's pages";
  // The server's view of the large one goes too, just after it has sent its reply.
  EXPECT_TRUE(waitFor([&] { return mappedIn(server).bytes <= kept; }));
  back = engGetVariable(engine, "mid");
  EXPECT_TRUE(sameData(mid, back));
  EXPECT_EQ(engSharedRegionBytes(engine), kept);
  mxDestroyArray(back);
  mxDestroyArray(mid);
  mxDestroyArray(large);
  engClose(engine);
}

// True when [data, data + bytes) lies in a mapping of the region in this process.
bool inRegion(const void *data, std::size_t bytes) {
  std::ifstream maps("/proc/self/maps");
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  for (std::string line; std::getline(maps, line);) {
    if (line.find("memfd:tellurix-region") == std::string::npos) continue;
    const std::uintptr_t from = std::stoull(line, nullptr, 16);
    const std::uintptr_t to = std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
    if (start >= from && start + bytes <= to) return true;
  }
  return false;
}

struct InPlaceCase {
  const char *name;       // the variable's name (long ones put more ahead of the data)
  mwSize m, n;
  mxComplexity complexity;
  Transport transport;
  bool inPlace;           // made and read in the region
};

class InPlace : public SharedRegion, public ::testing::WithParamInterface<InPlaceCase> {};

// A matrix made in the region is put without another copy, and a value read in place lies in
// the region until the next call; both come out as Octave has them. Sessions on the pipe, and
// matrices too small for the region, get NULL and go the ordinary way.
TEST_P(InPlace, MatricesAreMadeAndReadInTheRegion) {
  const InPlaceCase c = GetParam();
  Engine *engine = openOn(c.transport);
  ASSERT_NE(engine, nullptr);
  mxArray *made = engMatrixInSharedMemory(engine, c.m, c.n, c.complexity);
  ASSERT_EQ(made != nullptr, c.inPlace);
  if (!made) made = mxCreateDoubleMatrix(c.m, c.n, c.complexity);
  const std::size_t count = c.m * c.n;
  for (std::size_t i = 0; i < count; ++i) mxGetPr(made)[i] = 0.5 * static_cast<double>(i);
  if (c.complexity == mxCOMPLEX)
    for (std::size_t i = 0; i < count; ++i) mxGetPi(made)[i] = -static_cast<double>(i);
  EXPECT_EQ(inRegion(mxGetPr(made), count * sizeof(double)), c.inPlace);
  ASSERT_EQ(engPutVariable(engine, c.name, made), 0);
  mxDestroyArray(made);

  const std::string check = std::string("n = numel(") + c.name + "); printf('%d', isequal(" +
                            c.name + "(:), (0:n-1)' * 0.5" +
                            (c.complexity == mxCOMPLEX ? " - 1i * (0:n-1)'" : "") + "))";
  ASSERT_EQ(engEvalString(engine, check.c_str()), 0);
  EXPECT_STREQ(engLastOutput(engine, nullptr), "1") << engLastError(engine);

  mxArray *read = engGetVariableInSharedMemory(engine, c.name);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(inRegion(mxGetPr(read), count * sizeof(double)), c.inPlace);
  EXPECT_EQ(mxIsComplex(read), c.complexity == mxCOMPLEX);
  bool same = mxGetM(read) == c.m && mxGetN(read) == c.n;
  for (std::size_t i = 0; same && i < count; ++i)
    same = mxGetPr(read)[i] == 0.5 * static_cast<double>(i) &&
           (c.complexity == mxREAL || mxGetPi(read)[i] == -static_cast<double>(i));
  EXPECT_TRUE(same) << "the value read in place differs from what was put";
  mxDestroyArray(read);
  // The session goes on as usual afterwards.
  EXPECT_EQ(engEvalString(engine, "x = 1;"), 0);
  engClose(engine);
}

const char kLongName[] = "a_name_of_the_longest_kind_a_workspace_allows_it_is_63_chars_xy";

INSTANTIATE_TEST_SUITE_P(
    Cases, InPlace,
    ::testing::Values(InPlaceCase{"real", 500, 400, mxREAL, Transport::Shared, true},
                      InPlaceCase{"cplx", 300, 700, mxCOMPLEX, Transport::Shared, true},
                      InPlaceCase{kLongName, 1000, 9, mxCOMPLEX, Transport::Shared, true},
                      InPlaceCase{"tall", 3000, 2000, mxCOMPLEX, Transport::Shared, true},
                      InPlaceCase{"small", 20, 30, mxREAL, Transport::Shared, false},
                      InPlaceCase{"piped", 500, 400, mxCOMPLEX, Transport::Pipe, false}),
    [](const ::testing::TestParamInfo<InPlaceCase> &info) {
      return std::string(info.param.name == kLongName ? "longName" : info.param.name) + "_" +
             (info.param.transport == Transport::Pipe ? "pipe" : "shared");
    });

// Arrays read in place can be sent on as they are, as a value or beside larger arguments that
// make the region grow (which must not move it from under them).
TEST_F(SharedRegion, ArraysReadInPlaceCanBeSentOn) {
  Engine *engine = engOpen(nullptr);
  ASSERT_NE(engine, nullptr);
  mxArray *sent = numbered(1000, 1000, 7);
  ASSERT_EQ(engPutVariable(engine, "a", sent), 0);
  mxArray *lent = engGetVariableInSharedMemory(engine, "a");
  ASSERT_NE(lent, nullptr);
  ASSERT_TRUE(inRegion(mxGetPr(lent), 1000 * 1000 * sizeof(double)));
  ASSERT_EQ(engPutVariable(engine, "b", lent), 0);
  mxArray *back = engGetVariable(engine, "b");
  EXPECT_TRUE(sameData(sent, back));
  mxDestroyArray(back);

  lent = (mxDestroyArray(lent), engGetVariableInSharedMemory(engine, "a"));
  ASSERT_NE(lent, nullptr);
  mxArray *wide = numbered(1000, 5000, -1);  // 40 MB after the lent 8 MB
  const mxArray *arguments[2] = {lent, wide};
  mxArray *joined = nullptr;
  ASSERT_EQ(engCallFunction(engine, "horzcat", 1, 2, arguments, &joined), 0) << engLastError(engine);
  ASSERT_NE(joined, nullptr);
  ASSERT_EQ(mxGetN(joined), 6000u);
  EXPECT_EQ(std::memcmp(mxGetPr(joined), mxGetPr(sent), 1000 * 1000 * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(mxGetPr(joined) + 1000 * 1000, mxGetPr(wide), 1000 * 5000 * sizeof(double)), 0);
  mxDestroyArray(joined);
  mxDestroyArray(lent);
  mxDestroyArray(wide);
  mxDestroyArray(sent);
  engClose(engine);
}

// The server is killed while large values travel: each call either completes with the right
// value or fails as on any dead engine; the region is gone with the session at once.
TEST_F(SharedRegion, ServerDyingMidTransferEndsTheSessionCleanly) {
  for (int delayMs : {0, 5, 20, 60}) {
    Engine *engine = engOpen(nullptr);
    ASSERT_NE(engine, nullptr);
    mxArray *sent = numbered(2000, 1500, 3);
    ASSERT_EQ(engPutVariable(engine, "v", sent), 0);
    const long pid = engServerPid(engine);
    std::thread killer([pid, delayMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      ::kill(static_cast<pid_t>(pid), SIGKILL);
    });
    bool failed = false;
    for (int i = 0; i < 200 && !failed; ++i) {
      mxArray *got = (i % 2) ? engGetVariable(engine, "v") : nullptr;
      if (i % 2 == 0) failed = engPutVariable(engine, "v", sent) != 0;
      else if (!got) failed = true;
      else EXPECT_TRUE(sameData(sent, got)) << "a value arrived damaged";
      mxDestroyArray(got);
    }
    killer.join();
    EXPECT_TRUE(failed) << "calls went on after the server was killed";
    EXPECT_EQ(engIsAlive(engine), 0);
    EXPECT_EQ(engSharedRegionBytes(engine), -1);
    EXPECT_EQ(mappedRegions(), 0) << "the dead session's region is still mapped";
    EXPECT_EQ(engGetVariable(engine, "v"), nullptr);
    mxDestroyArray(sent);
    engClose(engine);
  }
}

// Sessions open side by side each have their own region and never see each other's values.
TEST_F(SharedRegion, ManySessionsEachHaveTheirOwn) {
  constexpr int kSessions = 4;
  std::vector<Engine *> engines;
  for (int i = 0; i < kSessions; ++i) {
    engines.push_back(engOpen(nullptr));
    ASSERT_NE(engines.back(), nullptr);
  }
  std::vector<mxArray *> sent;
  for (int i = 0; i < kSessions; ++i) {
    sent.push_back(numbered(700 + 10 * i, 300, 1000.0 * i));
    ASSERT_EQ(engPutVariable(engines[i], "mine", sent[i]), 0);
  }
  EXPECT_EQ(mappedRegions(), kSessions);
  // Gets from every session at once, from as many threads.
  std::atomic<int> intact{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kSessions; ++i)
    threads.emplace_back([&, i] {
      for (int round = 0; round < 5; ++round) {
        mxArray *got = engGetVariable(engines[i], "mine");
        if (sameData(sent[i], got)) ++intact;
        mxDestroyArray(got);
      }
    });
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(intact.load(), kSessions * 5);
  for (int i = 0; i < kSessions; ++i) {
    engClose(engines[i]);
    mxDestroyArray(sent[i]);
    EXPECT_EQ(mappedRegions(), kSessions - 1 - i);
  }
}

} // namespace
