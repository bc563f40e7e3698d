/*
 * Turns a profile's key entries into script text. ExportRc drops the applications IsProgramListApp
 * knows, lets ExportOps make edit operations of the rest, and sends each operation one of two
 * ways: a line in script or a reason in leftOut. RcField does the quoting, and the definition
 * records passed in are copied as they come.
 */
#include "prftool/rc_export.h"

#include "access/export_ops.h"
#include "access/text_escape.h"

namespace profkit {

namespace {

// The longest field texts the script reader keeps (its buffers less the NUL).
constexpr size_t kMaxRcApp = 59;
constexpr size_t kMaxRcKey = 254;
constexpr size_t kMaxRcValue = 1022;

}  // namespace

bool IsProgramListApp(std::string_view app) {
  constexpr std::string_view kGroupPrefix = "VX_ProgramList";
  // The size test demands exactly three characters after the prefix, so VX_ProgramList12 and
  // VX_ProgramList0001 both count as ordinary applications.
  if (app.size() == kGroupPrefix.size() + 3 && app.starts_with(kGroupPrefix)) {
    bool digits = true;
    for (const char c : app.substr(kGroupPrefix.size())) digits = digits && c >= '0' && c <= '9';
    if (digits) return true;
  }
  return app == "VX_INIFILEPROGAMLISTDATA" || app == "VX_Autostart" || app == "VX_Autoopen";
}

RcExport ExportRc(const ProfileContents& contents, std::string_view definitions) {
  RcExport result;
  ProfileContents keyEntries;
  for (const ProfileApp& app : contents) {
    if (!IsProgramListApp(app.name)) keyEntries.push_back(app);
  }
  // The same names as a batch can carry, then the RC format's own limits.
  const ExportedOps exported = ExportOps(keyEntries);
  result.leftOut = exported.leftOut;
  result.script = "STRINGTABLE\nREPLACEMODE\n";
  result.script += definitions;
  // Written even when definitions is empty: these ten empty fields end the first section, and the
  // key entries start after them.
  result.script += "\"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"\n";
  for (const EditOp& op : exported.ops) {
    const std::string what = "application " + CQuoted(op.app) + " key " + CQuoted(op.key);
    if (op.kind != EditKind::kSetText) {
      result.leftOut.push_back(what + ": the value is not text with one final NUL");
    } else if (op.app.size() > kMaxRcApp) {
      result.leftOut.push_back(what + ": the application name is " + std::to_string(op.app.size()) +
                               " bytes; a script keeps " + std::to_string(kMaxRcApp));
    } else if (op.key.size() > kMaxRcKey) {
      result.leftOut.push_back(what + ": the key name is " + std::to_string(op.key.size()) +
                               " bytes; a script keeps " + std::to_string(kMaxRcKey));
    } else if (op.value.size() > kMaxRcValue) {
      result.leftOut.push_back(what + ": the text is " + std::to_string(op.value.size()) +
                               " bytes; a script keeps " + std::to_string(kMaxRcValue));
    } else {
      // The limits above are held against the raw text, before RcField doubles quotes: a key of
      // 254 quotes passes, though it takes 508 bytes between its outer quotes.
      result.script += RcField(op.app) + ", " + RcField(op.key) + ", " + RcField(op.value) + "\n";
    }
  }
  result.script += "\"\", \"\", \"\"\n";
  return result;
}

std::string RcField(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    out += c;
    // The text a"b comes out as "a""b".
    if (c == '"') out += '"';
  }
  return out + "\"";
}

}  // namespace profkit
