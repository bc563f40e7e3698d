// The store's part of an engine, shared by the store and the profile service above it.
//
// The store sits below the service, yet reads three things the service owns: the status
// word (the error code of the running request), the write-through bit of the service
// option word, and which open profile is current (its file image). They live here, in the
// lowest layer that uses them; the service sets them (SetServiceOptions, selecting the
// current entry) and reads the status word back.
//
// FileImage is the store's part of an open-profile entry: the service embeds one in each
// entry and points Store().current at the entry it serves.
//
// Threads: every engine (profile/service/engine.h) owns one StoreState, and an engine is
// used by one thread at a time. Store() is the StoreState of the engine bound to the
// calling thread (a thread-local pointer that EngineScope sets). A thread that never bound
// one gets its own default engine, made on first use and destroyed when the thread ends;
// where the service is not linked in (store-only programs and tests), a StoreState alone.
// Store() is called on every record read: functions take the reference once at entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/classic_records.h"
#include "host/host_file.h"
#include "host/host_memory.h"
#include "profile/store/chain_index.h"
#include "profile/store/prf_errors.h"
#include "profile/store/service_options.h"

namespace profkit {

// The store's part of an open profile: the whole file in memory, and what a unit of
// changes needs to reach the file safely (store_unit.h).
//
// Invariant: outside a unit, data[0 .. imageLength) equals the file, byte for byte, and
// imageLength is the file's length. Inside a unit the image holds the unit's changes,
// which reach the file when the outermost unit ends.
struct FileImage {
  uint32_t imageLength = 0;             // the file's length as the store's writes leave it
  HostBlock data;                       // the file's bytes; data.size() >= imageLength
  uint32_t knownFileLength = 0;         // length the store believes the file has: a write that
                                        // passes it sets the file's size to the write's end
  uint32_t diskLength = 0;              // the file's length on disk: imageLength at the last commit
  HostFile imageHandle = HOST_NO_FILE;  // file this image belongs to; 0 while none
  // The journal beside the profile; empty path: the journal is kept in memory only.
  std::string journalPath;
  uint64_t device = 0;  // identity of the profile file, recorded in its journal
  uint64_t inode = 0;
  HostFile journalHandle = HOST_NO_FILE;  // open once the first journal was written
  bool journalUnsynced = false;           // an invalidation of the journal not yet on the device
  bool fileUnsynced = false;              // committed bytes not yet synced (write-through off)
  bool inUnit = false;                    // the open unit changed this image
  bool broken = false;          // a failed unit could not be undone in the file: no more writes
  bool deferredFailed = false;  // held changes could not be written: closing reports it
  uint64_t generation = 0;      // new with every change of the bytes (walk_memo.h)
  ChainIndex chainIndex;        // where the chains' names are (chain_index.h)
};

// One saved range of the undo log: the image's bytes [offset, offset + length) as they were
// before a write or a change of length, and the lengths then.
struct UndoRecord {
  FileImage* image = nullptr;
  uint32_t offset = 0;
  uint32_t length = 0;  // bytes saved, at undoBytes[at ..]
  size_t at = 0;
  uint32_t dirtyEnd = 0;     // end of the range the change may have altered
  uint32_t priorLength = 0;  // imageLength before the change
  uint32_t priorKnown = 0;   // knownFileLength before the change
};

// The last chain walks made on the current image (walk_memo.h).
struct AppWalkMemo {
  const FileImage* image = nullptr;
  uint64_t generation = 0;
  std::string name;
  AppRecord app;
  uint32_t appOffset = 0;
  uint32_t fileEnd = 0;
};
struct KeyWalkMemo {
  const FileImage* image = nullptr;
  uint64_t generation = 0;
  uint32_t appOffset = 0;
  std::string keyName;
  uint32_t found = 0;
  uint32_t last = 0;
};

struct StoreState {
  uint16_t statusWord = 0;                             // 0 = no error
  uint32_t optionWord = SERVICE_OPTION_WRITE_THROUGH;  // service option word
  FileImage* current = nullptr;                        // image of the current entry
  // Units of changes (store_unit.h): nesting depth, and the undo log of the open unit.
  uint32_t unitDepth = 0;
  uint64_t generations = 0;  // the last image generation handed out
  std::vector<UndoRecord> undo;
  std::vector<uint8_t> undoBytes;
  std::vector<FileImage*> unitImages;  // the images the open unit changed
  // Deferred writing (store_unit.h): while write-through is off, successive units are held
  // in one outer unit, opened at deferMark.
  bool deferred = false;
  size_t deferRecords = 0;
  size_t deferBytes = 0;
  // Why the last unit that failed to reach its file failed (a phrase, and the host's
  // code), for diagnostics; the status word stays PRF_WRITE_FAILED.
  const char* unitFailure = nullptr;
  uint16_t unitFailureError = 0;
  // Why the last open that failed was refused (a phrase, and the host's code or 0), for
  // diagnostics: set by the open handler, cleared when an open starts.
  const char* openFailure = nullptr;
  uint16_t openFailureError = 0;
  bool openCreated = false;  // the last open that succeeded made the file (or took it as new)
  // A journal the last release of an image could not delete (store_unit.h,
  // CloseImageJournal): its path and the host's code; empty when none.
  std::string strayJournal;
  uint16_t strayJournalError = 0;
  // The free space the host reported for the open unit (asked once per unit).
  bool unitFreeSpaceKnown = false;
  uint32_t unitFreeSpace = 0;
  AppWalkMemo appMemo;
  KeyWalkMemo keyMemo;
  // Images whose journal files are open: the engine's end removes them (an error exit
  // included), each invalid then, since no unit is mid-commit.
  std::vector<FileImage*> openJournals;
  // Where a stored name is read to be compared when its file has no image (record_find.h).
  uint8_t nameBuffer[1025] = {};
};

// The StoreState of the engine bound to the calling thread; nullptr until one is bound.
// Initial-exec: read with one instruction also in libprofkit.so and the Python module,
// where the default model would call the loader on every record read. It takes a few
// bytes of the static TLS block that the loader keeps for libraries opened later.
#define PROFKIT_FAST_TLS __attribute__((tls_model("initial-exec")))
extern thread_local StoreState* tBoundStore PROFKIT_FAST_TLS;

// The slow path of Store(): binds the calling thread's default engine (through
// gMakeThreadEngine, which the service layer sets) and returns its StoreState.
[[gnu::cold]] StoreState& BindDefaultStore();

// Set by the service layer (profile/service/engine.cpp): makes and binds the calling
// thread's default engine, returning its StoreState. nullptr where the service is not
// linked in: BindDefaultStore then makes a StoreState of the thread's own.
using ThreadEngineMaker = StoreState* (*)();
extern ThreadEngineMaker gMakeThreadEngine;

inline StoreState& Store() {
  StoreState* s = tBoundStore;
  return __builtin_expect(s != nullptr, 1) ? *s : BindDefaultStore();
}

}  // namespace profkit
