// Opens a profile through the profile service and makes QUERIES queries of its keys
// between two marker system calls (getppid), so that `strace -c` or `strace -e` can count
// what the queries themselves cost in system calls: nothing, for a file of any size.
//
//   engine_query_probe PROFILE APP KEY QUERIES
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/engine_inside.h"

using namespace profkit;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: engine_query_probe PROFILE APP KEY QUERIES\n");
    return 2;
  }
  if (!StartProfileEngine()) return 1;
  const uint32_t h = OpenProfile(0, argv[1]);
  if (h == 0) return 1;
  const long queries = std::atol(argv[4]);
  char value[256];
  long found = 0;
  (void)getppid();  // marker: the queries start
  for (long i = 0; i < queries; ++i) {
    uint32_t size = 0;
    found += QueryProfileSize(h, argv[2], argv[3], &size);
    found += QueryProfileString(h, argv[2], argv[3], "", value, sizeof value) != 0;
  }
  (void)getppid();  // marker: the queries end
  CloseProfile(h);
  std::printf("%ld\n", found);
  return found == 2 * queries ? 0 : 1;
}
