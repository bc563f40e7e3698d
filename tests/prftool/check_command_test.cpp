// prftool check, run as a program, on a sound file and on a table of damaged ones: each
// problem is reported on its own line with the file offset it concerns, and the run ends
// with status 1. The ctest TIMEOUT of this test bounds every run (a loop must not hang).
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "json_parse.h"
#include "profile_image.h"
#include "run_tool.h"

namespace profkit {

namespace {

using namespace std::string_literals;

// Two applications, keys with names of equal length, two free blocks at the end.
ProfileImage SoundImage() {
  // Value sizes matter to the damage cases: k0 holds five bytes, "zero" and its NUL, so a length
  // of 6 overruns its block and a free block of 3 fits inside it.
  ProfileImage image = BuildImage({
      {"Alpha", {{"k0", "zero\0"s}, {"k1", "one\0"s}}},
      {"Beta", {{"k2", "\x01\x02"s}}},
  });
  // The two blocks sum to the 12 free bytes that the sound-file tests expect. The free-block
  // damage case also counts on the second one being 5.
  AddFreeBlock(&image, 7);
  AddFreeBlock(&image, 5);
  return image;
}

// Offsets of the fields a case damages, taken from the sound image's layout.
struct Places {
  // Both keys belong to the first application, so key1 is the last link of its key chain, just as
  // app1 and desc1 end theirs.
  uint32_t app0, app1, key0, key1, desc0, desc1, fileEnd, key0Name, app1Name;
};

// Reads every place from the undamaged image, so the offsets stay valid however a case then
// changes the bytes. Name offsets come out of the records: 12 bytes into a key record, 16 into an
// application record.
Places PlacesOf(const ProfileImage& image) {
  const ImageLayout& l = image.layout;
  Places p{};
  p.app0 = l.apps[0];
  p.app1 = l.apps[1];
  p.key0 = l.keys[0][0];
  p.key1 = l.keys[0][1];
  p.desc0 = l.free[0];
  p.desc1 = l.free[1];
  // One past the last byte: a link set to this value is the smallest one that points outside the
  // file.
  p.fileEnd = static_cast<uint32_t>(image.bytes.size());
  p.key0Name = GetU32(image.bytes, p.key0 + 12);
  p.app1Name = GetU32(image.bytes, p.app1 + 16);
  return p;
}

// One row of the damage table. corrupt edits a private copy of the sound bytes, while offset is
// worked out from the sound places alone, so the expected offset does not depend on what was
// overwritten.
struct Damage {
  const char* name;
  std::function<void(std::string*, const Places&)> corrupt;
  std::function<uint32_t(const Places&)> offset;  // the offset the report must name
  const char* word;                               // a word its message must hold
  const char* kind;                               // check --json: the record that offset lies in
};

// The table both the text and the JSON test run through. A record's link to the next one is its
// first field, so writing at the record's own offset changes the chain. The reported offset is not
// always the field written: two keys sharing a name are reported at the name block, a dataLength
// of 6 at the capacity field two bytes before it, and a cut file at the header's fileEnd.
const std::vector<Damage>& Damages() {
  static const std::vector<Damage> damages = {
      {"loop in the application chain",
       [](std::string* b, const Places& p) { SetU32(b, p.app1, p.app0); },
       [](const Places& p) { return p.app1; }, "loops", "application"},
      {"loop in a key chain", [](std::string* b, const Places& p) { SetU32(b, p.key1, p.key0); },
       [](const Places& p) { return p.key1; }, "loops", "key"},
      {"key chain looping onto itself",
       [](std::string* b, const Places& p) { SetU32(b, p.key0, p.key0); },
       [](const Places& p) { return p.key0; }, "loops", "key"},
      {"loop in the free list",
       [](std::string* b, const Places& p) { SetU32(b, p.desc1, p.desc0); },
       [](const Places& p) { return p.desc1; }, "loops", "descriptor"},
      {"value offset past the end",
       [](std::string* b, const Places& p) { SetU32(b, p.key0 + 20, p.fileEnd + 4); },
       [](const Places& p) { return p.key0 + 20; }, "dataOffset", "key"},
      {"next application past the end",
       [](std::string* b, const Places& p) { SetU32(b, p.app1, p.fileEnd); },
       [](const Places& p) { return p.app1; }, "nextApp", "application"},
      {"key link into the header",
       [](std::string* b, const Places& p) { SetU32(b, p.app0 + 4, 8); },
       [](const Places& p) { return p.app0 + 4; }, "header", "application"},
      {"first application in the header", [](std::string* b, const Places&) { SetU32(b, 4, 1); },
       [](const Places&) { return 4u; }, "header", "header"},
      {"two key names on one block",
       [](std::string* b, const Places& p) { SetU32(b, p.key1 + 12, p.key0Name); },
       [](const Places& p) { return p.key0Name; }, "overlaps", "key"},
      {"free block over a value",
       [](std::string* b, const Places& p) {
         // Moves the first free block onto k0's value and shortens it to 3 bytes, so that it lies
         // wholly inside those five.
         SetU32(b, p.desc0 + 4, GetU32(*b, p.key0 + 20));
         SetU32(b, p.desc0 + 8, 3);
         // Keeps the header's total right, 3 for the moved block and 5 for the untouched one, so
         // that the overlap is not mixed up with a wrong freeBytes.
         SetU32(b, 12, 3 + 5);
       },
       [](const Places& p) { return GetU32(SoundImage().bytes, p.key0 + 20); }, "overlaps", "key"},
      {"wrong freeBytes", [](std::string* b, const Places&) { SetU32(b, 12, GetU32(*b, 12) + 1); },
       [](const Places&) { return 12u; }, "freeBytes", "header"},
      {"unsorted free list",
       [](std::string* b, const Places& p) {
         // Relinks the list as second descriptor, first descriptor, end. Both stay reachable and
         // the sum stays 12; only the order of the blocks is wrong, and it shows at the descriptor
         // now visited second.
         SetU32(b, 16, p.desc1);
         SetU32(b, p.desc1, p.desc0);
         // Ends the list here. The first descriptor used to link to the second, and leaving that
         // link would make a loop instead of an unsorted list.
         SetU32(b, p.desc0, 0);
       },
       [](const Places& p) { return p.desc0 + 4; }, "blockStart", "descriptor"},
      {"truncated file", [](std::string* b, const Places&) { b->resize(b->size() - 5); },
       [](const Places&) { return 8u; }, "fileEnd", "header"},
      {"name without NUL", [](std::string* b, const Places& p) { (*b)[p.app1Name + 4] = 'x'; },
       [](const Places& p) { return p.app1Name; }, "NUL", "application"},
      {"value longer than its block",
       [](std::string* b, const Places& p) { SetU16(b, p.key0 + 18, 6); },
       [](const Places& p) { return p.key0 + 16; }, "dataLength", "key"},
  };
  return damages;
}

TEST(CheckCommand, SoundFileIsSilent) {
  TempDir dir;
  const std::string file = dir.File("sound.ini");
  WriteFile(file, SoundImage().bytes);
  const ToolRun run = RunTool({"check", file});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "sound: 2 applications, 3 keys, 2 free descriptors (0 empty), 12 free bytes, 0 "
            "bytes in 0 ranges belong to nothing\n");
}

TEST(CheckCommand, ReportsEachDamageWithItsOffset) {
  const ProfileImage sound = SoundImage();
  const Places places = PlacesOf(sound);
  TempDir dir;
  for (const Damage& d : Damages()) {
    // Each case starts again from the sound bytes, so damages do not add up.
    std::string bytes = sound.bytes;
    d.corrupt(&bytes, places);
    const std::string file = dir.File("damaged.ini");
    WriteFile(file, bytes);
    const ToolRun run = RunTool({"check", file});
    EXPECT_EQ(run.status, 1) << d.name << "\n" << run.out << run.err;
    // Problems found in a profile are the command's result and go to standard output; standard
    // error stays empty even though the status is 1.
    EXPECT_EQ(run.err, "") << d.name;
    // The colon after the number makes the match exact: without it, "offset 4" would also accept a
    // line for offset 44.
    const std::string want = "offset " + std::to_string(d.offset(places)) + ": ";
    bool found = false;
    size_t lines = 0;
    for (size_t start = 0; start < run.out.size();) {
      const size_t end = run.out.find('\n', start);
      const std::string line = run.out.substr(start, end - start);
      // A last line without a line end gives npos, and npos + 1 would wrap to 0 and start the scan
      // over, so that case jumps to the end of the text.
      start = end == std::string::npos ? run.out.size() : end + 1;
      if (line.rfind("offset ", 0) != 0) continue;
      // Counts every problem line, not just the expected one, since one damage may cause several
      // reports.
      ++lines;
      if (line.rfind(want, 0) == 0 && line.find(d.word) != std::string::npos) found = true;
    }
    EXPECT_TRUE(found) << d.name << ": no line \"" << want << "...\" with \"" << d.word << "\" in\n"
                       << run.out;
    // The summary must give the number of lines counted above. The leading line end anchors it, so
    // that "12 problems" cannot pass for 2.
    EXPECT_NE(
        run.out.find("\n" + std::to_string(lines) + (lines == 1 ? " problem: " : " problems: ")),
        std::string::npos)
        << d.name << "\n"
        << run.out;
  }
}

// check --json says the same as the text form, each problem with its offset, the kind of
// record that offset lies in, and the reason.
TEST(CheckCommand, JsonNamesEachProblemWithItsRecordKind) {
  const ProfileImage sound = SoundImage();
  const Places places = PlacesOf(sound);
  TempDir dir;
  const std::string file = dir.File("p.ini");
  WriteFile(file, sound.bytes);
  ToolRun run = RunTool({"check", file, "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  JsonValue doc;
  std::string error;
  ASSERT_TRUE(ParseJson(run.out, &doc, &error)) << error << "\n" << run.out;
  EXPECT_EQ(doc.at("sound"), true);
  EXPECT_TRUE(doc.at("journal").is_null()) << doc.at("journal");
  EXPECT_EQ(doc.at("problems"), JsonValue::array());
  // Both type and value are checked: the count has to be written as an unsigned integer.
  EXPECT_TRUE(doc.at("keys").is_number_unsigned() && doc.at("keys") == 3u) << doc.at("keys");
  EXPECT_TRUE(doc.at("freeBytes").is_number_unsigned() && doc.at("freeBytes") == 12u)
      << doc.at("freeBytes");
  for (const Damage& d : Damages()) {
    std::string bytes = sound.bytes;
    d.corrupt(&bytes, places);
    WriteFile(file, bytes);
    run = RunTool({"check", file, "--json"});
    const ToolRun text = RunTool({"check", file});
    EXPECT_EQ(run.status, 1) << d.name;
    ASSERT_TRUE(ParseJson(run.out, &doc, &error)) << d.name << ": " << error;
    EXPECT_EQ(doc.at("sound"), false) << d.name;
    // Every problem of the text form, in its order.
    std::string lines;
    bool found = false;
    ASSERT_TRUE(doc.at("problems").is_array()) << d.name << "\n" << run.out;
    for (const JsonValue& p : doc.at("problems")) {
      // Stops the test before the typed reads below, which need exactly these types.
      ASSERT_TRUE(p.at("reason").is_string() && p.at("offset").is_number_unsigned() &&
                  p.at("kind").is_string())
          << d.name << ": " << p;
      const std::string reason = p.at("reason").get<std::string>();
      const uint64_t offset = p.at("offset").get<uint64_t>();
      // Rebuilds the text form's line from the JSON fields, for the comparison after the loop.
      lines += "offset " + std::to_string(offset) + ": " + reason + "\n";
      // Another problem may share the offset, so the word picks out the intended one, and only
      // that one has its kind compared. For an offset inside a name, the kind is that of the
      // record owning the name.
      if (offset == d.offset(places) && reason.find(d.word) != std::string::npos) {
        found = true;
        EXPECT_EQ(p.at("kind"), d.kind) << d.name << ": " << reason;
      }
    }
    EXPECT_TRUE(found) << d.name << "\n" << run.out;
    // A match at position 0 means the text output begins with these very lines in this order; its
    // summary may follow.
    EXPECT_EQ(text.out.rfind(lines, 0), 0u) << d.name << "\n" << lines << "\n" << text.out;
  }
}

TEST(CheckCommand, FileThatIsNoProfileExitsTwo) {
  TempDir dir;
  const std::string small = dir.File("small.ini");
  // The s suffix keeps the four NULs, giving 8 bytes; a plain literal would end at the first NUL.
  WriteFile(small, "\xff\xff\xff\xff\0\0\0\0"s);
  ToolRun run = RunTool({"check", small});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "prftool: " + small + ": not a profile: 8 bytes, shorter than the 20-byte header\n");

  const std::string missing = dir.File("missing.ini");
  run = RunTool({"check", missing});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "prftool: " + missing + ": no such file\n");
  run = RunTool({"check", dir.path.string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "prftool: " + dir.path.string() + ": is a directory\n");
}

// The plural forms are in SoundFileIsSilent; these are the singular ones.
TEST(CheckCommand, SummaryCountsReadForOneAndForMany) {
  // One padding byte after a name, as the down-converter writes: information, not a problem.
  ProfileImage padded = BuildImage({{"A", {}}});
  padded.bytes.push_back('\0');
  // fileEnd has to grow with the added byte. Otherwise the byte would lie past fileEnd instead of
  // being an unowned one inside the file.
  SetU32(&padded.bytes, 8, static_cast<uint32_t>(padded.bytes.size()));
  ProfileImage single = BuildImage({{"A", {{"k", "v\0"s}}}});
  AddFreeBlock(&single, 1);
  const struct {
    const char* name;
    std::string bytes;
    std::string out;
  } cases[] = {
      {"padded", padded.bytes,
       "sound: 1 application, 0 keys, 0 free descriptors (0 empty), 0 free bytes, 1 byte in 1 "
       "range belongs to nothing\n"},
      {"single", single.bytes,
       "sound: 1 application, 1 key, 1 free descriptor (0 empty), 1 free byte, 0 bytes in 0 "
       "ranges belong to nothing\n"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string file = dir.File("counted.ini");
    WriteFile(file, c.bytes);
    const ToolRun run = RunTool({"check", file});
    EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out;
    EXPECT_EQ(run.out, c.out) << c.name;
  }
}

TEST(CheckCommand, MutatedFilesNeverCrashOrHang) {
  // Random bytes changed in a sound file: check says 0 or 1 (2 only when cut below the
  // header), dump prints or refuses with 2, and neither dies on a signal.
  const ProfileImage sound = SoundImage();
  // A fixed seed, with plain remainders instead of library distributions, gives the same files on
  // every run, so a failing round can be repeated.
  std::mt19937 rng(9);
  TempDir dir;
  const std::string file = dir.File("mutated.ini");
  for (int round = 0; round < 40; ++round) {
    std::string bytes = sound.bytes;
    for (int i = 1 + rng() % 6; i > 0; --i) {
      // About one change in three takes any byte value, the others stay within 0 to 159. A
      // position may be drawn twice.
      bytes[rng() % bytes.size()] = static_cast<char>(rng() % 3 == 0 ? rng() : rng() % 160);
    }
    // About one file in ten is also cut, to anything from 0 bytes to one less than its size.
    if (rng() % 10 == 0) bytes.resize(rng() % bytes.size());
    WriteFile(file, bytes);
    const ToolRun check = RunTool({"check", file});
    if (bytes.size() < 20) {
      EXPECT_EQ(check.status, 2);
    } else {
      // Status 0 is allowed because a change may touch only bytes that check does not judge, such
      // as those of a value.
      EXPECT_TRUE(check.status == 0 || check.status == 1) << check.status << check.err;
    }
    const ToolRun dump = RunTool({"dump", file, "--json"});
    EXPECT_TRUE(dump.status == 0 || dump.status == 2) << dump.status << dump.err;
    // Ties the two together: a dump that succeeds is silent on standard error, and a refusal must
    // say something.
    EXPECT_EQ(dump.status == 0, dump.err.empty()) << dump.err;
  }
}

}  // namespace

}  // namespace profkit
