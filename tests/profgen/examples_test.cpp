// The example scripts of examples/ through build/bin/profgen, held to what their own
// comments and the README promise: demo.rc builds group Tools and its keys and, run over a
// profile that already has those keys, keeps them; demo-again.rc keeps one key, overwrites
// another after its REPLACEMODE and brings the module lists up to date; demo-update.txt
// renames the group and one program and removes another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profgen/profgen_run_fixture.h"

namespace profkit {

namespace {

const std::string kExamples = PROFKIT_EXAMPLES_DIR;

class ExamplesTest : public ProfgenRunTest {
 protected:
  std::vector<std::string> ProgramTitles(EntryHandle group) {
    std::vector<std::string> titles;
    for (const ListedTitle& t : Titles(ini, group)) titles.push_back(t.title);
    return titles;
  }
};

TEST_F(ExamplesTest, DemoRunsAsItsScriptsSay) {
  Script("empty.rc", "");
  RunExpecting({"x.ini", kExamples + "/demo.rc"}, 0);
  ASSERT_EQ(Titles(ini, TOP_LEVEL_HANDLE).size(), 1u);
  const EntryHandle tools = Titles(ini, TOP_LEVEL_HANDLE)[0].handle;
  EXPECT_EQ(Titles(ini, TOP_LEVEL_HANDLE)[0].title, "Tools");
  EXPECT_EQ(ProgramTitles(tools),
            (std::vector<std::string>{"Editor", "Command Prompt", "Old Game"}));
  ProfileContents c = ReadProfile(ini);
  EXPECT_EQ(c["Colors"]["Background"], Text("204 204 204"));
  EXPECT_EQ(c["Desktop"]["Wallpaper"], Text("C:\\ZEL\\BLUE.BMP"));
  EXPECT_EQ(c["Greeting"]["Text"], Text("He said \"welcome\""));
  EXPECT_EQ(c["SYS_DLLS"]["LoadOneTime"], Text("DEFNI HOLMRAD FONTS"));  // a new profile

  RunExpecting({"x.ini", kExamples + "/demo-again.rc"}, 0);
  c = ReadProfile(ini);
  EXPECT_EQ(c["Desktop"]["Wallpaper"], Text("C:\\ZEL\\BLUE.BMP"));  // kept
  EXPECT_EQ(c["Colors"]["Background"], Text("0 0 128"));            // after REPLACEMODE
  EXPECT_EQ(c["SYS_DLLS"]["LoadOneTime"], Text("FONTS TALVEKOR"));
  EXPECT_EQ(c["SYS_DLLS"]["LoadPerProcess"], Text("GORUMA"));
  EXPECT_EQ(c["SYS_DLLS"]["Load"], Text("DISPLAY"));

  // demo.rc again: its comment promises that an existing key keeps its value.
  RunExpecting({"x.ini", kExamples + "/demo.rc"}, 0);
  c = ReadProfile(ini);
  EXPECT_EQ(c["Colors"]["Background"], Text("0 0 128"));
  EXPECT_EQ(c["SYS_DLLS"]["LoadOneTime"], Text("FONTS TALVEKOR"));
  EXPECT_EQ(ProgramTitles(tools).size(), 3u);  // the programs are there already

  RunExpecting({"x.ini", "empty.rc", kExamples + "/demo-update.txt"}, 0);
  EXPECT_EQ(Titles(ini, TOP_LEVEL_HANDLE),
            (std::vector<ListedTitle>{{tools, PROG_GROUP, SHE_VISIBLE, "Utilities"}}));
  EXPECT_EQ(ProgramTitles(tools), (std::vector<std::string>{"Text Editor", "Command Prompt"}));
}

}  // namespace

}  // namespace profkit
