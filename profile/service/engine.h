// The engine: one record that owns every piece of mutable state the profile engine has.
//
// An Engine holds the store's state (the status word, the option word, units and their undo
// log, the walk memo, the open journals), the service's state (the open-profile table, the
// work area, the national-language information), the dispatcher's handler tables, the
// error hook's record and the program list's state. Nothing mutable is shared between
// engines: the code page tables and the request layouts are read-only.
//
// Threads: a process may have several engines. Each is used by one thread at a time, and
// different engines run in different threads at once. The engine functions (OpenProfile,
// WriteProfileString, ... and Store(), Service()) work on the engine bound to the calling
// thread: EngineScope binds one for its lifetime (scopes nest; the previous binding comes
// back at its end). A thread that calls them without binding one gets a default engine of
// its own, made on first use and destroyed when the thread ends (at exit() for the main
// thread), so that test fixtures and single-engine code need no binding.
//
// Ownership and end: the owner (a program's main, a libprofkit Profile) keeps the engine
// alive while it is bound anywhere. The destructor binds the engine, writes held changes
// (deferred writing, store_unit.h), closes and deletes the journal files still open and
// closes the files still in the open-profile table. A program's engine is a static object
// of main, so that exit() on an error path destroys it too: no journal is left behind.
#pragma once

#include <cstdint>
#include <vector>

#include "profile/service/dispatch.h"
#include "profile/service/error_hook.h"
#include "profile/service/open_profile_table.h"
#include "profile/service/service_state.h"
#include "profile/store/store_state.h"

namespace profkit {

// The dispatcher's handlers of this engine, indexed from the first code of each range.
struct HandlerTables {
  ProfileHandler profile[RQ_CLOSE_PROFILE - RQ_QUERY_SIZE + 1] = {};
  ProgramListHandler programList[RQ_ENSURE_GROUP - RQ_READ_TITLES + 1] = {};
};

// What the error hook recorded (error_hook.h).
struct ErrorHookLog {
  std::vector<ErrorHookCall> calls;
  uint64_t total = 0;
};

// The program list's own state (proglist/): whether its lock is held, and which profile
// the autostart lists are kept in, with its test-only small-block mode.
struct ProgramListState {
  bool lockHeld = false;
  uint32_t autostartProfile = PROFILE_USER;
  bool smallBlocks = false;
};

struct Engine {
  StoreState store;
  ServiceState service;
  HandlerTables handlers;
  ErrorHookLog errors;
  ProgramListState programList;
  // Set by an owner whose engine was copied into a forked child: the files are the
  // parent's, so the end leaves them alone (no write, no journal removed, nothing closed).
  bool inherited = false;

  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();
};

// Binds engine to the calling thread for the scope's lifetime.
class EngineScope {
 public:
  explicit EngineScope(Engine& engine);
  ~EngineScope();
  EngineScope(const EngineScope&) = delete;
  EngineScope& operator=(const EngineScope&) = delete;

 private:
  Engine* previous_;
};

// The engine bound to the calling thread; its default engine (made now) when none is.
extern thread_local Engine* tBoundEngine PROFKIT_FAST_TLS;
[[gnu::cold]] Engine& BindThreadDefaultEngine();
inline Engine& BoundEngine() {
  Engine* engine = tBoundEngine;
  return __builtin_expect(engine != nullptr, 1) ? *engine : BindThreadDefaultEngine();
}

}  // namespace profkit
