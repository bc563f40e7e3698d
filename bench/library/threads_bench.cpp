// Throughput of libprofkit in threads: THREADS Profiles on files of their own, OPS sets and
// deletes each, once all in one thread (one file after the other) and once in THREADS
// threads at once. Prints both times and the ratio of throughputs (target: >= 5 for 8).
//
//   library_threads_bench DIR [THREADS [OPS [ROUNDS]]]      (8, 2000, 5: medians of ROUNDS)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "profkit/profkit.h"

using namespace profkit;

namespace {

void RunOne(const std::string& path, int ops, int seed) {
  std::remove(path.c_str());
  profkit::Profile p = profkit::Profile::Open(path, profkit::Access::kEdit);
  for (int i = 0; i < ops; ++i) {
    const std::string app = "App" + std::to_string((i + seed) % 6);
    const std::string key = "Key" + std::to_string((i * 7 + seed) % 40);
    if (i % 4 == 3) {
      p.Delete(app, key);
    } else {
      p.SetText(app, key, std::string(1 + (i * 13 + seed) % 60, 'v'));
    }
  }
  p.Close();
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: library_threads_bench DIR [THREADS [OPS [ROUNDS]]]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int threads = argc > 2 ? std::stoi(argv[2]) : 8;
  const int ops = argc > 3 ? std::stoi(argv[3]) : 2000;
  const int rounds = argc > 4 ? std::stoi(argv[4]) : 5;
  auto file = [&](int t) { return dir + "/t" + std::to_string(t) + ".ini"; };
  std::vector<double> one, many;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; ++t) RunOne(file(t), ops, t);
    one.push_back(Seconds(t0));
    t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) running.emplace_back(RunOne, file(t), ops, t);
    for (std::thread& t : running) t.join();
    many.push_back(Seconds(t0));
  }
  const double a = Median(one), b = Median(many);
  std::printf("%d x %d edits: one thread %.3f s, %d threads %.3f s: %.2f x the throughput\n",
              threads, ops, a, threads, b, a / b);
  return 0;
}
