// Units of changes: every change the store makes belongs to a unit, and a unit reaches the
// file whole or not at all.
//
// BeginStoreUnit opens a unit (units nest; only the outermost one reaches the file) and
// returns a mark. EndStoreUnit(mark, keep) closes it: keep false undoes every change made
// since the mark, in the image, and returns false; keep true returns true for an inner
// unit, and for the outermost one writes its changes to the file:
//   1. the original bytes of every range the unit changed below the file's old length are
//      collected (with the old length, the file's identity, the new length and a checksum
//      of the bytes the unit leaves in those ranges and past the old length) into a
//      journal;
//   2. with write-through on (bit 0x4000 of the option word) and a journal path set, the
//      journal is written beside the profile and synced (the journal file is created the
//      first time and the directory synced with it);
//   3. the changed ranges are written with positioned writes, the size set when it
//      changed, and the file synced when write-through is on;
//   4. the journal is invalidated (its magic cleared; synced only before the next unit
//      that writes without a journal, and by the deletion at close). A crash before that
//      reaches the disk brings back a valid journal, but beside a file that holds the
//      unit's result: recovery sees the new length and the checksum hold and only removes
//      the journal (host_journal.h), so a unit that reported success stays.
// When any step fails, the original bytes are written back and the old length restored,
// so the file is as it was, the image is rolled back too, the status word is
// PRF_WRITE_FAILED and the result false. If even that restoration fails, the journal stays
// on disk for the next open to roll back, and the image refuses every later write.
// With write-through off the journal stays in memory and nothing is synced.
//
// Images the outermost unit changed are committed in turn; nothing else is touched.
// REQUIRES: images a unit changed stay alive until it ends (CommitImageNow first when one
// has to be released inside a unit).
#pragma once

#include <cstddef>
#include <cstdint>

#include "profile/store/store_state.h"

namespace profkit {

struct StoreUnitMark {
  size_t undoRecords = 0;
  size_t undoBytes = 0;
};

StoreUnitMark BeginStoreUnit();
bool EndStoreUnit(const StoreUnitMark& mark, bool keep);

// Writes what the open unit changed in image to the file now (as an outermost unit would)
// and takes those changes out of the unit. Used when an image is released inside a unit.
bool CommitImageNow(FileImage& image);

// For the release of an image, while its file is still open and held: syncs committed
// bytes not yet synced when write-through is on now, then deletes and closes the journal
// file (syncing the directory). False when a sync failed: the committed bytes may not be
// on the device, or the journal of the last unit (invalidated, but that not yet synced)
// may come back after a crash and roll that unit back; the release is then a failure. A
// journal that cannot be deleted (tried twice) stays, invalidated: the release still
// succeeds, since every unit is in the file, and Store().strayJournal names it (with the
// host's code in strayJournalError) for the program to report.
bool CloseImageJournal(FileImage& image);

// Deferred writing, for a file that promises nothing until it is closed (PROFGEN fills a
// new profile with write-through off). BeginDeferredWrites opens an outer unit that holds
// every later unit's changes in the images; they are written together, as one outermost
// unit, when EndDeferredWrites is called, when an image is released (CommitImageNow), when
// the held changes pass 4 MiB, and when the engine ends (its owner calls EndDeferredWrites;
// an error exit destroys the program's engine as well). A unit that fails is still
// taken back alone. When the held changes cannot be written, the file is restored to what
// it held before them, the image with it, and the failure is reported by the call that
// wrote them (EndDeferredWrites false, or the release through deferredFailed).
void BeginDeferredWrites();
bool EndDeferredWrites();

// For the end of an engine, with the engine bound: closes and deletes the journal files of
// the images still open, so that an engine ending with profiles open (an error exit) leaves
// no journal behind. Each is invalid then, since no unit is mid-commit.
void RemoveOpenJournals();

// Bytes the open unit will add to the file system: growth of the images it changed plus
// their journals. 0 outside a unit.
uint64_t StoreUnitPendingBytes();

// RAII form for the record operations: Finish(ok) ends the unit keeping its changes when
// ok and returns what EndStoreUnit returns (false with the operation's own status word
// when !ok); a unit not finished is undone.
class StoreUnit {
 public:
  StoreUnit() : mark_(BeginStoreUnit()) {}
  ~StoreUnit() {
    if (!done_) EndStoreUnit(mark_, false);
  }
  StoreUnit(const StoreUnit&) = delete;
  StoreUnit& operator=(const StoreUnit&) = delete;
  bool Finish(bool ok) {
    done_ = true;
    return EndStoreUnit(mark_, ok) && ok;
  }

 private:
  StoreUnitMark mark_;
  bool done_ = false;
};

}  // namespace profkit
