// The contents diff, the batch it turns into, the export batch and the batch line writer,
// in process: a table of small pairs with their exact changes, random pairs whose diff ops
// (run on the model of A) leave B, and every byte through a batch line and back.
#include "access/profile_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/batch_line.h"
#include "access/edit_batch.h"
#include "access/export_ops.h"
#include "prftool/views/diff_format.h"
#include "random_batch.h"

namespace profkit {

namespace {

using namespace std::string_literals;
using K = ChangeKind;

// One pair of contents and the exact list of changes from a to b. Each change gives its kind,
// application, key, old value and new value; a value that does not apply is empty.
struct DiffCase {
  const char* name;
  ProfileContents a, b;
  std::vector<ContentChange> changes;
};

// An application that goes or comes is listed itself and then key by key, so a reader of the
// changes sees the values lost or gained. A's applications are walked first, in A's order, and
// those only in B follow.
TEST(DiffContents, Table) {
  const DiffCase cases[] = {
      {"equal", {{"A", {{"k", "v\0"s}}}}, {{"A", {{"k", "v\0"s}}}}, {}},
      {"order is not compared",
       {{"A", {{"k", "1"}, {"j", "2"}}}, {"B", {{"x", "y"}}}},
       {{"B", {{"x", "y"}}}, {"A", {{"j", "2"}, {"k", "1"}}}},
       {}},
      {"names match byte for byte",
       {{"A", {{"k", "v"}}}},
       {{"a", {{"k", "v"}}}},
       {{K::kRemoveApp, "A", "", "", ""},
        {K::kRemoveKey, "A", "k", "v", ""},
        {K::kAddApp, "a", "", "", ""},
        {K::kAddKey, "a", "k", "", "v"}}},
      {"a value that differs only in its NUL",
       {{"A", {{"k", "v\0"s}}}},
       {{"A", {{"k", "v"}}}},
       {{K::kChangeKey, "A", "k", "v\0"s, "v"}}},
      {"keys: A's order first, then B's new ones",
       {{"A", {{"gone", "1"}, {"same", "2"}, {"changed", "3"}}}},
       {{"A", {{"new2", "5"}, {"changed", "4"}, {"same", "2"}, {"new1", "6"}}}},
       {{K::kRemoveKey, "A", "gone", "1", ""},
        {K::kChangeKey, "A", "changed", "3", "4"},
        {K::kAddKey, "A", "new2", "", "5"},
        {K::kAddKey, "A", "new1", "", "6"}}},
      {"only the first of a repeated name counts",
       {{"A", {{"k", "1"}, {"k", "2"}}}, {"A", {{"z", "9"}}}},
       {{"A", {{"k", "1"}}}},
       {}},
      {"from nothing",
       {},
       {{"A", {{"k", ""}}}},
       {{K::kAddApp, "A", "", "", ""}, {K::kAddKey, "A", "k", "", ""}}},
  };
  for (const DiffCase& c : cases) {
    // Vectors are compared, so the order of the changes is fixed by the table as well.
    EXPECT_EQ(DiffContents(c.a, c.b), c.changes) << c.name;
  }
}

// In names, "]" and "=" are written as \x5d and \x3d, since they would otherwise be taken for the
// line's own punctuation. A value ending in NUL is shown as quoted text without it, text lacking
// the NUL is marked, and bytes that are not text are shown in hex.
TEST(DiffFormat, TextLinesShowNamesAndValuesAsDumpDoes) {
  const ProfileContents a = {{"Gone", {{"k", "x\0"s}}},
                             {"A]b", {{"k=1", "old\0"s}, {"bin", "\x01\x02"}}}};
  const ProfileContents b = {{"A]b", {{"k=1", "say \"hi\"\0"s}}}, {"New", {{"t", "raw"}}}};
  EXPECT_EQ(FormatDiffText(DiffContents(a, b)),
            "- [Gone]\n"
            "- [Gone] k = \"x\"\n"
            "~ [A\\x5db] k\\x3d1 = \"old\" -> \"say \\\"hi\\\"\"\n"
            "- [A\\x5db] bin = 0102\n"
            "+ [New]\n"
            "+ [New] t = \"raw\" (no NUL)\n");
  EXPECT_EQ(FormatDiffText({}), "");
}

TEST(DiffFormat, JsonNamesTheChangeAndItsValues) {
  // The old value is "v" with its NUL, hence 7600; the new one is the single byte ff, which is not
  // valid UTF-8. Searching for pieces leaves the rest of the layout open.
  const std::string json =
      FormatDiffJson(DiffContents({{"A", {{"k", "v\0"s}}}}, {{"A", {{"k", "\xff"}}}}));
  EXPECT_NE(json.find("\"equal\": false"), std::string::npos) << json;
  EXPECT_NE(json.find("\"change\": \"change-key\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"hex\": \"7600\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"hex\": \"ff\""), std::string::npos) << json;
  EXPECT_NE(FormatDiffJson({}).find("\"equal\": true"), std::string::npos);
}

// Runs ops on a model the way the engine runs them on a file.
void RunOnModel(const std::vector<EditOp>& ops, Model* model) {
  for (const EditOp& op : ops) {
    switch (op.kind) {
      case EditKind::kSetText:
      case EditKind::kSetData:
        // StoredValue supplies the bytes as the file would hold them. A text op carries its value
        // without the closing NUL, so using op.value here would lose that byte.
        model->Set(op.app, op.key, StoredValue(op));
        break;
      case EditKind::kDeleteKey:
        // A deletion must find its target: an op for something already gone means the batch is in
        // the wrong order or says too much.
        ASSERT_TRUE(model->DeleteKey(op.app, op.key)) << op.app << " " << op.key;
        break;
      case EditKind::kDeleteApp:
        ASSERT_TRUE(model->DeleteApp(op.app)) << op.app;
        break;
    }
  }
}

TEST(DiffOps, TurnAIntoBForRandomPairs) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    Generator g(seed);
    Model a, b;
    // MakeBatch is called for what it leaves in the model; the ops it makes are not used. Both
    // models draw from the one generator, so the seed in a failure message is enough to repeat the
    // pair.
    MakeBatch(g, a, 1 + g.rng() % 30);
    MakeBatch(g, b, 1 + g.rng() % 30);
    const std::vector<EditOp> ops = DiffOps(DiffContents(a.contents, b.contents));
    // Each op must be one the batch checks accept, an empty string meaning no objection, before it
    // is tried on the model.
    for (const EditOp& op : ops) ASSERT_EQ(CheckEditOp(op), "") << "seed " << seed;
    Model patched = a;
    RunOnModel(ops, &patched);
    // Compared by a diff and not with ==, because the ops promise the same names and values but
    // not the same order.
    EXPECT_EQ(DiffContents(patched.contents, b.contents), std::vector<ContentChange>{})
        << "seed " << seed;
  }
}

