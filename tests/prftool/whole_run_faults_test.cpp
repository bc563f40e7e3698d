// prftool's writing commands and a reader, each run whole in process with every file
// operation of the run failing in turn (tests/support/fault_loop.h). A run ends with a
// non-zero status and its reason on standard error, or with success and exactly the file
// a run without faults leaves; a failed run leaves a sound file that holds the original or
// the finished edit (a batch without --atomic: exactly the lines that did not fail), never
// anything between.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_fault.h"
#include "host/host_journal.h"
#include "prftool/cli/command_line.h"
#include "profile/store/store_check.h"
#include "profile_image.h"
#include "run_tool.h"
#include "support/fault_loop.h"
#include "support/temp_dir.h"

namespace profkit {

namespace {

using namespace std::string_literals;

struct Outcome {
  FaultRun run;
  std::string out;
};

Outcome Prftool(const std::vector<std::string>& args, const std::string& input,
                const FaultStep* step) {
  std::istringstream in(input);
  std::ostringstream out, err;
  if (step != nullptr) ArmFaultStep(*step);
  Outcome o;
  o.run.status = RunPrftool(args, ToolIo{&in, &out, &err});
  o.run.fired = step != nullptr && HostFaultFired();
  HostFaultReset();
  o.run.err = err.str();
  o.out = out.str();
  return o;
}

bool Sound(const std::string& bytes) {
  return CheckProfileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).sound();
}

std::string Dump(const std::string& path) {
  return Prftool({"dump", path}, "", nullptr).out;
}

// How a failed run may leave the file it writes.
enum class Failed {
  kOriginalOrDone,  // exactly the original bytes or exactly the finished edit's
  kFailedLinesOut,  // the batch without the lines the run names as failed
  kUnchanged,       // a reader: never changed
};

struct Command {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the file
  std::string input;              // standard input
  std::string start;              // the file's bytes before the run ("" none)
  Failed failed;
  std::string target = "@";  // the file the command writes ("@": the one it is given)
};

const std::string kBatch = "set\tA\tk\ta longer new value\nset\tB\tk\tv\ndelapp\tC\n";
const ProfileContents kStart = {{"A", {{"k", "old value\0"s}}},
                                {"C", {{"x", "1\0"s}, {"y", "2\0"s}}}};

std::vector<Command> Commands() {
  const std::string start = BuildImage(kStart).bytes;
  ProfileImage holey = BuildImage(kStart);
  AddFreeBlock(&holey, 64);
  std::string damaged = start;
  SetU32(&damaged, 8, 0x7FFFFFF0u);  // a fileEnd far past the file
  return {
      {"set", {"set", "@", "A", "k", "a longer new value"}, "", start, Failed::kOriginalOrDone},
      {"set on a new file", {"set", "@", "A", "k", "v"}, "", "", Failed::kOriginalOrDone},
      {"delete", {"delete", "@", "C"}, "", start, Failed::kOriginalOrDone},
      {"apply", {"apply", "@"}, kBatch, start, Failed::kFailedLinesOut},
      {"apply --atomic", {"apply", "--atomic", "@"}, kBatch, start, Failed::kOriginalOrDone},
      {"load",
       {"load", "@"},
       R"({"format":"prftool-dump","version":1,"applications":[)"
       R"({"name":"A","nameHex":"41","keys":[{"name":"k","nameHex":"6b","length":4,)"
       R"("hex":"6e657700","nul":true,"text":"new"}]},)"
       R"({"name":"D","nameHex":"44","keys":[{"name":"z","nameHex":"7a","length":3,)"
       R"("hex":"7a7a00","nul":true,"text":"zz"}]}]})",
       start,
       Failed::kOriginalOrDone},
      {"compact", {"compact", "@"}, "", holey.bytes, Failed::kOriginalOrDone},
      {"repair", {"repair", "@", "-o", "@.out"}, "", damaged, Failed::kOriginalOrDone, "@.out"},
      {"dump", {"dump", "@"}, "", start, Failed::kUnchanged},
  };
}

class WholeRunFaults : public ::testing::TestWithParam<Command> {
 protected:
  void TearDown() override { HostFaultReset(); }

  // The command's arguments for file, and the file it writes.
  std::vector<std::string> Args(const std::string& file) const {
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args)
      args.push_back(a[0] == '@' ? file + a.substr(1) : a);
    return args;
  }
  std::string Target(const std::string& file) const { return file + GetParam().target.substr(1); }
  void Prepare(const std::string& file) const {
    std::filesystem::remove(file);
    std::filesystem::remove(Target(file));
    std::filesystem::remove(file + "-journal");
    if (!GetParam().start.empty()) WriteFile(file, GetParam().start);
  }

  TempDir dir;
};

