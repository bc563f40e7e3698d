// prftool repair, run as a program, on a table of planted damages: what each must recover
// into the new profile (read back and checked), its exit status, and a word of the loss it
// reports. Also: the damaged file is never written, and an OUT that exists is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/temp_dir.h"
#include "access/file_bytes.h"
#include "access/profile_walk.h"
#include "prftool/views/dump_format.h"
#include "profile/store/store_check.h"
#include "profile_image.h"
#include "run_tool.h"

namespace profkit {

namespace {

using namespace std::string_literals;

const ProfileContents& Original() {
  static const ProfileContents contents = {
      {"Alpha", {{"k0", "zero\0"s}, {"k1", "one\0"s}, {"k2", "two\0"s}}},
      {"Beta", {{"k3", "three\0"s}, {"k4", "\x01\x02"s}}},
      {"Gamma", {{"k5", "five\0"s}}},
  };
  return contents;
}

ProfileImage Sound() {
  ProfileImage image = BuildImage(Original());
  AddFreeBlock(&image, 7);
  return image;
}

// Original() without the named keys (app/key); an application left without keys goes too.
ProfileContents Without(std::vector<std::pair<std::string, std::string>> gone) {
  ProfileContents out;
  for (const ProfileApp& a : Original()) {
    ProfileApp kept{a.name, {}};
    for (const ProfileKey& k : a.keys) {
      bool drop = false;
      for (const auto& [app, key] : gone) drop = drop || (app == a.name && key == k.name);
      if (!drop) kept.keys.push_back(k);
    }
    if (!kept.keys.empty()) out.push_back(kept);
  }
  return out;
}

struct Planted {
  const char* name;
  std::function<void(std::string*, const ImageLayout&)> damage;
  ProfileContents recovered;
  int status;
  const char* word;  // in the output ("" when nothing is lost)
};

uint32_t NameOf(const std::string& b, uint32_t keyRecord) {
  return GetU32(b, keyRecord + 12);
}

const std::vector<Planted>& Table() {
  static const std::vector<Planted> table = {
      {"sound file", [](std::string*, const ImageLayout&) {}, Original(), 0, "nothing lost"},
      {"loop in the application chain",
       [](std::string* b, const ImageLayout& l) { SetU32(b, l.apps[2], l.apps[0]); }, Original(), 1,
       "loops back"},
      {"loop in a key chain",
       [](std::string* b, const ImageLayout& l) { SetU32(b, l.keys[0][2], l.keys[0][0]); },
       Original(), 1, "reached before"},
      {"application link out of the file",
       [](std::string* b, const ImageLayout& l) { SetU32(b, l.apps[0], 0x7FFFFFF0); }, Original(),
       1, "lies outside the file"},
      {"key link into the header",
       [](std::string* b, const ImageLayout& l) { SetU32(b, l.apps[0] + 4, 8); }, Original(), 1,
       "points into the header"},
      {"key chain joining another application's",
       [](std::string* b, const ImageLayout& l) { SetU32(b, l.keys[0][2], l.keys[1][0]); },
       Original(), 1, "first key record of another application"},
      // An application's first key pointing into the middle of another application's
      // chain, before and after it in the application chain: the chain stays with the
      // application whose records lie around it, the other's keys are found by layout.
      {"first key into a later application's chain",
       [](std::string* b, const ImageLayout& l) { SetU32(b, l.apps[0] + 4, l.keys[1][1]); },
       Original(), 1, "runs into the key chain of application \"Beta\""},
      {"first key into an earlier application's chain",
       [](std::string* b, const ImageLayout& l) { SetU32(b, l.apps[1] + 4, l.keys[0][1]); },
       Original(), 1, "runs into the key chain of application \"Alpha\""},
      {"two key names on one block",
       [](std::string* b, const ImageLayout& l) {
         SetU32(b, l.keys[0][1] + 12, NameOf(*b, l.keys[0][0]));
       },
       Without({{"Alpha", "k1"}}), 1, "shadowed"},
      {"free block over a value",
       [](std::string* b, const ImageLayout& l) {
         SetU32(b, l.free[0] + 4, GetU32(*b, l.keys[1][0] + 20));
         SetU32(b, l.free[0] + 8, 3);
         SetU32(b, 12, 3);
       },
       Original(), 0, "nothing lost"},
      {"truncated in the last value",
       [](std::string* b, const ImageLayout& l) { b->resize(GetU32(*b, l.keys[2][0] + 20) + 2); },
       Without({{"Gamma", "k5"}}), 1, "lost key \"k5\" of application \"Gamma\""},
      {"torn write over a key record",
       [](std::string* b, const ImageLayout& l) {
         std::fill_n(b->begin() + l.keys[0][1] + 3, 18, '\xEE');
       },
       Without({{"Alpha", "k1"}}), 1, "lost"},
      {"torn write over an application record",
       [](std::string* b, const ImageLayout& l) {
         std::fill_n(b->begin() + l.apps[1], 20, '\x00');
       },
       Without({{"Beta", "k3"}, {"Beta", "k4"}}), 1, "cannot be told"},
      {"application name without NUL",
       [](std::string* b, const ImageLayout& l) { (*b)[GetU32(*b, l.apps[1] + 16) + 4] = 'x'; },
       Without({{"Beta", "k3"}, {"Beta", "k4"}}), 1, "lost key \"k3\""},
      // An application the chain no longer reaches is found by its layout also where its
      // name does not follow its record (the engine puts a name wherever it has room).
      {"application unreached, its name elsewhere",
       [](std::string* b, const ImageLayout& l) {
         SetU32(b, l.apps[2] + 16, static_cast<uint32_t>(b->size()));
         b->append("Gamma\0"s);
         SetU32(b, l.apps[1], 0x7FFFFFF0);
       },
       Original(), 1, "lies outside the file"},
      // A damaged application record whose first-key link leads to another application's
      // keys: those stay with the application whose sound chain reaches them; its own keys,
      // found by layout, belong to no one that can be told.
      {"damaged application record naming another's keys",
       [](std::string* b, const ImageLayout& l) {
         SetU32(b, l.apps[1] + 4, l.keys[2][0]);
         (*b)[l.apps[1] + 14] = '\0';
         (*b)[l.apps[1] + 15] = '\0';
       },
       Without({{"Beta", "k3"}, {"Beta", "k4"}}), 1, "cannot be told"},
      // A free list whose link leads onto records is no evidence that they are free.
      {"free list link onto an application record",
       [](std::string* b, const ImageLayout& l) {
         SetU32(b, 4, 0x7FFFFFF0);
         SetU32(b, 16, l.apps[0] + 18);
       },
       Original(), 1, "lies outside the file"},
      // A key record read 4 bytes early looks like an application record named as the key,
      // and an application record read 4 bytes in like a key record named as the application.
      {"application link 4 bytes before a key record",
       [](std::string* b, const ImageLayout& l) { SetU32(b, 4, l.keys[0][1] - 4); }, Original(), 1,
       "4 bytes before a key record"},
      {"key link 4 bytes into an application record",
       [](std::string* b, const ImageLayout& l) { SetU32(b, l.keys[0][2], l.apps[1] + 4); },
       Original(), 1, "leads into the application record"},
      {"value out of the file",
       [](std::string* b, const ImageLayout& l) { SetU32(b, l.keys[1][1] + 20, 0x00FFFFFF); },
       Without({{"Beta", "k4"}}), 1, "value at 16777215"},
  };
  return table;
}

TEST(Repair, RecoversWhatEachPlantedDamageLeaves) {
  const ProfileImage sound = Sound();
  TempDir dir;
  for (const Planted& p : Table()) {
    SCOPED_TRACE(p.name);
    std::string bytes = sound.bytes;
    p.damage(&bytes, sound.layout);
    const std::string damaged = dir.File(std::string(p.name) + ".ini");
    const std::string out = dir.File(std::string(p.name) + ".out");
    WriteFile(damaged, bytes);
    const ToolRun run = RunTool({"repair", damaged, "-o", out});
    EXPECT_EQ(run.status, p.status) << run.out << run.err;
    EXPECT_NE(run.out.find(p.word), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile(damaged), bytes) << "repair wrote the damaged file";

    const std::string written = ReadFile(out);
    const CheckReport check =
        CheckProfileBytes(reinterpret_cast<const uint8_t*>(written.data()), written.size());
    EXPECT_TRUE(check.sound()) << (check.problems.empty() ? "" : check.problems[0].message);
    ProfileContents back;
    ASSERT_TRUE(ReadProfileContents(written, &back).ok());
    EXPECT_EQ(FormatDumpText(back), FormatDumpText(p.recovered));
    EXPECT_EQ(check.freeBlockBytes, 0u);
  }
}

// Moves size bytes at from to the end of the file (zeroing where they were: bytes that
// belong to nothing) and returns where they went; fileEnd follows.
uint32_t MoveToEnd(std::string* b, uint32_t from, uint32_t size) {
  const auto to = static_cast<uint32_t>(b->size());
  b->append(b->substr(from, size));
  std::fill_n(b->begin() + from, size, '\0');
  SetU32(b, 8, static_cast<uint32_t>(b->size()));
  return to;
}

// Appends a free descriptor for the block [start, start + size) and links it at the end of
// the free list, keeping freeBytes.
void AddFreeDescriptor(std::string* b, uint32_t start, uint32_t size) {
  const auto at = static_cast<uint32_t>(b->size());
  b->append(13, '\0');
  SetU32(b, at + 4, start);
  SetU32(b, at + 8, size);
  uint32_t field = 16;
  while (GetU32(*b, field) != 0) field = GetU32(*b, field);
  SetU32(b, field, at);
  SetU32(b, 12, GetU32(*b, 12) + size);
  SetU32(b, 8, static_cast<uint32_t>(b->size()));
}

// Original() after the engine's way of deleting keys: the key unlinked, its record, name and
// value one free block (they lie together in the plain layout), the old bytes left there.
std::string WithDeleted(const std::vector<std::pair<int, int>>& gone) {
  const ProfileImage image = BuildImage(Original());
  std::string b = image.bytes;
  const ImageLayout& l = image.layout;
  for (const auto& [app, key] : gone) {
    const uint32_t at = l.keys[app][key];
    const uint32_t field = key == 0 ? l.apps[app] + 4 : l.keys[app][key - 1];
    SetU32(&b, field, GetU32(b, at));
    const uint32_t end = key + 1 < static_cast<int>(l.keys[app].size()) ? l.keys[app][key + 1]
                         : app + 1 < static_cast<int>(l.apps.size())    ? l.apps[app + 1]
                                                                        : GetU32(b, 8);
    AddFreeDescriptor(&b, at, end - at);
  }
  return b;
}

struct MadeUpCase {
  const char* name;
  std::function<std::string()> damaged;
  ProfileContents original;            // what the file held: nothing else may come back
  std::optional<ProfileContents> out;  // exactly what comes back, where it is known
  int status;
  std::vector<std::string> said;     // each in the output
  std::vector<std::string> notSaid;  // none in the output
};

ProfileContents DemoContents(const std::string& file) {
  ProfileContents contents;
  EXPECT_TRUE(ReadProfileContents(ReadFile(file), &contents).ok());
  return contents;
}

// Damages that once made repair put keys under the wrong application or one that never
// existed, bring deleted keys back, report success with keys missing or losses that are
// none. Every key that comes back is the original's under its own application; the keys
// whose records are still there but cannot be placed are named in a loss line; every line
// is said once, names an offset, and the summary counts them; exit 2 leaves no OUT.
TEST(Repair, NothingIsMadeUpAndEveryLossIsSaid) {
  TempDir dir;
  const std::string demo = dir.File("demo.ini");
  const ProgramResult made = RunBuiltProgram(std::string(PROFKIT_BIN_DIR) + "/profgen",
                                             {demo, PROFKIT_SOURCE_DIR "/examples/demo.rc"}, {});
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  const ProfileContents demoContents = DemoContents(demo);
  const ImageLayout l = BuildImage(Original()).layout;
  const std::string plain = BuildImage(Original()).bytes;
  const std::vector<MadeUpCase> cases = {
      // The first sector held the Colors application record: its keys, found by their
      // layout, cannot be told to be anyone's. Background's record read 4 bytes early
      // looks like an application record named Background.
      {"demo profile with its first 512 bytes zeroed",
       [&] {
         std::string b = ReadFile(demo);
         std::fill_n(b.begin(), 512, '\0');
         return b;
       },
       demoContents,
       std::nullopt,
       1,
       {"lost key \"Background\"", "lost key \"Window\""},
       {"[Background]"}},
      // The same with the key's name elsewhere and zeros before its record, as the engine
      // places records and names where it has room, and the application record torn.
      {"key record read 4 bytes early, its name elsewhere",
       [&] {
         std::string b = plain;
         uint32_t k3 = l.keys[1][0];
         SetU32(&b, k3 + 12, MoveToEnd(&b, GetU32(b, k3 + 12), GetU16(b, k3 + 10)));
         b.append(4, '\0');
         k3 = MoveToEnd(&b, k3, 24);
         SetU32(&b, l.apps[1] + 4, k3);
         std::fill_n(b.begin() + l.apps[1], 20, '\0');
         return b;
       },
       Original(),
       Without({{"Beta", "k3"}, {"Beta", "k4"}}),
       1,
       {"lost key \"k3\"", "lost key \"k4\""},
       {"application \"k3\""}},
      // Beta's last key and Gamma's record at the end of the file, which ends inside that
      // key record: Gamma's key cannot be told to be Beta's, though Beta's chain ends
      // there.
      {"truncated in a last key record, the next application record past the end",
       [&] {
         std::string b = plain;
         const uint32_t k4 = MoveToEnd(&b, l.keys[1][1], 24);
         SetU32(&b, l.keys[1][0], k4);
         SetU32(&b, l.apps[1], MoveToEnd(&b, l.apps[2], 20));
         b.resize(k4 + 10);
         return b;
       },
       Original(),
       Without({{"Beta", "k4"}, {"Gamma", "k5"}}),
       1,
       {"lost key \"k5\"", "cut short by the end of the file"},
       {}},
      {"a file of zeros",
       [&] { return std::string(plain.size(), '\0'); },
       Original(),
       std::nullopt,
       2,
       {"nothing usable found"},
       {}},
      // A zeroed link leaves a file that passes check: what it cut off is reported.
      {"zeroed next key link in a file that passes check",
       [&] {
         std::string b = plain;
         SetU32(&b, l.keys[0][1], 0);
         return b;
       },
       Original(),
       Without({{"Alpha", "k2"}}),
       1,
       {"lost key \"k2\""},
       {}},
      {"zeroed next application link in a file that passes check",
       [&] {
         std::string b = plain;
         SetU32(&b, l.apps[1], 0);
         return b;
       },
       Original(),
       Without({{"Gamma", "k5"}}),
       1,
       {"lost key \"k5\" of application \"Gamma\""},
       {}},
      // Old records of deleted keys are no losses, and do not come back: found by the rest
      // of the free list, or by a next link into a key a chain reached.
      {"zeroed header over deleted last keys",
       [&] {
         std::string b = WithDeleted({{0, 2}, {1, 1}});
         std::fill_n(b.begin(), 20, '\0');
         return b;
       },
       Original(),
       Without({{"Alpha", "k2"}, {"Beta", "k4"}}),
       0,
       {"nothing lost"},
       {"k2", "k4"}},
      {"a bit flipped in the free list's first link",
       [&] {
         std::string b = WithDeleted({{0, 2}, {1, 1}});
         SetU32(&b, 16, GetU32(b, 16) ^ 0x100000);
         return b;
       },
       Original(),
       Without({{"Alpha", "k2"}, {"Beta", "k4"}}),
       0,
       {"nothing lost"},
       {"k2", "k4"}},
      {"zeroed header over a deleted key in the middle of its chain",
       [&] {
         std::string b = WithDeleted({{0, 1}});
         std::fill_n(b.begin(), 20, '\0');
         return b;
       },
       Original(),
       Without({{"Alpha", "k1"}}),
       0,
       {"nothing lost"},
       {"k1"}},
      // An application that holds no keys any more is named with its record.
      {"the only key record of an application torn",
       [&] {
         std::string b = plain;
         SetU16(&b, l.keys[2][0] + 10, 0);
         return b;
       },
       Original(),
       Without({{"Gamma", "k5"}}),
       1,
       {"lost application \"Gamma\", record at " + std::to_string(l.apps[2]) + ": holds no keys"},
       {}},
  };
  for (const MadeUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.damaged();
    const std::string damaged = dir.File(std::string(c.name) + ".ini");
    const std::string out = dir.File(std::string(c.name) + ".out");
    WriteFile(damaged, bytes);
    const ToolRun run = RunTool({"repair", damaged, "-o", out});
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    for (const std::string& word : c.said) {
      EXPECT_NE(run.out.find(word), std::string::npos) << word << "\n" << run.out;
    }
    for (const std::string& word : c.notSaid) {
      EXPECT_EQ(run.out.find(word), std::string::npos) << word << "\n" << run.out;
    }
    EXPECT_EQ(FileExists(out.c_str()), run.status != 2);

    // Each line once, each loss line with an offset, and the summary counts them.
    std::vector<std::string> lines;
    std::istringstream text(run.out);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    size_t apps = 0, keys = 0, links = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(std::count(lines.begin(), lines.end(), lines[i]), 1) << lines[i];
      if (lines[i].rfind("lost ", 0) != 0) continue;
      EXPECT_NE(lines[i].find(" at "), std::string::npos) << lines[i];
      (lines[i].rfind("lost application", 0) == 0 ? apps
       : lines[i].rfind("lost what", 0) == 0      ? links
                                                  : keys) += 1;
    }
    if (run.status == 1) {
      EXPECT_NE(run.out.find("lost " + std::to_string(apps) + " application"), std::string::npos);
      EXPECT_NE(run.out.find(", " + std::to_string(keys) + " key"), std::string::npos);
      // Keys behind a broken link were never reached: the summary does not claim a number.
      if (links != 0) {
        EXPECT_NE(run.out.find(" and an unknown number of keys behind " + std::to_string(links) +
                               " broken link"),
                  std::string::npos);
      } else {
        EXPECT_EQ(run.out.find("keys behind"), std::string::npos);
      }
    }
    if (run.status == 2) continue;

    ProfileContents back;
    ASSERT_TRUE(ReadProfileContents(ReadFile(out), &back).ok());
    if (c.out) {
      EXPECT_EQ(FormatDumpText(back), FormatDumpText(*c.out));
    }
    for (const ProfileApp& a : back) {
      for (const ProfileKey& k : a.keys) {
        std::string value;
        EXPECT_TRUE(FindValue(c.original, a.name, k.name, &value) && value == k.value)
            << "made up: [" << a.name << "] " << k.name;
      }
    }
  }
}

TEST(Repair, NothingUsableExitsTwoAndWritesNothing) {
  TempDir dir;
  const std::string out = dir.File("out.ini");
  const std::string tiny = dir.File("tiny.ini");
  WriteFile(tiny, "\xff\xff\xff\xff\0\0"s);
  ToolRun run = RunTool({"repair", tiny, "-o", out});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("shorter than the 20-byte header"), std::string::npos) << run.err;

