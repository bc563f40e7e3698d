// prftool check: a front end over the store's structural checker (store_check.h,
// reached through the engine's door).
//
// Output, on standard output: one line per problem, "offset N: message", in the order the
// checker found them; then one summary line:
//   "N problems" or "sound", then the counts of applications, keys, free descriptors,
//   free bytes and the bytes that belong to nothing, each in the singular for 1;
//   after problems, a last line naming prftool repair.
// --json writes the same as one document instead:
//   {"format": "prftool-check", "version": 1, "sound", "journal", "problems": [{"offset",
//    "kind", "reason"}], "applications", "keys", "freeDescriptors", "emptyDescriptors",
//    "freeBytes", "unownedBytes", "unownedRanges"}
// with kind the record the offset lies in (header, application, key, descriptor) and
// journal null or {"state", and for a valid one "bytes", "ranges", "originalLength"}.
// A file without the classic signature whose check finds more than that, and a file in the
// newer format, are no classic profile: one line on standard error says so, with no
// problems listed and no repair suggested.
// check never writes. A profile missing under its name whose backup a conversion cut short
// left (prfdown/backup_restore.h) is reported in one line on standard error, saying what
// the next prfdown run will do, and not checked.
#include <sys/stat.h>

#include <ostream>

#include "access/file_bytes.h"
#include "common/nls.h"
#include "prfdown/backup_restore.h"
#include "prftool/commands/commands.h"
#include "prftool/views/json_writer.h"
#include "profile/service/profile_service.h"

