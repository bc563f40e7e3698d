#include "profgen/rc_script.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/host_memory.h"
#include "profgen/messages.h"
#include "profgen/module_lists.h"
#include "profgen/profile_state.h"
#include "profgen/rc_fields.h"
#include "profgen/script_reader.h"
#include "profile/service/error_hook.h"
#include "profile/service/profile_service.h"
#include "proglist/proglist.h"

namespace {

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
};

struct KeyEntry {
  char app[RC_KEY_SIZES[0]];
  char key[RC_KEY_SIZES[1]];
  char value[RC_KEY_SIZES[2]];
};

void ReadDefinition(HostFile script, Definition* d) {
  char* fields[RC_DEFINITION_FIELDS] = {d->groupTitle, d->kind,  d->unused3, d->title, d->textD,
                                        d->textA,      d->textC, d->unused8, d->textB, d->window};
  for (size_t i = 0; i < RC_DEFINITION_FIELDS; ++i) {
    ReadField(script, fields[i], RC_DEFINITION_SIZES[i]);
  }
}

void ReadKeyEntry(HostFile script, KeyEntry* e) {
  ReadField(script, e->app, RC_KEY_SIZES[0]);
  ReadField(script, e->key, RC_KEY_SIZES[1]);
  ReadField(script, e->value, RC_KEY_SIZES[2]);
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

void AddDefinition(uint32_t profile, EntryHandle group, const char* groupTitle,
                   const Definition& d) {
  bool listed = false;
  if (GroupHasTitle(profile, group, d.title, &listed) || !listed) return;

  ProgramInfo info;
  info.length = PROGRAM_INFO_FIXED_SIZE;
  if (!ParseProgramKind(d.kind, &info.category, &info.visibility)) ErrorExit(MSG_RC_ERROR);
  WindowField window;
  if (!ParseWindowField(d.window, &window)) ErrorExit(MSG_RC_ERROR);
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
  // A failed insert skips the definition; the run goes on, and says so on standard error.
  ClearErrorHookRecord();
  if (InsertProgramCompact(profile, &info, group) == 0) {
    std::fprintf(stderr, "profgen: %s: \"%s\": %s\n", groupTitle, d.title, InsertFailureReason());
  }
}

void WriteKeyEntry(uint32_t profile, const KeyEntry& e) {
  if (!ScriptReader().replaceMode) {
    uint32_t size = 0;
    if (QueryProfileSize(profile, e.app, e.key, &size) != 0 && size != 0) return;
  }
  if (WriteProfileString(profile, e.app, e.key, e.value) == 0) ErrorExit(MSG_INI_ERROR);
}

}  // namespace

bool RunRcScript(uint32_t profile, const char* path) {
  HostFile script = HOST_NO_FILE;
  if (!OpenScript(path, &script)) {
    // A script that is empty or does not open does nothing; one that cannot be read is an
    // error, not an empty script.
    if (ScriptReader().readFailed) ErrorExit(MSG_RC_ERROR);
    return false;
  }

  EntryHandle group = 0;
  bool groupKnown = false;
  char groupTitle[RC_DEFINITION_SIZES[0]] = {};  // as the first definition names it
  for (;;) {
    Definition d;
    ReadDefinition(script, &d);
    if (d.groupTitle[0] == '\0') break;
    if (!groupKnown) {
      group = EnsureGroup(profile, d.groupTitle, 0);
      if (group == 0) ErrorExit(MSG_INI_ERROR);
      groupKnown = true;
      std::memcpy(groupTitle, d.groupTitle, sizeof groupTitle);
    }
    AddDefinition(profile, group, groupTitle, d);
  }
  for (;;) {
    KeyEntry e;
    ReadKeyEntry(script, &e);
    if (e.app[0] == '\0') break;
    WriteKeyEntry(profile, e);
  }
  // A read that failed part way ended the script early: what was read is written (nothing
  // is rolled back), and the run says that the script was not used whole.
  if (ScriptReader().readFailed) {
    HostClose(script);
    ErrorExit(MSG_RC_ERROR);
  }
  if (Service().profileState != PROFILE_STATE_NEW_FILE) FixModuleLists(profile);
  return HostClose(script) == HOST_OK;
}
