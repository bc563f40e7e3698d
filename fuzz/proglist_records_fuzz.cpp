// Fuzz target: the program list's readers of stored values on arbitrary bytes.
//
// Description records ("PibEntry" values), entry lists ("ProgramEntry" values) and
// ProgramInfo buffers come from profile files, so whatever their bytes hold, nothing may
// hang, crash or touch memory outside its buffers (built with sanitizers). Every piece of
// the input is copied into a heap block of exactly its size, so that a read past the end
// meets the redzone. The input:
//
//   byte 0      mode: bit 0 set also runs the operations on a profile file built from the
//               input (slower; the pure decoders always run)
//   bytes 1-2   N, the size of the buffer FillProgramInfo fills (little-endian)
//   bytes 3-4   length of the root list piece, bytes 5-6 length of the group list piece
//   the rest    root list, group list, then the description record (each piece cut to
//               what is there); the pure decoders also see the whole rest as one value
//
// What must hold:
//   - FillProgramInfo answers 0, PRF_PL_BAD_FORMAT or PRF_BUFFER_TOO_SMALL; on success the
//     buffer decodes (DecodeProgramInfo) inside the bytes it says it used, has a title, and
//     the record WriteProgramInfo would build from it is no longer than those bytes less 6;
//     bytes 0-3 of the buffer (the caller's length field) are never written;
//   - list helpers keep to the whole entries: FindEntry finds an entry's own handle at or
//     before it, FreeEntryNumber gives a number in 1..count+1 that no entry uses,
//     NextGroupHandle (count <= 978) a group 1..999 with entry number 0 that no entry has;
//   - on a profile: every ReadTitles buffer holds count readable records, a successful
//     conversion leaves every listed program of a walked group with a current record, a
//     program that InsertProgram adds is listed under the handle it returned, and the file
//     still passes the structural check.
// tests/proglist/proglist_fuzz_replay_test.cpp runs this same entry point over generated
// inputs in the ordinary test build.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "profile/store/store_check.h"
#include "proglist/proglist.h"
#include "tests/support/engine_inside.h"

using namespace profkit;

namespace {

constexpr size_t kMaxInput = 7 + 65535;  // a stored value's limit, for all three pieces
constexpr size_t kEntriesLookedUp = 64;  // FindEntry checks on the first entries only

void Require(bool condition) {
  if (!condition) std::abort();
}

// A heap copy of exactly n bytes.
std::unique_ptr<uint8_t[]> Copy(const uint8_t* data, size_t n) {
  auto out = std::make_unique<uint8_t[]>(n == 0 ? 1 : n);
  if (n != 0) std::memcpy(out.get(), data, n);
  return out;
}

uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Every non-null reference of a decoded ProgramInfo lies inside [buffer + 64, buffer + used).
void RequireInside(const ProgramInfo& info, const uint8_t* buffer, uint32_t used) {
  const char* lo = reinterpret_cast<const char*>(buffer) + PROGRAM_INFO_FIXED_SIZE;
  const char* hi = reinterpret_cast<const char*>(buffer) + used;
  for (const char* t : {info.title, info.textA, info.textB, info.textC, info.textD}) {
    if (t == nullptr) continue;
    Require(t >= lo && t + std::strlen(t) < hi);
  }
  if (info.textList != nullptr) {
    Require(info.textList >= lo && info.textList + StringListLength(info.textList) <= hi);
  }
}

void FuzzFill(const uint8_t* record, size_t length, uint32_t n) {
  if (n == 0) return;
  auto rec = Copy(record, length);
  auto buffer = std::make_unique<uint8_t[]>(n);
  std::memset(buffer.get(), 0xA5, n);
  uint32_t size = n;
  const uint16_t rc =
      FillProgramInfo(rec.get(), static_cast<uint32_t>(length), buffer.get(), &size);
  Require(rc == PRF_OK || rc == PRF_PL_BAD_FORMAT || rc == PRF_BUFFER_TOO_SMALL);
  if (n >= 4) {
    for (int i = 0; i < 4; ++i) Require(buffer[i] == 0xA5);
  }
  if (rc != PRF_OK) return;
  Require(size >= PROGRAM_INFO_FIXED_SIZE && size <= n);
  ProgramInfo info;
  Require(DecodeProgramInfo(buffer.get(), size, &info));
  Require(info.title != nullptr);
  RequireInside(info, buffer.get(), size);
  if (!IsDiskPrgRecord(rec.get(), static_cast<uint32_t>(length))) {
    Require(info.category <= 4);
  }
  // Each string was placed with its terminator, so the record built from it is no longer
  // than the header plus the bytes placed after the fixed part.
  Require(ProgramRecordSize(info) + 6 <= size);
}

void FuzzRecordDecoders(const uint8_t* data, size_t length) {
  auto v = Copy(data, length);
  const auto n = static_cast<uint32_t>(length);
  DiskPrgRecord d;
  if (DecodeDiskPrgRecord(v.get(), n, &d)) {
    for (StringSpan s : {d.title, d.textD, d.textA, d.textB, d.textC, d.textList}) {
      // An absent string (length 0) may keep any offset; it is never followed.
      Require(s.length == 0 || uint32_t{s.offset} + s.length <= n);
    }
    Require(d.title.length != 0);
  }
  Pib190Record r;
  if (DecodePib190Record(v.get(), n, &r)) {
    Require(n >= PIB190_FIXED_SIZE + uint32_t{r.textListLength} + r.textBLength);
    Require(std::strlen(r.title) < PIB190_TITLE_SIZE && std::strlen(r.textC) < PIB190_TEXT_SIZE);
  }
  ProgramInfo info;
  if (DecodeProgramInfo(v.get(), n, &info) && info.title != nullptr) {
    const char* hi = reinterpret_cast<const char*>(v.get()) + n;
    Require(info.title + std::strlen(info.title) < hi);
  }
  TitleRecord t;
  for (uint32_t i = 0; i <= n / TITLE_RECORD_SIZE; ++i) {
    if (!TitleRecordAt(v.get(), n, i, &t)) continue;
    Require(t.title + std::strlen(t.title) < reinterpret_cast<const char*>(v.get()) + n);
  }
}

void FuzzListHelpers(const uint8_t* data, size_t length) {
  auto list = Copy(data, length);
  const size_t count = length / LIST_ENTRY_SIZE;
  for (size_t i = 0; i < count && i < kEntriesLookedUp; ++i) {
    const uint8_t* e = ListEntryAt(list.get(), i);
    const int at = FindEntry(list.get(), count, ListEntryHandle(e));
    Require(at >= 0 && static_cast<size_t>(at) <= i);
    Require(ListEntryTitleLength(e) <= TITLE_MAX);
    uint8_t again[LIST_ENTRY_SIZE];
    EncodeListEntry(DecodeListEntry(e), again);
    Require(std::memcmp(again, e, LIST_ENTRY_SIZE) == 0);
  }
  const uint16_t free = FreeEntryNumber(list.get(), count);
  Require(free >= 1 && free <= count + 1);
  for (size_t i = 0; i < count; ++i) Require(U16(ListEntryAt(list.get(), i)) != free);
  if (count <= 978) {
    const EntryHandle h = NextGroupHandle(list.get(), count);
    Require(EntryNumberOf(h) == 0 && GroupNumberOf(h) >= 1 && GroupNumberOf(h) <= 999);
    Require(FindEntry(list.get(), count, h) < 0);
  }
}

// --- on a profile ------------------------------------------------------------------------------

std::string FuzzPath() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/profkit_proglist_fuzz_" +
         std::to_string(::getpid()) + ".ini";
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  uint8_t chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) != 0)
    out.insert(out.end(), chunk, chunk + got);
  std::fclose(f);
  return out;
}

