// The rollback journal beside a profile, met by every program: a valid one (an edit cut
// short by a crash) is rolled back before the program reads the file, so what it does is
// exactly what it does on the file as it was before that edit; an incomplete one (torn,
// invalidated) or one made for another file of that name is removed and the file left as
// it is; `prftool check` names a waiting journal, checks the file as its recovery will
// leave it, and writes nothing.
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_journal.h"
#include "workflow_fixture.h"

namespace profkit {

namespace {

class JournalTest : public WorkflowTest {
 protected:
  // A profile "before", the same file as a crash half way through a longer write left it
  // ("torn": bytes changed and the file grown, but not yet as far as the edit meant), and
  // one whose edit completed ("edited": a real edit's result).
  void SetUp() override {
    ini = Path("p.ini");
    ExpectQuiet(RunWithInput("prftool", {"apply", ini}, "set\tA\tk1\told\nset\tB\tb1\tkeep\n"));
    before = ReadAll(ini);
    torn = before;
    torn[4] ^= 0x5A;               // firstApp no longer points at A
    torn += std::string(64, 'x');  // and bytes past the old end
    ExpectQuiet(Run("prftool", {"set", ini, "A", "k1", "a new value"}));
    edited = ReadAll(ini);
    Write("p.ini", before);
  }

  // kValid: an edit cut short; kTorn: its journal torn (the checksum fails); kForeign: made
  // for another file of this name; kFirstLayout: kValid in the journal's first layout
  // (no after-image); kCompleted: the edit finished, its invalidation lost.
  enum class Kind { kValid, kTorn, kForeign, kFirstLayout, kCompleted };

  // Writes the file the kind of crash leaves and a journal of that kind beside it.
  void PlantJournal(Kind kind) {
    const bool completed = kind == Kind::kCompleted;
    Write("p.ini", completed ? edited : torn);
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    const uint64_t inode = kind == Kind::kForeign ? st.st_ino + 1 : st.st_ino;
    const uint32_t length = static_cast<uint32_t>(before.size());
    std::string bytes;
    if (kind == Kind::kFirstLayout) {
      bytes = FirstLayoutJournal(st.st_dev, inode, length, before.substr(0, 20));
    } else {
      JournalBuilder b;
      b.Start(st.st_dev, inode, length);
      // The edit's journal holds the whole original; the torn one its header.
      const size_t range = completed ? before.size() : 20;
      uint8_t* at = b.AddRange(0, static_cast<uint32_t>(range));
      std::copy(before.begin(), before.begin() + static_cast<long>(range), at);
      // The torn edit meant to write further than it got.
      const std::string after = completed ? edited : torn + std::string(32, 'x');
      b.Finish(reinterpret_cast<const uint8_t*>(after.data()), static_cast<uint32_t>(after.size()));
      bytes.assign(b.bytes.begin(), b.bytes.end());
    }
    if (kind == Kind::kTorn) bytes[bytes.size() - 1] ^= 1;  // the checksum fails
    Write("p.ini-journal", bytes);
  }

  // A journal of the first layout, as an earlier build wrote it: 40-byte header, the
  // ranges, FNV-1a 64 over everything before it.
  static std::string FirstLayoutJournal(uint64_t device, uint64_t inode, uint32_t length,
                                        const std::string& header) {
    std::string j = "PRFJRNL1";
    const auto put = [&j](uint64_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) j += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(device, 8);
    put(inode, 8);
    put(length, 4);
    put(1, 4);
    put(header.size(), 4);
    put(0, 4);
    put(0, 4);
    put(header.size(), 4);
    j += header;
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : j) {
      h ^= static_cast<uint8_t>(c);
      h *= 0x100000001b3ull;
    }
    put(h, 8);
    return j;
  }

  bool JournalLeft() const { return ::access((ini + "-journal").c_str(), F_OK) == 0; }

  ProgramResult RunWithInput(const std::string& program, const std::vector<std::string>& args,
                             const std::string& input) {
    const std::string ops = Write("ops.txt", input);
    std::vector<std::string> all = args;
    all.push_back(ops);
    ProgramResult r = Run(program, all);
    std::remove(ops.c_str());
    return r;
  }

