// Reading back what a PROFGEN run left in a profile, in the test's own process: every
// application, key and value through the profile service, and the program list (groups,
// their programs, a program's description) through the program-list operations; and a
// few steps to set a profile up before a run.
//
// REQUIRES: the profile service is initialised (ServiceTest) and the program-list handlers
// installed. The profile is opened for each call and closed again, so that a program run
// in between finds it free.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "proglist/proglist.h"
#include "tests/support/engine_inside.h"

namespace profkit {

using ProfileContents = std::map<std::string, std::map<std::string, std::string>>;

// The NUL-separated names of a list query (applications, or the keys of app).
inline std::vector<std::string> ListedNames(uint32_t h, const char* app) {
  uint32_t size = 0;
  if (QueryProfileSize(h, app, nullptr, &size) == 0 || size == 0) return {};
  std::string list(size + 1, '\0');
  uint32_t got = size + 1;
  if (QueryProfileData(h, app, nullptr, list.data(), &got) == 0) return {};
  std::vector<std::string> names;
  for (size_t p = 0; p < got && list[p] != '\0'; p += names.back().size() + 1) {
    names.emplace_back(list.c_str() + p);
  }
  return names;
}

inline std::string ValueOf(uint32_t h, const std::string& app, const std::string& key) {
  uint32_t size = 0;
  if (QueryProfileSize(h, app.c_str(), key.c_str(), &size) == 0 || size == 0) return {};
  std::string value(size, '\0');
  uint32_t got = size;
  if (QueryProfileData(h, app.c_str(), key.c_str(), value.data(), &got) == 0) return {};
  value.resize(got);
  return value;
}

// Every value of the profile at path; values are the stored bytes (a text with its NUL).
inline ProfileContents ReadProfile(const std::string& path) {
  ProfileContents contents;
  const uint32_t h = OpenProfile(0, path.c_str());
  EXPECT_NE(h, 0u) << path;
  if (h == 0) return contents;
  for (const std::string& app : ListedNames(h, nullptr)) {
    auto& keys = contents[app];
    for (const std::string& key : ListedNames(h, app.c_str())) keys[key] = ValueOf(h, app, key);
  }
  EXPECT_EQ(CloseProfile(h), 1u);
  return contents;
}

// A stored text value: the text and its NUL.
inline std::string Text(const char* text) {
  return std::string(text) + '\0';
}

struct ListedTitle {
  EntryHandle handle = 0;
  int category = 0;
  int visibility = 0;
  std::string title;
  bool operator==(const ListedTitle&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ListedTitle& t) {
  return os << std::hex << "{0x" << t.handle << std::dec << ", " << t.category << ", "
            << t.visibility << ", \"" << t.title << "\"}";
}

// ReadTitles of handle (TOP_LEVEL_HANDLE: the groups; a group: its programs) on an open
// profile.
inline std::vector<ListedTitle> TitlesOf(uint32_t h, EntryHandle handle) {
  uint32_t count = 0;
  const uint32_t needed = ReadTitles(h, handle, nullptr, 0, &count);
  if (needed == 0) return {};
  std::vector<uint8_t> buffer(needed);
  const uint32_t got = ReadTitles(h, handle, buffer.data(), needed, &count);
  EXPECT_EQ(got, needed);
  std::vector<ListedTitle> out;
  for (uint32_t i = 0; i < count; ++i) {
    TitleRecord r;
    EXPECT_TRUE(TitleRecordAt(buffer.data(), got, i, &r));
    out.push_back({r.handle, r.category, r.visibility, r.title});
  }
  return out;
}

inline std::vector<ListedTitle> Titles(const std::string& path, EntryHandle handle) {
  const uint32_t h = OpenProfile(0, path.c_str());
  EXPECT_NE(h, 0u) << path;
  std::vector<ListedTitle> out = TitlesOf(h, handle);
  EXPECT_EQ(CloseProfile(h), 1u);
  return out;
}

// A program's description as ReadProgramInfo gives it; texts "(null)" when absent.
struct ProgramDetails {
  bool found = false;
  int category = 0;
  int visibility = 0;
  std::string title, textA, textB, textC, textD;
  bool hasTextList = false;
  WindowSpec window;
};

inline std::string OrNull(const char* text) {
  return text != nullptr ? text : "(null)";
}

inline ProgramDetails DetailsOf(uint32_t h, EntryHandle program) {
  ProgramDetails d;
  char app[GROUP_APP_NAME_SIZE];
  char key[PIB_KEY_NAME_SIZE];
  GroupAppName(GroupNumberOf(program), app);
  PibKeyName(EntryNumberOf(program), key);
  uint32_t size = 0;
  if (ReadProgramInfo(h, app, key, nullptr, &size) != 0 || size == 0) return d;
  std::vector<uint8_t> buffer(size + 1024);
  size = static_cast<uint32_t>(buffer.size());
  if (ReadProgramInfo(h, app, key, buffer.data(), &size) != 0) return d;
  ProgramInfo info;
  if (!DecodeProgramInfo(buffer.data(), size, &info)) return d;
  d.found = true;
  d.category = info.category;
  d.visibility = info.visibility;
  d.title = OrNull(info.title);
  d.textA = OrNull(info.textA);
  d.textB = OrNull(info.textB);
  d.textC = OrNull(info.textC);
  d.textD = OrNull(info.textD);
  d.hasTextList = info.textList != nullptr;
  d.window = info.window;
  return d;
}

inline ProgramDetails Details(const std::string& path, EntryHandle program) {
  const uint32_t h = OpenProfile(0, path.c_str());
  EXPECT_NE(h, 0u) << path;
  ProgramDetails d = DetailsOf(h, program);
  EXPECT_EQ(CloseProfile(h), 1u);
  return d;
}

// Adds a program with a title and a few texts to a group; returns its handle.
inline EntryHandle AddProgram(uint32_t h, EntryHandle group, const char* title,
                              const char* textA = "prog.exe", uint8_t category = PROG_VX) {
  ProgramInfo info;
  info.category = category;
  info.title = title;
  info.textA = textA;
  info.textB = "";
  info.textC = "C:\\";
  info.textD = "args";
  info.window.x = 5;
  info.window.flags = XYF_NORMAL;
  const EntryHandle program = InsertProgram(h, &info, group);
  EXPECT_NE(program, 0u) << title;
  return program;
}

inline EntryHandle AddGroup(uint32_t h, const char* title, uint8_t attribute = 0) {
  std::string t = title;
  const EntryHandle group = EnsureGroup(h, t.data(), attribute);
  EXPECT_NE(group, 0u) << title;
  return group;
}

}  // namespace profkit
