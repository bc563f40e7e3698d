// Host file calls in a tight loop on open handles: positioned reads and writes, and a seek
// with a plain read or write, of 64 bytes from the page cache; by one thread, and by
// several at once each on a file of its own (the cost a shared lock would add shows there).
// Uses only the host's public file calls, so the same source builds against an older host
// for a paired run (run.sh).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host_file.h"

using namespace profkit;

namespace {

constexpr int kMaxThreads = 8;
constexpr uint32_t kFileBytes = 64 * 1024;
constexpr uint32_t kChunk = 64;

// One open file per benchmark thread, opened before any benchmark runs.
HostFile files[kMaxThreads];

HostFile FileOf(const benchmark::State& state) {
  return files[state.thread_index()];
}

void BM_ReadAt(benchmark::State& state) {
  const HostFile f = FileOf(state);
  char buffer[kChunk];
  uint64_t at = 0;
  for (auto _ : state) {
    uint32_t got = 0;
    if (HostReadAt(f, at, buffer, kChunk, &got) != HOST_OK) state.SkipWithError("read");
    benchmark::DoNotOptimize(buffer);
    at = (at + kChunk) % kFileBytes;
  }
}

void BM_WriteAt(benchmark::State& state) {
  const HostFile f = FileOf(state);
  char buffer[kChunk] = {'w'};
  uint64_t at = 0;
  for (auto _ : state) {
    uint32_t written = 0;
    if (HostWriteAt(f, at, buffer, kChunk, &written) != HOST_OK) state.SkipWithError("write");
    at = (at + kChunk) % kFileBytes;
  }
}

void BM_SeekRead(benchmark::State& state) {
  const HostFile f = FileOf(state);
  char buffer[kChunk];
  uint32_t at = 0;
  for (auto _ : state) {
    uint32_t n = 0;
    if (HostSeek(f, at, &n) != HOST_OK || HostRead(f, buffer, kChunk, &n) != HOST_OK) {
      state.SkipWithError("seek and read");
    }
    benchmark::DoNotOptimize(buffer);
    at = (at + kChunk) % kFileBytes;
  }
}

void BM_SeekWrite(benchmark::State& state) {
  const HostFile f = FileOf(state);
  char buffer[kChunk] = {'w'};
  uint32_t at = 0;
  for (auto _ : state) {
    uint32_t n = 0;
    if (HostSeek(f, at, &n) != HOST_OK || HostWrite(f, buffer, kChunk, &n) != HOST_OK) {
      state.SkipWithError("seek and write");
    }
    at = (at + kChunk) % kFileBytes;
  }
}

BENCHMARK(BM_ReadAt)->Threads(1)->Threads(kMaxThreads)->UseRealTime();
BENCHMARK(BM_WriteAt)->Threads(1)->Threads(kMaxThreads)->UseRealTime();
BENCHMARK(BM_SeekRead)->Threads(1)->Threads(kMaxThreads)->UseRealTime();
BENCHMARK(BM_SeekWrite)->Threads(1)->Threads(kMaxThreads)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const char* base = std::getenv("TMPDIR");
  std::string dir =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/host-bench-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return 1;
  std::vector<std::string> paths;
  for (int t = 0; t < kMaxThreads; ++t) {
    paths.push_back(dir + "/f" + std::to_string(t) + ".ini");
    HostOpenOptions options;
    options.action = HostOpenAction::kCreateNew;
    const HostOpenResult r = HostOpen(paths.back().c_str(), options);
    const std::vector<char> zeros(kFileBytes);
    uint32_t written = 0;
    if (r.error != HOST_OK ||
        HostWriteAt(r.handle, 0, zeros.data(), kFileBytes, &written) != HOST_OK) {
      std::fprintf(stderr, "host_bench: cannot make %s\n", paths.back().c_str());
      return 1;
    }
    files[t] = r.handle;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int t = 0; t < kMaxThreads; ++t) {
    HostClose(files[t]);
    HostDelete(paths[static_cast<size_t>(t)].c_str());
  }
  ::rmdir(dir.c_str());
  return 0;
}
