// prfdown FILE: converts the profile FILE from the newer record-tagged format to the classic
// format in place. The argument vector arrives split; argv[1] is the file, further
// arguments are ignored. Prints nothing on success, one line on standard error otherwise;
// the exit status is that of RunDown (down_run.h), or DOWN_USAGE without a file.
#include <cstdio>

#include "common/nls.h"
#include "prfdown/down_run.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: prfdown FILE\n");
    return DOWN_USAGE;
  }
  NlsInfo nls;
  InitNls(0, 0, &nls);
  DownOutcome outcome = RunDown(nls, argv[1]);
  if (!outcome.message.empty()) std::fprintf(stderr, "%s\n", outcome.message.c_str());
  // Host codes all fit a process status; anything that did not would wrap, perhaps to 0.
  return outcome.status >= 0 && outcome.status <= 255 ? outcome.status : 31;
}
