// prftool programs FILE [--json]: the program list as groups and programs
// (program_list_view.h). Reads the file as dump does; never opens it for writing.
#include <ostream>

#include "access/file_bytes.h"
#include "access/profile_walk.h"
#include "prftool/commands/commands.h"
#include "prftool/read_contents.h"
#include "prftool/views/program_list_view.h"

namespace profkit {

int RunPrograms(const CommandArgs& args, const ToolIo& io) {
  const std::string& path = args.positional[0];
  const FileBytes file = ReadProfileBytes(path.c_str(), JournalMode::kRecover);
  if (!UsableOrReport(file, path, io)) return kExitTrouble;
  ProfileContents contents;
  const Status walk = ReadProfileContents(file.bytes, &contents);
  if (!walk.ok()) {
    ReportError(io, path,
                "not a readable profile: " + walk.message + " (offset " +
                    std::to_string(walk.offset) + "; prftool check says more)");
    return kExitTrouble;
  }
  const ProgramListView view = ReadProgramListView(contents);
  *io.out << (args.json ? FormatProgramsJson(view) : FormatProgramsText(view));
  return kExitOk;
}

}  // namespace profkit
