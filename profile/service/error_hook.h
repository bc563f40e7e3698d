// The error hook: the one place where the profile engine announces an error that does not
// travel in a result. It has no effect on any result or state of the engine; it only keeps a
// record of what it was given (in the bound engine, engine.h), so that tests and inspection tools
// can read it back (see "Reading the record" below).
//
// Two call shapes exist: a severity class with an error code (ErrorHook), and, after a
// dispatch, the 32-bit error cell of a request with the word 0x6000 (ErrorHookCell).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace profkit {

constexpr uint16_t PRF_SEVERITY_ERROR = 4;    // what the service and the handlers report
constexpr uint16_t PRF_SEVERITY_SEVERE = 12;  // some program-list clients' refusals
constexpr uint16_t ERROR_CELL_WORD = 0x6000;  // marks an error cell passed on after a dispatch

void ErrorHook(uint16_t severity, uint16_t code);
// Passes on a non-zero error cell: its high 16 bits are the severity, its low 16 the code.
void ErrorHookCell(uint32_t errorCell);

// One call as recorded.
struct ErrorHookCall {
  uint16_t severity = 0;  // for an error cell: its high 16 bits
  uint16_t code = 0;      // for an error cell: its low 16 bits
  uint16_t word = 0;      // ERROR_CELL_WORD for an error cell, else 0
  bool operator==(const ErrorHookCall&) const = default;
};

// Reading the record: the inspection interface. An inspection or editing tool clears the
// record right before a request and reads it afterwards to say why the request failed (the
// first call is the cause; later ones follow from it). This is part of the service's
// contract and stays stable: reading or clearing the record never changes a result, the
// status word or any other state of the engine, and the hook records whether or not anyone
// reads it.
//
// ErrorHookRecord: the calls since the last clear (or since the start), oldest first. At
// most ERROR_HOOK_RECORD_LIMIT calls are kept, the first ones: a long run of failures
// cannot grow the process without end, and the cause is the call a reader wants.
// ErrorHookRecordCount: every call since the last clear, kept or not.
// ClearErrorHookRecord: forget what was recorded; the count starts again at 0.
constexpr size_t ERROR_HOOK_RECORD_LIMIT = 4096;
std::vector<ErrorHookCall> ErrorHookRecord();
uint64_t ErrorHookRecordCount();
void ClearErrorHookRecord();

// The code of the request that just failed, as a reader of the record takes it: the first
// code given to the hook since the record was cleared (a refusal before the request was
// sent, such as no free space or no memory, shows only there), else the status word the
// request left (a profile handler's code reaches only the status word). PRF_OK when
// neither holds a code. Callers clear the record right before the request.
uint16_t FailedRequestCode();

}  // namespace profkit
