// prfdown FILE: converts the profile FILE from the newer record-tagged format to the classic
// format in place. The argument vector arrives split; exactly one file is named ("--" in
// front of it lets it start with "-"; without it, any argument that starts with "-" is an
// unknown option). Prints nothing on success, one line on standard
// error otherwise (and one more, first, when it put back a file from its backup); the exit status
// is that of RunDown (down_run.h), or DOWN_USAGE for a command line that names no file or more than
// one.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/nls.h"
#include "host/host_program_info.h"
#include "prfdown/down_run.h"

using namespace profkit;

namespace {

constexpr const char kHelp[] =
    "usage: prfdown [--] FILE\n"
    "\n"
    "Converts the profile FILE from the newer record-tagged format to the classic format in\n"
    "place: the converted copy is written to FILE's name with \".!!!\" for its extension and\n"
    "swapped in under FILE's name, the original carrying \".@@@\" until the swap is done.\n"
    "Exit status 0 on success, 64 for a wrong command line, 65 for a file that is not a\n"
    "convertible profile in the newer format (also one already in the classic format: its\n"
    "line says \"nothing to do\"), else the host's error code; the reason goes to standard\n"
    "error.\n"
    "\n"
    "  --          the next argument is FILE, even when it starts with \"-\"\n"
    "  --help      this text\n"
    "  --version   the version and the format written\n";

const ProgramInfoText kInfo = {"prfdown", kHelp, "writes the classic profile format"};

int Usage(const char* reason) {
  std::fprintf(stderr, "prfdown: %s (usage: prfdown [--] FILE)\n", reason);
  return DOWN_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int answered = AnswerInfoRequest(argc, argv, kInfo); answered >= 0) return answered;
  int first = 1;
  if (first < argc && std::strcmp(argv[first], "--") == 0) {
    ++first;
  } else {
    // prfdown has no options of its own: a word that looks like one is a mistake, never a
    // file name ("--" in front lets a file's name start with "-").
    for (int i = first; i < argc; ++i) {
      if (argv[i][0] == '-' && argv[i][1] != '\0') {
        return Usage((std::string("unknown option ") + argv[i]).c_str());
      }
    }
  }
  if (first >= argc) return Usage("no file named");
  if (argc - first > 1) {
    const std::string reason =
        std::string("one file at a time; extra argument: ") + argv[first + 1];
    return Usage(reason.c_str());
  }
  NlsInfo nls;
  InitNls(0, 0, &nls);
  DownOutcome outcome = RunDown(nls, argv[first]);
  if (!outcome.notice.empty()) std::fprintf(stderr, "%s\n", outcome.notice.c_str());
  if (!outcome.message.empty()) std::fprintf(stderr, "%s\n", outcome.message.c_str());
  // Host codes all fit a process status; anything that did not would wrap, perhaps to 0.
  return outcome.status >= 0 && outcome.status <= 255 ? outcome.status : 31;
}
