// Seeded random chains over one client copy: prftool batches (values of sizes that make the
// allocator reuse, split and merge free space; key and application deletions), profgen key
// entries with and without the replace mode, dpysetup on the classic-writing and on the
// converting host level, prflift on a classic and on a newer-writing host. Each program
// meets the layouts the others leave; after every step the file is sound and holds the model.
#include <gtest/gtest.h>

#include <random>

#include "workflow_fixture.h"

namespace profkit {

namespace {

class RandomChain : public WorkflowTest {
 protected:
  std::mt19937 random{0};
  Contents m;
  std::string client, ini;

  int Below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
  std::string Name(char kind, int count) {
    return std::string(1, kind) + std::to_string(Below(count));
  }

  // Bytes drawn from drive-reference pieces and a few others, so values hold "X:\" forms.
  std::string Bytes(int length) {
    static const char kPieces[] = {'C', 'c', 'D', ':', '\\', 'x', '\0', '\xff'};
    std::string v;
    for (int i = 0; i < length; ++i) v += kPieces[Below(8)];
    return v;
  }

  static std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) s += {digits[c >> 4], digits[c & 15]};
    return s;
  }

  bool HasEmptyValue() const {
    for (const auto& [app, keys] : m) {
      for (const auto& [key, value] : keys) {
        if (value.empty()) return true;
      }
    }
    return false;
  }

  void Batch() {
    static const int kSizes[] = {0, 1, 2, 5, 13, 14, 27, 100, 300, 1000};
    std::string ops;
    for (int n = 1 + Below(6); n > 0; --n) {
      const std::string app = Name('A', 5);
      const std::string key = Name('K', 6);
      const int kind = Below(10);
      if (kind < 6) {
        const std::string value = Bytes(kSizes[Below(10)]);
        ops += "data\t" + app + "\t" + key + "\t" + Hex(value) + "\n";
        m[app][key] = value;
      } else if (kind < 9 && m.count(app) != 0 && m[app].count(key) != 0) {
        ops += "delkey\t" + app + "\t" + key + "\n";
        m[app].erase(key);
        if (m[app].empty()) m.erase(app);  // the last key takes its application along
      } else if (kind == 9 && m.count(app) != 0) {
        ops += "delapp\t" + app + "\n";
        m.erase(app);
      }
    }
    if (ops.empty()) return;
    if (ops.find("\ndel") != std::string::npos || ops.rfind("del", 0) == 0) ForgetOrder(ini);
    ExpectQuiet(Run("prftool", {"apply", ini, Write("ops.txt", ops)}));
  }

  // Key entries only: an existing key with a value keeps it unless the replace mode is on.
  void KeyEntries() {
    static const char* kPieces[] = {"C:\\", "c:\\", "x", "y "};
    std::string script =
        "STRINGTABLE\n\"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"\n";
    bool replace = false;
    for (int n = 1 + Below(4); n > 0; --n) {
      if (Below(3) == 0) {
        script += "REPLACEMODE\n";
        replace = true;
      }
      const std::string app = Name('A', 5);
      const std::string key = Name('K', 6);
      std::string value;
      for (int i = Below(20); i > 0; --i) value += kPieces[Below(4)];
      script += "\"" + app + "\", \"" + key + "\", \"" + value + "\"\n";
      auto found = m.find(app);
      const bool kept = !replace && found != m.end() && found->second.count(key) != 0 &&
                        !found->second[key].empty();
      if (!kept) m[app][key] = Text(value);
    }
    script += "\"\", \"\", \"\"\n";
    ExpectProfgen(Run("profgen", {ini, Write("keys.rc", script)}), 0);
    m["VX_INFO"]["Version"] = Text("2.1");
  }

  void DriverKeys() {
    ExpectQuiet(Run("dpysetup", {"/D:koldrv32", "/C:" + ini}, Below(2) ? "20.00" : kConvertAfter));
    for (const char* key : {"CURRENTDRIVER", "DEFAULTDRIVER", "KOLDRV32"}) {
      m["VX_DISPLAYDRIVERS"][key] = Text("KOLDRV32");
    }
    m["VX_DISPLAYDRIVERS"]["MERDRV32"] = Text("MERDRV32");
    m["VX_DISPLAYDRIVERS"]["PELDRVA"] = Text("PELDRVA");
  }

  void Move() {
    static const char kMoves[][2] = {{'C', 'D'}, {'D', 'C'}, {'X', 'C'}};
    const auto& move = kMoves[Below(3)];
    ExpectQuiet(Run("prflift", {std::string(1, move[0]), std::string(1, move[1]), client},
                    Below(2) ? "20.00" : kRelease21));
    RewriteDrives(&m, move[0], move[1]);
  }

  void RunChain(unsigned seed, int steps) {
    random.seed(seed);
    std::filesystem::create_directories(dir.path / "client" / "ZEL");
    client = Path("client");
    ini = Path("client/ZEL/ZELINI.20");
    ExpectQuiet(Run("prftool", {"set", Path("client/ZEL/ZELSYINI.20"), "S", "k", "C:\\x"}));
    m["First"]["Key"] = Text("C:\\first");
    ExpectQuiet(Run("prftool", {"set", ini, "First", "Key", "C:\\first"}));
    for (int step = 0; step < steps && !HasFailure(); ++step) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step));
      const int kind = Below(10);
      if (kind < 5) {
        Batch();
      } else if (kind < 7) {
        KeyEntries();
      } else if (kind < 8) {
        DriverKeys();
      } else if (!HasEmptyValue()) {  // prflift stops an application's scan at one
        Move();
      }
      ExpectProfile(ini, m);
    }
  }
};

// Two short chains keep the suite fast under the sanitizers; other seeds and longer chains
// ran clean while these tests were written.
TEST_F(RandomChain, Seed1) {
  RunChain(1, 10);
}
TEST_F(RandomChain, Seed2) {
  RunChain(2, 10);
}

}  // namespace

}  // namespace profkit
