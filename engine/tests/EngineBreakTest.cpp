// Every wait on the engine can be broken: a first break interrupts the running statement and
// keeps the session; a second one gives up an engine that does not answer (stopped, stuck,
// or sending half a frame), and kills it.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace engine_test;

// Asks for a break every `every` seconds of waiting, as a user pressing Ctrl-C would.
struct BreakSchedule {
  double every;
  Clock::time_point last{Clock::now()};
  int asked{0};

  static int check(void *context) {
    auto *self = static_cast<BreakSchedule *>(context);
    if (secondsSince(self->last) < self->every) return 0;
    self->last = Clock::now();
    ++self->asked;
    return 1;
  }
};

TEST(Breaks, FirstBreakInterruptsTheStatementAndKeepsTheWorkspace) {
  Engine *ep = engOpen(nullptr);
  ASSERT_NE(ep, nullptr);
  ASSERT_EQ(engEvalString(ep, "kept = 11;"), 0);
  BreakSchedule schedule{0.3};
  engSetBreakCheck(ep, BreakSchedule::check, &schedule);
  for (const char *statement : {"while true, end", "pause(30)"}) {
    schedule.last = Clock::now();
    schedule.asked = 0;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(engEvalString(ep, statement), 0) << statement;
    EXPECT_LT(secondsSince(start), 3.0) << statement;
    EXPECT_EQ(schedule.asked, 1) << statement;
    EXPECT_TRUE(engWasInterrupted(ep)) << statement;
    EXPECT_STREQ(engLastError(ep), "interrupted") << statement;
  }
  engSetBreakCheck(ep, nullptr, nullptr);
  ASSERT_EQ(engEvalString(ep, "disp(kept)"), 0);
  EXPECT_STREQ(engLastOutput(ep, nullptr), "11\n");
  EXPECT_FALSE(engWasInterrupted(ep));
  EXPECT_EQ(engClose(ep), 0);
}

// How an engine comes to ignore the first break.
struct Unanswering {
  const char *what;
  std::string start;      // start string
  bool stop;              // SIGSTOP the server after it greeted
  const char *statement;
};

TEST(Breaks, SecondBreakGivesUpAnEngineThatDoesNotAnswer) {
  const std::string fake = std::string(TELLURIX_FAKE_ENGINE) + " 'half header then stall'";
  const Unanswering cases[] = {
      {"stopped server", "", true, "x = 1;"},
      {"half a header, then nothing", fake, false, "x = 1;"},
  };
  for (const Unanswering &c : cases) {
    Engine *ep = engOpen(c.start.empty() ? nullptr : c.start.c_str());
    ASSERT_NE(ep, nullptr) << c.what;
    const long pid = engServerPid(ep);
    if (c.stop) ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
    BreakSchedule schedule{0.2};
    engSetBreakCheck(ep, BreakSchedule::check, &schedule);
    const Clock::time_point start = Clock::now();
    EXPECT_NE(engEvalString(ep, c.statement), 0) << c.what;
    EXPECT_LT(secondsSince(start), 3.0) << c.what;
    EXPECT_EQ(schedule.asked, 2) << c.what;
    EXPECT_FALSE(engIsAlive(ep)) << c.what;
    EXPECT_NE(engEvalString(ep, "1;"), 0) << c.what;  // at once, no wait
    if (c.stop) EXPECT_TRUE(processGone(pid)) << c.what;
    EXPECT_EQ(engClose(ep), 0) << c.what;
  }
}

TEST(Breaks, OpenGivesUpOnAServerThatNeverGreets) {
  ::setenv(TELLURIX_ENV_START_TIMEOUT, "1", 1);
  const std::string start = std::string(TELLURIX_FAKE_ENGINE) + " 'never greets'";
  const Clock::time_point began = Clock::now();
  EXPECT_EQ(engOpen(start.c_str()), nullptr);
  const double waited = secondsSince(began);
  ::unsetenv(TELLURIX_ENV_START_TIMEOUT);
  EXPECT_GT(waited, 0.9);
  EXPECT_LT(waited, 5.0);
}

} // namespace
