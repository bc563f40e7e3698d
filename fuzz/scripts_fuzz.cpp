// Fuzz target: PROFGEN's two scripts on arbitrary script bytes, over a small existing
// profile.
//
// The profile (group "Tools" holding "Editor" and "Shell", the three module lists, a key)
// is built once through the profile service and copied afresh for every input; the input
// is the script, with the start keyword put in front when it does not lie within the first
// block (a script without it only ends the run with message 1). As PROFGEN runs them on a
// profile that existed before the run, the input is read first as the update script and
// then as the RC script; the error exit is caught through its test hook. Whatever the
// bytes hold:
//   - the update script returns, or ends with message 1, 3 or 4;
//   - the RC script returns, or ends with message 1 or 2;
//   - the profile closes, and the file passes the structural check;
//   - the groups it held are all still there (the RC script adds at most one), and every
//     group lists its programs.
// tests/profgen/scripts_fuzz_replay_test.cpp runs this entry point over generated scripts
// in the ordinary test build.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/nls.h"
#include "host/host_file.h"
#include "profgen/messages.h"
#include "profgen/profile_state.h"
#include "profgen/rc_script.h"
#include "profgen/script_reader.h"
#include "profgen/update_script.h"
#include "profile/store/store_check.h"
#include "proglist/proglist.h"
#include "tests/support/engine_inside.h"

using namespace profkit;

namespace {

constexpr size_t kMaxInput = 1 << 16;

void Require(bool condition) {
  if (!condition) std::abort();
}

std::string FuzzPath(const char* suffix) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/profkit_scripts_fuzz_" +
         std::to_string(::getpid()) + suffix;
}

bool WriteAll(const std::string& path, const void* bytes, size_t size) {
  // A new file each time, not the old one cut to nothing: the file system then need not
  // flush the old blocks at the close, which made each input take a millisecond or more.
  std::remove(path.c_str());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  uint8_t chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
    out.insert(out.end(), chunk, chunk + n);
  std::fclose(f);
  return out;
}

// A fresh profile service, as the driver's start-up leaves it, with no sync per write.
void StartService() {
  ResetProfileService();
  Require(StartProfileEngine());
  SetServiceOptions(SERVICE_OPTION_WRITE_THROUGH, 0);
}

ProgramInfo Program(const char* title) {
  ProgramInfo info;
  info.category = PROG_VX;
  info.title = title;
  info.textA = "prog.exe";
  info.textB = "";
  info.textC = "C:\\";
  info.textD = "";
  return info;
}

// The profile every input starts from, as file bytes.
std::vector<uint8_t> SeedProfile(const std::string& path) {
  std::remove(path.c_str());
  StartService();
  const uint32_t h = OpenProfile(0, path.c_str());
  Require(h != 0);
  Require(WriteProfileString(h, "VX_INFO", "Version", "2.1") == 1);
  char tools[] = "Tools";
  const EntryHandle group = EnsureGroup(h, tools, 0);
  Require(group != 0);
  ProgramInfo editor = Program("Editor");
  ProgramInfo shell = Program("Shell");
  Require(InsertProgram(h, &editor, group) != 0);
  Require(InsertProgram(h, &shell, group) != 0);
  Require(WriteProfileString(h, "SYS_DLLS", "LoadOneTime", "DEFNI HOLMRAD X") == 1);
  Require(WriteProfileString(h, "SYS_DLLS", "LoadPerProcess", "") == 1);
  Require(WriteProfileString(h, "SYS_DLLS", "Load", "VUK A JAND") == 1);
  Require(WriteProfileString(h, "App", "Key", "old") == 1);
  Require(CloseProfile(h) == 1);
  return ReadAll(path);
}

// ReadTitles refuses a buffer of fewer than 18 bytes, while a list whose only title is
// empty needs 17; a buffer of at least 18 bytes reads every list.
constexpr uint32_t kSmallestTitleBuffer = 18;

