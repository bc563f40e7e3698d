// The whole-run fault loop of the program tests: every file operation of a program's run
// fails in turn, through the host's test seam (host_fault.h). For each fault of
// kWholeRunFaults and nth = 1, 2, ..., the run is made with the nth call of that operation
// faulted, until a run in which the fault did not fire (the run made fewer calls).
//
// The program's test says what a run must leave; the contract every program shares is
// ExpectToldWhy: a run that fails ends with a non-zero status and a line on standard error
// naming the program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "host/host_fault.h"

namespace profkit {

struct FaultStep {
  HostFaultOp op;
  HostFaultKind kind;
  uint32_t nth = 1;
  bool noFreeSpace = false;  // instead of a fault: HostFreeSpace reports 0 bytes
};

inline const char* FaultOpName(HostFaultOp op) {
  static const char* const kNames[HOST_FAULT_OP_COUNT] = {
      "open",   "lock",   "seek",  "read",    "write",        "sync",      "set-size",
      "rename", "delete", "alloc", "signals", "begin-thread", "msg-queue", "std-window"};
  return kNames[static_cast<int>(op)];
}

inline std::string Describe(const FaultStep& s) {
  if (s.noFreeSpace) return "no free space";
  static const char* const kKinds[] = {"fails", "finds no space", "is short", "is interrupted",
                                       "kills"};
  return std::string(FaultOpName(s.op)) + " " + std::to_string(s.nth) + " " +
         kKinds[static_cast<int>(s.kind)];
}

// Every file operation failing; the disk full on a write, sync and size change (and, once
// per loop, no free space reported at all); short reads and writes; and the system calls
// the host takes up again when a signal interrupts them.
inline const std::pair<HostFaultOp, HostFaultKind> kWholeRunFaults[] = {
    {HostFaultOp::kOpen, HostFaultKind::kFail},
    {HostFaultOp::kLock, HostFaultKind::kFail},
    {HostFaultOp::kSeek, HostFaultKind::kFail},
    {HostFaultOp::kRead, HostFaultKind::kFail},
    {HostFaultOp::kRead, HostFaultKind::kShort},
    {HostFaultOp::kWrite, HostFaultKind::kFail},
    {HostFaultOp::kWrite, HostFaultKind::kShort},
    {HostFaultOp::kWrite, HostFaultKind::kNoSpace},
    {HostFaultOp::kFlush, HostFaultKind::kFail},
    {HostFaultOp::kFlush, HostFaultKind::kNoSpace},
    {HostFaultOp::kSetSize, HostFaultKind::kFail},
    {HostFaultOp::kSetSize, HostFaultKind::kNoSpace},
    {HostFaultOp::kRename, HostFaultKind::kFail},
    {HostFaultOp::kDelete, HostFaultKind::kFail},
    {HostFaultOp::kRead, HostFaultKind::kInterrupt},
    {HostFaultOp::kWrite, HostFaultKind::kInterrupt},
    {HostFaultOp::kFlush, HostFaultKind::kInterrupt},
    {HostFaultOp::kLock, HostFaultKind::kInterrupt},
};

// What a run left: its exit status, standard error, and whether the armed fault fired.
struct FaultRun {
  int status = -1;
  std::string err;
  bool fired = false;
};

// Clears the seam and arms the step's fault: the first thing a run does.
inline void ArmFaultStep(const FaultStep& step) {
  HostFaultReset();
  if (step.noFreeSpace) {
    HostFaultSetFreeSpace(0);
  } else {
    HostFaultArm(step.op, step.nth, step.kind);
  }
}

// Runs run(step) for every step of the loop, and once more with no free space pinned, and
// hands each outcome to check. Returns the number of runs that ended with a failure. A loop
// that does not end within limit runs of one fault is a test failure.
inline int WholeRunFaultLoop(const std::function<FaultRun(const FaultStep&)>& run,
                             const std::function<void(const FaultStep&, const FaultRun&)>& check,
                             uint32_t limit = 2000) {
  int failures = 0;
  {
    const FaultStep pinned{HostFaultOp::kWrite, HostFaultKind::kNoSpace, 1, true};
    SCOPED_TRACE(Describe(pinned));
    const FaultRun r = run(pinned);
    HostFaultReset();
    check(pinned, r);
    if (r.status != 0) ++failures;
  }
  for (const auto& [op, kind] : kWholeRunFaults) {
    for (uint32_t nth = 1;; ++nth) {
      const FaultStep step{op, kind, nth};
      SCOPED_TRACE(Describe(step));
      const FaultRun r = run(step);
      HostFaultReset();
      check(step, r);
      if (r.status != 0) ++failures;
      if (!r.fired) break;
      if (nth == limit) {
        ADD_FAILURE() << "the loop did not end";
        break;
      }
    }
  }
  return failures;
}

// A failed run says why: a non-zero status and at least one line on standard error, the
// last naming the program ("program: ...").
inline void ExpectToldWhy(const FaultRun& r, const std::string& program) {
  EXPECT_NE(r.status, 0);
  ASSERT_FALSE(r.err.empty()) << "status " << r.status << " and nothing on standard error";
  EXPECT_EQ(r.err.back(), '\n') << r.err;
  const size_t last = r.err.rfind('\n', r.err.size() - 2);
  const std::string line = r.err.substr(last == std::string::npos ? 0 : last + 1);
  EXPECT_EQ(line.rfind(program + ": ", 0), 0u) << r.err;
}

}  // namespace profkit
