// The process that removes a server's scratch directory once the server has ended, killed or
// not, and ends what is left in the server's process group.
//
// A server has a pipe to its remover that only the server writes to, and never does: the
// remover acts when the pipe's last writer is gone. A started server forks a remover of its
// own while it is still small. A template starts one remover service before Octave, and each
// spare hands it its directory instead of forking its large self twice.
#ifndef TELLURIX_ENGINE_SCRATCHREMOVER_H
#define TELLURIX_ENGINE_SCRATCHREMOVER_H

#include <string>

namespace tellurix {

// Starts a remover for the directory open as directory at path; the pipe end this process
// keeps, or -1.
int startRemover(int directory, const std::string &path);

// Starts a remover service; the socket to hand directories to it on, or -1. The service
// ends once every holder of that socket is gone and every directory it was given removed.
// When the process behind client (a pidfd, or -1) ends, the service ends the process group of
// every server it was given: a session's server outlives no client, even one stopped where
// it would never read the end of its channel.
int startRemoverService(int client);
// Hands the directory to the service on socket; the pipe end this process keeps, or -1.
int enrolWithRemoverService(int service, int directory, const std::string &path);

// Empties the directory open as fd, never following a link, and removes it from path if
// path still names it.
void removeDirectory(int fd, const std::string &path);

} // namespace tellurix

#endif
