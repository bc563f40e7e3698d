// prftool repair, run as a program, on a table of planted damages: what each must recover
// into the new profile (read back and checked), its exit status, and a word of the loss it
// reports. Also: the damaged file is never written, and an OUT that exists is refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "prftool/file_bytes.h"
#include "prftool/profile_walk.h"
#include "prftool/views/dump_format.h"
#include "profile/store/store_check.h"
#include "profile_image.h"
#include "run_tool.h"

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
    ASSERT_TRUE(ReadProfileContents(written, &back).ok);
    EXPECT_EQ(FormatDumpText(back), FormatDumpText(p.recovered));
    EXPECT_EQ(check.freeBlockBytes, 0u);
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
