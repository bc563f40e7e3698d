/*
 * Runs one prftool subcommand over many profiles, or over one with a dry run or backup, by calling
 * its one-file function with string streams and reading back what it printed. RunFleet gathers the
 * paths, picks a worker by FleetKind for each and hands them to RunFleetItems; a worker turns exit
 * status and captured text into a FleetResult, which is stored, printed and counted at the end.
 * Writing subcommands pass through RunWrite, which compares the file's bytes before and after, on
 * a scratch copy or on the file itself. A backup must be written and synced between the look on
 * the copy and the real run. Conversion calls RunDown directly.
 */
#include "prftool/commands/fleet.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>

#include "common/nls.h"
#include "format/classic_records.h"
#include "format/newer_records.h"
#include "prfdown/down_names.h"
#include "prfdown/down_run.h"
#include "prftool/fleet/fleet_files.h"
#include "prftool/fleet/fleet_report.h"
#include "prftool/fleet/fleet_run.h"
#include "prftool/fleet/scratch_dir.h"

namespace profkit {

namespace {

// Makes a newly created name in path's directory durable; syncing the file alone does not cover
// its directory entry. It is best effort: a directory that cannot be opened is passed over
// silently.
void SyncDirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The slash is kept, so "/a.prf" gives "/" and not an empty name.
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The search resumes after the inserted text, so a replacement that itself contains the searched
// text is not replaced again.
void ReplaceAll(std::string* s, const std::string& from, const std::string& to) {
  // An empty search text matches at every position, and the loop would never end.
  if (from.empty()) return;
  for (size_t at = s->find(from); at != std::string::npos; at = s->find(from, at + to.size())) {
    s->replace(at, from.size(), to);
  }
}

// The reason of the first error line the subcommand printed, "prftool: " and the file's
// name taken off.
std::string FirstReason(const std::string& err, const std::string& path) {
  // With path "a.prf", "prftool: a.prf: bad\nmore" becomes "bad". Text without a newline is taken
  // whole, since substr accepts npos as a length.
  std::string line = err.substr(0, err.find('\n'));
  if (line.starts_with("prftool: ")) line.erase(0, 9);
  if (line.starts_with(path + ": ")) line.erase(0, path.size() + 2);
  return line;
}

struct OneRun {
  int status = 0;
  std::string out;
  std::string err;
};

// command.run must not be null here. Convert's FleetCommand carries a null one, and ConvertOne
// does not come this way with it.
OneRun RunCaptured(const FleetCommand& command, const CommandArgs& args, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out, err;
  const ToolIo io{&in, &out, &err, false};
  OneRun run;
  run.status = command.run(args, io);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// `prftool diff BEFORE AFTER` of two byte strings (before absent: an empty profile), its
// lines; empty when the contents are the same.
std::string DiffText(const ScratchDir& dir, const std::optional<std::string>& before,
                     const std::string& afterPath) {
  // A default header encoded into a header-sized buffer is the whole of an empty profile; it
  // stands in for a before that is absent.
  std::string empty(PROFILE_HEADER_SIZE, '\0');
  EncodeProfileHeader(ProfileHeader{}, reinterpret_cast<uint8_t*>(empty.data()));
  const std::string beforePath = dir.path + "/before";
  if (!WriteSyncedFile(beforePath, before.value_or(empty), 0600)) return "";
  CommandArgs diff;
  diff.positional = {beforePath, afterPath};
  const FleetCommand differ{"diff", FleetKind::kDiff, RunDiff};
  OneRun run = RunCaptured(differ, diff, "");
  ::unlink(beforePath.c_str());
  // A diff that could not be made yields its reason as the text, so the caller shows that in place
  // of the lines.
  if (run.status == kExitTrouble) return FirstReason(run.err, "") + "\n";
  return run.out;
}

// One file of a subcommand that writes. copyFirst: on a copy in a scratch directory (a dry
// run, or the look ahead of --backup); the file itself is left alone.
struct WriteRun {
  OneRun run;
  // Set from the file's bytes, not from the exit status: a run can fail and still have changed the
  // file.
  bool changed = false;
  // Filled only for a run on a copy that changed it and left a file there.
  std::string diff;
};

// Reads the file, runs the subcommand on the target and reads the target again. A file that was
// created counts as changed; one missing both before and after does not.
WriteRun RunWrite(const FleetCommand& command, const CommandArgs& args, const std::string& path,
                  const std::vector<std::string>& tail, const std::string& input, bool onCopy) {
  WriteRun w;
  const std::optional<std::string> before = ReadWholeFile(path);
  CommandArgs one = args;
  // The subcommand gets its plain one-file form. Trees, JSON, dry run and backup are dealt with by
  // the callers here and must not be asked for a second time.
  one.trees.clear();
  one.json = false;
  one.dryRun = false;
  one.backup = false;
  ScratchDir scratch;
  std::string target = path;
  if (onCopy) {
    std::string reason;
    if (!MakeScratch(&scratch, &reason)) {
      w.run.status = kExitTrouble;
      w.run.err = "prftool: " + path + ": " + reason + "\n";
      return w;
    }
    ::mkdir((scratch.path + "/f").c_str(), 0700);
    // The copy sits one level down because DiffText writes a file called "before" at the top of
    // the scratch directory; a profile of that name would otherwise be overwritten.
    target = scratch.path + "/f/" + BaseName(path);
    // A missing file is not copied, so the subcommand meets a missing target just as it would in
    // the real run.
    if (before && !WriteSyncedFile(target, *before, 0600)) {
      w.run.status = kExitTrouble;
      w.run.err = "prftool: " + path + ": cannot copy it for a dry run\n";
      RemoveScratch(scratch);
      return w;
    }
  }
  one.positional = {target};
  one.positional.insert(one.positional.end(), tail.begin(), tail.end());
  w.run = RunCaptured(command, one, input);
  const std::optional<std::string> after = ReadWholeFile(target);
  w.changed = before != after;
  if (onCopy) {
    // The captured text names the copy. Putting the real path back also lets FirstReason recognise
    // and strip it later.
    ReplaceAll(&w.run.out, target, path);
    ReplaceAll(&w.run.err, target, path);
    if (w.changed && after) w.diff = DiffText(scratch, before, target);
    RemoveScratch(scratch);
  }
  return w;
}

// Keeps path's bytes as path+suffix, synced, before path is changed.
bool WriteBackup(const std::string& path, const std::string& suffix, std::string* reason) {
  const std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return true;  // nothing there yet: nothing to keep
  struct stat st {};
  // The backup takes the file's permission bits, with 0644 as the fallback when they cannot be
  // read.
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  if (!WriteSyncedFile(path + suffix, *bytes, mode)) {
    *reason = "cannot write the backup " + path + suffix + ": " + std::strerror(errno) +
              "; the file was left as it is";
    return false;
  }
  // The backup's name must be on disk too before the caller goes on to change the file.
  SyncDirectoryOf(path + suffix);
  return true;
}

// What a write ended as: changed, unchanged (delete of what is not there counts: it is not
// there afterwards either) or failed.
FleetResult WriteOutcome(const FleetCommand& command, const std::string& path, const WriteRun& w,
                         bool dryRun) {
  FleetResult r;
  r.status = w.run.status;
  if (w.run.status == kExitOk ||
      (command.name == "delete" && w.run.status == kExitFailed && !w.changed)) {
    r.outcome = w.changed ? "changed" : "unchanged";
    r.status = kExitOk;
    // A delete that ended with kExitFailed but left the bytes alone becomes a success; the reason
    // is kept as a note beside "unchanged".
    if (w.run.status != kExitOk) r.message = FirstReason(w.run.err, path);
    if (dryRun) r.text = w.diff;
    return r;
  }
  r.outcome = "failed";
  r.ok = false;
  r.message = FirstReason(w.run.err, path);
  // Failure does not mean untouched: RunOps, for one, keeps the operations that went before a
  // failing one.
  if (w.changed) r.message += " (the file was changed before the failure)";
  return r;
}

FleetResult WriteOne(const FleetCommand& command, const CommandArgs& args, const std::string& path,
                     const std::vector<std::string>& tail, const std::string& input) {
  // A dry run returns before the backup step, so with both options given no backup is written.
  if (args.dryRun) {
    return WriteOutcome(command, path, RunWrite(command, args, path, tail, input, true), true);
  }
  if (args.backup) {
    // The subcommand runs twice under --backup, first on a copy. Both runs get the same input
    // string, which is why input is not a stream here. If the copy stays the same, no backup is
    // made.
    const WriteRun look = RunWrite(command, args, path, tail, input, true);
    if (look.changed) {
      std::string reason;
      if (!WriteBackup(path, args.backupSuffix, &reason)) {
        FleetResult r;
        r.outcome = "failed";
        r.status = kExitTrouble;
        r.message = reason;
        r.ok = false;
        return r;
      }
    }
  }
  return WriteOutcome(command, path, RunWrite(command, args, path, tail, input, false), false);
}

FleetResult CheckOne(const FleetCommand& command, const CommandArgs& args,
                     const std::string& path) {
  CommandArgs one = args;
  // The problem count is picked out of the plain text output below, so JSON has to be off.
  one.json = false;
  one.positional = {path};
  const OneRun run = RunCaptured(command, one, "");
  FleetResult r;
  r.status = run.status;
  if (run.status == kExitOk) {
    r.outcome = "sound";
    return r;
  }
  r.ok = false;
  if (run.status == kExitFailed) {
    // The summary line "N problems: ..." (or "1 problem: ...").
    std::istringstream lines(run.out);
    // Stays "?" if no summary line is recognised, giving "? problems".
    std::string count = "?";
    for (std::string line; std::getline(lines, line);) {
      // For "3 problems: ..." the blank is at 1, the first non-digit is also at 1, and " problem"
      // follows, so the count is "3". The eight characters compared fit the singular as well. A
      // later matching line replaces an earlier one.
      const size_t blank = line.find(' ');
      if (blank != std::string::npos && blank > 0 &&
          line.find_first_not_of("0123456789") == blank &&
          line.compare(blank, 8, " problem") == 0) {
        count = line.substr(0, blank);
      }
    }
    r.outcome = "damaged";
    r.message = count + (count == "1" ? " problem" : " problems") + "; see prftool check " + path;
    return r;
  }
  r.outcome = "failed";
  r.message = FirstReason(run.err, path);
  return r;
}

FleetResult ReadOne(const FleetCommand& command, const CommandArgs& args, const std::string& path,
                    const std::vector<std::string>& tail) {
  CommandArgs one = args;
  one.positional = {path};
  one.positional.insert(one.positional.end(), tail.begin(), tail.end());
  if (command.kind == FleetKind::kDiff) one.json = false;
  OneRun run = RunCaptured(command, one, "");
  FleetResult r;
  r.status = run.status;
  // For diff, a status other than kExitOk and kExitTrouble means that the contents differ, so it
  // is a result and not a failure.
  if (command.kind == FleetKind::kDiff && run.status != kExitTrouble) {
    r.outcome = run.status == kExitOk ? "same" : "differs";
    r.ok = run.status == kExitOk;
    r.text = run.out;
    return r;
  }
  if (run.status == kExitOk) {
    r.outcome = "read";
    // Just one final newline goes; a value ending in two keeps the first.
    if (run.out.ends_with('\n')) run.out.pop_back();
    r.text = run.out;
    if (r.text.empty() && command.name == "get") r.text = "";
    return r;
  }
  // RunGet returns kExitFailed when the application or key is absent. For dump and export the same
  // status counts as failed.
  r.outcome = run.status == kExitFailed && command.name == "get" ? "not there" : "failed";
  r.ok = false;
  r.message = FirstReason(run.err, path);
  return r;
}

FleetResult ConvertOne(const CommandArgs& args, const std::string& path) {
  NlsInfo nls;
  InitNls(0, 0, &nls);
  ScratchDir scratch;
  std::string target = path;
  if (args.dryRun) {
    // The copy keeps the file's own name, so that its side names are derived alike.
    FleetResult failed;
    failed.outcome = "failed";
    failed.status = kExitTrouble;
    failed.ok = false;
    if (!MakeScratch(&scratch, &failed.message)) return failed;
    target = scratch.path + "/" + BaseName(path);
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (bytes && !WriteSyncedFile(target, *bytes, 0600)) {
      RemoveScratch(scratch);
      failed.message = "cannot copy it for a dry run";
      return failed;
    }
  }
  // --backup: a newer-format file is kept as it is under the suffix, written and synced,
  // before the conversion replaces it; a classic or foreign file is not changed, so not kept.
  if (args.backup && !args.dryRun) {
    const std::optional<std::string> bytes = ReadWholeFile(path);
    // Checked by the file's magic, so a classic or foreign file gets no backup.
    if (bytes && HasNewerMagic(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size())) {
      FleetResult failed;
      if (!WriteBackup(path, args.backupSuffix, &failed.message)) {
        failed.outcome = "failed";
        failed.status = kExitTrouble;
        failed.ok = false;
        return failed;
      }
    }
  }
  DownOutcome down = RunDown(nls, target);
  // scratch.path is set only in a dry run, so a real conversion skips this.
  if (!scratch.path.empty()) {
    ReplaceAll(&down.message, target, path);
    RemoveScratch(scratch);
  }
  FleetResult r;
  r.status = down.status;
  if (down.status == DOWN_OK) {
    r.outcome = "converted";
    if (!down.notice.empty()) r.message = FirstReason(down.notice.substr(9), path);
    return r;
  }
  // RunDown's status is not DOWN_OK here, but the file is already in the wanted format, so it is
  // counted as a success.
  if (down.alreadyClassic) {
    r.outcome = "already classic";
    r.status = DOWN_OK;
    return r;
  }
  r.outcome = "failed";
  r.ok = false;
  // "prfdown: a.prf: reason" is cut to "reason" in two steps; the test for a damaged classic file
  // below needs both prefixes gone.
  r.message = down.message.starts_with("prfdown: ") ? down.message.substr(9) : down.message;
  if (r.message.starts_with(path + ": ")) r.message.erase(0, path.size() + 2);
  // A classic profile with problems: as check tells it, with the count.
  if (r.message.starts_with("in the classic format, damaged")) {
    const FleetResult checked = CheckOne({"check", FleetKind::kCheck, RunCheck}, {}, path);
    // The converter's own message stays unless check also finds damage. The check runs on the real
    // path, since the scratch copy is gone by now.
    if (checked.outcome == "damaged") {
      r.outcome = checked.outcome;
      r.message = checked.message;
    }
  }
  return r;
}

// The names must match the outcome strings the workers set; a new outcome in a worker needs an
// entry here as well.
std::vector<std::string> OutcomeOrder(FleetKind kind) {
  switch (kind) {
    case FleetKind::kCheck:
      return {"sound", "damaged", "failed"};
    case FleetKind::kRead:
      return {"read", "not there", "failed"};
    case FleetKind::kDiff:
      return {"same", "differs", "failed"};
    case FleetKind::kWrite:
      return {"changed", "unchanged", "failed"};
    case FleetKind::kConvert:
      return {"converted", "already classic", "damaged", "failed"};
  }
  return {};
}

}  // namespace

int RunFleet(const FleetCommand& command, const std::vector<std::string>& files,
             const std::vector<std::string>& tail, const CommandArgs& args, const ToolIo& io) {
  const FleetFiles found = CollectFleetFiles(files, args.trees, args.name, args.hasName,
                                             args.backup ? args.backupSuffix : "");
  if (!found.error.empty()) {
    ReportError(io, "", command.name + ": " + found.error);
    return kExitTrouble;
  }
  for (const std::string& dir : found.unread) ReportError(io, "", "not read: " + dir);
  // One batch for every file: read once, before any file is worked on.
  std::string input;
  // Standard input can be read only once, so apply's batch is held in memory for all files. With a
  // tail, the batch is named by an argument and nothing is read here.
  if (command.name == "apply" && tail.empty()) {
    input.assign(std::istreambuf_iterator<char>(*io.in), {});
  }
  const std::vector<std::string>& paths = found.paths;
  std::vector<FleetResult> results(paths.size());
  // Returns its result instead of storing it: the work is done in a child, whose changes to
  // results would not reach this process. The done callback below stores it.
  const auto work = [&](size_t i) -> FleetResult {
    switch (command.kind) {
      case FleetKind::kCheck:
        return CheckOne(command, args, paths[i]);
      case FleetKind::kRead:
      case FleetKind::kDiff:
        return ReadOne(command, args, paths[i], tail);
      case FleetKind::kWrite:
        return WriteOne(command, args, paths[i], tail, input);
      case FleetKind::kConvert:
        return ConvertOne(args, paths[i]);
    }
    return FleetResult{};
  };
  const bool showOutcome = command.kind != FleetKind::kRead;
  const auto done = [&](size_t i, const FleetResult& r) {
    results[i] = r;
    if (!args.json) {
      *io.out << FleetLines(paths[i], r, showOutcome);
      io.out->flush();
    }
  };
  // Text still buffered when a child starts would be copied into it and could come out twice.
  io.out->flush();
  io.err->flush();
  // Progress is shown only when standard error is a terminal; -1 stands for none.
  const int progressFd = ::isatty(STDERR_FILENO) == 1 ? STDERR_FILENO : -1;
  // Files whose side files (the converter's temporary and backup names, a journal) would be
  // one file take turns.
  std::vector<std::string> sideKeys;
  NlsInfo nls;
  InitNls(0, 0, &nls);
  // Two profiles whose derived temporary names coincide get equal keys and are not converted at
  // the same time. For other kinds the path itself is the key.
  for (const std::string& p : paths) {
    sideKeys.push_back(
        command.kind == FleetKind::kConvert ? DeriveSideName(nls, p, DOWN_TEMP_SUFFIX) : p);
  }
  RunFleetItems(paths.size(), args.jobs != 0 ? args.jobs : DefaultFleetJobs(), work, done,
                progressFd, sideKeys);
  const auto counts = CountOutcomes(results, OutcomeOrder(command.kind));
  if (args.json) {
    *io.out << FleetJson(command.name, args.dryRun, paths, results, counts);
  } else {
    *io.out << FleetSummary(counts, args.dryRun);
  }
  // A directory that could not be read makes the exit status kExitFailed even when each file found
  // went well.
  bool allOk = found.unread.empty();
  for (const FleetResult& r : results) allOk = allOk && r.ok;
  return allOk ? kExitOk : kExitFailed;
}

// Unlike WriteOne, this passes the subcommand's status on unchanged, so deleting something absent
// still ends with kExitFailed.
int RunOneWithCopy(const FleetCommand& command, const CommandArgs& args, const ToolIo& io) {
  const std::string path = args.positional[0];
  const std::vector<std::string> tail(args.positional.begin() + 1, args.positional.end());
  std::string input;
  if (command.name == "apply" && tail.empty()) {
    input.assign(std::istreambuf_iterator<char>(*io.in), {});
  }
  if (args.backup && !args.dryRun) {
    // The look's own output is dropped; only the real run's is printed, so messages do not appear
    // twice.
    const WriteRun look = RunWrite(command, args, path, tail, input, true);
    if (look.changed) {
      std::string reason;
      if (!WriteBackup(path, args.backupSuffix, &reason)) {
        ReportError(io, path, reason);
        return kExitTrouble;
      }
    }
    const WriteRun real = RunWrite(command, args, path, tail, input, false);
    *io.out << real.run.out;
    *io.err << real.run.err;
    return real.run.status;
  }
  const WriteRun w = RunWrite(command, args, path, tail, input, true);
  *io.out << w.diff;
  *io.err << w.run.err;
  return w.run.status;
}

std::string DiffFromNothing(const std::string& path) {
  ScratchDir scratch;
  std::string reason;
  // The reason is returned as the text itself, since there is no separate way to report failure.
  if (!MakeScratch(&scratch, &reason)) return reason + "\n";
  std::string text = DiffText(scratch, std::nullopt, path);
  RemoveScratch(scratch);
  return text;
}

bool RefuseMissing(const CommandArgs& args, const std::string& path, const ToolIo& io) {
  struct stat st {};
  // Any failure of stat counts as missing, not only an absent file.
  if (!args.noCreate || ::stat(path.c_str(), &st) == 0) return false;
  ReportError(io, path, "no such file; --no-create: not created");
  return true;
}

int RunConvert(const CommandArgs& args, const ToolIo& io) {
  if (args.positional.empty() && args.trees.empty()) {
    ReportError(io, "", "convert: name a FILE or -r DIR (see: prftool help convert)");
    return kExitTrouble;
  }
  // Even a single file takes the fleet path. The run pointer is null because ConvertOne does the
  // work without it.
  return RunFleet({"convert", FleetKind::kConvert, nullptr}, args.positional, {}, args, io);
}

}  // namespace profkit