void Put(uint32_t p, const char* app, const char* key, const uint8_t* data, size_t n) {
  auto v = Copy(data, n);
  WriteProfileData(p, app, key, v.get(), static_cast<uint32_t>(n));
}

// All titles under handle through the two calls; each record must be readable.
std::vector<TitleRecord> Titles(uint32_t p, EntryHandle handle, std::vector<uint8_t>* storage) {
  uint32_t count = 0;
  const uint32_t needed = ReadTitles(p, handle, nullptr, 0, &count);
  std::vector<TitleRecord> out;
  if (needed == 0) return out;
  storage->assign(needed, 0);
  const uint32_t used = ReadTitles(p, handle, storage->data(), needed, &count);
  // The smallest list, one record with an empty title, is 17 bytes, and that is taken.
  Require(needed >= 17);
  Require(used == needed);
  for (uint32_t i = 0; i < count; ++i) {
    TitleRecord r;
    Require(TitleRecordAt(storage->data(), needed, i, &r));
    out.push_back(r);
  }
  return out;
}

void ReadRecord(uint32_t p, EntryHandle program) {
  char app[GROUP_APP_NAME_SIZE];
  char key[PIB_KEY_NAME_SIZE];
  GroupAppName(GroupNumberOf(program), app);
  PibKeyName(EntryNumberOf(program), key);
  uint32_t size = 0;
  if (ReadProgramInfo(p, app, key, nullptr, &size) != PRF_OK) return;
  for (uint32_t n : {size, uint32_t{65535}}) {
    auto buffer = std::make_unique<uint8_t[]>(n);
    uint32_t cell = n;
    const uint16_t rc = ReadProgramInfo(p, app, key, buffer.get(), &cell);
    if (rc != PRF_OK) continue;
    ProgramInfo info;
    Require(DecodeProgramInfo(buffer.get(), cell, &info));
  }
}

