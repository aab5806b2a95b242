// How an engOpen start string becomes the program to run.
#ifndef TELLURIX_ENGINE_STARTCOMMAND_H
#define TELLURIX_ENGINE_STARTCOMMAND_H

#include <string>
#include <vector>

namespace tellurix {

enum class StartKind { Bundled, Remote, CommandLine };

struct StartCommand {
  StartKind kind{StartKind::Bundled};
  std::vector<std::string> argv;  // argv[0] is looked up on PATH only for Remote (ssh)
};

// Name of the server program, beside the library and on remote hosts' PATH.
constexpr const char *kServerName = "tellurix-engine-server";

// True for a bare host name: labels of letters, digits and hyphens joined by dots, none
// empty or starting with a hyphen, at most 253 characters; or an IPv6 address in brackets.
bool isHostName(const std::string &text);
// The server program installed beside this library.
std::string bundledServerPath();
// NULL or "": the bundled server; a host name: ssh to it; anything else: /bin/sh -c text.
StartCommand resolveStartCommand(const char *startcmd);

} // namespace tellurix

#endif
