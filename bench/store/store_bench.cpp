// Store benchmarks: writing N keys into a new profile while it stays inside the 64 KB file
// image and after it has grown past it, and a full walk of all lists (application names,
// key names, every value). Reported per operation (one key written, or one value read in
// the walk): time, and host file reads, writes and flushes counted through the host seam.
// Write-through is off, as when a new profile is filled; the flushes counted are the store's
// own (one after the first write since open, one per lengthening of the file).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_fault.h"
#include "host/host_file.h"
#include "profile/store/profile_store.h"

using namespace profkit;

namespace {

std::string BenchPath() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/profkit_store_bench_" +
         std::to_string(::getpid()) + ".prf";
}

struct Profile {
  std::string path = BenchPath();
  HostFile handle = HOST_NO_FILE;
  FileImage image;

  void Create() {
    std::remove(path.c_str());
    HostOpenOptions o;
    o.action = HostOpenAction::kOpenOrCreate;
    HostOpenResult r = HostOpen(path.c_str(), o);
    handle = r.handle;
    image = FileImage{};
    Store().current = &image;
    if (r.created) InitProfileFile(handle);
    LoadFileImage(handle, image);
    Store().optionWord = 0;
  }
  void Reopen() {
    Close(false);
    HostOpenOptions o;
    handle = HostOpen(path.c_str(), o).handle;
    image = FileImage{};
    Store().current = &image;
    LoadFileImage(handle, image);
    Store().optionWord = 0;
  }
  void Close(bool remove = true) {
    if (handle != HOST_NO_FILE) HostClose(handle);
    handle = HOST_NO_FILE;
    ReleaseFileImage(image);
    Store().current = nullptr;
    if (remove) std::remove(path.c_str());
  }
};

const std::string kValue = "C:\\ZEL\\SYSTEM\\SOMEDRIVER.DRV";

// App/key names as the programs write them: a handful of applications, many keys.
void WriteKeys(HostFile f, int count) {
  char app[16];
  char key[24];
  for (int i = 0; i < count; ++i) {
    std::snprintf(app, sizeof app, "APP_%02d", i % 8);
    std::snprintf(key, sizeof key, "KeyName_%05d", i);
    WriteKeyData(f, app, key, kValue.data(), static_cast<uint16_t>(kValue.size()));
  }
}

void ReportIo(benchmark::State& state, double ops) {
  state.counters["reads/op"] = HostFaultCount(HostFaultOp::kRead) / ops;
  state.counters["writes/op"] = HostFaultCount(HostFaultOp::kWrite) / ops;
  state.counters["flushes/op"] = HostFaultCount(HostFaultOp::kFlush) / ops;
  state.counters["time/op"] =
      benchmark::Counter(ops, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// N keys into a new profile; with pastImage, the profile first gets a 65535-byte value and
// a second one, so every record written lies beyond the image.
void WriteBench(benchmark::State& state, bool pastImage) {
  const int n = static_cast<int>(state.range(0));
  Profile p;
  double ops = 0;
  uint32_t reads = 0, writes = 0, flushes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.Create();
    if (pastImage) {
      std::string filler(65535, 'f');
      WriteKeyData(p.handle, "FILLER", "a", filler.data(), 65535);
      WriteKeyData(p.handle, "FILLER", "b", filler.data(), 1000);
    }
    HostFaultReset();
    state.ResumeTiming();
    WriteKeys(p.handle, n);
    state.PauseTiming();
    reads += HostFaultCount(HostFaultOp::kRead);
    writes += HostFaultCount(HostFaultOp::kWrite);
    flushes += HostFaultCount(HostFaultOp::kFlush);
    ops += n;
    p.Close();
    state.ResumeTiming();
  }
  state.counters["reads/op"] = reads / ops;
  state.counters["writes/op"] = writes / ops;
  state.counters["flushes/op"] = flushes / ops;
  state.counters["time/op"] =
      benchmark::Counter(ops, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WriteKeysWithinImage(benchmark::State& state) {
  WriteBench(state, false);
}
void BM_WriteKeysPastImage(benchmark::State& state) {
  WriteBench(state, true);
}

// Lists every application, every key of each, and reads every value.
void WalkBench(benchmark::State& state, bool pastImage) {
  const int n = static_cast<int>(state.range(0));
  Profile p;
  p.Create();
  if (pastImage) {
    std::string filler(65535, 'f');
    WriteKeyData(p.handle, "FILLER", "a", filler.data(), 65535);
  }
  WriteKeys(p.handle, n);
  p.Reopen();
  std::vector<char> apps(65535), keys(65535), value(65535);
  HostFaultReset();
  double ops = 0;
  for (auto _ : state) {
    uint16_t as = static_cast<uint16_t>(apps.size());
    if (!ListAppNames(p.handle, apps.data(), &as)) state.SkipWithError("ListAppNames failed");
    for (uint16_t i = 0; i < as; i += static_cast<uint16_t>(std::strlen(&apps[i]) + 1)) {
      uint16_t ks = static_cast<uint16_t>(keys.size());
      if (!ListKeyNames(p.handle, &apps[i], keys.data(), &ks)) continue;
      for (uint16_t j = 0; j < ks; j += static_cast<uint16_t>(std::strlen(&keys[j]) + 1)) {
        uint16_t vs = static_cast<uint16_t>(value.size());
        ReadKeyData(p.handle, &apps[i], &keys[j], value.data(), &vs);
        ops += 1;
      }
    }
  }
  ReportIo(state, ops);
  p.Close();
}

void BM_WalkAllListsWithinImage(benchmark::State& state) {
  WalkBench(state, false);
}
void BM_WalkAllListsPastImage(benchmark::State& state) {
  WalkBench(state, true);
}

}  // namespace

BENCHMARK(BM_WriteKeysWithinImage)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteKeysPastImage)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkAllListsWithinImage)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkAllListsPastImage)->Arg(500)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