// After a successful conversion every program listed under a walked group (category with
// bit 0 or bit 2) has a description record in the current form.
void RequireConverted(uint32_t p) {
  std::vector<uint8_t> groups, programs;
  for (const TitleRecord& g : Titles(p, TOP_LEVEL_HANDLE, &groups)) {
    if ((g.category & 5) == 0) continue;
    for (const TitleRecord& r : Titles(p, g.handle, &programs)) {
      char app[GROUP_APP_NAME_SIZE];
      char key[PIB_KEY_NAME_SIZE];
      GroupAppName(GroupNumberOf(r.handle), app);
      PibKeyName(EntryNumberOf(r.handle), key);
      uint8_t mark[2] = {0, 0};
      uint32_t length = sizeof mark;
      Require(QueryProfileData(p, app, key, mark, &length) == 1 && length == 2);
      Require(mark[0] == 0xFF && mark[1] == 0xFF);
    }
  }
}

void FuzzOnProfile(const uint8_t* root, size_t rootLength, const uint8_t* group, size_t groupLength,
                   const uint8_t* record, size_t recordLength) {
  ResetProfileService();
  if (!StartProfileEngine()) return;
  InstallProgramListHandlers();
  SetServiceOptions(SERVICE_OPTION_WRITE_THROUGH, 0);
  const std::string path = FuzzPath();
  std::remove(path.c_str());
  const uint32_t p = OpenProfile(0, path.c_str());
  if (p == 0) return;

  // The root list; the group list under the group of its first entry (else group 1); the
  // record under the first few entry numbers of the group list.
  char app[GROUP_APP_NAME_SIZE];
  GroupAppName(0, app);
  if (rootLength != 0) Put(p, app, PROGRAM_LIST_KEY, root, rootLength);
  const uint16_t g = rootLength >= 4 ? U16(root + 2) : 1;
  GroupAppName(g, app);
  if (groupLength != 0) Put(p, app, PROGRAM_LIST_KEY, group, groupLength);
  for (size_t i = 0; i < groupLength / LIST_ENTRY_SIZE && i < 3; ++i) {
    char key[PIB_KEY_NAME_SIZE];
    PibKeyName(U16(group + i * LIST_ENTRY_SIZE), key);
    Put(p, app, key, record, recordLength);
  }

  std::vector<uint8_t> groups, programs, scratch;
  std::vector<TitleRecord> top = Titles(p, TOP_LEVEL_HANDLE, &groups);
  Titles(p, DEFAULT_GROUP_HANDLE, &scratch);
  for (size_t i = 0; i < top.size() && i < 3; ++i) {
    std::vector<TitleRecord> inGroup = Titles(p, top[i].handle, &programs);
    for (size_t k = 0; k < inGroup.size() && k < 3; ++k) {
      Titles(p, inGroup[k].handle, &scratch);
      ReadRecord(p, inGroup[k].handle);
    }
  }

  if (ConvertProgramList(p) == 1) RequireConverted(p);
  FixMainUtilities(p);

  ProgramInfo info;
  info.title = "Fuzzed";
  const EntryHandle added = InsertProgram(p, &info, DEFAULT_GROUP_HANDLE);
  if (added != 0) {
    uint32_t count = 0;
    Require(ReadTitles(p, added, nullptr, 0, &count) != 0 && count == 1);
    ReadRecord(p, added);
  }
  top = Titles(p, TOP_LEVEL_HANDLE, &groups);
  if (!top.empty()) {
    std::vector<TitleRecord> inGroup = Titles(p, top[0].handle, &programs);
    if (!inGroup.empty()) {
      info.title = "Renamed";
      AlterEntry(p, inGroup[0].handle, &info);
      DropProgram(p, inGroup[0].handle);
    }
    ProgramInfo groupInfo;
    groupInfo.category = PROG_GROUP;
    groupInfo.title = "Group";
    AlterEntry(p, top[0].handle, &groupInfo);
  }
  char title[] = "New group";
  EnsureGroup(p, title, 0);
  Titles(p, TOP_LEVEL_HANDLE, &groups);

  CloseProfile(p);
  const std::vector<uint8_t> bytes = ReadFile(path);
  std::remove(path.c_str());
  Require(CheckProfileBytes(bytes.data(), bytes.size()).sound());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engine engine;  // the target's one engine, bound for each input
  const EngineScope bound(engine);
  if (size < 7 || size > kMaxInput) return 0;
  const uint8_t mode = data[0];
  const uint32_t n = U16(data + 1);
  size_t rootLength = U16(data + 3);
  size_t groupLength = U16(data + 5);
  const uint8_t* rest = data + 7;
  const size_t restLength = size - 7;

  FuzzRecordDecoders(rest, restLength);
  FuzzListHelpers(rest, restLength);

  rootLength = std::min(rootLength, restLength);
  groupLength = std::min(groupLength, restLength - rootLength);
  const uint8_t* group = rest + rootLength;
  const uint8_t* record = group + groupLength;
  const size_t recordLength = restLength - rootLength - groupLength;
  FuzzFill(record, recordLength, n);
  FuzzListHelpers(rest, rootLength);
  FuzzListHelpers(group, groupLength);
  if (mode & 1) FuzzOnProfile(rest, rootLength, group, groupLength, record, recordLength);
  return 0;
}
