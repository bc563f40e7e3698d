// Runs the scripts' fuzz entry point (fuzz/scripts_fuzz.cpp) in the ordinary build over
// generated scripts: update records (renames, program updates), definition records and key
// entries, made of the field values that steer the scripts (kind and window fields valid
// and not, titles of the profile's groups and programs, empty fields, forbidden
// characters, over-long texts, the mode keywords between fields); then the same scripts cut
// at a random byte or with random bytes overwritten. The entry point aborts on any broken
// promise.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::string Pick(std::mt19937& rng, const std::vector<std::string>& from) {
  return from[rng() % from.size()];
}

std::string Quoted(const std::string& text) {
  std::string q = "\"";
  for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string RandomScript(std::mt19937& rng) {
  const std::vector<std::string> groups = {"Tools", "  Tools ",          "New", "", "A\tB",
                                           "   ",   std::string(70, 'g')};
  const std::vector<std::string> kinds = {"PROG_VX SHE_VISIBLE",
                                          "PROG_GROUP,SHE_INVISIBLE",
                                          "PROG_WINDOWEDVDM SHE_RESERVED",
                                          "PROG_VX",
                                          "x",
                                          ""};
  const std::vector<std::string> titles = {
      "Editor", "Shell", "New", "", "a\\b", std::string(70, 't'), "\"q\""};
  const std::vector<std::string> texts = {"", "prog.exe", std::string(300, 'x'), "C:\\"};
  const std::vector<std::string> windows = {"0 0 0 0 XYF_NORMAL", "1,2,3,4,", "1 2 3 4", "",
                                            "-1 +2 99999 4 XYF_MINIMIZED more"};
  const std::vector<std::string> apps = {"App", "SYS_DLLS", "", std::string(70, 'A')};
  const std::vector<std::string> keys = {"Key", "Load", "LoadOneTime", "", std::string(300, 'k')};
  const std::vector<std::string> gaps = {" ", ",", "\n", " REPLACEMODE ", " STRINGTABLE ", ""};

  std::string s = "STRINGTABLE\n";
  if (rng() % 3 == 0) {
    // Records shaped for the update script: renames, then program updates.
    const int renames = static_cast<int>(rng() % 3);
    for (int r = 0; r < renames; ++r)
      s += Quoted(Pick(rng, groups)) + "," + Quoted(Pick(rng, titles));
    s += R"("", "" )";
    const int updates = static_cast<int>(rng() % 4);
    for (int u = 0; u < updates; ++u) {
      s += Quoted(Pick(rng, groups)) + "," + Quoted(Pick(rng, titles)) + "," +
           Quoted(rng() % 2 == 0 ? "" : Pick(rng, titles)) + "\n";
    }
    s += R"("", "", "" )";
  }
  const int definitions = static_cast<int>(rng() % 4);
  for (int d = 0; d < definitions; ++d) {
    const std::string fields[] = {Pick(rng, groups), Pick(rng, kinds), Pick(rng, texts),
                                  Pick(rng, titles), Pick(rng, texts), Pick(rng, texts),
                                  Pick(rng, texts),  Pick(rng, texts), Pick(rng, texts),
                                  Pick(rng, windows)};
    for (const std::string& f : fields) s += Quoted(f) + Pick(rng, gaps) + ",";
  }
  if (rng() % 4 != 0) s += R"("", "", "", "", "", "", "", "", "", "")";
  const int entries = static_cast<int>(rng() % 5);
  for (int e = 0; e < entries; ++e) {
    s += Quoted(Pick(rng, apps)) + Pick(rng, gaps) + "," + Quoted(Pick(rng, keys)) + "," +
         Pick(rng, gaps) + Quoted(Pick(rng, texts)) + "\n";
  }
  if (rng() % 2 == 0) s += R"("", "", "")";
  return s;
}

TEST(ScriptsFuzzReplay, GeneratedScriptsKeepEveryPromise) {
  std::mt19937 rng(2202);
  for (int i = 0; i < 400; ++i) {
    std::string script = RandomScript(rng);
    if (i % 3 == 1) script.resize(rng() % (script.size() + 1));
    if (i % 3 == 2) {
      for (int e = 0; e < 3; ++e) script[rng() % script.size()] = static_cast<char>(rng());
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(script.data()), script.size());
  }
}

}  // namespace
