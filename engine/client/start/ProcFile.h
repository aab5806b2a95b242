// Reading the small text files of /proc.
#ifndef TELLURIX_ENGINE_PROCFILE_H
#define TELLURIX_ENGINE_PROCFILE_H

#include <string>

namespace tellurix {

// The whole file, or "" when it cannot be opened or read to its end. Read with plain read(2):
// a stream throws when the read fails, as it does (ESRCH) for a process reaped between the
// open and the read, and a part read is not the file.
std::string readProcFile(const std::string &path);

} // namespace tellurix

#endif
