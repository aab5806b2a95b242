// The server's own scratch directory: mode 0700, removed when the server ends, however it ends.
#ifndef TELLURIX_ENGINE_PRIVATEDIRECTORY_H
#define TELLURIX_ENGINE_PRIVATEDIRECTORY_H

#include <string>

namespace tellurix {

class PrivateDirectory {
public:
  // Creates the directory under TMPDIR (or /tmp, without a usable TMPDIR) and the process
  // that removes it once this one has ended, killed or not.
  bool create();
  // Removes the directory and all it holds now; safe to call again. Links are removed, never
  // followed.
  void remove();
  const std::string &path() const { return _path; }

private:
  std::string _path;
  int _lifeline{-1};  // the write end of the remover's pipe: never written, closed by our end
};

} // namespace tellurix

#endif
