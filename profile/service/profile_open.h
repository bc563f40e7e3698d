// Opening and closing profile files: the API routines OpenProfile and CloseProfile and the
// handlers of RQ_OPEN_PROFILE (54) and RQ_CLOSE_PROFILE (55).
//
// OpenProfile(reserved, fileName) returns a profile handle (1..60), 0 on failure. A name
// that is already open (byte for byte the same text; no case folding, no path completion)
// gets the same handle and one more reference: the file is not opened or read again.
// Otherwise the file is opened read/write with deny-write sharing and write-through; when
// the host refuses read/write access (access denied, sharing violation, network access
// denied) it is opened read-only instead. A missing file is created as an empty profile
// that appears whole or not at all: the 20-byte header is written and synced before the
// file gets its name (host_file_create.h), so no kill leaves an empty file behind. An
// existing empty file (0 bytes) with no journal beside it is what a creation cut short by an
// earlier build left: it is taken as missing, gets the header in place (synced), and counts
// as created by this open. A rollback journal beside the file (host_journal.h) is dealt with
// first: a valid one is rolled back into the file under the read/write open's lock and
// removed, an incomplete one removed; a read-only open lays a valid one over its image
// instead (and writes through it fail). Then the whole file is loaded into the entry's
// image. The drive is taken from a name with ":" as its second character and a letter
// first ("b:x.ini" is drive 2), else it is the host's current drive.
//
// Refused, with handle 0 and nothing left open (a file this call created, or took as new,
// is removed again, so a refused open leaves no trace); Store().openFailure says why (with
// the host's code in openFailureError when a host call failed):
//   - a pipe, a device or a socket (never opened, so it cannot block) PRF_OPEN_FAILED
//   - the file cannot be created, or opened, also not read-only PRF_OPEN_FAILED
//   - a file larger than 4 GiB (32-bit offsets cannot address it) PRF_OPEN_FAILED
//   - an existing file shorter than the 20-byte header, or one that starts with the newer
//     record-tagged format's magic (neither is touched)          PRF_OPEN_FAILED
//   - a valid journal that could not be rolled back (kept for a later open) PRF_OPEN_FAILED
//   - the table already holds 60 entries in use                  PRF_OPEN_FAILED
//   - no memory for the image                                    PRF_NO_MEMORY
//   - a name of more than 1023 bytes (not sent; error hook PRF_INVALID_PARAMETER)
//   - no memory for the request (not sent; error hook PRF_NO_MEMORY)
// The status word of a handler never reaches the caller.
//
// OpenProfileToRead(fileName) opens for reading only, as OpenProfile does otherwise: the
// file is opened read-only with the shared form of the deny-write lock, which any number of
// readers (of any process, this one's other engines included) hold at once and which keeps
// every writer out; a writer's lock held elsewhere refuses it (sharing violation). A
// missing or empty file is refused, never created or written. Only when a journal waits
// beside the file does it first try the read/write open with the exclusive lock, recover
// the file under it as above and then open it again read-only with the shared lock; when
// that lock cannot be had (another reader holds the file, or this user may not write it)
// it lays the journal over its image, writing nothing. A name this engine already has open
// gets that handle, whichever way it was opened.
//
// CloseProfile(handle) returns 1 when a reference was dropped or the file closed, 0 for a
// handle that names no open profile (0, PROFILE_USER, PROFILE_SYSTEM, a closed one) and
// when the host fails to close the file, and when changes still held for the file (a unit
// open across the close, or writes held while write-through was off) cannot be written:
// the file then holds what it held before them. In every case the entry is free and its
// image given back. The journal file is deleted before the file is released.
#pragma once

#include <cstdint>
#include <string>

namespace profkit {

struct Engine;  // engine.h

uint32_t OpenProfile(uint32_t reserved, const char* fileName);
uint32_t OpenProfileToRead(const char* fileName);
// Why the last open that failed was refused, in words ("not a regular file", "its status
// cannot be queried (stat): general failure"); "" when it did not say (a file too short for
// the header, a newer-format file: the caller's own look at the file tells those).
std::string OpenFailureReason();
// After a close that succeeded but left its journal (Store().strayJournal set): the words
// for it, "its journal P-journal could not be removed (...); ...", "" when none was left.
std::string StrayJournalNote();
uint16_t CloseProfile(uint32_t handle);

// Handlers, installed in the dispatcher by InstallProfileHandlers. They receive the
// argument block (OpenProfileArgs, CloseProfileArgs; profile_request.h).
void OpenProfileHandler(Engine& engine, void* argumentBlock);
void CloseProfileHandler(Engine& engine, void* argumentBlock);

}  // namespace profkit
