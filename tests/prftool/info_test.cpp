// prftool info over a corpus of file kinds, and dump --salvage: what a file is and what
// repair would recover, said without writing anything.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "host/host_journal.h"
#include "newer_file.h"
#include "profile_image.h"
#include "run_tool.h"

namespace profkit {

namespace {

using namespace std::string_literals;

// Maps each file name in the directory to its full contents. Taken before and after the runs, two
// such maps differ if a file was added, removed, renamed or changed by even one byte. Timestamps
// are not compared.
std::map<std::string, std::string> FilesIn(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
    files[e.path().filename().string()] = ReadFile(e.path().string());
  }
  return files;
}

// Runs info on one file of each kind and compares whole output blocks, so a change to the wording,
// the line order or the spacing of the report fails here.
TEST(Info, SaysWhatEachKindOfFileIs) {
  TempDir dir;
  // The s suffix makes these std::string literals that keep the written \0 as part of the value; a
  // plain literal converted to std::string would stop before it. The report shows the stamp as
  // "2.1", without that byte.
  const ProfileContents stamped = {{"VX_INFO", {{"Version", "2.1\0"s}}},
                                   {"Desktop", {{"Wallpaper", "BLUE.BMP\0"s}, {"Tile", "1\0"s}}}};
  ProfileImage image = BuildImage(stamped);
  // The free block has to go in before the image is written and measured: the expected size comes
  // from image.bytes.size(), and the 40 here returns as "40 bytes on the free list" and as
  // freeBytes in the JSON.
  AddFreeBlock(&image, 40);
  WriteFile(dir.File("sound.ini"), image.bytes);
  WriteFile(dir.File("cut.ini"), image.bytes.substr(0, image.bytes.size() - 60));
  WriteFile(dir.File("empty.ini"), "");
  WriteFile(dir.File("notes.txt"), std::string(100, 'n'));
  // Two 0xFF bytes agree with the start of the signature, but the file is too short for a header,
  // so the expected answer names the length and not the signature.
  WriteFile(dir.File("tiny.ini"), "\xff\xff");
  WriteFile(dir.File("newer.ini"),
            NewerFileOf({{"VX_INFO", {{"Version", "2.1\0"s}}}, {"Desktop", {{"Tile", "1\0"s}}}}));
  WriteFile(dir.File("broken.ini"), NewerFileOf({{"A", {}}}).substr(0, 12));
  // Only the backup is created. The case below asks about lone.ini, which does not exist, and
  // expects the report to find lone.@@@ beside it.
  WriteFile(dir.File("lone.@@@"), NewerFileOf({{"A", {{"k", "v\0"s}}}}));
  // Taken after the last WriteFile and before the first run, so the comparison at the end covers
  // every run in this test. It also supplies the size of newer.ini.
  const std::map<std::string, std::string> before = FilesIn(dir);
  const struct {
    std::string name;
    std::string block;  // after the line naming the file
  } cases[] = {
      {"sound.ini", "  format: classic\n  size: " + std::to_string(image.bytes.size()) +
                        " bytes\n  state: sound\n  stamp: VX_INFO Version = \"2.1\"\n"
                        "  contents: 2 applications, 3 keys\n  free: 40 bytes on the free list\n"},
      {"cut.ini", "  format: classic\n  size: " + std::to_string(image.bytes.size() - 60) +
                      " bytes\n  state: "},
      {"empty.ini", "  format: empty\n  size: 0 bytes\n"},
      {"notes.txt",
       "  format: not a profile: no signature 0xFFFFFFFF at offset 0\n  size: 100 bytes\n"},
      {"tiny.ini",
       "  format: not a profile: 2 bytes, shorter than the 20-byte header\n  size: 2 bytes\n"},
      {"newer.ini", "  format: newer (prfdown converts it to the classic format)\n  size: " +
                        std::to_string(before.at("newer.ini").size()) +
                        " bytes\n  state: sound\n  stamp: VX_INFO Version = \"2.1\"\n"
                        "  contents: 2 applications, 2 keys\n"},
      {"broken.ini",
       "  format: newer (prfdown converts it to the classic format)\n  size: 12 bytes\n"
       "  state: damaged newer-format file: record at 4 runs past the end\n"},
      {"lone.ini",
       "  format: missing\n  backup: missing; its backup " + dir.File("lone.@@@") +
           ", left by an interrupted conversion, holds the whole profile in the newer format: "
           "the next prfdown run on this name puts it back and converts it\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = RunTool({"info", dir.File(c.name)});
    const std::string head = dir.File(c.name) + "\n" + c.block;
    // The block for cut.ini stops after "state: ", so only that prefix is compared, and the 60
    // bytes cut off above are looked for separately.
    if (c.name == "cut.ini") {
      EXPECT_EQ(run.out.substr(0, head.size()), head);
      EXPECT_NE(run.out.find("truncated, 60 bytes missing"), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.out, head);
    }
    // Sound files in either format give 0, a missing file gives 2 even when its backup is found,
    // and the empty, foreign and damaged ones give 1. Standard error stays empty for all of them.
    const int status = c.name == "sound.ini" || c.name == "newer.ini" ? 0
                       : c.name == "lone.ini"                         ? 2
                                                                      : 1;
    EXPECT_EQ(run.status, status);
    EXPECT_EQ(run.err, "");
  }
  // Several files: one block each, the worst status.
  const ToolRun all = RunTool({"info", dir.File("sound.ini"), dir.File("empty.ini")});
  // Sound alone gives 0 and empty alone gives 1, so the pair gives 1.
  EXPECT_EQ(all.status, 1);
  // The first newline ends the last line of one block and the second leaves a blank line before
  // the next file's name.
  EXPECT_NE(all.out.find("\n\n" + dir.File("empty.ini") + "\n"), std::string::npos) << all.out;
  const ToolRun json = RunTool({"info", dir.File("sound.ini"), dir.File("notes.txt"), "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_NE(json.out.find("\"format\": \"prftool-info\""), std::string::npos);
  EXPECT_NE(json.out.find("\"format\": \"not a profile\""), std::string::npos);
  EXPECT_NE(json.out.find("\"freeBytes\": 40"), std::string::npos) << json.out;
  // Nothing was written, renamed or put back.
  EXPECT_EQ(FilesIn(dir), before);
}

TEST(Info, NamesAWaitingJournalWithoutRollingItBack) {
  TempDir dir;
  const std::string ini = dir.File("p.ini");
  ASSERT_EQ(RunTool({"set", ini, "A", "k", "v"}).status, 0);
  const std::string original = ReadFile(ini);
  // An edit cut short: the header torn, the journal holding the original header.
  std::string torn = original;
  // Flips one bit inside the 20-byte header, so the byte is sure to differ while the file keeps
  // its length.
  torn[8] ^= 0x10;
  WriteFile(ini, torn);
  struct stat st {};
  // The journal records the device and inode of the file it belongs to, so they are read once the
  // torn file is in place.
  ASSERT_EQ(::stat(ini.c_str(), &st), 0);
  JournalBuilder b;
  b.Start(st.st_dev, st.st_ino, static_cast<uint32_t>(original.size()));
  // AddRange hands back room for the 20 bytes at offset 0, which the test fills with the original
  // header before Finish is called.
  uint8_t* at = b.AddRange(0, 20);
  std::copy(original.begin(), original.begin() + 20, at);
  // The edit meant to write further than it got.
  const std::string after = torn + std::string(32, 'x');
  b.Finish(reinterpret_cast<const uint8_t*>(after.data()), static_cast<uint32_t>(after.size()));
  const std::string journal(b.bytes.begin(), b.bytes.end());
  WriteFile(ini + "-journal", journal);
  const ToolRun run = RunTool({"info", ini});
  // The header on disk is torn, yet the file counts as sound with status 0, because the journal
  // holds the bytes that undo the damage.
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("  state: sound\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  journal: an edit was cut short: the next open rolls back 20 bytes "
                         "and restores the length " +
                         std::to_string(original.size())),
            std::string::npos)
      << run.out;
  EXPECT_EQ(ReadFile(ini), torn);
  EXPECT_EQ(ReadFile(ini + "-journal"), journal);
}

// dump --salvage prints what repair writes into a new profile, and writes nothing.
TEST(DumpSalvage, ShowsWhatRepairWouldRecover) {
  TempDir dir;
  const std::string whole = dir.File("whole.ini");
  // C is set last, and cutting 30 bytes from the end costs exactly that application: k, long and
  // k2 survive, which gives the 2 applications, 3 keys and 1 loss expected below.
  ASSERT_EQ(RunTool({"apply", whole}, "set\tA\tk\tv\nset\tA\tlong\t" + std::string(60, 'x') +
                                          "\nset\tB\tk2\tw\nset\tC\tk3\tz\n")
                .status,
            0);
  const std::string bytes = ReadFile(whole);
  const std::string cut = dir.File("cut.ini");
  WriteFile(cut, bytes.substr(0, bytes.size() - 30));
  const ToolRun shown = RunTool({"dump", cut, "--salvage"});
  // Salvaging a damaged file still succeeds. The notice goes to standard error, so standard output
  // holds nothing but the dump.
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out,
            "[A]\nk = \"v\"\nlong = \"" + std::string(60, 'x') + "\"\n[B]\nk2 = \"w\"\n");
  EXPECT_EQ(shown.err, "prftool: " + cut +
                           ": damaged; repair would recover 2 applications and 3 keys (shown), "
                           "with 1 loss (prftool repair says which)\n");
  // What repair writes is what was shown.
  const std::string repaired = dir.File("repaired.ini");
  // The -o option sends the result to a separate file, so cut.ini stays as it was for the runs and
  // the byte comparison that follow.
  RunTool({"repair", cut, "-o", repaired});
  EXPECT_EQ(RunTool({"dump", repaired}).out, shown.out);
  EXPECT_EQ(RunTool({"dump", cut, "--salvage", "--json"}).out,
            RunTool({"dump", repaired, "--json"}).out);
  // A sound file shows as dump shows it, silently.
  const ToolRun sound = RunTool({"dump", whole, "--salvage"});
  EXPECT_EQ(sound.status, 0);
  EXPECT_EQ(sound.out, RunTool({"dump", whole}).out);
  EXPECT_EQ(sound.err, "");
  EXPECT_EQ(ReadFile(cut), bytes.substr(0, bytes.size() - 30));
  // --salvage takes FILE alone.
  const ToolRun narrow = RunTool({"dump", cut, "A", "--salvage"});
  EXPECT_EQ(narrow.status, 2);
  EXPECT_EQ(narrow.err, "prftool: dump: --salvage takes FILE alone (see: prftool help dump)\n");
}

}  // namespace

}  // namespace profkit
