// Messages with descriptors attached, on the sockets between client, template and spares.
#include "SpareMessages.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

namespace tellurix {
namespace spare {

// Refuses more than kMaxSessionFds descriptors, since the control buffer below is sized for that
// many; true only when one sendmsg took the whole payload, so a partial send counts as failure.
bool sendWithDescriptors(int socket, const void *data, std::size_t size, const int *fds,
                         std::size_t count) {
  if (count > kMaxSessionFds) return false;
  iovec piece{const_cast<void *>(data), size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxSessionFds)] = {};
  msghdr message{};
  message.msg_iov = &piece;
  message.msg_iovlen = 1;
  // With no descriptors the message carries no control data at all, and msg_control stays null.
  if (count > 0) {
    message.msg_control = control;
    // Only the space for count descriptors is declared, not the whole buffer, so the receiver sees
    // exactly count descriptors.
    message.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * count);
    std::memcpy(CMSG_DATA(header), fds, sizeof(int) * count);
  }
  ssize_t sent;
  do {
    // MSG_NOSIGNAL makes a closed peer give EPIPE instead of raising SIGPIPE in this process.
    sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(size);
}

namespace {

// One message into data (capacity bytes); its size in got. As receiveWithDescriptors.
int receiveMessage(int socket, void *data, std::size_t capacity, std::size_t &size,
                   std::vector<int> &fds, std::size_t maxFds);

} // namespace

int receiveWithDescriptors(int socket, void *data, std::size_t size, std::vector<int> &fds,
                           std::size_t maxFds) {
  std::size_t got = 0;
  const int status = receiveMessage(socket, data, size, got, fds, maxFds);
  // A message of any other length than size is malformed: its descriptors are closed here so the
  // caller never has to.
  if (status == 1 && got != size) {
    closeAll(fds);
    return -1;
  }
  return status;
}

int receiveRequest(int socket, std::vector<char> &request, std::vector<int> &fds) {
  // The buffer is sized for the largest legal request before receiving; anything longer is
  // truncated, and receiveMessage reports that as -1.
  request.resize(kMaxRequestBytes);
  std::size_t got = 0;
  const int status = receiveMessage(socket, request.data(), request.size(), got, fds,
                                    kMaxSessionFds);
  if (status != 1) return status;
  request.resize(got);
  SessionRequest header;
  // For example, withRegion 1 needs exactly four descriptors, and the length must equal the header
  // plus environmentBytes; a trailing NUL lets applyEnvironmentChanges build each entry as a C
  // string without running past the buffer.
  const bool wellFormed =
      got >= sizeof header && (header = requestHeader(request)).magic == kSessionMagic &&
      header.withRegion <= 1 && fds.size() == kSessionFds + header.withRegion &&
      got == sizeof header + header.environmentBytes &&
      (header.environmentBytes == 0 || request.back() == '\0');
  if (wellFormed) return 1;
  closeAll(fds);
  return -1;
}

SessionRequest requestHeader(const std::vector<char> &request) {
  SessionRequest header;
  // Copied out rather than cast, since the vector's bytes need not be aligned for SessionRequest;
  // needs at least sizeof header bytes, as receiveRequest checked.
  std::memcpy(&header, request.data(), sizeof header);
  return header;
}

void applyEnvironmentChanges(const std::vector<char> &request) {
  for (std::size_t at = sizeof(SessionRequest); at < request.size();) {
    const std::string entry(request.data() + at);
    at += entry.size() + 1;
    const std::size_t equals = entry.find('=');
    // Empty entries and those starting with '=' are skipped; "PATH=/bin" sets PATH to "/bin",
    // "TMP" unsets TMP, and "A==b" sets A to "=b".
    if (entry.empty() || equals == 0) continue;
    if (equals == std::string::npos)
      ::unsetenv(entry.c_str());
    else
      ::setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
  }
}

namespace {

int receiveMessage(int socket, void *data, std::size_t size, std::size_t &received,
                   std::vector<int> &fds, std::size_t maxFds) {
  // Cleared first so the caller sees only this message's descriptors.
  fds.clear();
  iovec piece{data, size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxSessionFds)] = {};
  msghdr message{};
  message.msg_iov = &piece;
  message.msg_iovlen = 1;
  message.msg_control = control;
  // Room for kMaxSessionFds descriptors; a sender attaching more gets MSG_CTRUNC, which is refused
  // below.
  message.msg_controllen = sizeof control;
  ssize_t got;
  do {
    got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  // Descriptors are collected even from a message that will be refused, so they can be closed
  // rather than leaked.
  for (cmsghdr *header = got >= 0 ? CMSG_FIRSTHDR(&message) : nullptr; header;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
      fds.push_back(fd);
    }
  }
  // Zero bytes and no descriptors is how the peer's close shows on this socket; zero bytes with
  // descriptors still counts as a message.
  if (got == 0 && fds.empty()) return 0;
  if (got < 0 || fds.size() > maxFds || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) {
    closeAll(fds);
    return -1;
  }
  received = static_cast<std::size_t>(got);
  return 1;
}

} // namespace

void closeAll(std::vector<int> &fds) {
  for (int fd : fds) ::close(fd);
  fds.clear();
}

} // namespace spare
} // namespace tellurix
