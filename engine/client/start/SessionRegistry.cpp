// A child made by fork shares the parent's pipes to every engine server. Left alone, both
// processes would talk on them and a close in the child would end the parent's server; so
// in the child every inherited session is disowned before fork returns.
#include "SessionRegistry.h"

#include <mutex>
#include <pthread.h>
#include <unordered_set>

namespace tellurix {
namespace {

std::mutex registryLock;

std::unordered_set<engine *> &sessions() {
  static auto *live = new std::unordered_set<engine *>;  // never destroyed: used at exit too
  return *live;
}

void lockForFork() { registryLock.lock(); }
void unlockInParent() { registryLock.unlock(); }
void disownInChild() {
  for (engine *ep : sessions()) disownInheritedSession(ep);
  sessions().clear();
  registryLock.unlock();
}

void installForkHandlers() {
  static std::once_flag installed;
  std::call_once(installed, [] { pthread_atfork(lockForFork, unlockInParent, disownInChild); });
}

} // namespace

void registerSession(engine *ep) {
  installForkHandlers();
  std::lock_guard<std::mutex> hold(registryLock);
  sessions().insert(ep);
}

void unregisterSession(engine *ep) {
  std::lock_guard<std::mutex> hold(registryLock);
  sessions().erase(ep);
}

} // namespace tellurix
