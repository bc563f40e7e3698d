// libprofkit's public API against real files: what it writes is read back by the built
// prftool (its own reader of the file, not the engine), chain order, the refusals on open,
// deletes, the check, errors with the engine's code (through the host's fault seam, which
// the static library carries), and the transaction's grouping and discarding.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/host_fault.h"
#include "profile/store/prf_errors.h"
#include "profkit/profkit.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

using namespace std::string_literals;
using profkit::Access;
using profkit::Profile;
using profkit::Transaction;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

ProgramResult Prftool(const std::vector<std::string>& args) {
  return RunBuiltProgram(std::string(PROFKIT_BIN_DIR) + "/prftool", args, {});
}

// Runs f, which must throw profkit::Error; returns it.
template <typename F>
profkit::Error Thrown(F f) {
  try {
    f();
  } catch (const profkit::Error& e) {
    return e;
  }
  ADD_FAILURE() << "no profkit::Error thrown";
  return profkit::Error(-1, "none");
}

class ProfileApi : public ::testing::Test {
 protected:
  void TearDown() override { HostFaultReset(); }
  TempDir dir;
  std::string file = dir.File("desk.ini");
};

TEST_F(ProfileApi, WritesWhatPrftoolReadsBackAndWalksInChainOrder) {
  {
    Profile p = Profile::Open(file, Access::kEdit);  // creates the missing file
    p.SetText("Desktop", "Wallpaper", "C:\\ZEL\\BLUE.BMP");
    p.Set("Fonts", "Size", "\x0c\x00"s);
    p.SetText("Desktop", "Colors", "204 204 204");
    p.SetText("Desktop", "Wallpaper", "C:\\ZEL\\GREEN.BMP");  // over the first
    p.Set("Fonts", "Flags", "ab");  // bytes without a NUL: not a text value

    EXPECT_EQ(p.Applications(), (std::vector<std::string>{"Desktop", "Fonts"}));
    EXPECT_EQ(p.Keys("Desktop"), (std::vector<std::string>{"Wallpaper", "Colors"}));
    EXPECT_TRUE(p.Keys("Nowhere").empty());
    EXPECT_EQ(p.Get("Fonts", "Size"), "\x0c\x00"s);
    EXPECT_EQ(p.Get("Desktop", "Colors"), "204 204 204\0"s);
    EXPECT_EQ(p.GetText("Desktop", "Wallpaper"), "C:\\ZEL\\GREEN.BMP");
    EXPECT_EQ(p.Get("Desktop", "None"), std::nullopt);
    EXPECT_EQ(p.GetText("Nowhere", "None"), std::nullopt);
    EXPECT_EQ(p.GetText("Fonts", "Size"), "\x0c");  // its only NUL is its last byte
    EXPECT_EQ(Thrown([&] { (void)p.GetText("Fonts", "Flags"); }).code(), 0);
    EXPECT_TRUE(p.Check().empty());
  }
  const ProgramResult dump = Prftool({"dump", file});
  EXPECT_EQ(dump.exitStatus, 0) << dump.err;
  EXPECT_EQ(dump.out,
            "[Desktop]\nWallpaper = \"C:\\\\ZEL\\\\GREEN.BMP\"\nColors = \"204 204 204\"\n"
            "[Fonts]\nSize = 0c00\nFlags = \"ab\" (no NUL)\n");
  EXPECT_EQ(Prftool({"check", file}).exitStatus, 0);
}

