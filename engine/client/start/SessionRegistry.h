// Every open session of this process, so that a child made by fork can let go of them.
#ifndef TELLURIX_ENGINE_SESSIONREGISTRY_H
#define TELLURIX_ENGINE_SESSIONREGISTRY_H

struct engine;

namespace tellurix {

void registerSession(engine *ep);
void unregisterSession(engine *ep);
// Defined by the engine API: makes ep a dead session that never touches the parent's server.
void disownInheritedSession(engine *ep);

} // namespace tellurix

#endif
