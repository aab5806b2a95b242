// The engine template: a server that starts Octave once and keeps spares forked from it, each
// ready for a session before a client asks for one.
#ifndef TELLURIX_ENGINE_SPARETEMPLATE_H
#define TELLURIX_ENGINE_SPARETEMPLATE_H

#include "EngineServer.h"

namespace tellurix {

// Runs the template for the client on the socket at fd 0, with `spares` spares ready (1 to
// spare::kMaxSpares). Each session the client sends goes to the oldest spare, which then
// serves it as a started server would; the template forks the next. Ends when the client's
// socket closes or a signal ends it. Spares that have no session yet die with the template.
[[noreturn]] void runSpareTemplate(EngineServer &server, int spares);

} // namespace tellurix

#endif