TEST_P(WholeRunFaults, EndsToldOrWhole) {
  const Command& c = GetParam();
  const std::string model = dir.File("model.ini");
  Prepare(model);
  const Outcome clean = Prftool(Args(model), c.input, nullptr);
  ASSERT_EQ(clean.run.status, 0) << clean.run.err;
  const std::string done = ReadFile(Target(model));
  ASSERT_TRUE(Sound(done));
  const std::string before = c.target == "@" ? c.start : std::string();

  const std::string file = dir.File("p.ini");
  std::string cleanOut = clean.out;  // as the loop's runs say it, of their file
  for (size_t at; (at = cleanOut.find(model)) != std::string::npos;) {
    cleanOut.replace(at, model.size(), file);
  }
  const int failures = WholeRunFaultLoop(
      [&](const FaultStep& step) {
        Prepare(file);
        const Outcome o = Prftool(Args(file), c.input, &step);
        if (o.run.status == 0) {
          EXPECT_EQ(o.out, cleanOut);
        }
        return o.run;
      },
      [&](const FaultStep&, const FaultRun& r) {
        const std::string target = Target(file);
        const bool exists = std::filesystem::exists(target);
        const std::string after = exists ? ReadFile(target) : "";
        if (c.target != "@") {
          EXPECT_EQ(ReadFile(file), c.start) << "the input is never written";
        }
        if (r.status == 0) {
          EXPECT_EQ(r.err, "");
          EXPECT_EQ(after, done) << "a success leaves the finished file";
          return;
        }
        ExpectToldWhy(r, "prftool");
        if (!exists) {
          EXPECT_TRUE(before.empty()) << "the original is gone";
          return;
        }
        EXPECT_TRUE(Sound(after)) << r.err;
        switch (c.failed) {
          case Failed::kUnchanged:
            EXPECT_EQ(after, c.start);
            break;
          case Failed::kOriginalOrDone:
            EXPECT_TRUE(after == before || after == done) << r.err;
            break;
          case Failed::kFailedLinesOut: {
            if (r.err.find("line ") == std::string::npos) {
              EXPECT_EQ(after, before) << "no line ran: " << r.err;
              break;
            }
            std::string lines;
            std::istringstream batch(c.input);
            std::string line;
            for (int n = 1; std::getline(batch, line); ++n) {
              if (r.err.find("line " + std::to_string(n) + ":") == std::string::npos) {
                lines += line + "\n";
              }
            }
            const std::string part = dir.File("part.ini");
            Prepare(part);
            ASSERT_EQ(Prftool({"apply", part}, lines, nullptr).run.status, 0);
            EXPECT_EQ(Dump(target), Dump(part)) << r.err;
            break;
          }
        }
      });
  EXPECT_GT(failures, 0) << "no fault made the run fail";
}

// A journal that cannot be removed after the edit reached the file (every removal fails,
// the retry too): the edit stands and the run succeeds, but the stray file is named on
// standard error; it is invalid, so nothing ever rolls the edit back.
TEST_P(WholeRunFaults, AJournalThatCannotBeRemovedIsNamed) {
  const Command& c = GetParam();
  const std::string_view name = c.name;
  if (name != "set" && name != "set on a new file" && name != "delete" && name != "apply" &&
      name != "apply --atomic") {
    GTEST_SKIP() << "writes no journal of its own";
  }
  const std::string model = dir.File("model.ini");
  Prepare(model);
  ASSERT_EQ(Prftool(Args(model), c.input, nullptr).run.status, 0);
  const std::string done = ReadFile(model);

  const std::string file = dir.File("p.ini");
  Prepare(file);
  HostFaultArm(HostFaultOp::kDelete, 1, HostFaultKind::kFail, true);
  const Outcome o = Prftool(Args(file), c.input, nullptr);
  EXPECT_EQ(o.run.status, 0) << o.run.err;
  const std::string journal = JournalPathFor(file);
  EXPECT_EQ(o.run.err, "prftool: " + file + ": its journal " + journal +
                           " could not be removed (general failure); every change is in the "
                           "file, and the journal, invalidated, is removed by the next open\n");
  EXPECT_EQ(ReadFile(file), done);
  const std::string left = ReadFile(journal);
  ASSERT_GE(left.size(), 8u);
  EXPECT_EQ(left.substr(0, 8), std::string(8, '\0')) << "the journal left is invalidated";
  // The next open removes it and keeps the edit.
  EXPECT_EQ(Prftool({"check", file}, "", nullptr).run.status, 0);
  EXPECT_EQ(Prftool({"set", file, "Z", "z", "z"}, "", nullptr).run.status, 0);
  EXPECT_FALSE(std::filesystem::exists(journal));
}

INSTANTIATE_TEST_SUITE_P(Commands, WholeRunFaults, ::testing::ValuesIn(Commands()),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

}  // namespace

}  // namespace profkit