  // A header whose only link leads nowhere, over bytes that hold no record.
  std::string bytes = Sound().bytes;
  SetU32(&bytes, 4, 0x7FFFFFF0);
  std::fill(bytes.begin() + 20, bytes.end(), '\xAB');
  const std::string lost = dir.File("lost.ini");
  WriteFile(lost, bytes);
  run = RunTool({"repair", lost, "-o", out});
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  EXPECT_NE(run.out.find("nothing usable found"), std::string::npos) << run.out;
  EXPECT_FALSE(FileExists(out.c_str()));
}

TEST(Repair, RefusesAnOutputThatExistsAndAMissingOption) {
  TempDir dir;
  const std::string in = dir.File("in.ini");
  WriteFile(in, Sound().bytes);
  ToolRun run = RunTool({"repair", in, "-o", in});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("exists"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(in), Sound().bytes);
  run = RunTool({"repair", in});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("-o OUT"), std::string::npos) << run.err;
}

TEST(Repair, CheckPointsToRepairOnDamage) {
  TempDir dir;
  std::string bytes = Sound().bytes;
  SetU32(&bytes, Sound().layout.apps[0], 0x7FFFFFF0);
  const std::string in = dir.File("in.ini");
  WriteFile(in, bytes);
  const ToolRun run = RunTool({"check", in});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("prftool repair"), std::string::npos) << run.out;
}

}  // namespace

}  // namespace profkit