namespace profkit {

namespace {

bool HasClassicSignature(std::string_view bytes) {
  return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("\xff\xff\xff\xff", 4);
}

// "1 key", "2 keys", "0 keys".
std::string Counted(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

const char* KindWord(CheckRecordKind kind) {
  switch (kind) {
    case CheckRecordKind::kHeader:
      return "header";
    case CheckRecordKind::kApplication:
      return "application";
    case CheckRecordKind::kKey:
      return "key";
    case CheckRecordKind::kFreeDescriptor:
      return "descriptor";
  }
  return "header";
}

const char* JournalWord(JournalState state) {
  switch (state) {
    case JournalState::kValid:
      return "rolls back";
    case JournalState::kIncomplete:
      return "incomplete";
    case JournalState::kForeign:
      return "foreign";
    case JournalState::kUnreadable:
      return "unreadable";
    default:
      return "";
  }
}

void WriteCheckJson(const CheckReport& report, const JournalNote& j, std::ostream& out) {
  JsonWriter w;
  JsonBeginObject(&w);
  JsonKey(&w, "format");
  JsonString(&w, "prftool-check");
  JsonKey(&w, "version");
  JsonNumber(&w, 1);
  JsonKey(&w, "sound");
  JsonBool(&w, report.problems.empty());
  JsonKey(&w, "journal");
  if (j.state == JournalState::kNone) {
    JsonNull(&w);
  } else {
    JsonBeginObject(&w);
    JsonKey(&w, "state");
    JsonString(&w, JournalWord(j.state));
    if (j.state == JournalState::kValid) {
      JsonKey(&w, "bytes");
      JsonNumber(&w, j.bytes);
      JsonKey(&w, "ranges");
      JsonNumber(&w, j.ranges);
      JsonKey(&w, "originalLength");
      JsonNumber(&w, j.originalLength);
    }
    JsonEndObject(&w);
  }
  JsonKey(&w, "problems");
  JsonBeginArray(&w);
  for (const CheckProblem& p : report.problems) {
    JsonBeginObject(&w);
    JsonKey(&w, "offset");
    JsonNumber(&w, p.offset);
    JsonKey(&w, "kind");
    JsonString(&w, KindWord(p.kind));
    JsonKey(&w, "reason");
    JsonString(&w, p.message);
    JsonEndObject(&w);
  }
  JsonEndArray(&w);
  const std::pair<const char*, uint64_t> counts[] = {
      {"applications", report.applications},   {"keys", report.keys},
      {"freeDescriptors", report.descriptors}, {"emptyDescriptors", report.emptyDescriptors},
      {"freeBytes", report.freeBlockBytes},    {"unownedBytes", report.unownedBytes},
      {"unownedRanges", report.unownedRanges}};
  for (const auto& [name, n] : counts) {
    JsonKey(&w, name);
    JsonNumber(&w, n);
  }
  JsonEndObject(&w);
  out << w.out;
}

}  // namespace

int RunCheck(const CommandArgs& args, const ToolIo& io) {
  const std::string path = InputName(args.positional[0]);
  // check never writes: a profile that a cut-short conversion left only as its backup is
  // reported with what the next prfdown run does about it, and left where it is.
  if (args.positional[0] != "-") {
    NlsInfo nls;
    InitNls(0, 0, &nls);
    const RestoreResult waiting = FindMissingBackup(nls, path);
    if (waiting.outcome != RestoreOutcome::kNone) {
      const bool said =
          waiting.outcome == RestoreOutcome::kWaiting || waiting.outcome == RestoreOutcome::kFailed;
      ReportError(io, path, (said ? "" : "missing; ") + waiting.reason);
      return kExitTrouble;
    }
  }
  const FileBytes file = ReadProfileInput(args.positional[0], *io.in, JournalMode::kView);
  if (file.error != HOST_OK) {
    ReportError(io, path, file.reason);
    return kExitTrouble;
  }
  if (!NewerFormatReason(file.bytes).empty()) {
    ReportError(io, path,
                "not a classic profile but one in the newer record-tagged format: convert it with "
                "prfdown");
    return kExitTrouble;
  }
  const CheckReport report =
      CheckProfileBytes(reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size());
  if (!report.readable) {
    ReportError(io, path,
                "not a profile: " + std::to_string(file.bytes.size()) +
                    " bytes, shorter than the 20-byte header");
    return kExitTrouble;
  }
  // Without the signature every writer puts at offset 0, and with problems besides, the
  // file is something else: a list of its header's "problems" and a repair would mislead.
  // A sound file whose signature alone was changed is a damaged profile that repair mends.
  if (!HasClassicSignature(file.bytes) && report.problems.size() > 1) {
    ReportError(io, path, "not a classic profile: no signature 0xFFFFFFFF at offset 0");
    return kExitTrouble;
  }
  // A journal waiting beside the file: what it would restore, and that the check below is of
  // the file as its recovery will leave it.
  const JournalNote& j = file.journal;
  if (args.json) {
    WriteCheckJson(report, j, *io.out);
    return report.problems.empty() ? kExitOk : kExitFailed;
  }
  // Named as the user named the profile, unless that name is a link: the journal stands
  // beside the file the link names.
  struct stat st {};
  const bool link = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  const std::string journalName = link ? JournalPathFor(path) : path + "-journal";
  if (j.state == JournalState::kValid) {
    *io.out << "journal " << journalName << ": an edit was cut short; the next open of the file "
            << "rolls back " << Counted(j.bytes, "byte", "bytes") << " in "
            << Counted(j.ranges, "range", "ranges") << " and restores the length "
            << j.originalLength << "; checked as it will be then\n";
  } else if (j.state == JournalState::kCompleted) {
    *io.out << "journal " << journalName << ": left by an edit that completed (the file holds "
            << "its result); the next open removes it\n";
  } else if (j.state == JournalState::kIncomplete) {
    *io.out << "journal " << journalName << ": incomplete, never applied to the file; the next "
            << "open removes it\n";
  } else if (j.state == JournalState::kForeign) {
    *io.out << "journal " << journalName << ": made for another file of this name; the next "
            << "open removes it\n";
  } else if (j.state == JournalState::kUnreadable) {
    *io.out << "journal " << journalName << ": cannot be read\n";
  }
  for (const CheckProblem& p : report.problems) {
    *io.out << "offset " << p.offset << ": " << p.message << '\n';
  }
  if (report.problems.empty()) {
    *io.out << "sound";
  } else {
    *io.out << Counted(report.problems.size(), "problem", "problems");
  }
  *io.out << ": " << Counted(report.applications, "application", "applications") << ", "
          << Counted(report.keys, "key", "keys") << ", "
          << Counted(report.descriptors, "free descriptor", "free descriptors") << " ("
          << report.emptyDescriptors << " empty), "
          << Counted(report.freeBlockBytes, "free byte", "free bytes") << ", "
          << Counted(report.unownedBytes, "byte", "bytes") << " in "
          << Counted(report.unownedRanges, "range", "ranges")
          << (report.unownedBytes == 1 ? " belongs" : " belong") << " to nothing\n";
  if (!report.problems.empty()) {
    *io.out << "damaged: `prftool repair " << path
            << " -o NEW` salvages what can be read into a new profile\n";
  }
  return report.problems.empty() ? kExitOk : kExitFailed;
}

}  // namespace profkit
