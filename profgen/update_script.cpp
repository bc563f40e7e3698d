#include "profgen/update_script.h"

#include <cstring>
#include <string>

#include "host/host_error_name.h"
#include "host/host_memory.h"
#include "profgen/diagnostics.h"
#include "profgen/engine_reason.h"
#include "profgen/list_failure.h"
#include "profgen/messages.h"
#include "profgen/script_reader.h"
#include "proglist/proglist.h"

namespace profkit {

namespace {

// Makes a change of the list: one the list's rules refuse does nothing, one that failed in
// the host or the engine ends the command with message 3 (list_failure.h).
template <typename Change>
[[nodiscard]] int ChangeOrFail(const std::string& what, Change change) {
  ClearEngineReason();
  if (change() == 0 && ListFailureIsFault()) {
    return ListFailure(MSG_UPDATE_ERROR, std::string(ProfilePathOfRun()) + ": " + what);
  }
  return MSG_SUCCESS;
}

// "TITLE", quoted, for the lines of a failed change.
std::string Quoted(const char* title) {
  return "\"" + std::string(title) + "\"";
}

constexpr size_t kRenameFields = 2;
constexpr size_t kUpdateFields = 3;

// A table of records of fields texts of UPDATE_FIELD_SIZE bytes each, in one block.
struct RecordTable {
  HostBlock block;
  size_t fields = 0;
  size_t count = 0;  // records the block holds, the end record included

  char* Field(size_t record, size_t field) {
    return reinterpret_cast<char*>(block.data()) + (record * fields + field) * UPDATE_FIELD_SIZE;
  }
};

// The titles of a list (all groups, or the programs of a group) as ReadTitles gives them.
struct TitleList {
  HostBlock block;
  uint32_t size = 0;
  uint32_t count = 0;

