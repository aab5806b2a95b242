// Start strings: what engOpen runs for each, and the host-name check.
#include "StartCommand.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using tellurix::StartKind;

// One row of the host-name table: the candidate start string and whether isHostName must accept
// it.
struct HostCase {
  const char *text;
  bool isHost;
};

class HostName : public ::testing::TestWithParam<HostCase> {};

// Each row runs as its own test, and the streamed text names the failing row in the output.
TEST_P(HostName, IsCheckedStrictly) {
  EXPECT_EQ(tellurix::isHostName(GetParam().text), GetParam().isHost) << GetParam().text;
}

// Accepted rows cover plain names, dotted names, a dotted IPv4 form and bracketed IPv6 forms.
// Rejected rows cover an empty string, a leading dash, empty or dash-led labels, leading and
// trailing dots, shell metacharacters, a path, a port suffix, an unclosed bracket and bracketed
// contents that are not IPv6.
INSTANTIATE_TEST_SUITE_P(
    Table, HostName,
    ::testing::Values(HostCase{"localhost", true}, HostCase{"compute-7", true},
                      HostCase{"node1.cluster.example.org", true}, HostCase{"10.0.0.1", true},
                      HostCase{"[::1]", true}, HostCase{"[fe80::1:2]", true},
                      HostCase{"[::ffff:10.0.0.1]", true}, HostCase{"", false},
                      HostCase{"-oProxyCommand=x", false}, HostCase{"host.-bad", false},
                      HostCase{"a..b", false}, HostCase{".leading", false},
                      HostCase{"trailing.", false}, HostCase{"user@host", false},
                      HostCase{"host name", false}, HostCase{"host;rm", false},
                      HostCase{"host$(x)", false}, HostCase{"host`x`", false},
                      HostCase{"/usr/bin/server", false}, HostCase{"host:22", false},
                      HostCase{"[::1", false}, HostCase{"[host]", false},
                      HostCase{"[1:2]", false}, HostCase{"under_score", false},
                      HostCase{"caf\xc3\xa9", false}));

// 63 'a's are accepted and 64 are refused, so one label tops out at 63 characters. The second name
// has 64 labels of 3 letters, 64 * 4 + 1 = 257 characters, so only a limit on the whole name can
// refuse it.
TEST(HostName, LabelsAndNamesHaveLengthLimits) {
  EXPECT_TRUE(tellurix::isHostName(std::string(63, 'a')));
  EXPECT_FALSE(tellurix::isHostName(std::string(64, 'a')));
  std::string longName;
  for (int i = 0; i < 64; ++i) longName += "abc.";
  longName += "d";
  EXPECT_FALSE(tellurix::isHostName(longName));
}

// A null pointer and an empty string must both give Bundled with one argument, the path compiled
// in as TELLURIX_ENGINE_SERVER. That path must be executable when the test runs, so the server has
// to be built first.
TEST(StartCommand, NullAndEmptyStartTheServerBesideTheLibrary) {
  for (const char *start : {static_cast<const char *>(nullptr), ""}) {
    const tellurix::StartCommand command = tellurix::resolveStartCommand(start);
    EXPECT_EQ(command.kind, StartKind::Bundled);
    ASSERT_EQ(command.argv.size(), 1u);
    EXPECT_EQ(command.argv[0], TELLURIX_ENGINE_SERVER);
    EXPECT_EQ(::access(command.argv[0].c_str(), X_OK), 0);
  }
}

// The host must reach ssh as a single argv entry after "--" and before the server name. Only the
// first and last three positions are checked, so any ssh options in between are left free.
TEST(StartCommand, HostNameIsOneArgumentToSsh) {
  const tellurix::StartCommand command = tellurix::resolveStartCommand("node1.example.org");
  EXPECT_EQ(command.kind, StartKind::Remote);
  ASSERT_GE(command.argv.size(), 3u);
  EXPECT_EQ(command.argv.front(), "ssh");
  EXPECT_EQ(command.argv.back(), tellurix::kServerName);
  EXPECT_EQ(command.argv[command.argv.size() - 2], "node1.example.org");
  EXPECT_EQ(command.argv[command.argv.size() - 3], "--");
}

// The brackets only mark an IPv6 literal in the start string; the argument passed on carries the
// bare address.
TEST(StartCommand, BracketedIpv6LosesItsBrackets) {
  const tellurix::StartCommand command = tellurix::resolveStartCommand("[::1]");
  EXPECT_EQ(command.kind, StartKind::Remote);
  EXPECT_EQ(command.argv[command.argv.size() - 2], "::1");
}

// Strings that fail the host check, including "-oProxyCommand=x", go whole to /bin/sh -c as a
// single argument and never to ssh.
TEST(StartCommand, AnythingElseIsACommandLine) {
  for (const char *text : {"/opt/engine/server --fast", "host;rm -rf x", "-oProxyCommand=x"}) {
    const tellurix::StartCommand command = tellurix::resolveStartCommand(text);
    EXPECT_EQ(command.kind, StartKind::CommandLine) << text;
    EXPECT_EQ(command.argv, (std::vector<std::string>{"/bin/sh", "-c", text}));
  }
}

} // namespace
