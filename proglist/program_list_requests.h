// The argument blocks of the program-list requests (codes 34, 35, 36, 38, 40). The client
// routines (program_list.h) build them in their own memory; the handlers receive the
// ProfileRequest and read its argument block as the record of its code.
//
// Cells are the client's own variables: the client clears the result and error cells,
// the handler writes them. On failure a handler writes its code into the low 16 bits of
// the error cell and PRF_SEVERITY_ERROR into the high 16 bits, and 0 into the result cell.
// The declared sizes are those of the engine's 32-bit layout (DeclaredArgBlockSize).
#pragma once

#include <cstdint>

#include "profile/service/service_extension.h"
#include "proglist/entry_handle.h"
#include "proglist/program_info_buffer.h"

namespace profkit {

struct Engine;  // profile/service/engine.h

// RQ_READ_TITLES (34), declared size 28. Result: bytes needed (bufferLength 0) or used.
struct ReadTitlesArgs {
  uint32_t profile = 0;
  EntryHandle handle = 0;
  uint8_t* buffer = nullptr;
  uint32_t bufferLength = 0;
  uint32_t* countCell = nullptr;
  uint32_t* resultCell = nullptr;
  uint32_t* errorCell = nullptr;
};

// RQ_INSERT_PROGRAM (35), declared size 20. Result: the new program's handle.
struct InsertProgramArgs {
  uint32_t profile = 0;
  const ProgramInfo* info = nullptr;
  EntryHandle group = 0;
  uint32_t* resultCell = nullptr;
  uint32_t* errorCell = nullptr;
};

// RQ_ALTER_ENTRY (36), declared size 20. Result: 1 or 0.
struct AlterEntryArgs {
  uint32_t profile = 0;
  EntryHandle handle = 0;
  const ProgramInfo* info = nullptr;
  uint16_t* resultCell = nullptr;
  uint32_t* errorCell = nullptr;
};

// RQ_DROP_PROGRAM (38), declared size 16. Result: 1 or 0.
struct DropProgramArgs {
  uint32_t profile = 0;
  EntryHandle handle = 0;
  uint16_t* resultCell = nullptr;
  uint32_t* errorCell = nullptr;
};

// RQ_ENSURE_GROUP (40), declared size 17. Result: the group's handle.
struct EnsureGroupArgs {
  uint32_t profile = 0;
  const char* title = nullptr;  // trimmed by the client
  uint8_t attribute = 0;
  uint32_t* resultCell = nullptr;
  uint32_t* errorCell = nullptr;
};

// The handlers, installed by InstallProgramListHandlers.
void ReadTitlesHandler(Engine& engine, ProfileRequest* request);
void InsertProgramHandler(Engine& engine, ProfileRequest* request);
void AlterEntryHandler(Engine& engine, ProfileRequest* request);
void DropProgramHandler(Engine& engine, ProfileRequest* request);
void EnsureGroupHandler(Engine& engine, ProfileRequest* request);

}  // namespace profkit