  // The handle of the first entry titled exactly title; false when there is none.
  bool Find(const char* title, EntryHandle* handle) const {
    for (uint32_t i = 0; i < count; ++i) {
      TitleRecord record;
      if (TitleRecordAt(block.data(), size, i, &record) && std::strcmp(record.title, title) == 0) {
        *handle = record.handle;
        return true;
      }
    }
    return false;
  }
};

// Opens the script for a pass into *script; the counting pass reads it quietly, so that each
// warning comes once, from the data pass.
[[nodiscard]] int OpenOrFail(const char* path, bool quiet, HostFile* script) {
  if (!OpenScript(path, script)) {
    if (const int ended = ScriptReader().ended) return ended;
    const ScriptReaderState& r = ScriptReader();
    std::string why = r.openError != HOST_OK
                          ? std::string("cannot open: ") + HostErrorName(r.openError)
                      : r.readFailed ? std::string("a read failed: ") + HostErrorName(r.readError)
                                     : std::string("empty file");
    return Fail(MSG_UPDATE_ERROR, std::string(path) + ": update script: " + why);
  }
  ScriptReader().quiet = quiet;
  return MSG_SUCCESS;
}

// Ends a pass. A read that failed during it ended the pass early: the command ends with
// message 3 before the tables it filled are used.
[[nodiscard]] int CloseOrFail(HostFile script, const char* path) {
  const bool readFailed = ScriptReader().readFailed;
  const HostError readError = ScriptReader().readError;
  const HostError closed = HostClose(script);
  if (readFailed) {
    return Fail(MSG_UPDATE_ERROR,
                std::string(path) + ": update script: a read failed: " + HostErrorName(readError));
  }
  if (closed != HOST_OK) {
    return Fail(MSG_UPDATE_ERROR,
                std::string(path) + ": update script: cannot close: " + HostErrorName(closed));
  }
  return MSG_SUCCESS;
}

// Counting pass over one section: records of fields fields, the end record included.
size_t CountSection(HostFile script, size_t fields) {
  size_t count = 0;
  for (;;) {
    char first[UPDATE_FIELD_SIZE];
    char other[UPDATE_COUNT_FIELD_SIZE];
    ReadField(script, first, sizeof first);
    for (size_t f = 1; f < fields; ++f) ReadField(script, other, sizeof other);
    ++count;
    if (first[0] == '\0') return count;
  }
}

[[nodiscard]] int ObtainTable(RecordTable* table, size_t fields, size_t count) {
  table->fields = fields;
  table->count = count;
  if (!HostResizeBlock(table->block, count * fields * UPDATE_FIELD_SIZE)) {
    return Fail(MSG_NO_MEMORY, std::string(ScriptReader().path) +
                                   ": not enough memory for a table of " + std::to_string(count) +
                                   " records");
  }
  return MSG_SUCCESS;
}

// Data pass over one section, up to and with its end record. The table was sized by the
// counting pass over the same file; should the file have grown in between, the last record
// the table holds is made its end record.
void ReadSection(HostFile script, RecordTable* table) {
  for (size_t r = 0; r < table->count; ++r) {
    for (size_t f = 0; f < table->fields; ++f) {
      ReadField(script, table->Field(r, f), UPDATE_FIELD_SIZE);
      const ScriptReaderState& reader = ScriptReader();
      if (reader.fieldLength > UPDATE_FIELD_SIZE - 1 && table->Field(r, 0)[0] != '\0') {
        Warn(WarningKind::kFieldCut, ScriptPlace(reader.path, reader.fieldLine, reader.fieldColumn),
             "title of " + std::to_string(reader.fieldLength) + " characters cut to " +
                 std::to_string(UPDATE_FIELD_SIZE - 1) + " before it is compared");
      }
    }
    if (table->Field(r, 0)[0] == '\0') return;
  }
  table->Field(table->count - 1, 0)[0] = '\0';
}

// Lists the titles of handle's list (TOP_LEVEL_HANDLE: the groups; a group: its programs).
// An empty list leaves *list empty; no memory for it ends the command with message 4.
[[nodiscard]] int ListTitles(uint32_t profile, EntryHandle handle, TitleList* list) {
  list->size = 0;
  list->count = 0;
  const uint32_t needed = ReadTitles(profile, handle, nullptr, 0, nullptr);
  if (needed == 0) return MSG_SUCCESS;
  if (!HostResizeBlock(list->block, needed)) {
    return Fail(MSG_NO_MEMORY, std::string(ProfilePathOfRun()) +
                                   ": not enough memory for a list of " + std::to_string(needed) +
                                   " bytes of titles");
  }
  uint32_t count = 0;
  const uint32_t got = ReadTitles(profile, handle, list->block.data(), needed, &count);
  if (got == 0) return MSG_SUCCESS;
  list->size = got;
  list->count = count;
  return MSG_SUCCESS;
}

[[nodiscard]] int RenameGroups(uint32_t profile, RecordTable& renames, const TitleList& groups) {
  for (size_t r = 0; renames.Field(r, 0)[0] != '\0'; ++r) {
    EntryHandle group = 0;
    if (!groups.Find(renames.Field(r, 0), &group)) continue;
    ProgramInfo info;
    info.length = PROGRAM_INFO_FIXED_SIZE;
    info.category = PROG_GROUP;
    info.visibility = SHE_VISIBLE;
    info.title = renames.Field(r, 1);
    if (const int ended = ChangeOrFail("cannot rename the group " + Quoted(renames.Field(r, 0)) +
                                           " to " + Quoted(renames.Field(r, 1)),
                                       [&] { return AlterEntry(profile, group, &info); })) {
      return ended;
    }
  }
  return MSG_SUCCESS;
}

// Gives the program its new title and keeps everything else its description holds.
[[nodiscard]] int RenameProgram(uint32_t profile, EntryHandle program, const char* groupTitle,
                                const char* oldTitle, const char* title) {
  char app[GROUP_APP_NAME_SIZE];
  char key[PIB_KEY_NAME_SIZE];
  GroupAppName(GroupNumberOf(program), app);
  PibKeyName(EntryNumberOf(program), key);
  uint8_t buffer[UPDATE_PROGRAM_INFO_SIZE] = {};
  uint32_t size = UPDATE_PROGRAM_INFO_SIZE;
  if (ReadProgramInfo(profile, app, key, buffer, &size) != 0) return MSG_SUCCESS;
  // The buffer form holds offsets; the record handed to AlterEntry holds pointers into it.
  ProgramInfo info;
  if (!DecodeProgramInfo(buffer, size, &info)) return MSG_SUCCESS;
  info.title = title;
  return ChangeOrFail("cannot rename the program " + Quoted(oldTitle) + " of the group " +
                          Quoted(groupTitle) + " to " + Quoted(title),
                      [&] { return AlterEntry(profile, program, &info); });
}

[[nodiscard]] int UpdatePrograms(uint32_t profile, RecordTable& updates, const TitleList& groups) {
  for (size_t r = 0; updates.Field(r, 0)[0] != '\0'; ++r) {
    EntryHandle group = 0;
    if (!groups.Find(updates.Field(r, 0), &group)) continue;
    TitleList programs;
    if (const int ended = ListTitles(profile, group, &programs)) return ended;
    EntryHandle program = 0;
    if (!programs.Find(updates.Field(r, 1), &program)) continue;
    const char* newTitle = updates.Field(r, 2);
    const int ended =
        newTitle[0] != '\0'
            ? RenameProgram(profile, program, updates.Field(r, 0), updates.Field(r, 1), newTitle)
            : ChangeOrFail("cannot remove the program " + Quoted(updates.Field(r, 1)) +
                               " from the group " + Quoted(updates.Field(r, 0)),
                           [&] { return DropProgram(profile, program); });
    if (ended != MSG_SUCCESS) return ended;
  }
  return MSG_SUCCESS;
}

}  // namespace

int RunUpdateScript(uint32_t profile, const char* path) {
  HostFile script = HOST_NO_FILE;
  if (const int ended = OpenOrFail(path, true, &script)) return ended;
  const size_t renameCount = CountSection(script, kRenameFields);
  const size_t updateCount = CountSection(script, kUpdateFields);
  if (const int ended = CloseOrFail(script, path)) return ended;

  RecordTable renames;
  RecordTable updates;
  if (const int ended = ObtainTable(&renames, kRenameFields, renameCount)) return ended;
  if (const int ended = ObtainTable(&updates, kUpdateFields, updateCount)) return ended;

  if (const int ended = OpenOrFail(path, false, &script)) return ended;
  ReadSection(script, &renames);
  ReadSection(script, &updates);
  if (const int ended = CloseOrFail(script, path)) return ended;

  TitleList groups;
  if (const int ended = ListTitles(profile, TOP_LEVEL_HANDLE, &groups)) return ended;
  if (const int ended = RenameGroups(profile, renames, groups)) return ended;
  // The program updates see the groups' new titles.
  if (const int ended = ListTitles(profile, TOP_LEVEL_HANDLE, &groups)) return ended;
  return UpdatePrograms(profile, updates, groups);
}

}  // namespace profkit
