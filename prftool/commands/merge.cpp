// prftool merge BASE OURS THEIRS -o OUT | --in-place: the changes from BASE to THEIRS taken
// into OURS where OURS did not change the same key (profile_merge.h). OUT is a new file
// holding OURS with those edits; --in-place edits OURS itself. The edits are one atomic unit
// (a failure leaves the file as it was). Output: one line per conflict,
//   conflict [APP] KEY: ours VALUE, theirs VALUE, base VALUE      (VALUE as dump writes it,
//                                                                  "(none)" where absent)
//   conflict [APP] program "TITLE": ours WHAT, theirs WHAT      (a program of the list, or
//                                                                  a group; WHAT added,
//                                                                  changed or deleted)
// then "N changes taken from THEIRS, M conflicts (OURS's value kept)". --dry-run writes
// nothing and prints the edits as diff lines after the conflicts. Exit 0 without conflicts,
// 1 with, 2 on trouble (a profile that cannot be read, OUT existing).
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <ostream>

#include "access/export_ops.h"
#include "access/file_bytes.h"
#include "access/profile_diff.h"
#include "access/text_escape.h"
#include "prftool/commands/commands.h"
#include "prftool/commands/edit_run.h"
#include "prftool/profile_merge.h"
#include "prftool/read_contents.h"
#include "prftool/views/diff_format.h"
#include "prftool/views/dump_format.h"

namespace profkit {

namespace {

std::string Shown(const std::optional<std::string>& value) {
  return value ? FormatDumpValue(*value) : "(none)";
}

std::string Heading(const std::string& app, const std::string& key) {
  std::string a, k;
  AppendDumpTextApp(&a, app);
  AppendDumpTextKey(&k, key, "");
  while (a.ends_with('\n')) a.pop_back();
  return a + " " + k.substr(0, k.find(" = "));
}

}  // namespace

int RunMerge(const CommandArgs& args, const ToolIo& io) {
  const std::string& basePath = args.positional[0];
  const std::string& oursPath = args.positional[1];
  const std::string& theirsPath = args.positional[2];
  if (args.output.empty() == !args.inPlace) {
    ReportError(io, "", "merge: give one of -o OUT and --in-place (see: prftool help merge)");
    return kExitTrouble;
  }
  if (args.output == "-") {
    ReportError(io, "", "merge: -o - cannot work: the merge edits a profile file");
    return kExitTrouble;
  }
  struct stat st {};
  if (!args.inPlace && ::stat(args.output.c_str(), &st) == 0) {
    ReportError(io, args.output, "exists; merge writes a new profile");
    return kExitTrouble;
  }
  ProfileContents base, ours, theirs;
  std::string bytes, oursBytes;
  if (!ReadContentsOrReport(basePath, io, &base, &bytes) ||
      !ReadContentsOrReport(oursPath, io, &ours, &oursBytes) ||
      !ReadContentsOrReport(theirsPath, io, &theirs, &bytes)) {
    return kExitTrouble;
  }
  const MergeResult merge = MergeContents(base, ours, theirs);
  for (const MergeConflict& c : merge.conflicts) {
    if (!c.kind.empty()) {
      std::string app;
      AppendDumpTextApp(&app, c.app);
      while (app.ends_with('\n')) app.pop_back();
      *io.out << "conflict " << app << " " << c.kind << " " << CQuoted(c.key) << ": ours "
              << c.oursWord << ", theirs " << c.theirsWord << '\n';
      continue;
    }
    *io.out << "conflict " << Heading(c.app, c.key) << ": ours " << Shown(c.ours) << ", theirs "
            << Shown(c.theirs) << ", base " << Shown(c.base) << '\n';
  }
  const std::vector<ContentChange> changes = DiffContents(ours, merge.merged);
  const std::vector<EditOp> ops = DiffOps(changes);
  if (args.dryRun) {
    *io.out << FormatDiffText(changes, nullptr);
  } else {
    const std::string target = args.inPlace ? oursPath : args.output;
    if (!args.inPlace) {
      std::ofstream out(target, std::ios::binary);
      out << oursBytes;
      out.close();
      if (!out) {
        ReportError(io, target, "cannot be written");
        return kExitTrouble;
      }
    }
    if (!ops.empty()) {
      const int status = RunAtomic(target, ops, io);
      if (status != kExitOk) {
        if (!args.inPlace) ::unlink(target.c_str());
        return status;
      }
    }
  }
  *io.out << merge.taken << (merge.taken == 1 ? " change" : " changes") << " taken from "
          << InputName(theirsPath) << ", " << merge.conflicts.size()
          << (merge.conflicts.size() == 1 ? " conflict" : " conflicts")
          << (merge.conflicts.empty() ? "" : " (ours kept)")
          << (args.dryRun ? " (dry run: nothing written)" : "") << '\n';
  return merge.conflicts.empty() ? kExitOk : kExitFailed;
}

}  // namespace profkit
