// The five program-list operations: their client routines and the installation of their
// handlers in the dispatcher.
//
//   ReadTitles      RQ_READ_TITLES     (34)  list the groups, the programs of a group, or one
//   InsertProgram   RQ_INSERT_PROGRAM  (35)  add a program to a group
//   AlterEntry      RQ_ALTER_ENTRY     (36)  change a program's or a group's entry
//   DropProgram     RQ_DROP_PROGRAM    (38)  remove a program
//   EnsureGroup     RQ_ENSURE_GROUP    (40)  find a group by title or create it
//
// Set-up: InstallProgramListHandlers() once after StartProfileEngine(); without it every
// client routine fails (the dispatcher reports PRF_UNKNOWN_REQUEST).
//
// Each client checks its arguments, builds its ProfileRequest and argument block in its own
// memory (not the request work area), dispatches it without the service lock, passes a
// non-zero error cell to the error hook (with the word 0x6000) and returns the result cell.
// Profile handle 0 stands for PROFILE_USER; PROFILE_SYSTEM is refused (error hook, severity
// 12, PRF_INVALID_HANDLE; result 0). Since no file is bound to PROFILE_USER here, callers
// pass the handle of an open profile.
//
// Every handler that touches the lists runs under the program-list lock (program-list lock
// first, then the service lock inside each profile API call it makes; neither is taken
// twice). Handlers read whole entry lists into temporary blocks of their own, change them
// there, write them back whole and give every block back before they return. On failure a
// handler puts its code in the low 16 bits of the error cell (severity 4 in the high 16) and
// 0 in the result cell. Each operation is one unit of profile changes (profile_unit.h): a
// failed one leaves nothing of its writes behind.
//
// Callers own every buffer, text and ProgramInfo they pass; nothing is kept after a call.
#pragma once

#include <cstdint>

#include "proglist/entry_handle.h"
#include "proglist/program_info_buffer.h"

namespace profkit {

// Installs the handlers of codes 34, 35, 36, 38 and 40. Idempotent.
void InstallProgramListHandlers();

// Lists titles. handle: TOP_LEVEL_HANDLE for all groups (the root list), a group handle
// (entry number 0) for the programs of that group, DEFAULT_GROUP_HANDLE for the group of
// the first root-list entry, a program handle for that one program.
// bufferLength 0: size query (buffer is not touched and may be null); the result is the
// bytes needed. Otherwise buffer (bufferLength >= 17) receives *count TitleRecords (16 bytes
// each) followed by their titles; read them with TitleRecordAt. Returns the bytes needed or
// used: 0 on failure and when there is nothing (a group without programs). *count (may be
// null) is set to 0 first, then to the number of records.
// Errors: PRF_INVALID_PARAMETER (length 1..16, or a null buffer with a length),
// PRF_FILE_IO_FAILED (handle 0, no default group), PRF_PL_BAD_HANDLE (program not in its
// list), PRF_BUFFER_TOO_SMALL, PRF_PL_NO_MEMORY, PRF_PL_LOCK_FAILED.
uint32_t ReadTitles(uint32_t profile, EntryHandle handle, uint8_t* buffer, uint32_t bufferLength,
                    uint32_t* count);

// Adds a program to group (DEFAULT_GROUP_HANDLE: the first group). Returns the new
// program's handle, 0 on failure. The client first normalises info->window.flags in the
// caller's record: when any of x, y, width, height is non-zero bit 0x8000 is set; then only
// the bits of 0x9C1F are kept. The list entry gets the title cut to 60 bytes on a character
// boundary; the description record gets info as given. The group's application is created
// by its first program.
// Errors: PRF_PL_BAD_GROUP (TOP_LEVEL_HANDLE, no root list, group not in it),
// PRF_PL_BAD_CATEGORY (not a program category), PRF_PL_BAD_TITLE (backslash, LF, tab,
// backspace, CR or form feed), PRF_PL_BAD_POINTER (no info or no title), PRF_PL_PROTECTED,
// PRF_NO_SPACE (group list full), PRF_PL_DUPLICATE_TITLE, PRF_PL_NO_MEMORY,
// PRF_PL_LOCK_FAILED, and WriteProgramInfo's codes (the entry then stays in the list).
// A failed list write gives 0 with no error code.
EntryHandle InsertProgram(uint32_t profile, ProgramInfo* info, EntryHandle group);

// InsertProgram after recoding info->window.flags (in the caller's record) from state bits
// in its low byte b: 0x8000 when b has 8; 0x0010 when b has 1, else 0x0008; 0x0800 when b
// has 2, else 0x0400 when b has 4, else 0x1000; 0x0002 when x or y is non-zero; 0x0001 when
// width or height is non-zero. The high byte of the old flags is dropped.
EntryHandle InsertProgramCompact(uint32_t profile, ProgramInfo* info, EntryHandle group);

// Changes the entry of a program (its category, visibility and title in the group list,
// and its description record, rewritten from info) or of a group (category, visibility and
// title in the root list). The title is cut to 60 bytes on a character boundary, for the
// description record too. A program keeps its place and number. Returns 1 or 0.
// Errors: PRF_PL_BAD_TITLE, PRF_PL_BAD_POINTER (no info or no title), PRF_PL_NO_ENTRY
// (group not in the root list, entry not in its list, program without description key),
// PRF_PL_DUPLICATE_TITLE (another entry of the list has the title; its own is fine),
// PRF_PL_PROTECTED (a program of a protected group), PRF_PL_BAD_CATEGORY (not a program
// category for a program; a program category for a group), PRF_PL_NO_MEMORY,
// PRF_PL_LOCK_FAILED, and WriteProgramInfo's codes. A failed list write gives 0 with no
// error code.
uint16_t AlterEntry(uint32_t profile, EntryHandle handle, const ProgramInfo* info);

// Removes a program: its entry from the group list and its description record; with the
// group's last program the group's application goes as a whole (the root-list entry
// stays). Returns 1 or 0.
// Errors: PRF_PL_NO_ENTRY (group not in the root list), PRF_PL_BAD_HANDLE (no list, program
// not in it, a group handle or a group-category entry), PRF_PL_PROTECTED, PRF_PL_NO_MEMORY,
// PRF_PL_LOCK_FAILED. A failed write or delete gives 0 with no error code.
uint16_t DropProgram(uint32_t profile, EntryHandle handle);

// Returns the handle of the first group titled exactly title, creating it (category
// PROG_GROUP, visibility attribute, next free group number) when there is none; 0 on
// failure. The client trims title in place first: leading blanks are skipped (at most 60
// counted), the rest is cut so that blanks and kept characters total at most 60 (a NUL is
// written after the last kept character), then trailing blanks are cut (a NUL after the
// last non-blank). REQUIRES: title, when not null, is writable.
// Refused by the client (error hook, severity 12, result 0): attribute above 3
// (PRF_INVALID_PARAMETER), PROFILE_SYSTEM, an empty (or null) title after trimming
// (PRF_PL_BAD_TITLE). Handler errors: PRF_PL_BAD_TITLE (forbidden character, nothing
// written), PRF_NO_SPACE (root list full and no such group), HOST_NOT_ENOUGH_MEMORY (8, the
// allocator's own code, for the list block), PRF_PL_LOCK_FAILED. A failed write gives 0
// with no error code.
EntryHandle EnsureGroup(uint32_t profile, char* title, uint8_t attribute);

}  // namespace profkit
