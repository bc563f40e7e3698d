// The faulting table: each entry counts its call, runs the pause hook, applies the fault
// armed for the call, if any, and hands the call to the real table's entry.
#include "host/host_fault.h"

#include <csignal>
#include <mutex>
#include <vector>

#include "host/host_system.h"

namespace profkit {

namespace {

struct ArmedFault {
  HostFaultOp op;
  uint32_t first;  // the count of the first call hit
  HostFaultKind kind;
  bool persistent;
};

struct FaultState {
  uint32_t counts[HOST_FAULT_OP_COUNT] = {};
  std::vector<ArmedFault> armed;
  bool fired = false;
  std::optional<uint32_t> freeSpace;
  std::function<void(HostFaultOp, uint32_t)> pause;
  bool pausing = false;
};

// Never destroyed: exit handlers (the store's, writing held changes) use files after static
// destructors ran, and a detached host thread may still allocate.
std::mutex& Lock() {
  static auto* lock = new std::mutex;
  return *lock;
}
FaultState& Faults() {
  static auto* state = new FaultState;
  return *state;
}

// Counts one call of op, runs the pause hook, and says which fault applies to this call,
// if any (a kKill one does not return).
std::optional<HostFaultKind> Point(HostFaultOp op) {
  std::unique_lock l(Lock());
  FaultState& st = Faults();
  const uint32_t n = ++st.counts[static_cast<int>(op)];
  if (st.pause && !st.pausing && op <= HostFaultOp::kDelete) {
    st.pausing = true;
    // A copy, run without the lock: the hook makes host calls of its own, and may replace
    // or remove itself.
    const auto hook = st.pause;
    l.unlock();
    hook(op, n);
    l.lock();
    Faults().pausing = false;
  }
  for (const ArmedFault& f : st.armed) {
    if (f.op == op && (n == f.first || (f.persistent && n > f.first))) {
      st.fired = true;
      if (f.kind == HostFaultKind::kKill) ::raise(SIGKILL);
      return f.kind;
    }
  }
  return std::nullopt;
}

// The host code a faulted file call fails with.
HostError ErrorOf(HostFaultKind kind) {
  switch (kind) {
    case HostFaultKind::kNoSpace:
      return HOST_DISK_FULL;
    case HostFaultKind::kInterrupt:
      return HOST_INTERRUPTED;
    default:
      return HOST_GEN_FAILURE;
  }
}

const HostSystem& Real() {
  return HostRealSystem();
}

// --- files ----------------------------------------------------------------------------

// A call with no short form that a signal does not interrupt either: any fault fails it.
template <typename Call>
HostError Plain(HostFaultOp op, Call call) {
  if (const auto fault = Point(op)) return ErrorOf(*fault);
  return call();
}

// A call whose interrupted system call is taken up again: an interrupt lets it through.
template <typename Call>
HostError Retried(HostFaultOp op, Call call) {
  const auto fault = Point(op);
  if (fault && *fault != HostFaultKind::kInterrupt) return ErrorOf(*fault);
  return call();
}

// A read or write: a short fault halves the length, an interrupt lets it through, any
// other fault fails it without moving a byte. *shortened tells the caller it was cut.
template <typename Call>
HostError Transfer(HostFaultOp op, uint32_t length, bool* shortened, Call call) {
  const auto fault = Point(op);
  *shortened = fault == HostFaultKind::kShort;
  if (fault && !*shortened && *fault != HostFaultKind::kInterrupt) return ErrorOf(*fault);
  return call(*shortened ? length / 2 : length);
}

HostError Open(const char* path, const HostOpenOptions& options, int* fd, bool* created) {
  return Plain(HostFaultOp::kOpen, [&] { return Real().open(path, options, fd, created); });
}

HostError Lock(int fd, bool exclusive) {
  return Retried(HostFaultOp::kLock, [&] { return Real().lock(fd, exclusive); });
}

HostError Seek(int fd, uint32_t offset, uint32_t* reached) {
  const auto fault = Point(HostFaultOp::kSeek);
  if (fault && *fault != HostFaultKind::kShort) {
    if (reached != nullptr) *reached = 0;
    return ErrorOf(*fault);
  }
  // A short seek lands one byte before the place asked for.
  return Real().seek(fd, fault && offset > 0 ? offset - 1 : offset, reached);
}

HostError Read(int fd, void* buffer, uint32_t length, uint32_t* got) {
  bool shortened = false;
  return Transfer(HostFaultOp::kRead, length, &shortened,
                  [&](uint32_t n) { return Real().read(fd, buffer, n, got); });
}

HostError ReadAt(int fd, uint64_t offset, void* buffer, uint32_t length, uint32_t* got) {
  bool shortened = false;
  return Transfer(HostFaultOp::kRead, length, &shortened,
                  [&](uint32_t n) { return Real().readAt(fd, offset, buffer, n, got); });
}

// A mapping is a read of the file with no short form: any fault fails it.
HostError MapFile(int fd, uint64_t size, HostMapUse use, HostFileMap* map) {
  return Plain(HostFaultOp::kRead, [&] { return Real().mapFile(fd, size, use, map); });
}

HostError Write(int fd, const void* buffer, uint32_t length, uint32_t* written) {
  bool shortened = false;
  return Transfer(HostFaultOp::kWrite, length, &shortened,
                  [&](uint32_t n) { return Real().write(fd, buffer, n, written); });
}

HostError WriteAt(int fd, uint64_t offset, const void* buffer, uint32_t length, uint32_t* written) {
  bool shortened = false;
  const HostError error = Transfer(HostFaultOp::kWrite, length, &shortened, [&](uint32_t n) {
    return Real().writeAt(fd, offset, buffer, n, written);
  });
  // A shortened positioned write stands for a disk that filled up part way.
  return error == HOST_OK && shortened ? HOST_DISK_FULL : error;
}

HostError Sync(int fd) {
  return Retried(HostFaultOp::kFlush, [&] { return Real().sync(fd); });
}

HostError SyncDirectoryOf(const char* path) {
  return Retried(HostFaultOp::kFlush, [&] { return Real().syncDirectoryOf(path); });
}

HostError SetSize(int fd, uint32_t size) {
  return Plain(HostFaultOp::kSetSize, [&] { return Real().setSize(fd, size); });
}

HostError Rename(const char* from, const char* to) {
  return Plain(HostFaultOp::kRename, [&] { return Real().rename(from, to); });
}

HostError Replace(const char* from, const char* to) {
  return Plain(HostFaultOp::kRename, [&] { return Real().replace(from, to); });
}

HostError Remove(const char* path) {
  return Plain(HostFaultOp::kDelete, [&] { return Real().remove(path); });
}

// Counted as the open and the rename (the naming) of a new file.
HostError CreateUnnamed(const char* directory, uint32_t permissions, int* fd) {
  return Plain(HostFaultOp::kOpen,
               [&] { return Real().createUnnamed(directory, permissions, fd); });
}

HostError LinkUnnamed(int fd, const char* path) {
  return Plain(HostFaultOp::kRename, [&] { return Real().linkUnnamed(fd, path); });
}

// Not counted: the pinned value or the real one.
HostError FreeSpace(int fd, uint32_t* bytes) {
  std::optional<uint32_t> pinned;
  {
    std::lock_guard l(Lock());
    pinned = Faults().freeSpace;
  }
  if (!pinned) return Real().freeSpace(fd, bytes);
  *bytes = *pinned;
  return HOST_OK;
}

// --- other services -------------------------------------------------------------------

bool ResizeBlock(HostBlock& block, size_t size) {
  return !Point(HostFaultOp::kAllocate) && Real().resizeBlock(block, size);
}

bool AllocateRawBlock(HostRawBlock& block, size_t size) {
  return !Point(HostFaultOp::kAllocate) && Real().allocateRawBlock(block, size);
}

HostError HoldSignals(HostSignalHold* hold) {
  if (Point(HostFaultOp::kHoldSignals)) return HOST_GEN_FAILURE;
  return Real().holdSignals(hold);
}

int BeginThread(HostThreadProc proc, void* arg, size_t stackBytes) {
  if (Point(HostFaultOp::kBeginThread)) return EAGAIN;
  return Real().beginThread(proc, arg, stackBytes);
}

HostQueue CreateMsgQueue(HostAnchor anchor, uint32_t size) {
  if (Point(HostFaultOp::kCreateMsgQueue)) return 0;
  return Real().createMsgQueue(anchor, size);
}

HostWindow CreateStdWindow(HostWindow parent, uint32_t frameStyle, const uint32_t* frameFlags,
                           const char* clientClass, const char* title, uint32_t clientStyle,
                           uint32_t module, uint32_t resourceId, HostWindow* client) {
  if (Point(HostFaultOp::kCreateStdWindow)) return 0;
  return Real().createStdWindow(parent, frameStyle, frameFlags, clientClass, title, clientStyle,
                                module, resourceId, client);
}

constexpr HostSystem kFaulting = {
    .open = Open,
    .lock = Lock,
    .seek = Seek,
    .read = Read,
    .readAt = ReadAt,
    .write = Write,
    .writeAt = WriteAt,
    .sync = Sync,
    .syncDirectoryOf = SyncDirectoryOf,
    .setSize = SetSize,
    .rename = Rename,
    .replace = Replace,
    .remove = Remove,
    .createUnnamed = CreateUnnamed,
    .linkUnnamed = LinkUnnamed,
    .freeSpace = FreeSpace,
    .mapFile = MapFile,
    .resizeBlock = ResizeBlock,
    .allocateRawBlock = AllocateRawBlock,
    .holdSignals = HoldSignals,
    .beginThread = BeginThread,
    .createMsgQueue = CreateMsgQueue,
    .createStdWindow = CreateStdWindow,
};

// REQUIRES: lock held. Puts the faulting table in place; the state is set up first, so a
// call that meets the table finds the state it was installed with.
void Install() {
  HostUseSystem(&kFaulting);
}

}  // namespace

void HostFaultArm(HostFaultOp op, uint32_t nth, HostFaultKind kind, bool persistent) {
  std::lock_guard l(Lock());
  FaultState& st = Faults();
  st.armed.push_back({op, st.counts[static_cast<int>(op)] + nth, kind, persistent});
  Install();
}

void HostFaultReset() {
  std::lock_guard l(Lock());
  Faults() = FaultState{};
  Install();
}

void HostFaultRemove() {
  std::lock_guard l(Lock());
  HostUseSystem(nullptr);
  Faults() = FaultState{};
}

bool HostFaultInstalled() {
  return &HostSystemInUse() == &kFaulting;
}

uint32_t HostFaultCount(HostFaultOp op) {
  std::lock_guard l(Lock());
  return Faults().counts[static_cast<int>(op)];
}

bool HostFaultFired() {
  std::lock_guard l(Lock());
  return Faults().fired;
}

void HostFaultSetFreeSpace(std::optional<uint32_t> bytes) {
  std::lock_guard l(Lock());
  Faults().freeSpace = bytes;
  Install();
}

void HostFaultSetPause(std::function<void(HostFaultOp op, uint32_t count)> hook) {
  std::lock_guard l(Lock());
  Faults().pause = std::move(hook);
  Install();
}

}  // namespace profkit
