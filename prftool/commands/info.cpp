// prftool info FILE... [--json]: what each file is (file_info.h), one block of lines each,
// or one JSON document for all:
//   {"format": "prftool-info", "version": 1, "files": [{"path", "format", "reason", "size",
//    "sound", "problems", "firstProblem": null | {"offset", "reason"}, "stamp": null | TEXT,
//    "stampHex", "applications", "keys", "freeBytes", "journal": null | TEXT,
//    "backup": null | TEXT}]}
// Exit status: 0 every file a sound profile; 1 one is damaged, empty or no profile; 2 one is
// missing or cannot be read. Never writes.
#include <ostream>

#include "access/file_bytes.h"
#include "access/text_escape.h"
#include "prftool/commands/commands.h"
#include "prftool/file_info.h"
#include "prftool/text_encoding.h"
#include "prftool/views/dump_format.h"
#include "prftool/views/json_writer.h"

namespace profkit {

namespace {

// Only exactly 1 takes the singular, so 0 gives "0 bytes" and 1 gives "1 byte".
std::string Counted(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// True for the two formats that have a state to report. Text, JSON and exit status all ask this
// before they rely on f.sound, so a file of another kind cannot pass as sound.
bool IsProfile(const FileInfo& f) {
  return f.format == FileFormat::kClassic || f.format == FileFormat::kNewer;
}

// The order of the tests matters: a profile that was not read shows its reason alone, without
// count or offset. With problems 2, firstOffset 64 and firstProblem "bad size" the line begins "2
// problems, the first at offset 64: bad size".
std::string StateLine(const FileInfo& f) {
  if (f.sound) return "sound";
  if (!f.read) return f.firstProblem;
  return Counted(f.problems, "problem", "problems") + ", the first at offset " +
         std::to_string(f.firstOffset) + ": " + f.firstProblem +
         " (prftool check lists them, prftool dump --salvage shows what repair recovers)";
}

void WriteText(const FileInfo& f, uint16_t codePage, std::ostream& out) {
  out << InputName(f.path) << '\n';
  out << "  format: " << FileFormatWord(f.format);
  if (f.format == FileFormat::kNewer) out << " (prfdown converts it to the classic format)";
  if (!f.reason.empty()) out << ": " << f.reason;
  out << '\n';
  // A file that is missing or cannot be read gets no size line here, while WriteJson writes the
  // size member in every case.
  if (f.format != FileFormat::kMissing && f.format != FileFormat::kUnreadable) {
    out << "  size: " << Counted(f.size, "byte", "bytes") << '\n';
  }
  if (IsProfile(f)) out << "  state: " << StateLine(f) << '\n';
  // Stamp and counts are shown only for a profile that was read; otherwise the state line has to
  // explain why they are absent.
  if (IsProfile(f) && f.read) {
    out << "  stamp: "
        << (f.stamped ? "VX_INFO Version = " + FormatDumpValue(f.stamp, codePage) : "none") << '\n';
    out << "  contents: " << Counted(f.applications, "application", "applications") << ", "
        << Counted(f.keys, "key", "keys") << '\n';
    if (f.format == FileFormat::kClassic) {
      out << "  free: " << Counted(f.freeBytes, "byte", "bytes") << " on the free list\n";
    }
  }
  if (!f.journal.empty()) out << "  journal: " << f.journal << '\n';
  if (!f.backup.empty()) out << "  backup: " << f.backup << '\n';
}

void WriteJson(const FileInfo& f, JsonWriter* w) {
  JsonBeginObject(w);
  JsonKey(w, "path");
  // JSON text must be valid UTF-8 but a path can hold other bytes, so such a path goes out with
  // escapes.
  JsonString(w, IsValidUtf8(f.path) ? f.path : CEscape(f.path));
  JsonKey(w, "format");
  JsonString(w, FileFormatWord(f.format));
  JsonKey(w, "reason");
  if (f.reason.empty()) {
    JsonNull(w);
  } else {
    JsonString(w, f.reason);
  }
  JsonKey(w, "size");
  JsonNumber(w, f.size);
  JsonKey(w, "sound");
  // A file that is no profile gets false, not null, which agrees with the test RunInfo makes for
  // the exit status.
  JsonBool(w, IsProfile(f) && f.sound);
  JsonKey(w, "problems");
  JsonNumber(w, f.problems);
  JsonKey(w, "firstProblem");
  // The empty text selects null, not the count or the offset. The reason of an unread profile
  // lands here too, with firstOffset, which StateLine leaves out.
  if (f.firstProblem.empty()) {
    JsonNull(w);
  } else {
    JsonBeginObject(w);
    JsonKey(w, "offset");
    JsonNumber(w, f.firstOffset);
    JsonKey(w, "reason");
    JsonString(w, f.firstProblem);
    JsonEndObject(w);
  }
  JsonKey(w, "stamp");
  if (!f.stamped) {
    JsonNull(w);
  } else {
    JsonBeginObject(w);
    JsonValueMembers(w, f.stamp);
    JsonEndObject(w);
  }
  const std::pair<const char*, uint64_t> counts[] = {
      {"applications", f.applications}, {"keys", f.keys}, {"freeBytes", f.freeBytes}};
  for (const auto& [name, n] : counts) {
    JsonKey(w, name);
    JsonNumber(w, n);
  }
  for (const auto& [name, text] :
       {std::pair<const char*, const std::string*>{"journal", &f.journal}, {"backup", &f.backup}}) {
    JsonKey(w, name);
    if (text->empty()) {
      JsonNull(w);
    } else {
      JsonString(w, IsValidUtf8(*text) ? *text : CEscape(*text));
    }
  }
  JsonEndObject(w);
}

}  // namespace

int RunInfo(const CommandArgs& args, const ToolIo& io) {
  // Standard input can be read through only once, so a second "-" is refused before a file is
  // inspected or output begins.
  size_t stdinUses = 0;
  for (const std::string& path : args.positional) stdinUses += path == "-" ? 1 : 0;
  if (stdinUses > 1) {
    ReportError(io, "", "info: standard input (\"-\") can be only one FILE");
    return kExitTrouble;
  }
  int status = kExitOk;
  // Gathers the whole JSON document, printed after the loop; text blocks go out file by file.
  JsonWriter w;
  if (args.json) {
    JsonBeginObject(&w);
    JsonKey(&w, "format");
    JsonString(&w, "prftool-info");
    JsonKey(&w, "version");
    JsonNumber(&w, 1);
    JsonKey(&w, "files");
    JsonBeginArray(&w);
  }
  bool first = true;
  for (const std::string& path : args.positional) {
    const FileInfo f = InspectFile(path, *io.in);
    if (f.format == FileFormat::kMissing || f.format == FileFormat::kUnreadable) {
      // Trouble is never lowered, while failure replaces only kExitOk: damaged, missing, damaged
      // gives kExitFailed, kExitTrouble, kExitTrouble. The loop goes on either way, so later files
      // are still shown.
      status = kExitTrouble;
    } else if (!(IsProfile(f) && f.sound) && status == kExitOk) {
      status = kExitFailed;
    }
    if (args.json) {
      WriteJson(f, &w);
    } else {
      if (!first) *io.out << '\n';
      WriteText(f, args.codePage, *io.out);
    }
    first = false;
  }
  if (args.json) {
    JsonEndArray(&w);
    JsonEndObject(&w);
    *io.out << w.out;
  }
  return status;
}

}  // namespace profkit
