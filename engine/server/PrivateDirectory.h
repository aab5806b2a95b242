// The server's own scratch directory: mode 0700, named after the server's pid, removed at the end.
#ifndef TELLURIX_ENGINE_PRIVATEDIRECTORY_H
#define TELLURIX_ENGINE_PRIVATEDIRECTORY_H

#include <string>

namespace tellurix {

class PrivateDirectory {
public:
  // Creates the directory under TMPDIR (or /tmp). Before that, removes the directories of
  // servers of this user that ended without removing their own (killed outright).
  bool create();
  // Removes the directory and all it holds; safe to call again. Links are removed, never
  // followed.
  void remove();
  const std::string &path() const { return _path; }

private:
  std::string _path;
};

} // namespace tellurix

#endif
