// prftool map FILE [--json | --svg OUT]: where every byte of FILE belongs (access/heap_map.h).
// Reads the file as check does (never writes it); --svg writes the picture to OUT,
// replacing what OUT held, and prints nothing.
#include <ostream>

#include "access/file_bytes.h"
#include "host/host_error_name.h"
#include "host/host_file.h"
#include "prftool/commands/commands.h"
#include "prftool/read_contents.h"
#include "prftool/views/heap_map_view.h"

namespace profkit {

namespace {

std::string WriteWhole(const std::string& path, const std::string& bytes) {
  HostOpenOptions create;
  create.action = HostOpenAction::kOpenOrCreate;
  create.denyWrite = false;
  const HostOpenResult opened = HostOpen(path.c_str(), create);
  if (opened.error != HOST_OK) return "cannot be created: " + HostErrorName(opened.error);
  uint32_t written = 0;
  HostError err = HostSetSize(opened.handle, 0);
  if (err == HOST_OK) {
    err =
        HostWriteAt(opened.handle, 0, bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
  }
  const HostError closed = HostClose(opened.handle);
  if (err == HOST_OK && written != bytes.size()) err = HOST_DISK_FULL;
  if (err == HOST_OK) err = closed;
  return err == HOST_OK ? "" : "cannot be written: " + HostErrorName(err);
}

}  // namespace

int RunMap(const CommandArgs& args, const ToolIo& io) {
  const std::string& path = args.positional[0];
  if (args.json && !args.svg.empty()) {
    ReportError(io, "", "map: --json and --svg exclude each other (see: prftool help map)");
    return kExitTrouble;
  }
  const FileBytes file = ReadProfileBytes(path.c_str(), JournalMode::kView);
  if (!UsableOrReport(file, path, io)) return kExitTrouble;
  const std::vector<HeapRange> ranges = MapHeap(file.bytes);
  if (!args.svg.empty()) {
    if (const std::string why = WriteWhole(args.svg, HeapSvg(ranges, file.bytes.size()));
        !why.empty()) {
      ReportError(io, args.svg, why);
      return kExitTrouble;
    }
    return kExitOk;
  }
  *io.out << (args.json ? HeapJson(ranges, file.bytes.size()) : HeapText(ranges));
  return kExitOk;
}

}  // namespace profkit
