// prftool repair DAMAGED -o OUT: salvages what can still be read of DAMAGED
// (profile_salvage.h) into the new profile OUT, through the profile engine, as one unit.
//
// DAMAGED is only read (a journal beside it is laid over the bytes, never rolled back into
// it). OUT must not exist: it is created by the engine, filled in the order things were
// found, committed as one unit and then checked; a run that fails removes it again.
//
// Output on standard output: one line per loss, then one summary line. Exit status: 0
// nothing lost; 1 something lost; 2 nothing usable found (OUT is then not made), DAMAGED
// unreadable or not a classic profile, OUT present, or OUT could not be written.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <ostream>

#include "access/edit_op.h"
#include "access/file_bytes.h"
#include "access/new_profile_write.h"
#include "access/profile_edit.h"
#include "access/profile_salvage.h"
#include "access/text_escape.h"
#include "host/host_file.h"
#include "prftool/commands/commands.h"
#include "prftool/commands/fleet.h"
#include "prftool/fleet/scratch_dir.h"
#include "prftool/read_contents.h"
#include "profile/service/profile_service.h"

namespace profkit {

namespace {

std::string Quoted(const std::string& name) {
  return "\"" + CEscape(name, {.quote = true}) + "\"";
}

std::string Counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string LossLine(const SalvageLoss& loss) {
  std::string line = "lost ";
  switch (loss.kind) {
    case LossKind::kApplication:
      line += loss.appKnown ? "application " + Quoted(loss.app) + ", record at "
                            : std::string("application record at ");
      line += std::to_string(loss.offset);
      break;
    case LossKind::kKey:
      line += loss.keyKnown ? "key " + Quoted(loss.key) : std::string("a key");
      line += loss.appKnown ? " of application " + Quoted(loss.app) : "";
      line += ", record at " + std::to_string(loss.offset);
      break;
    case LossKind::kLink:
      line += "what the link at " + std::to_string(loss.offset) + " led to";
      line += loss.appKnown ? " (application " + Quoted(loss.app) + ")" : "";
      break;
  }
  return line + ": " + loss.reason;
}

// Writes contents into the new profile out as one unit; "" on success, else why not.
std::string WriteSalvage(const std::string& out, const ProfileContents& contents) {
  NewProfileWrite written;
  const Status result =
      WriteAndReadBack(out, OpenMode::kCreateMissing, contents, ReadBack::kCheckOnly, &written);
  if (result.ok()) return {};
  if (written.failedIn == WriteStep::kCheck) return "the written profile " + result.message;
  if (written.editFailed) {
    return "application " + Quoted(written.failedEdit.app) + " key " +
           Quoted(written.failedEdit.key) + ": " + result.message;
  }
  return result.message;
}

// -o OUT given, and OUT (unless it is standard output) not there yet; else said on io and
// false.
bool NewOutputOrReport(const std::string& out, bool toStdout, const ToolIo& io) {
  if (out.empty()) {
    ReportError(io, "", "repair: -o OUT is required (see: prftool help repair)");
    return false;
  }
  uint32_t attributes = 0;
  if (!toStdout && HostQueryAttributes(out.c_str(), &attributes) == HOST_OK) {
    ReportError(io, out, "exists; repair writes a new profile");
    return false;
  }
  return true;
}

// The loss of a key the engine cannot hold, with the reason CheckEditOp gave.
SalvageLoss UnstorableKey(const ProfileApp& app, const ProfileKey& key, uint32_t appRecord,
                          const std::string& reason) {
  SalvageLoss loss;
  loss.kind = LossKind::kKey;
  loss.appKnown = loss.keyKnown = true;
  loss.offset = appRecord;
  loss.app = app.name;
  loss.key = key.name;
  loss.reason = reason;
  return loss;
}

// The loss of an application left without a key the engine can hold.
SalvageLoss AppWithoutKeys(const ProfileApp& app, uint32_t appRecord) {
  SalvageLoss loss;
  loss.kind = LossKind::kApplication;
  loss.offset = appRecord;
  loss.appKnown = true;
  loss.app = app.name;
  loss.reason = app.keys.empty() ? "holds no keys, and a profile holds no empty application"
                                 : "none of its keys can be stored";
  return loss;
}

// What the engine cannot hold is lost too: an application without keys, a name past the
// limits every edit is held to. Moves the rest out of salvage.contents; the losses join
// salvage.lost.
ProfileContents KeepWhatCanBeStored(SalvageResult& salvage) {
  ProfileContents writable;
  for (size_t a = 0; a < salvage.contents.size(); ++a) {
    ProfileApp& app = salvage.contents[a];
    ProfileApp kept{app.name, {}};
    for (ProfileKey& key : app.keys) {
      EditOp op;
      op.kind = EditKind::kSetData;
      op.app = app.name;
      op.key = key.name;
      if (const std::string reason = CheckEditOp(op); !reason.empty()) {
        salvage.lost.push_back(UnstorableKey(app, key, salvage.appRecords[a], reason));
        continue;
      }
      kept.keys.push_back(std::move(key));
    }
    if (kept.keys.empty()) {
      salvage.lost.push_back(AppWithoutKeys(app, salvage.appRecords[a]));
      continue;
    }
    writable.push_back(std::move(kept));
  }
  return writable;
}

struct LossCounts {
  size_t apps = 0;
  size_t keys = 0;
  size_t links = 0;
};

// One line per loss on report; the losses of each kind counted.
LossCounts PrintLosses(const std::vector<SalvageLoss>& lost, std::ostream* report) {
  LossCounts n;
  for (const SalvageLoss& loss : lost) {
    *report << LossLine(loss) << '\n';
    (loss.kind == LossKind::kApplication ? n.apps
     : loss.kind == LossKind::kKey       ? n.keys
                                         : n.links) += 1;
  }
  return n;
}

// "A applications, K keys and an unknown number of keys behind L broken links": what was
// counted, and what cannot be (the keys a broken link cut off were never reached, so their
// number is not known); the last part only where a link is broken.
std::string CountsText(const LossCounts& n) {
  std::string text =
      Counted(n.apps, "application", "applications") + ", " + Counted(n.keys, "key", "keys");
  if (n.links != 0) {
    text +=
        " and an unknown number of keys behind " + Counted(n.links, "broken link", "broken links");
  }
  return text;
}

// Writes what was kept to OUT, or through a scratch file to standard output or (--dry-run)
// as a diff from nothing; false, said on io, when it could not be written (a file the
// write left is removed).
bool WriteWhereAsked(const CommandArgs& args, const ToolIo& io, const ProfileContents& writable,
                     bool toStdout, bool scratchOut) {
  const std::string& out = args.output;
  std::string written = out;
  ScratchDir scratch;
  if (scratchOut) {
    std::string reason;
    if (!MakeScratch(&scratch, &reason)) {
      ReportError(io, "", "repair: " + reason);
      return false;
    }
    written = scratch.path + "/repaired";
  }
  const std::string failure = WriteSalvage(written, writable);
  if (!failure.empty()) HostDelete(written.c_str());
  if (scratchOut) {
    if (failure.empty() && args.dryRun) {
      *io.out << DiffFromNothing(written);
      HostDelete(written.c_str());
    } else if (failure.empty()) {
      std::ifstream in(written, std::ios::binary);
      *io.out << in.rdbuf();
      HostDelete(written.c_str());
    }
    RemoveScratch(scratch);
  }
  if (!failure.empty()) {
    ReportError(io, toStdout ? "standard output" : out, "not written: " + failure);
    return false;
  }
  return true;
}

// The summary line of a repair that wrote its profile to where.
void PrintRecovered(std::ostream* report, const ProfileContents& writable, size_t keys,
                    const std::string& where, const SalvageResult& salvage, const LossCounts& n) {
  *report << "recovered " << Counted(writable.size(), "application", "applications") << ", "
          << Counted(keys, "key", "keys") << " into " << where;
  if (salvage.foundByLayout != 0) {
    *report << " (" << salvage.foundByLayout << " found by their layout after broken links)";
  }
  *report << "; ";
  if (!salvage.lost.empty()) {
    *report << "lost " << CountsText(n) << '\n';
  } else {
    *report << "nothing lost\n";
  }
}

}  // namespace

int RunRepair(const CommandArgs& args, const ToolIo& io) {
  const std::string& path = args.positional[0];
  const std::string& out = args.output;
  // -o -: the profile goes to standard output, and what was recovered and lost to standard
  // error; it is written to a scratch file first, since the engine writes files.
  // --dry-run: the same, into a scratch file whose contents are then shown as a diff from
  // nothing, and removed; OUT is not written.
  const bool toStdout = out == "-";
  const bool scratchOut = toStdout || args.dryRun;
  std::ostream* report = toStdout && !args.dryRun ? io.err : io.out;
  if (!NewOutputOrReport(out, toStdout, io)) return kExitTrouble;
  const FileBytes file = ReadProfileBytes(path.c_str(), JournalMode::kView);
  if (!UsableOrReport(file, path, io)) return kExitTrouble;
  SalvageResult salvage = SalvageProfile(file.bytes);
  if (!salvage.readable) {
    ReportError(io, path,
                "not a profile: " + std::to_string(file.bytes.size()) +
                    " bytes, shorter than the 20-byte header");
    return kExitTrouble;
  }

  const ProfileContents writable = KeepWhatCanBeStored(salvage);
  size_t keys = 0;
  for (const ProfileApp& app : writable) keys += app.keys.size();
  const LossCounts n = PrintLosses(salvage.lost, report);
  const bool lost = !salvage.lost.empty();
  // A damaged file that yields no key has nothing worth a profile (a file of zeros, say).
  if (keys == 0 && (lost || salvage.damaged)) {
    *report << "nothing usable found: " << CountsText(n) << " lost\n";
    ReportError(io, path, "nothing could be salvaged; " + out + " not written");
    return kExitTrouble;
  }
  if (!WriteWhereAsked(args, io, writable, toStdout, scratchOut)) return kExitTrouble;
  PrintRecovered(report, writable, keys, toStdout ? "standard output" : out, salvage, n);
  return lost ? kExitFailed : kExitOk;
}

}  // namespace profkit