  std::string ini;
  std::string before;
  std::string torn;
  std::string edited;
};

TEST_F(JournalTest, AValidJournalIsRolledBackByEveryProgramBeforeItReads) {
  const std::string rc = Write("keys.rc", "STRINGTABLE\n" + std::string(10, '"') +
                                              std::string(10, '"') + "\n\"C\" \"c1\" \"new\"\n");
  struct Step {
    const char* name;
    std::vector<std::string> args;
    const char* program;
    const char* level;
  };
  const std::vector<Step> steps = {
      {"prftool set", {"set", ini, "A", "k2", "v"}, "prftool", kRelease21},
      {"prftool delete", {"delete", ini, "B"}, "prftool", kRelease21},
      {"profgen", {ini, rc}, "profgen", kRelease21},
      {"dpysetup", {"/D:pelDRVa", "/C:" + ini}, "dpysetup", "20.00"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // What the program makes of the file as it was before the interrupted edit.
    Write("p.ini", before);
    const ProgramResult clean = Run(s.program, s.args, s.level);
    const std::string expected = ReadAll(ini);
    PlantJournal(Kind::kValid);
    const ProgramResult r = Run(s.program, s.args, s.level);
    EXPECT_EQ(r.exitStatus, clean.exitStatus) << r.err;
    EXPECT_EQ(r.out, clean.out);
    EXPECT_EQ(ReadAll(ini), expected);
    EXPECT_FALSE(JournalLeft());
  }
  // The readers roll it back too, and then read what was there before; so they do a
  // journal of the first layout.
  Write("p.ini", before);
  const ProgramResult dump = Run("prftool", {"dump", ini});
  for (Kind kind : {Kind::kValid, Kind::kFirstLayout}) {
    SCOPED_TRACE(kind == Kind::kValid ? "valid" : "first layout");
    PlantJournal(kind);
    const ProgramResult r = Run("prftool", {"dump", ini});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, dump.out);
    EXPECT_EQ(ReadAll(ini), before);
    EXPECT_FALSE(JournalLeft());
  }
}

// A crash after an edit completed but before its journal's invalidation reached the disk
// brings back a valid journal beside the edited file: the edit reported success, so the
// journal is removed and the edit kept, never rolled back.
TEST_F(JournalTest, AJournalOfAnEditThatCompletedIsRemovedAndTheEditKept) {
  PlantJournal(Kind::kCompleted);
  const ProgramResult check = Run("prftool", {"check", ini});
  EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
  EXPECT_EQ(check.out.rfind("journal " + ini +
                                "-journal: left by an edit that completed (the file holds its "
                                "result); the next open removes it\n",
                            0),
            0u)
      << check.out;
  EXPECT_TRUE(JournalLeft());
  EXPECT_EQ(Run("prftool", {"get", ini, "A", "k1"}).out, "a new value");
  EXPECT_FALSE(JournalLeft());
  EXPECT_EQ(ReadAll(ini), edited);
  // The engine's open (a writer) removes it the same way.
  PlantJournal(Kind::kCompleted);
  ExpectQuiet(Run("prftool", {"set", ini, "B", "b2", "v"}));
  EXPECT_FALSE(JournalLeft());
  EXPECT_EQ(Run("prftool", {"get", ini, "A", "k1"}).out, "a new value");
  EXPECT_EQ(Run("prftool", {"get", ini, "B", "b2"}).out, "v");
}

TEST_F(JournalTest, CheckNamesAWaitingJournalAndWritesNothing) {
  PlantJournal(Kind::kValid);
  const ProgramResult r = Run("prftool", {"check", ini});
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind("journal " + ini +
                            "-journal: an edit was cut short; the next open of "
                            "the file rolls back 20 bytes in 1 range and restores the length " +
                            std::to_string(before.size()) + "; checked as it will be then\n",
                        0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find("\nsound: 2 applications, 2 keys"), std::string::npos) << r.out;
  EXPECT_EQ(ReadAll(ini), torn);
  EXPECT_TRUE(JournalLeft());
}

TEST_F(JournalTest, ATornOrForeignJournalIsRemovedAndTheFileLeftAsItIs) {
  for (Kind kind : {Kind::kTorn, Kind::kForeign}) {
    SCOPED_TRACE(kind == Kind::kTorn ? "torn" : "foreign");
    // An intact file beside a journal that must not be applied to it.
    PlantJournal(kind);
    Write("p.ini", before);
    const ProgramResult check = Run("prftool", {"check", ini});
    EXPECT_NE(
        check.out.find(kind == Kind::kTorn ? "incomplete, never applied" : "made for another file"),
        std::string::npos)
        << check.out;
    EXPECT_TRUE(JournalLeft());
    ExpectQuiet(Run("prftool", {"set", ini, "A", "k2", "v"}));
    EXPECT_FALSE(JournalLeft());
    const ProgramResult get = Run("prftool", {"get", ini, "B", "b1"});
    EXPECT_EQ(get.out, "keep");
  }
}

}  // namespace

}  // namespace profkit
