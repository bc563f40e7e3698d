// The mapping itself (the real table's entry; HostMapFile is host_file.cpp's, beside the
// other file calls) and the guard that turns a touch past a cut-short file into zeros.
#include "host/host_file_map.h"

#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "host/host_system.h"

namespace profkit {

namespace {

// One guarded mapping. begin is 0 while the slot is free; the handler reads the slots
// without a lock (it may run at any moment), so a slot is published by its begin, last.
struct Guarded {
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};  // begin + the mapping's length in whole pages
  std::atomic<bool> cut{false};
};
constinit Guarded guarded[kHostMapsHeld];
constinit std::mutex guardLock;  // held to claim and free slots and to install the handler
constinit bool installed = false;
constinit struct sigaction earlier = {};

// Known before the first mapping is guarded (MapFile asks first), so the handler never
// makes it.
uintptr_t PageSize() {
  static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  if (info->si_code > 0) {  // raised by a touch, not sent
    for (Guarded& g : guarded) {
      const uintptr_t begin = g.begin.load(std::memory_order_acquire);
      const uintptr_t end = g.end.load(std::memory_order_relaxed);
      if (begin == 0 || at < begin || at >= end) continue;
      // Zeros from the page touched to the mapping's end, in the mapping's place: the touch
      // is made again when the handler returns and reads a zero.
      const uintptr_t page = at & ~(PageSize() - 1);
      const int saved = errno;
      void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
      errno = saved;
      if (zeros == MAP_FAILED) break;  // nothing to read there: the earlier handling
      g.cut.store(true, std::memory_order_relaxed);
      return;
    }
  }
  // Not a guarded mapping's: as without the guard.
  if ((earlier.sa_flags & SA_SIGINFO) != 0 && earlier.sa_sigaction != nullptr) {
    earlier.sa_sigaction(signal, info, context);
    return;
  }
  if (earlier.sa_handler != SIG_DFL && earlier.sa_handler != SIG_IGN &&
      earlier.sa_handler != nullptr) {
    earlier.sa_handler(signal);
    return;
  }
  ::sigaction(SIGBUS, &earlier, nullptr);
  ::raise(SIGBUS);  // delivered at once: the handler does not hold the signal back
}

// REQUIRES: guardLock held.
bool Install() {
  if (installed) return true;
  struct sigaction action = {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGBUS, &action, &earlier) != 0) return false;
  installed = true;
  return true;
}

}  // namespace

namespace host_real {

HostError MapFile(int fd, uint64_t size, HostMapUse use, HostFileMap* map) {
  if (size == 0 || size > SIZE_MAX) return HOST_INVALID_PARAMETER;
  std::lock_guard l(guardLock);
  if (!Install()) return HostErrorFromErrno(errno);
  int slot = 0;
  while (slot < kHostMapsHeld && guarded[slot].begin.load(std::memory_order_relaxed) != 0) ++slot;
  if (slot == kHostMapsHeld) return HOST_TOO_MANY_OPEN_FILES;
  const int flags = MAP_PRIVATE | (use == HostMapUse::kWhole ? MAP_POPULATE : 0);
  void* at = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, flags, fd, 0);
  if (at == MAP_FAILED) return HostErrorFromErrno(errno);
  if (use == HostMapUse::kWhole) ::madvise(at, static_cast<size_t>(size), MADV_SEQUENTIAL);
  const auto begin = reinterpret_cast<uintptr_t>(at);
  Guarded& g = guarded[slot];
  g.cut.store(false, std::memory_order_relaxed);
  g.end.store(begin + ((size + PageSize() - 1) & ~(PageSize() - 1)), std::memory_order_relaxed);
  g.begin.store(begin, std::memory_order_release);
  map->bytes = static_cast<const char*>(at);
  map->size = size;
  map->slot = slot;
  return HOST_OK;
}

}  // namespace host_real

bool HostMapCutShort(const HostFileMap& map) {
  return map.slot >= 0 && guarded[map.slot].cut.load(std::memory_order_relaxed);
}

void HostUnmapFile(HostFileMap* map) {
  if (map->bytes == nullptr) return;
  std::lock_guard l(guardLock);
  Guarded& g = guarded[map->slot];
  const uintptr_t end = g.end.load(std::memory_order_relaxed);
  g.begin.store(0, std::memory_order_release);
  ::munmap(const_cast<char*>(map->bytes), end - reinterpret_cast<uintptr_t>(map->bytes));
  *map = HostFileMap{};
}

}  // namespace profkit
