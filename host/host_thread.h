// Threads of the emulated host: start a routine on a thread of its own with a stack size,
// the way a windowed program starts its worker.
//
// The thread is detached: it ends when its routine returns, and nobody waits for it. The
// stack is at least the size asked for and never less than kHostMinThreadStack, because on
// Linux the C library keeps a thread's local storage and guard page in the same mapping, and
// the host's services (a child process, the profile files) need more room than the
// emulated host's own services did.
#pragma once

#include <cstddef>

namespace profkit {

constexpr size_t kHostMinThreadStack = size_t{1} << 20;

using HostThreadProc = void (*)(void* arg);

// Starts proc(arg) on a new thread. Returns 0, or the C library's error number (an errno
// value, for strerror) when the thread could not be started; then proc never runs.
// HostFaultOp::kBeginThread of the test seam (a faulted start returns EAGAIN).
int HostBeginThread(HostThreadProc proc, void* arg, size_t stackBytes);

}  // namespace profkit
