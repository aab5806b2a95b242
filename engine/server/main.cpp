// tellurix-engine-server: Octave behind the engine protocol on standard input and output; or,
// with --spare-engines N, the template that keeps N spare servers ready for a local client.
#include "EngineServer.h"
#include "SpareMessages.h"
#include "SpareTemplate.h"

#include <cstdlib>
#include <cstring>

// Exported by liboctave; octave-cli calls it first so the signal watcher owns async signals.
extern "C" void octave_block_async_signals(void);

int main(int argc, char **argv) {
  octave_block_async_signals();
  static tellurix::EngineServer server;  // lives until the process ends in quit()
  if (argc == 3 && std::strcmp(argv[1], tellurix::spare::kTemplateOption) == 0) {
    const char *bindNow = std::getenv(tellurix::spare::kBindNowVariable);
    if (bindNow && std::strcmp(bindNow, tellurix::spare::kBindNowOurs) == 0)
      ::unsetenv(tellurix::spare::kBindNowVariable);  // read by now; not for the statements
    const int spares = std::atoi(argv[2]);
    if (spares < 1 || spares > tellurix::spare::kMaxSpares)
      return tellurix::protocol::kExitStartFailed;
    tellurix::runSpareTemplate(server, spares);
  }
  if (!server.start()) return tellurix::protocol::kExitStartFailed;
  server.run();
}
