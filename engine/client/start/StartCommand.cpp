// How an engOpen start string becomes the program to run.
#include "StartCommand.h"

#include <dlfcn.h>

namespace tellurix {
namespace {

bool isLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// DNS limits (RFC 1035): a whole name, and each of its dot-separated labels.
constexpr std::size_t kMaxDnsNameLength = 253;
constexpr std::size_t kMaxDnsLabelLength = 63;

bool isDnsName(const std::string &text) {
  if (text.empty() || text.size() > kMaxDnsNameLength) return false;
  std::size_t labelStart = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      const std::size_t length = i - labelStart;
      if (length == 0 || length > kMaxDnsLabelLength || text[labelStart] == '-') return false;
      labelStart = i + 1;
    } else if (!isLetterOrDigit(text[i]) && text[i] != '-') {
      return false;
    }
  }
  return true;
}

// "[" IPv6 address "]": hex digits and colons, at least two colons, an optional dotted
// IPv4 tail; the brackets are for the start string only.
bool isBracketedIpv6(const std::string &text) {
  if (text.size() < 4 || text.size() > 47 || text.front() != '[' || text.back() != ']')
    return false;
  int colons = 0;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (c == ':')
      ++colons;
    else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.'))
      return false;
  }
  return colons >= 2;
}

} // namespace

bool isHostName(const std::string &text) { return isDnsName(text) || isBracketedIpv6(text); }

std::string bundledServerPath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void *>(&bundledServerPath), &info) || !info.dli_fname)
    return kServerName;
  std::string library = info.dli_fname;
  const std::size_t slash = library.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : library.substr(0, slash);
  return folder + "/" + kServerName;
}

StartCommand resolveStartCommand(const char *startcmd) {
  StartCommand command;
  const std::string text = startcmd ? startcmd : "";
  if (text.empty()) {
    command.kind = StartKind::Bundled;
    command.argv = {bundledServerPath()};
  } else if (isHostName(text)) {
    // The host is one argument after "--", never seen by a shell on this side; BatchMode
    // makes ssh fail rather than ask for a password on a terminal.
    const std::string host = text.front() == '[' ? text.substr(1, text.size() - 2) : text;
    command.kind = StartKind::Remote;
    command.argv = {"ssh", "-o", "BatchMode=yes", "-T", "--", host, kServerName};
  } else {
    command.kind = StartKind::CommandLine;
    command.argv = {"/bin/sh", "-c", text};
  }
  return command;
}

} // namespace tellurix
