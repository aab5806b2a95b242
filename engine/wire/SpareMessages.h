// What a client, its engine template and the template's spare engines say to each other on
// their sockets (SOCK_SEQPACKET, one message each, descriptors attached with SCM_RIGHTS).
//
// The client hands the template a session's descriptors (the server's ends of the two pipes,
// its standard error, the shared region when there is one); the template hands them on to a
// spare it forked earlier, which becomes the session's server and greets, and answers the
// client with that spare's pid and a pidfd for it.
#ifndef TELLURIX_WIRE_SPAREMESSAGES_H
#define TELLURIX_WIRE_SPAREMESSAGES_H

#include "engine_facts.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/types.h>

namespace tellurix {
namespace spare {

// The server's argument that makes it a template keeping this many spares ready.
constexpr const char kTemplateOption[] = "--spare-engines";
// The loader's variable that binds every symbol at start, and the value a client gives it for
// a template it starts: the template removes only this value from its environment.
constexpr const char kBindNowVariable[] = "LD_BIND_NOW";
constexpr const char kBindNowOurs[] = "tellurix-template";
// The most spares a template keeps ready.
constexpr int kMaxSpares = TELLURIX_MAX_IDLE_ENGINES;

constexpr std::uint32_t kSessionMagic = 0x54535031;     // "TSP1"
constexpr std::uint32_t kRegisteredMagic = 0x54535052;  // "TSPR"

// Template to a spare it just forked, before any session: the template holds the spare's
// pidfd and no longer its end of the socket. Only then does the spare call itself ready
// (named engine-spare), so whoever sees a ready spare sees the template settled too.
struct SpareRegistered {
  std::uint32_t magic{kRegisteredMagic};
};

// Client to template, and template to spare. Descriptors: input, output, standard error,
// then the region when withRegion is 1. Then environmentBytes of the client's environment
// changes since the template started, each ending in a NUL: "NAME=VALUE" to set, "NAME" to
// remove.
struct SessionRequest {
  std::uint32_t magic{kSessionMagic};
  std::uint32_t withRegion{0};
  std::uint32_t environmentBytes{0};
};
// The most environment changes a request carries; a client with more starts a new template.
constexpr std::size_t kMaxEnvironmentBytes = 64 * 1024;
constexpr std::size_t kMaxRequestBytes = sizeof(SessionRequest) + kMaxEnvironmentBytes;
constexpr std::size_t kSessionFds = 3;
constexpr std::size_t kMaxSessionFds = kSessionFds + 1;

// Template to client: the spare now serving the session; a pidfd for it is attached.
// A pid of -1 (no descriptor) when the template could not hand the session on.
struct SessionReply {
  std::int32_t pid{-1};
};

// Sends one message with the descriptors attached; true when it all went.
bool sendWithDescriptors(int socket, const void *data, std::size_t size, const int *fds,
                         std::size_t count);
// Receives one message of exactly size bytes and at most maxFds descriptors (close-on-exec).
// 1: received; 0: the other end closed; -1: failed or malformed (descriptors closed).
int receiveWithDescriptors(int socket, void *data, std::size_t size, std::vector<int> &fds,
                           std::size_t maxFds);
// Receives one session request whole (with its environment changes) into request, checked:
// magic, descriptor count, sizes. 1, 0 or -1 as above.
int receiveRequest(int socket, std::vector<char> &request, std::vector<int> &fds);
// The request's header (request as receiveRequest left it).
SessionRequest requestHeader(const std::vector<char> &request);
// Applies a request's environment changes to this process's environment.
void applyEnvironmentChanges(const std::vector<char> &request);
// Closes every descriptor in fds and empties it.
void closeAll(std::vector<int> &fds);

} // namespace spare
} // namespace tellurix

#endif
