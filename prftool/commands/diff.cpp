// prftool diff: the contents of two profiles compared (profile_diff.h), printed as lines,
// as JSON (diff_format.h) or as the apply batch that turns A into B, and with --bytes
// whether the files are byte-identical. --app NAME (repeatable) keeps the changes of those
// applications only, --no-delete drops every removal (a batch that only adds and changes);
// the status is then that of what is left. The text form ends with the program list's
// changes decoded (program_diff.h), the JSON form holds them as "programs". Exit 0 when the
// contents (and with --bytes the bytes) are equal, 1 when they differ, 2 on trouble, as diff and
// cmp do.
#include <algorithm>
#include <ostream>

#include "access/export_ops.h"
#include "access/file_bytes.h"
#include "access/profile_diff.h"
#include "prftool/commands/commands.h"
#include "prftool/read_contents.h"
#include "prftool/text_encoding.h"
#include "prftool/views/diff_format.h"
#include "prftool/views/program_diff.h"
#include "prftool/views/program_list_view.h"

namespace profkit {

int RunDiff(const CommandArgs& args, const ToolIo& io) {
  if (args.ops && (args.json || args.bytes)) {
    ReportError(io, "",
                std::string("diff: --ops and ") + (args.json ? "--json" : "--bytes") +
                    " exclude each other (see: prftool help diff)");
    return kExitTrouble;
  }
  const std::string& pathA = args.positional[0];
  const std::string& pathB = args.positional[1];
  if (pathA == "-" && pathB == "-") {
    ReportError(io, "", "diff: standard input (\"-\") can be only one of A and B");
    return kExitTrouble;
  }
  ProfileContents a, b;
  std::string bytesA, bytesB;
  bool newerA = false, newerB = false;
  if (!ReadContentsOrReport(pathA, io, &a, &bytesA, &newerA) ||
      !ReadContentsOrReport(pathB, io, &b, &bytesB, &newerB)) {
    return kExitTrouble;
  }
  // The bytes compared are a classic file's; a newer-format file has none of its own.
  if (args.bytes && (newerA || newerB)) {
    ReportError(io, InputName(newerA ? pathA : pathB),
                "--bytes compares classic files, and this one is in the newer format");
    return kExitTrouble;
  }
  std::vector<ContentChange> changes = DiffContents(a, b);
  // --app: the applications an image manages; --no-delete: what A has and B has not stays.
  std::erase_if(changes, [&](const ContentChange& c) {
    const bool otherApp = !args.apps.empty() &&
                          std::find(args.apps.begin(), args.apps.end(), c.app) == args.apps.end();
    const bool removal = c.kind == ChangeKind::kRemoveApp || c.kind == ChangeKind::kRemoveKey;
    return otherApp || (args.noDelete && removal);
  });
  if (args.ops) {
    // A name the engine cannot address cannot be edited either: such an edit is left out
    // of the batch and named, and the run is trouble, since the batch is not the whole
    // difference.
    std::vector<EditOp> ops;
    bool leftOut = false;
    for (EditOp& op : DiffOps(changes)) {
      if (const std::string reason = CheckEditOp(op); !reason.empty()) {
        ReportError(io, InputName(pathB), "cannot be written as an edit, left out: " + reason);
        leftOut = true;
        continue;
      }
      ops.push_back(std::move(op));
    }
    *io.out << ShowInCodePage(FormatBatch(ops), args.codePage);
    if (leftOut) return kExitTrouble;
    return changes.empty() ? kExitOk : kExitFailed;
  }
  // With --bytes the files are equal only when their bytes are too.
  ByteComparison compared;
  if (args.bytes) compared = CompareProfileBytes(bytesA, bytesB);
  const ByteComparison* shown = args.bytes ? &compared : nullptr;
  // The program list's records, decoded: after the raw lines, or the JSON's "programs".
  std::vector<ProgramChange> programs;
  if (!changes.empty()) programs = DiffProgramLists(ReadProgramListView(a), ReadProgramListView(b));
  if (args.json) {
    *io.out << FormatDiffJson(changes, shown, &programs, args.codePage);
  } else {
    *io.out << FormatDiffText(changes, shown, args.codePage) << FormatProgramChangesText(programs);
  }
  return changes.empty() && compared.identical ? kExitOk : kExitFailed;
}

}  // namespace profkit