TEST_F(ProfileApi, DeletesSayWhetherTheNameWasThere) {
  Profile p = Profile::Open(file, Access::kEdit);
  p.SetText("A", "k1", "1");
  p.SetText("A", "k2", "2");
  p.SetText("B", "k", "3");
  const std::string before = Slurp(file);
  EXPECT_FALSE(p.Delete("A", "none"));
  EXPECT_FALSE(p.Delete("C", "k"));
  EXPECT_FALSE(p.DeleteApplication("C"));
  EXPECT_EQ(Slurp(file), before);  // a refused delete writes nothing
  EXPECT_TRUE(p.Delete("A", "k1"));
  EXPECT_TRUE(p.DeleteApplication("B"));
  EXPECT_EQ(p.Applications(), std::vector<std::string>{"A"});
  EXPECT_EQ(p.Keys("A"), std::vector<std::string>{"k2"});
  EXPECT_TRUE(p.Check().empty());
}

// Each refusal on open or edit: an Error with code 0, naming the file and the reason, and
// the file left as it was.
TEST_F(ProfileApi, RefusesWhatItMustNotTouch) {
  const std::string missing = dir.File("missing.ini");
  const profkit::Error noFile = Thrown([&] { Profile::Open(missing); });
  EXPECT_EQ(noFile.code(), 0);
  EXPECT_NE(std::string(noFile.what()).find(missing + ": no such file"), std::string::npos)
      << noFile.what();
  EXPECT_FALSE(std::filesystem::exists(missing));  // reading creates nothing

  // The newer record-tagged format: its magic, bytes DD CC BB AA.
  const std::string newer = dir.File("newer.ini");
  Spit(newer, "\xdd\xcc\xbb\xaa"s + std::string(16, '\0'));
  const std::string newerWhat = Thrown([&] { Profile::Open(newer, Access::kEdit); }).what();
  EXPECT_NE(newerWhat.find("newer"), std::string::npos) << newerWhat;

  // A damaged header: the file is 40 bytes, its header says 24.
  const std::string damaged = dir.File("damaged.ini");
  std::string bytes = "\xff\xff\xff\xff\x00\x00\x00\x00\x18\x00\x00\x00"s + std::string(28, '\0');
  Spit(damaged, bytes);
  const profkit::Error refused = Thrown([&] { Profile::Open(damaged, Access::kEdit); });
  EXPECT_EQ(refused.code(), 0);
  EXPECT_NE(std::string(refused.what()).find("damaged"), std::string::npos) << refused.what();
  EXPECT_EQ(Slurp(damaged), bytes);
  const std::vector<profkit::Problem> problems = profkit::CheckFile(damaged);
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].offset, 8u);  // the fileEnd field

  {
    Profile p = Profile::Open(file, Access::kEdit);
    p.SetText("A", "k", "v");
  }
  Profile reader = Profile::Open(file);
  EXPECT_FALSE(reader.editable());
  EXPECT_NE(std::string(Thrown([&] { reader.SetText("A", "k", "w"); }).what())
                .find("opened for reading only"),
            std::string::npos);
  EXPECT_EQ(Thrown([&] { Transaction t(reader); }).code(), 0);
  // Names and values outside the limits, before anything is asked of the engine.
  for (const std::string& app : {""s, std::string(144, 'a'), "a\0b"s}) {
    EXPECT_EQ(Thrown([&] { (void)reader.Get(app, "k"); }).code(), 0) << app.size();
  }
  reader.Close();
  EXPECT_FALSE(reader.is_open());
  EXPECT_EQ(Thrown([&] { (void)reader.Applications(); }).code(), 0);
}