std::vector<EntryHandle> Groups(uint32_t h) {
  std::vector<EntryHandle> groups;
  uint32_t count = 0;
  const uint32_t needed = ReadTitles(h, TOP_LEVEL_HANDLE, nullptr, 0, &count);
  if (needed == 0) return groups;
  std::vector<uint8_t> buffer(std::max(needed, kSmallestTitleBuffer));
  const uint32_t got =
      ReadTitles(h, TOP_LEVEL_HANDLE, buffer.data(), static_cast<uint32_t>(buffer.size()), &count);
  Require(got == needed);
  for (uint32_t i = 0; i < count; ++i) {
    TitleRecord r;
    Require(TitleRecordAt(buffer.data(), got, i, &r));
    groups.push_back(r.handle);
  }
  return groups;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engine engine;  // the target's one engine, bound for each input
  const EngineScope bound(engine);
  if (size > kMaxInput) return 0;
  static const std::string profilePath = FuzzPath(".ini");
  static const std::string scriptPath = FuzzPath(".rc");
  static const bool removedAtExit = [] {
    std::atexit([] {
      std::remove(FuzzPath(".ini").c_str());
      std::remove(FuzzPath(".rc").c_str());
    });
    return true;
  }();
  (void)removedAtExit;
  static const std::vector<uint8_t> seed = [] {
    InstallProgramListHandlers();
    return SeedProfile(profilePath);
  }();
  static const std::vector<EntryHandle> seedGroups = [] {
    StartService();
    const uint32_t h = OpenProfile(0, profilePath.c_str());
    std::vector<EntryHandle> groups = Groups(h);
    Require(CloseProfile(h) == 1);
    return groups;
  }();

  std::string script(reinterpret_cast<const char*>(data), size);
  const size_t firstBlock = size < SCRIPT_BLOCK_SIZE ? size : SCRIPT_BLOCK_SIZE;
  if (FindText(data, firstBlock, "STRINGTABLE") < 0) script.insert(0, "STRINGTABLE");
  if (!WriteAll(scriptPath, script.data(), script.size())) return 0;
  if (!WriteAll(profilePath, seed.data(), seed.size())) return 0;

  StartService();
  const uint32_t h = OpenProfile(0, profilePath.c_str());
  Require(h != 0);
  // Each script ends its run with its message, or goes on (0).
  const int updated = RunUpdateScript(h, scriptPath.c_str());
  Require(updated == MSG_SUCCESS || updated == MSG_INI_ERROR || updated == MSG_UPDATE_ERROR ||
          updated == MSG_NO_MEMORY);
  const int ran = RunRcScript(h, PROFILE_STATE_CURRENT, scriptPath.c_str());
  Require(ran == MSG_SUCCESS || ran == MSG_INI_ERROR || ran == MSG_RC_ERROR);
  // The scripts remove no group, and the RC script adds at most its one.
  const std::vector<EntryHandle> groups = Groups(h);
  Require(groups.size() >= seedGroups.size() && groups.size() <= seedGroups.size() + 1);
  for (size_t i = 0; i < seedGroups.size(); ++i) Require(groups[i] == seedGroups[i]);
  for (EntryHandle g : groups) {
    uint32_t count = 0;
    const uint32_t needed = ReadTitles(h, g, nullptr, 0, &count);
    if (needed == 0) continue;
    std::vector<uint8_t> buffer(std::max(needed, kSmallestTitleBuffer));
    Require(ReadTitles(h, g, buffer.data(), static_cast<uint32_t>(buffer.size()), &count) ==
            needed);
  }
  Require(CloseProfile(h) == 1);
  // The error exit leaves a script open, as the ending process would; close it.
  for (HostFile f = 1; f < 16; ++f) HostClose(f);

  const std::vector<uint8_t> after = ReadAll(profilePath);
  Require(CheckProfileBytes(after.data(), after.size()).sound());
  return 0;
}
