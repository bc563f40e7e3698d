// The error hook: the one place where the profile engine announces an error that does not
// travel in a result. It has no effect on any result or state of the engine; it only keeps a
// record of what it was given, so that tests (and an inspection tool) can read it back.
//
// Two call shapes exist: a severity class with an error code (ErrorHook), and, after a
// dispatch, the 32-bit error cell of a request with the word 0x6000 (ErrorHookCell).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// TEST ONLY: the calls since the last reset, oldest first. The record keeps the first
// ERROR_HOOK_RECORD_LIMIT calls; TEST_ErrorHookCallCount counts them all.
constexpr size_t ERROR_HOOK_RECORD_LIMIT = 4096;
std::vector<ErrorHookCall> TEST_ErrorHookCalls();
uint64_t TEST_ErrorHookCallCount();
void TEST_ResetErrorHookCalls();
