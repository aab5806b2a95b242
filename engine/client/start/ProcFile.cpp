// Reading the small text files of /proc.
#include "ProcFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace tellurix {

std::string readProcFile(const std::string &path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    // A signal that interrupts the read retries it instead of ending the loop, which would return
    // only part of the file.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) text.clear();
    // Zero marks end of file; after a failed read the loop also ends here, with text already
    // emptied.
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

} // namespace tellurix