// Here == is used, so order counts. A loses its only old key and gains another; were it deleted
// and made anew on the way, it could end up behind B.
TEST(DiffOps, KeepsAnApplicationInPlaceWhenItKeepsAKey) {
  const ProfileContents a = {{"A", {{"old", "1"}}}, {"B", {{"k", "1"}}}};
  const ProfileContents b = {{"A", {{"new", "2"}}}, {"B", {{"k", "1"}}}};
  Model patched{a};
  RunOnModel(DiffOps(DiffContents(a, b)), &patched);
  EXPECT_EQ(patched.contents, b);
}

TEST(ExportOps, RebuildsContentsInChainOrder) {
  for (unsigned seed = 1; seed <= 100; ++seed) {
    Generator g(seed);
    Model model;
    MakeBatch(g, model, 1 + g.rng() % 40);
    const ExportedOps exported = ExportOps(model.contents);
    EXPECT_TRUE(exported.leftOut.empty()) << "seed " << seed;
    std::vector<EditOp> parsed;
    std::string error;
    // The ops go through their text form and back before they run on an empty model, so the writer
    // and the parser are tested along with the export. The final == covers the order of
    // applications and keys too.
    ASSERT_TRUE(ParseBatch(FormatBatch(exported.ops), &parsed, &error)) << error;
    Model rebuilt;
    RunOnModel(parsed, &rebuilt);
    EXPECT_EQ(rebuilt.contents, model.contents) << "seed " << seed;
  }
}

// Of these contents only two keys can be exported. "1" has no closing NUL and becomes data 31,
// while "text" with its NUL becomes a text set. The refusals come in the contents' order, and the
// second application "A" is named once as a whole, not by its key "x".
TEST(ExportOps, LeavesOutWhatABatchCannotRebuildAndNamesIt) {
  const ProfileContents contents = {
      {"A", {{"k", "1"}, {"k", "2"}, {std::string(144, 'n'), "3"}, {"t", "text\0"s}}},
      {"A", {{"x", "4"}}},
      {"Empty", {}},
      {"", {{"k", "5"}}},
  };
  const ExportedOps exported = ExportOps(contents);
  EXPECT_EQ(FormatBatch(exported.ops), "data\tA\tk\t31\nset\tA\tt\ttext\n");
  ASSERT_EQ(exported.leftOut.size(), 5u);
  EXPECT_EQ(exported.leftOut[0], "application \"A\" key \"k\": repeats an earlier key's name");
  EXPECT_NE(exported.leftOut[1].find("key name is 144 bytes"), std::string::npos);
  EXPECT_EQ(exported.leftOut[2], "application \"A\": repeats an earlier application's name");
  EXPECT_EQ(exported.leftOut[3], "application \"Empty\": holds no keys");
  EXPECT_EQ(exported.leftOut[4], "application \"\" key \"k\": application name is empty");
}

TEST(BatchLine, EveryByteReadsBack) {
  std::string all;
  // Starts at 1 because a text value cannot hold a NUL; the data op below carries one instead.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  const std::string name = all.substr(0, 143);
  EditOp ops[4];
  // Both names are 143 bytes, the most allowed, as 144 is refused above. The first takes bytes 1
  // to 143 and the second 113 to 255, so together they cover each byte value but NUL.
  ops[0] = {EditKind::kSetText, name, all.substr(112), all, 0};
  ops[1] = {EditKind::kSetData, "a\tb", "\r", "\0\n\xff"s, 0};
  ops[2] = {EditKind::kDeleteKey, "#x", " ", "", 0};
  ops[3] = {EditKind::kDeleteApp, "\\", "", "", 0};
  std::string text;
  for (const EditOp& op : ops) text += FormatBatchLine(op);
  std::vector<EditOp> parsed;
  std::string error;
  // All lines are parsed as one text, so a tab or line end that was not escaped would also break
  // the lines after it.
  ASSERT_TRUE(ParseBatch(text, &parsed, &error)) << error;
  ASSERT_EQ(parsed.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(parsed[i].kind, ops[i].kind) << i;
    EXPECT_EQ(parsed[i].app, ops[i].app) << i;
    EXPECT_EQ(parsed[i].key, ops[i].key) << i;
    EXPECT_EQ(parsed[i].value, ops[i].value) << i;
  }
}

}  // namespace

}  // namespace profkit
