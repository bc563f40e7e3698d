// A fresh profile service with the program-list handlers installed and one open profile
// file in a private directory, plus verbs for the stored values the program list keeps.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_fault.h"
#include "host/host_signals.h"
#include "proglist/proglist.h"
#include "proglist/program_list_internal.h"
#include "service/profile_file_fixture.h"

namespace profkit {

// One TitleRecord as a plain value, for comparisons.
struct Title {
  EntryHandle handle = 0;
  uint8_t category = 0;
  uint8_t visibility = 0;
  std::string title;
  bool operator==(const Title&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Title& t) {
  return os << std::hex << "{0x" << t.handle << ", " << std::dec << int{t.category} << ", "
            << int{t.visibility} << ", \"" << t.title << "\"}";
}

class ProgramListTest : public ProfileFileTest {
 protected:
  uint32_t p = 0;

  void SetUp() override {
    ProfileFileTest::SetUp();
    HostFaultReset();
    SetAutostartProfile(PROFILE_USER, false);
    InstallProgramListHandlers();
    p = Open("p.ini");
    ASSERT_NE(p, 0u);
  }
  void TearDown() override {
    HostFaultReset();
    SetAutostartProfile(PROFILE_USER, false);
    ProfileFileTest::TearDown();
  }

  // The stored value of app/key; empty when missing (Has tells the two apart).
  Bytes Value(const std::string& app, const std::string& key) {
    Bytes out(65535);
    uint32_t length = static_cast<uint32_t>(out.size());
    if (QueryProfileData(p, app.c_str(), key.c_str(), out.data(), &length) == 0) return {};
    out.resize(length);
    return out;
  }
  bool Has(const std::string& app, const std::string& key) {
    uint32_t size = 0;
    return QueryProfileSize(p, app.c_str(), key.c_str(), &size) != 0;
  }
  bool HasApp(const std::string& app) {
    uint32_t size = 0;
    return QueryProfileSize(p, app.c_str(), nullptr, &size) != 0 && size != 0;
  }
  void Put(const std::string& app, const std::string& key, const Bytes& value) {
    ASSERT_EQ(WriteProfileData(p, app.c_str(), key.c_str(), value.data(),
                               static_cast<uint32_t>(value.size())),
              1u);
  }

  static std::string GroupApp(uint16_t n) {
    char name[GROUP_APP_NAME_SIZE];
    GroupAppName(n, name);
    return name;
  }
  static std::string PibKey(uint16_t n) {
    char name[PIB_KEY_NAME_SIZE];
    PibKeyName(n, name);
    return name;
  }
  Bytes RootList() { return Value(GroupApp(0), PROGRAM_LIST_KEY); }
  Bytes GroupList(uint16_t g) { return Value(GroupApp(g), PROGRAM_LIST_KEY); }

  // All titles under handle through the usual two calls; {} when there are none.
  std::vector<Title> Titles(EntryHandle handle) {
    uint32_t count = 0;
    uint32_t needed = ReadTitles(p, handle, nullptr, 0, &count);
    if (needed == 0) return {};
    Bytes buffer(needed);
    EXPECT_EQ(ReadTitles(p, handle, buffer.data(), needed, &count), needed);
    std::vector<Title> out;
    for (uint32_t i = 0; i < count; ++i) {
      TitleRecord r;
      EXPECT_TRUE(TitleRecordAt(buffer.data(), needed, i, &r));
      out.push_back(Title{r.handle, r.category, r.visibility, r.title});
    }
    return out;
  }

  EntryHandle Group(const char* title, uint8_t attribute = 0) {
    std::string t = title;
    return EnsureGroup(p, t.data(), attribute);
  }

  // A program with only a title, category PROG_DEFAULT, no position.
  EntryHandle AddProgram(EntryHandle group, const char* title, uint8_t category = PROG_DEFAULT) {
    ProgramInfo info;
    info.category = category;
    info.title = title;
    return InsertProgram(p, &info, group);
  }

  // Error cells passed to the hook since the last reset (word 0x6000), as their low 16 bits.
  static std::vector<uint16_t> CellCodes() {
    std::vector<uint16_t> codes;
    for (const ErrorHookCall& c : ErrorHookRecord()) {
      if (c.word == ERROR_CELL_WORD) codes.push_back(c.code);
    }
    return codes;
  }
  // The one error-cell code of the last request (0 when none), then the record is cleared.
  static uint16_t TakeCellCode() {
    std::vector<uint16_t> codes = CellCodes();
    ClearErrorHookRecord();
    return codes.empty() ? 0 : codes.back();
  }
};

// A stored ListEntry as hex: entry number, group number, category, visibility, title
// padded with zeros to 61 bytes.
inline Bytes EntryBytes(uint16_t entry, uint16_t group, uint8_t category, uint8_t visibility,
                        const std::string& title) {
  Bytes b(LIST_ENTRY_SIZE, 0);
  b[0] = static_cast<uint8_t>(entry);
  b[1] = static_cast<uint8_t>(entry >> 8);
  b[2] = static_cast<uint8_t>(group);
  b[3] = static_cast<uint8_t>(group >> 8);
  b[4] = category;
  b[5] = visibility;
  for (size_t i = 0; i < title.size() && i < LIST_TITLE_SIZE; ++i) {
    b[LIST_TITLE_OFFSET + i] = static_cast<uint8_t>(title[i]);
  }
  return b;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& b : parts) out.insert(out.end(), b.begin(), b.end());
  return out;
}

}  // namespace profkit
