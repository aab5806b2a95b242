// The server's own scratch directory: mode 0700, in a place no other user can change, held
// open while the server runs and removed when it ends, however it ends.
#ifndef TELLURIX_ENGINE_PRIVATEDIRECTORY_H
#define TELLURIX_ENGINE_PRIVATEDIRECTORY_H

#include <string>

namespace tellurix {

class PrivateDirectory {
public:
  // Creates the directory under TMPDIR when that is a safe place for it, else under /tmp or
  // /var/tmp (see trustedBase), and the process that tidies up once this one has ended,
  // killed or not: it removes the directory and, when this process leads its own process
  // group, ends what is left in that group (gnuplot, ghostscript, what statements started),
  // so that nothing the server started outlives it. With a remover service's socket (see
  // ScratchRemover.h), that service does the tidying instead of a process of its own.
  bool create(int removerService = -1);
  // Removes the directory and all it holds now; safe to call again. Links are removed, never
  // followed.
  void remove();
  const std::string &path() const { return _path; }

  // A new empty file (mode 0600) at relative name, made relative to the directory held open,
  // never through a link nor over anything there; a "XXXXXX" in name becomes random letters.
  // Its descriptor (read and write; the caller closes it), or -1; name then holds the name
  // made.
  int createFile(std::string &name) const;
  // A new subdirectory (mode 0700) at relative name; false when it could not be made.
  bool createSubdirectory(const std::string &name) const;
  // Whether name in the directory still is the file open as fd: nothing was put in its place.
  bool stillHolds(const std::string &name, int fd) const;
  // Removes the file name from the directory.
  void removeFile(const std::string &name) const;

  // The directory a private directory may go in: TMPDIR, /tmp, /var/tmp, the first that is
  // an absolute path of safe characters (no shell or gnuplot syntax) whose every directory
  // from / down belongs to the user or root and is writable by nobody else unless sticky, as
  // ssh and systemd ask. Resolved through links; "" when none is.
  static std::string trustedBase();

private:
  std::string _path;
  int _fd{-1};        // the directory itself, everything in it made relative to it
  int _lifeline{-1};  // the write end of the remover's pipe: never written, closed by our end
};

} // namespace tellurix

#endif
