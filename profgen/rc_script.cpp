#include "profgen/rc_script.h"

#include <cstring>
#include <vector>

#include "host/host_error_name.h"
#include "host/host_memory.h"
#include "profgen/diagnostics.h"
#include "profgen/engine_reason.h"
#include "profgen/list_failure.h"
#include "profgen/messages.h"
#include "profgen/module_lists.h"
#include "profgen/profile_state.h"
#include "profgen/rc_fields.h"
#include "profgen/script_reader.h"
#include "profile/service/profile_service.h"
#include "proglist/proglist.h"

namespace profkit {

namespace {

// Where a field of a record began in the script.
struct Place {
  uint32_t line = 0;
  uint32_t column = 0;
};

// What the fields of a definition record are called in a warning; nullptr for the unused
// ones, whose cut changes nothing.
const char* const kDefinitionFieldNames[RC_DEFINITION_FIELDS] = {
    "group title", "program kind", nullptr, "program title", "textD",
    "textA",       "textC",        nullptr, "textB",         "window field"};
const char* const kKeyFieldNames[RC_KEY_FIELDS] = {"application name", "key name", "value"};

// Reads one field; a field longer than its buffer is cut, and said so.
Place ReadNamedField(HostFile script, char* buffer, size_t size, const char* name) {
  ReadField(script, buffer, size);
  const ScriptReaderState& r = ScriptReader();
  const Place place{r.fieldLine, r.fieldColumn};
  if (name != nullptr && r.fieldLength > size - 1 && !r.quiet) {
    Warn(WarningKind::kFieldCut, ScriptPlace(r.path, place.line, place.column),
         std::string(name) + " of " + std::to_string(r.fieldLength) + " characters cut to " +
             std::to_string(size - 1));
  }
  return place;
}

// The place of the character at offset within a field that began at place: on the field's
// first line unless a line end stands in front of it.
std::string PlaceIn(const Place& place, const char* field, size_t offset) {
  uint32_t line = place.line;
  uint32_t column = place.column;
  for (size_t i = 0; i < offset && field[i] != '\0'; ++i) {
    if (field[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return ScriptPlace(ScriptReader().path, line, column);
}

// One definition record, each field in a buffer of its size.
struct Definition {
  char groupTitle[RC_DEFINITION_SIZES[0]];
  char kind[RC_DEFINITION_SIZES[1]];
  char unused3[RC_DEFINITION_SIZES[2]];
  char title[RC_DEFINITION_SIZES[3]];
  char textD[RC_DEFINITION_SIZES[4]];
  char textA[RC_DEFINITION_SIZES[5]];
  char textC[RC_DEFINITION_SIZES[6]];
  char unused8[RC_DEFINITION_SIZES[7]];
  char textB[RC_DEFINITION_SIZES[8]];
  char window[RC_DEFINITION_SIZES[9]];
  Place places[RC_DEFINITION_FIELDS];
};

struct KeyEntry {
  char app[RC_KEY_SIZES[0]];
  char key[RC_KEY_SIZES[1]];
  char value[RC_KEY_SIZES[2]];
  Place place;  // of the application name
};

void ReadDefinition(HostFile script, Definition* d) {
  char* fields[RC_DEFINITION_FIELDS] = {d->groupTitle, d->kind,  d->unused3, d->title, d->textD,
                                        d->textA,      d->textC, d->unused8, d->textB, d->window};
  for (size_t i = 0; i < RC_DEFINITION_FIELDS; ++i) {
    d->places[i] =
        ReadNamedField(script, fields[i], RC_DEFINITION_SIZES[i],
                       // an end record's fields are ignored, cut or not
                       i > 0 && d->groupTitle[0] == '\0' ? nullptr : kDefinitionFieldNames[i]);
  }
}

void ReadKeyEntry(HostFile script, KeyEntry* e) {
  e->place = ReadNamedField(script, e->app, RC_KEY_SIZES[0], kKeyFieldNames[0]);
  const char* key = e->app[0] == '\0' ? nullptr : kKeyFieldNames[1];
  ReadNamedField(script, e->key, RC_KEY_SIZES[1], key);
  ReadNamedField(script, e->value, RC_KEY_SIZES[2],
                 e->app[0] == '\0' ? nullptr : kKeyFieldNames[2]);
}

// True when the group already holds a program titled exactly title. False also when its
// title list could not be had: *listed tells the two apart.
bool GroupHasTitle(uint32_t profile, EntryHandle group, const char* title, bool* listed) {
  *listed = false;
  uint32_t count = 0;
  const uint32_t needed = ReadTitles(profile, group, nullptr, 0, &count);
  if (needed == 0) {
    *listed = true;  // no programs
    return false;
  }
  HostBlock titles;
  if (!HostResizeBlock(titles, needed)) return false;
  const uint32_t got = ReadTitles(profile, group, titles.data(), needed, &count);
  *listed = true;
  if (got == 0) return false;
  for (uint32_t i = 0; i < count; ++i) {
    TitleRecord record;
    if (TitleRecordAt(titles.data(), got, i, &record) && std::strcmp(record.title, title) == 0) {
      return true;
    }
  }
  return false;
}

// Why the insert just made failed, in words: the first code the program-list client passed
// to the error hook (the record was cleared right before the insert).
const char* InsertFailureReason() {
  const std::vector<ErrorHookCall> calls = ErrorHookRecord();
  if (calls.empty()) return "the group's list could not be written";
  static const struct {
    uint16_t code;
    const char* text;
  } kTexts[] = {
      {PRF_PL_BAD_TITLE,
       "the title holds a backslash, tab, line feed, carriage return, "
       "form feed or backspace"},
      {PRF_PL_BAD_CATEGORY, "the kind is not a program kind"},
      {PRF_PL_PROTECTED, "the group is protected"},
      {PRF_NO_SPACE, "the group's list is full"},
      {PRF_PL_DUPLICATE_TITLE, "the group holds a program of that title"},
      {PRF_PL_BAD_GROUP, "the group is not in the program list"},
      {PRF_PL_BAD_POINTER, "no title"},
      {PRF_PL_NO_MEMORY, "not enough memory"},
      {PRF_NO_MEMORY, "not enough memory"},
      {PRF_PL_LOCK_FAILED, "the program list is locked"},
      {PRF_PL_WRITE_FAILED, "a write to the file failed"},
      {PRF_WRITE_FAILED, "a write to the file failed"},
      {PRF_FILE_IO_FAILED, "a read of the file failed"},
  };
  for (const auto& t : kTexts) {
    if (t.code == calls.front().code) return t.text;
  }
  return "program-list error";
}

[[nodiscard]] int AddDefinition(uint32_t profile, EntryHandle group, const char* groupTitle,
                                const Definition& d) {
  bool listed = false;
  if (GroupHasTitle(profile, group, d.title, &listed) || !listed) return MSG_SUCCESS;

  ProgramInfo info;
  info.length = PROGRAM_INFO_FIXED_SIZE;
  if (!ParseProgramKind(d.kind, &info.category, &info.visibility)) {
    const FieldFault fault = ProgramKindFault(d.kind);
    return FailAt(MSG_RC_ERROR, PlaceIn(d.places[1], d.kind, fault.offset), fault.reason);
  }
  WindowField window;
  if (!ParseWindowField(d.window, &window)) {
    const FieldFault fault = WindowFieldFault(d.window);
    return FailAt(MSG_RC_ERROR, PlaceIn(d.places[9], d.window, fault.offset), fault.reason);
  }
  info.title = d.title;
  info.textA = d.textA;
  info.textB = d.textB;
  info.textC = d.textC;
  info.textD = d.textD;
  info.textList = nullptr;
  info.window.flags = window.stateBits;
  info.window.height = window.height;
  info.window.width = window.width;
  info.window.y = window.y;
  info.window.x = window.x;
  // An insert the list's rules refuse skips the definition; the run goes on, and a warning
  // names it at the field in question: the kind for a kind the list does not take, else
  // the title. One that failed in the host or the engine ends the run.
  ClearEngineReason();
  if (InsertProgramCompact(profile, &info, group) == 0) {
    if (ListFailureIsFault()) {
      return ListFailure(MSG_INI_ERROR,
                         "cannot add program \"" + std::string(d.title) + "\" to the group \"" +
                             groupTitle + "\" in " + ProfilePathOfRun(),
                         ScriptPlace(ScriptReader().path, d.places[3].line, d.places[3].column));
    }
    const std::vector<ErrorHookCall> calls = ErrorHookRecord();
    const Place& place =
        !calls.empty() && calls.front().code == PRF_PL_BAD_CATEGORY ? d.places[1] : d.places[3];
    Warn(WarningKind::kProgramSkipped, ScriptPlace(ScriptReader().path, place.line, place.column),
         std::string("program \"") + d.title + "\" not added to the group \"" + groupTitle +
             "\": " + InsertFailureReason());
  }
  return MSG_SUCCESS;
}

[[nodiscard]] int WriteKeyEntry(uint32_t profile, const char* profilePath, const KeyEntry& e) {
  if (!ScriptReader().replaceMode) {
    uint32_t size = 0;
    if (QueryProfileSize(profile, e.app, e.key, &size) != 0 && size != 0) return MSG_SUCCESS;
  }
  ClearEngineReason();
  if (WriteProfileString(profile, e.app, e.key, e.value) == 0) {
    const std::string reason = EngineReason(profilePath);
    return FailAt(MSG_INI_ERROR, ScriptPlace(ScriptReader().path, e.place.line, e.place.column),
                  "cannot write key \"" + std::string(e.key) + "\" of application \"" + e.app +
                      "\" into " + profilePath + (reason.empty() ? std::string() : ": " + reason));
  }
  return MSG_SUCCESS;
}

}  // namespace

namespace {

[[nodiscard]] int FailRead(const char* path) {
  return Fail(MSG_RC_ERROR, std::string(path) + ": a read of the RC script failed: " +
                                HostErrorName(ScriptReader().readError));
}

}  // namespace

int RunRcScript(uint32_t profile, uint16_t profileState, const char* path) {
  HostFile script = HOST_NO_FILE;
  if (!OpenScript(path, &script)) {
    if (const int ended = ScriptReader().ended) return ended;
    // A script that is empty or is not there (any more) does nothing; one that is there but
    // cannot be opened or read is a failure of the host, not an empty script.
    const HostError openError = ScriptReader().openError;
    if (openError != HOST_OK && openError != HOST_FILE_NOT_FOUND &&
        openError != HOST_PATH_NOT_FOUND) {
      return Fail(MSG_RC_ERROR, std::string(path) + ": the RC script cannot be opened: " +
                                    HostErrorName(openError));
    }
    if (ScriptReader().readFailed) return FailRead(path);
    return MSG_SUCCESS;
  }

  EntryHandle group = 0;
  bool groupKnown = false;
  char groupTitle[RC_DEFINITION_SIZES[0]] = {};  // as the first definition names it
  for (;;) {
    Definition d;
    ReadDefinition(script, &d);
    if (d.groupTitle[0] == '\0') break;
    if (!groupKnown) {
      ClearEngineReason();
      group = EnsureGroup(profile, d.groupTitle, 0);
      if (group == 0) {
        const std::string reason = EngineReason(ProfilePathOfRun());
        return FailAt(MSG_INI_ERROR, ScriptPlace(path, d.places[0].line, d.places[0].column),
                      "cannot find or create the group \"" + std::string(d.groupTitle) + "\"" +
                          (reason.empty() ? std::string() : ": " + reason));
      }
      groupKnown = true;
      std::memcpy(groupTitle, d.groupTitle, sizeof groupTitle);
    }
    if (const int ended = AddDefinition(profile, group, groupTitle, d)) return ended;
  }
  for (;;) {
    KeyEntry e;
    ReadKeyEntry(script, &e);
    if (e.app[0] == '\0') break;
    if (const int ended = WriteKeyEntry(profile, ProfilePathOfRun(), e)) return ended;
  }
  // A read that failed part way ended the script early: what was read is written (nothing
  // is rolled back), and the run says that the script was not used whole.
  if (ScriptReader().readFailed) {
    HostClose(script);
    return FailRead(path);
  }
  if (profileState != PROFILE_STATE_NEW_FILE) {
    if (const int ended = FixModuleLists(profile)) return ended;
  }
  // A close that fails is not looked at: the script was read whole.
  HostClose(script);
  return MSG_SUCCESS;
}

}  // namespace profkit