// Each failure says what sort it is and which file, beside its words.
TEST_F(ProfileApi, AnErrorSaysItsKindAndFile) {
  const std::string newer = dir.File("newer.ini");
  Spit(newer, "\xdd\xcc\xbb\xaa"s + std::string(16, '\0'));
  const std::string damaged = dir.File("damaged.ini");
  Spit(damaged, "\xff\xff\xff\xff\x00\x00\x00\x00\x18\x00\x00\x00"s + std::string(28, '\0'));
  {
    Profile p = Profile::Open(file, Access::kEdit);
    p.SetText("A", "k", "v");
  }
  Profile reader = Profile::Open(file);
  Profile editor = Profile::Open(dir.File("held.ini"), Access::kEdit);
  const struct {
    const char* name;
    std::function<void()> call;
    profkit::ErrorKind kind;
    std::string path;  // what path() names
  } cases[] = {
      {"missing", [&] { Profile::Open(dir.File("missing.ini")); }, profkit::ErrorKind::kNotFound,
       dir.File("missing.ini")},
      {"newer", [&] { Profile::Open(newer, Access::kEdit); }, profkit::ErrorKind::kNewerFormat,
       newer},
      {"damaged", [&] { Profile::Open(damaged, Access::kEdit); }, profkit::ErrorKind::kDamaged,
       damaged},
      {"held", [&] { Profile::Open(dir.File("held.ini"), Access::kEdit); },
       profkit::ErrorKind::kInUse, dir.File("held.ini")},
      {"read only", [&] { reader.SetText("A", "k", "w"); }, profkit::ErrorKind::kInvalidArgument,
       file},
      {"long name", [&] { (void)reader.Get(std::string(144, 'a'), "k"); },
       profkit::ErrorKind::kInvalidArgument, file},
      {"no space",
       [&] {
         HostFaultSetFreeSpace(10);
         editor.SetText("A", "big", std::string(100, 'x'));
       },
       profkit::ErrorKind::kEngine, dir.File("held.ini")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const profkit::Error e = Thrown(c.call);
    HostFaultReset();
    EXPECT_EQ(e.kind(), c.kind) << e.what();
    EXPECT_EQ(e.path(), c.path) << e.what();
    EXPECT_EQ(std::string(e.what()).rfind(c.path + ": ", 0), 0u) << e.what();
  }
  reader.Close();
  const profkit::Error closed = Thrown([&] { (void)reader.Applications(); });
  EXPECT_EQ(closed.kind(), profkit::ErrorKind::kInvalidArgument);
  EXPECT_EQ(closed.path(), "");
  EXPECT_STREQ(closed.what(), "profile is not open");
}

// A pipe, a device and a file larger than 32-bit offsets address are refused by both
// kinds of open with the reason, without waiting on the pipe or reading the device, and
// nothing is written.
TEST_F(ProfileApi, RefusesPipesDevicesAndHugeFiles) {
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = dir.File("huge.ini");
  Spit(huge, "\xff\xff\xff\xff"s + std::string(16, '\0'));
  std::filesystem::resize_file(huge, uint64_t{5} << 30);  // sparse: no room on the disk
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {huge, "larger than 4 GiB"},
  };
  for (const auto& c : cases) {
    for (const Access access : {Access::kRead, Access::kEdit}) {
      SCOPED_TRACE(c.path + (access == Access::kRead ? " read" : " edit"));
      const profkit::Error e = Thrown([&] { Profile::Open(c.path, access); });
      EXPECT_NE(std::string(e.what()).find(c.path + ": "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(std::filesystem::file_size(huge), uint64_t{5} << 30);
  EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

// While a Profile is open for editing, another program cannot edit the file.
TEST_F(ProfileApi, HoldsTheEnginesLockWhileOpen) {
  {
    Profile p = Profile::Open(file, Access::kEdit);
    p.SetText("A", "k", "v");
    const ProgramResult other = Prftool({"set", file, "A", "k", "w"});
    EXPECT_EQ(other.exitStatus, 2);
    EXPECT_NE(other.err.find("in use by another program"), std::string::npos) << other.err;
  }
  EXPECT_EQ(Prftool({"set", file, "A", "k", "w"}).exitStatus, 0);
}

// A write the engine refuses carries the engine's code and leaves the file as it was.
TEST_F(ProfileApi, AnEngineFailureCarriesItsCode) {
  Profile p = Profile::Open(file, Access::kEdit);
  p.SetText("A", "k", "v");
  const std::string before = Slurp(file);
  HostFaultSetFreeSpace(10);
  const profkit::Error e = Thrown([&] { p.SetText("A", "big", std::string(100, 'x')); });
  EXPECT_EQ(e.code(), PRF_NO_SPACE) << e.what();
  EXPECT_EQ(Slurp(file), before);
  HostFaultReset();
  p.SetText("A", "big", "fits now");  // not marked damaged: the file passed the check
  EXPECT_EQ(p.GetText("A", "big"), "fits now");
}

TEST_F(ProfileApi, ATransactionKeepsItsEditsUntilCommit) {
  Profile p = Profile::Open(file, Access::kEdit);
  p.SetText("A", "k", "old");
  const std::string before = Slurp(file);
  {
    Transaction t(p);
    p.SetText("A", "k", "new");
    p.SetText("B", "k", "added");
    EXPECT_TRUE(p.Delete("B", "k"));  // set earlier in the same transaction
    EXPECT_FALSE(p.Delete("B", "k"));
    EXPECT_TRUE(p.DeleteApplication("A"));
    EXPECT_EQ(t.pending(), 5u);
    EXPECT_EQ(Slurp(file), before);  // nothing written yet
    // Reads see the kept edits over the file: A and B are gone as far as they know.
    EXPECT_EQ(p.GetText("A", "k"), std::nullopt);
    EXPECT_TRUE(p.Applications().empty());
    EXPECT_FALSE(p.HasApplication("A"));
    p.SetText("A", "k3", "three");
    EXPECT_EQ(p.GetText("A", "k3"), "three");
    EXPECT_EQ(p.Items("A"), (std::vector<std::pair<std::string, std::string>>{
                                {"k3", std::string("three\0", 6)}}));
    EXPECT_EQ(t.pending(), 6u);
    EXPECT_EQ(Thrown([&] { Transaction second(p); }).code(), 0);
  }  // destroyed without Commit: discarded
  EXPECT_EQ(Slurp(file), before);

  // An exception inside the scope discards too.
  try {
    Transaction t(p);
    p.SetText("A", "k", "never");
    throw std::runtime_error("caller gives up");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(p.GetText("A", "k"), "old");  // the discarded edits are not seen
  EXPECT_EQ(p.Applications(), std::vector<std::string>{"A"});

  Transaction t(p);
  p.SetText("A", "k", "new");
  p.SetText("B", "k", "added");
  EXPECT_TRUE(p.Delete("A", "k"));
  p.SetText("A", "k2", "two");
  t.Commit();
  // Deleting an application's last key removes the application; k2 then makes it anew,
  // at the end of the chain.
  EXPECT_EQ(p.Applications(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(p.Keys("A"), std::vector<std::string>{"k2"});
  EXPECT_EQ(p.GetText("B", "k"), "added");
  p.SetText("C", "k", "after");  // outside a transaction again: written at once
  EXPECT_EQ(Prftool({"get", file, "C", "k"}).out, "after");
}

// A Commit is one unit: when an edit in it fails, none of them reaches the file.
TEST_F(ProfileApi, ACommitThatFailsAppliesNothing) {
  Profile p = Profile::Open(file, Access::kEdit);
  p.SetText("A", "k", "v");
  const std::string before = Slurp(file);
  Transaction t(p);
  p.SetText("A", "one", "1");
  p.SetText("A", "big", std::string(4000, 'x'));
  p.SetText("A", "three", "3");
  HostFaultSetFreeSpace(1000);
  const profkit::Error e = Thrown([&] { t.Commit(); });
  HostFaultReset();
  EXPECT_EQ(e.code(), PRF_NO_SPACE);
  EXPECT_NE(std::string(e.what()).find("edit 2 of 3 failed; nothing applied"), std::string::npos)
      << e.what();
  EXPECT_EQ(Slurp(file), before);
  EXPECT_EQ(p.Get("A", "one"), std::nullopt);
  EXPECT_EQ(t.pending(), 0u);  // the Transaction has ended
  p.SetText("A", "one", "1");  // and the Profile edits again
  EXPECT_EQ(p.GetText("A", "one"), "1");
}

// The fault loop over a Commit's writes: each run ends in success or an Error with the
// engine's code, and the file, opened again (with the engine's recovery), holds either all
// the edits (success) or none (failure).
TEST_F(ProfileApi, ACommitUnderAFailingWriteIsAllOrNothing) {
  {
    Profile p = Profile::Open(file, Access::kEdit);
    p.SetText("A", "k", "v");
  }
  const std::string before = Slurp(file);
  for (uint32_t nth = 1;; ++nth) {
    ASSERT_LT(nth, 50u);
    Spit(file, before);
    bool failed = false;
    bool fired = false;
    {
      Profile p = Profile::Open(file, Access::kEdit);
      Transaction t(p);
      p.SetText("A", "one", "1");
      p.SetText("B", "two", "2");
      HostFaultReset();
      HostFaultArm(HostFaultOp::kWrite, nth, HostFaultKind::kFail);
      try {
        t.Commit();
      } catch (const profkit::Error& e) {
        failed = true;
        EXPECT_NE(e.code(), 0) << e.what();
      }
      fired = HostFaultFired();
      HostFaultReset();
    }
    Profile again = Profile::Open(file);
    EXPECT_TRUE(again.Check().empty()) << "write " << nth;
    if (failed) {
      EXPECT_EQ(Slurp(file), before) << "write " << nth;
    } else {
      EXPECT_EQ(again.GetText("A", "one"), "1") << "write " << nth;
      EXPECT_EQ(again.GetText("B", "two"), "2") << "write " << nth;
    }
    if (!fired) break;
  }
}

TEST(ProfkitVersion, IsTheProjectsVersion) {
  EXPECT_STREQ(profkit::Version(), PROFKIT_VERSION);
  EXPECT_STREQ(PROFKIT_VERSION, PROFKIT_PROJECT_VERSION);
}

}  // namespace

TEST_F(ProfileApi, OnePassReadsAgreeWithTheFileAndFollowChangesOnDisk) {
  std::string otherBytes;
  {
    Profile other = Profile::Open(dir.File("other.ini"), Access::kEdit);
    other.SetText("Z", "z", "from elsewhere");
  }
  otherBytes = Slurp(dir.File("other.ini"));

  Profile p = Profile::Open(file, Access::kEdit);
  p.SetText("A", "k1", "1");
  p.Set("A", "k2", "\x01\x02"s);
  p.SetText("B", "k", "b");
  EXPECT_EQ(p.Size(), 2u);
  EXPECT_TRUE(p.HasApplication("B"));
  EXPECT_FALSE(p.HasApplication("C"));
  EXPECT_EQ(p.Items("A"), (std::vector<std::pair<std::string, std::string>>{
                              {"k1", "1\0"s}, {"k2", "\x01\x02"s}}));
  EXPECT_TRUE(p.Items("C").empty());
  std::string seen;
  p.Visit([&](std::string_view app, std::string_view key, std::string_view value) {
    seen += std::string(app) + "/" + std::string(key) + "=" + std::string(value) + ";";
  });
  EXPECT_EQ(seen, "A/k1=1\0;A/k2=\x01\x02;B/k=b\0;"s);

  // Each edit is seen by the next read, even one that leaves the file's size as it was.
  p.SetText("B", "k", "c");
  EXPECT_EQ(p.GetText("B", "k"), "c");
  EXPECT_TRUE(p.Delete("A", "k1"));
  EXPECT_EQ(p.Keys("A"), std::vector<std::string>{"k2"});

  // A program that ignores the lock replaces the bytes: the next read sees them.
  Spit(file, otherBytes);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the identity's look-again time
  EXPECT_EQ(p.Applications(), std::vector<std::string>{"Z"});
  EXPECT_EQ(p.GetText("Z", "z"), "from elsewhere");
}

}  // namespace profkit
