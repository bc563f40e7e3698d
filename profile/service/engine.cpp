#include "profile/service/engine.h"

#include <memory>

#include "host/host_file.h"
#include "profile/store/store_unit.h"

namespace profkit {

constinit thread_local Engine* tBoundEngine PROFKIT_FAST_TLS = nullptr;
constinit thread_local ServiceState* tBoundService PROFKIT_FAST_TLS = nullptr;

namespace {

void Bind(Engine* engine) {
  tBoundEngine = engine;
  tBoundStore = engine != nullptr ? &engine->store : nullptr;
  tBoundService = engine != nullptr ? &engine->service : nullptr;
}

// The calling thread's default engine, made and bound on first use.
Engine& BindThreadDefault() {
  thread_local std::unique_ptr<Engine> own;
  if (!own) own = std::make_unique<Engine>();
  Bind(own.get());
  return *own;
}

StoreState* MakeThreadEngine() {
  return &BindThreadDefault().store;
}

// The store's slow path reaches the default engine through this hook; it is in place
// before main, since this file is linked into every program that has the service.
const bool kHookSet = [] {
  gMakeThreadEngine = MakeThreadEngine;
  return true;
}();

}  // namespace

Engine& BindThreadDefaultEngine() {
  return BindThreadDefault();
}

ServiceState& BindDefaultService() {
  return BindThreadDefault().service;
}

EngineScope::EngineScope(Engine& engine) : previous_(tBoundEngine) {
  Bind(&engine);
}

EngineScope::~EngineScope() {
  Bind(previous_);
}

Engine::~Engine() {
  if (!inherited) {
    const EngineScope bound(*this);
    // Held changes reach their files, as a release would write them; a failure here has no
    // one left to hear it, and the file is then as before those changes.
    EndDeferredWrites();
    RemoveOpenJournals();
    for (OpenProfileEntry& entry : service.profiles.entries) {
      if (entry.refCount == 0 || entry.fileHandle == HOST_NO_FILE) continue;
      HostClose(entry.fileHandle);
      entry.fileHandle = HOST_NO_FILE;
    }
  }
  // An engine ending while still bound (a program's, at exit; a thread's default): nothing
  // stays bound to it.
  if (tBoundEngine == this) Bind(nullptr);
}

}  // namespace profkit
