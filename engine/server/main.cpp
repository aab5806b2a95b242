// tellurix-engine-server: Octave behind the engine protocol on standard input and output.
#include "EngineServer.h"

// Exported by liboctave; octave-cli calls it first so the signal watcher owns async signals.
extern "C" void octave_block_async_signals(void);

int main() {
  octave_block_async_signals();
  static tellurix::EngineServer server;  // lives until the process ends in quit()
  if (!server.start()) return tellurix::protocol::kExitStartFailed;
  server.run();
}
