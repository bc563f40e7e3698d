// prftool repair scored key by key over a fixed-seed corpus of damaged profiles.
//
// 24 profiles are made the way users make them: by the built profgen from an RC script, then
// by the built prftool apply with rounds of new keys, longer values and deletes, so that
// old records of deleted keys and moved values lie in the files. Each is damaged in seven
// ways, several times each (a zeroed 512-byte or 4 KiB sector, a truncation, a burst of
// garbage, one bit flipped in a link, a 512-byte sector written over another, a zeroed
// header): 1,176 copies, repaired in process into memory-backed storage where there is one.
//
// Each key repair returns is scored against the original and its history:
//   correct    the original's key under its own application with its value;
//   damaged    the original's key record whose own bytes (record, name, value, or its
//              application's name) the damage changed: repair cannot tell them from the
//              bytes written, and passes them on (counted apart);
//   misplaced  a key of the original (or of its history) under another application;
//   revived    a key that was deleted (or an old value of a key that was rewritten);
//   invented   anything else: a key or an application that never existed;
// and each run: dishonest when its exit status is not what the man page says (0 with a
// key of the original missing, OUT made with 2, OUT missing with 0 or 1), or the damaged
// file was written. Recall counts the untouched keys (no byte of their records, names,
// values or the links that lead to them changed) that came back correct. Over-reported are
// the key loss lines beyond the keys of the original that are really missing.
// The table goes to standard output; the test holds repair to nothing made up and honest
// exits at a recall of the untouched keys of at least 99 %.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/temp_dir.h"
#include "access/file_bytes.h"
#include "access/profile_walk.h"
#include "access/text_escape.h"
#include "format/classic_records.h"
#include "prftool/cli/command_line.h"
#include "profile_image.h"
#include "run_tool.h"

namespace profkit {

namespace {

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;  // [start, end)

struct OriginalKey {
  std::string app, key, value;
  uint32_t record = 0;
  std::pair<uint32_t, uint32_t> nameAt, valueAt;  // [start, end) of its name and value
  Ranges ranges;                                  // the bytes the key depends on
};

struct Original {
  std::string bytes;
  std::vector<OriginalKey> keys;
  std::vector<std::pair<uint32_t, uint32_t>> links;  // every link field: [offset, offset + 4)
  // Every (application, key) that ever held a value, with every value it held.
  std::map<std::pair<std::string, std::string>, std::set<std::string>> history;
};

// The keys of a sound file in chain order with the bytes each depends on, and its links.
void Walk(Original* o) {
  const std::string& b = o->bytes;
  const auto* p = reinterpret_cast<const uint8_t*>(b.data());
  o->links = {{4, 8}, {16, 20}};
  for (uint32_t a = DecodeProfileHeader(p).firstApp; a != 0;) {
    const AppRecord app = DecodeAppRecord(p + a);
    o->links.push_back({a, a + 4});
    o->links.push_back({a + 4, a + 8});
    const std::string appName = b.substr(app.nameOffset, app.nameLength - 1u);
    Ranges path = {{a, a + APP_RECORD_SIZE}, {app.nameOffset, app.nameOffset + app.nameLength}};
    for (uint32_t k = app.firstKey; k != 0;) {
      const KeyRecord key = DecodeKeyRecord(p + k);
      o->links.push_back({k, k + 4});
      OriginalKey item{appName,
                       b.substr(key.nameOffset, key.nameLength - 1u),
                       b.substr(key.dataOffset, key.dataLength),
                       k,
                       {key.nameOffset, key.nameOffset + key.nameLength},
                       {key.dataOffset, key.dataOffset + key.dataLength},
                       path};
      item.ranges.push_back({k, k + KEY_RECORD_SIZE});
      item.ranges.push_back({key.nameOffset, key.nameOffset + key.nameLength});
      if (key.dataLength != 0)
        item.ranges.push_back({key.dataOffset, key.dataOffset + key.dataLength});
      o->keys.push_back(item);
      path.push_back({k, k + 4});
      k = key.nextKey;
    }
    a = app.nextApp;
  }
  for (uint32_t f = DecodeProfileHeader(p).firstFree; f != 0;) {
    o->links.push_back({f, f + 4});
    f = DecodeFreeDescriptor(p + f).nextFree;
  }
}

std::string Text(std::mt19937& rng, size_t length) {
  std::string v(length, ' ');
  for (char& c : v) c = static_cast<char>('a' + rng() % 26);
  return v;
}

std::string AppName(int i) {
  return "Section" + std::to_string(i);
}
std::string KeyName(int i) {
  return "Entry" + std::to_string(i);
}

void Remember(Original* o, const std::string& file) {
  ProfileContents now;
  const std::string bytes = ReadFile(file);
  if (!ReadProfileContents(bytes, &now).ok()) return;
  for (const ProfileApp& a : now) {
    for (const ProfileKey& k : a.keys) o->history[{a.name, k.name}].insert(k.value);
  }
}

// Profile n of the corpus: profgen from an RC script, then four rounds of prftool apply.
Original MakeOriginal(int n, const TempDir& dir) {
  std::mt19937 rng(7001 + n);
  Original o;
  const int apps = 2 + static_cast<int>(rng() % (n < 8 ? 4 : 10));
  const int keysPer = n < 8 ? 6 : n < 16 ? 25 : 90;
  std::string rc = "STRINGTABLE\nBEGIN\n";
  if (n % 2 == 0) {
    rc +=
        "  \"Tools\", \"PROG_VX,SHE_VISIBLE\", \"\", \"Editor\", \"\", \"C:\\EDIT.EXE\", "
        "\"C:\\WORK\", \"\", \"\", \"10 10 400 300 XYF_NORMAL\"\n";
  }
  rc += "  \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"\n";
  std::vector<std::set<int>> live(apps);  // the key numbers each application holds
  std::vector<int> keyCount(apps, 0);     // the next key number of each application
  for (int a = 0; a < apps; ++a) {
    const int keys = 1 + static_cast<int>(rng() % keysPer);
    for (int k = 0; k < keys; ++k) {
      rc += "  \"" + AppName(a) + "\", \"" + KeyName(k) + "\", \"" + Text(rng, 1 + rng() % 40) +
            "\"\n";
      live[a].insert(k);
    }
    keyCount[a] = keys;
  }
  rc += "  \"\", \"\", \"\"\nEND\n";
  const std::string file = dir.File("orig" + std::to_string(n) + ".ini");
  const std::string script = dir.File("orig" + std::to_string(n) + ".rc");
  WriteFile(script, rc);
  const ProgramResult made =
      RunBuiltProgram(std::string(PROFKIT_BIN_DIR) + "/profgen", {file, script}, {});
  EXPECT_EQ(made.exitStatus, 0) << made.err;
  Remember(&o, file);
  const auto set = [&](std::string* ops, int a, int k, const std::string& value) {
    *ops += "data\t" + AppName(a) + "\t" + KeyName(k) + "\t" + HexEncode(value) + "\n";
    o.history[{AppName(a), KeyName(k)}].insert(value);
    live[a].insert(k);
  };
  for (int round = 0; round < 4; ++round) {
    std::string ops;
    for (int a = 0; a < static_cast<int>(live.size()); ++a) {
      for (const int k : std::set<int>(live[a])) {
        const uint32_t roll = rng() % 10;
        if (roll < 2) {
          ops += "delkey\t" + AppName(a) + "\t" + KeyName(k) + "\n";
          live[a].erase(k);
        } else if (roll < 4) {
          set(&ops, a, k, Text(rng, 1 + rng() % 120) + '\0');
        }
      }
      for (int k = 0; k < 1 + static_cast<int>(rng() % 4); ++k) {
        set(&ops, a, keyCount[a]++, Text(rng, 1 + rng() % 60) + '\0');
      }
    }
    if (rng() % 3 == 0 && live.size() > 2) {
      const int gone = static_cast<int>(rng() % live.size());
      ops += "delapp\t" + AppName(gone) + "\n";
      live[gone].clear();
    }
    if (rng() % 2 == 0) {  // a new application, after the deletes
      live.emplace_back();
      keyCount.push_back(0);
      const int a = static_cast<int>(live.size()) - 1;
      for (int k = 0; k < 3; ++k) set(&ops, a, keyCount[a]++, Text(rng, 1 + rng() % 30) + '\0');
    }
    const std::string opsFile = dir.File("ops" + std::to_string(n));
    WriteFile(opsFile, ops);
    const ToolRun applied = RunTool({"apply", file, opsFile});
    EXPECT_EQ(applied.status, 0) << applied.err;
    Remember(&o, file);
  }
  o.bytes = ReadFile(file);
  Walk(&o);
  return o;
}

enum Kind { kZero512, kZero4K, kTruncate, kGarbage, kLinkBit, kMisdirected, kHeader, kKinds };
const char* const kKindNames[kKinds] = {
    "zeroed 512-byte sector", "zeroed 4 KiB sector",        "truncated",    "garbage burst",
    "bit flipped in a link",  "misdirected 512-byte write", "zeroed header"};

std::string Damage(const Original& o, Kind kind, std::mt19937& rng) {
  std::string b = o.bytes;
  const auto zero = [&](size_t from, size_t size) {
    for (size_t i = from; i < std::min(b.size(), from + size); ++i) b[i] = '\0';
  };
  switch (kind) {
    case kZero512:
      zero(512 * (rng() % ((b.size() + 511) / 512)), 512);
      break;
    case kZero4K:
      zero(4096 * (rng() % ((b.size() + 4095) / 4096)), 4096);
      break;
    case kTruncate:
      b.resize(20 + rng() % (b.size() - 20));
      break;
    case kGarbage: {
      const size_t from = rng() % b.size();
      const size_t size = 1 + rng() % 64;
      for (size_t i = from; i < std::min(b.size(), from + size); ++i)
        b[i] = static_cast<char>(rng());
      break;
    }
    case kLinkBit: {
      const auto& link = o.links[rng() % o.links.size()];
      const uint32_t bit = rng() % 32;
      b[link.first + bit / 8] = static_cast<char>(b[link.first + bit / 8] ^ (1 << (bit % 8)));
      break;
    }
    case kMisdirected: {
      const size_t sectors = (b.size() + 511) / 512;
      if (sectors < 2) break;
      const size_t from = rng() % sectors;
      size_t to = rng() % (sectors - 1);
      if (to >= from) ++to;
      const std::string sector = b.substr(from * 512, 512);
      for (size_t i = 0; i < sector.size() && to * 512 + i < b.size(); ++i)
        b[to * 512 + i] = sector[i];
      break;
    }
    case kHeader:
      zero(0, PROFILE_HEADER_SIZE);
      break;
    case kKinds:
      break;
  }
  return b;
}

struct Score {
  int copies = 0;
  long untouched = 0, recalled = 0;
  long misplaced = 0, invented = 0, revived = 0;
  long damagedData = 0;  // keys whose own name or value bytes the damage changed
  int filesMadeUp = 0;   // files with any key misplaced, invented or revived
  int dishonest = 0;
  long overReported = 0;
};

int RunInProcess(const std::vector<std::string>& args, std::string* out) {
  std::istringstream in;
  std::ostringstream o;
  std::ostringstream e;
  const int status = RunPrftool(args, {&in, &o, &e});
  *out = o.str();
  return status;
}

// A TempDir under /dev/shm when it is there (and TMPDIR is not set), else the usual one.
struct MemoryTempDir {
  MemoryTempDir() {
    if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm")) {
      setenv("TMPDIR", "/dev/shm", 1);
      dir.emplace();
      unsetenv("TMPDIR");
    } else {
      dir.emplace();
    }
  }
  std::optional<TempDir> dir;
};

bool Changed(const std::vector<bool>& changed, uint32_t from, uint32_t to) {
  for (uint32_t i = from; i < to; ++i) {
    if (i >= changed.size() || changed[i]) return true;
  }
  return false;
}

// Scores one repair run of the damaged bytes b of o; what is wrong is added to why.
void ScoreRun(const Original& o, const std::string& b, int status, const std::string& said,
              const std::string& damagedPath, const std::string& out, Score* s,
              std::vector<std::string>* why) {
  std::vector<bool> changed(o.bytes.size(), false);
  for (size_t i = 0; i < o.bytes.size(); ++i) changed[i] = i >= b.size() || b[i] != o.bytes[i];
  const bool outMade = FileExists(out.c_str());
  ProfileContents back;
  if (outMade) {
    EXPECT_TRUE(ReadProfileContents(ReadFile(out), &back).ok());
  }
  std::map<std::pair<std::string, std::string>, std::string> wanted;
  std::map<std::string, std::set<std::string>> keyOwners;  // key name and value -> apps
  for (const OriginalKey& k : o.keys) {
    wanted[{k.app, k.key}] = k.value;
    keyOwners[k.key + '\0' + k.value].insert(k.app);
  }
  for (const auto& [ak, values] : o.history) {
    for (const std::string& v : values) keyOwners[ak.second + '\0' + v].insert(ak.first);
  }
  int madeUp = 0;
  std::set<std::pair<std::string, std::string>> correct;
  std::set<size_t> passedOn;  // original keys returned with the bytes the damage changed
  for (const ProfileApp& a : back) {
    for (const ProfileKey& k : a.keys) {
      const auto w = wanted.find({a.name, k.name});
      std::string what;
      if (w != wanted.end() && w->second == k.value) {
        correct.insert({a.name, k.name});
        continue;
      }
      // The original's record whose own name or value bytes the damage changed: repair
      // cannot tell such bytes from the ones written, and passes them on.
      const auto damagedCopy = [&] {
        for (size_t i = 0; i < o.keys.size(); ++i) {
          const OriginalKey& ok = o.keys[i];
          // Its application's name bytes changed: the key comes back under what they read.
          if (ok.app != a.name) {
            if (!Changed(changed, ok.ranges[1].first, ok.ranges[1].second)) continue;
            if (ok.key == k.name && ok.value == k.value) {
              passedOn.insert(i);
              return true;
            }
          }
          const bool recordChanged = Changed(changed, ok.record, ok.record + KEY_RECORD_SIZE);
          const bool nameChanged = Changed(changed, ok.nameAt.first, ok.nameAt.second);
          const bool valueChanged = Changed(changed, ok.valueAt.first, ok.valueAt.second);
          if ((ok.key == k.name && (valueChanged || recordChanged)) ||
              (nameChanged && ok.value == k.value) || (nameChanged && valueChanged)) {
            passedOn.insert(i);
            return true;
          }
        }
        return false;
      };
      const auto h = o.history.find({a.name, k.name});
      if (damagedCopy()) {
        ++s->damagedData;
        continue;
      } else if (h != o.history.end() && h->second.count(k.value) != 0) {
        ++s->revived;
        what = "revived";
      } else if (keyOwners.count(k.name + '\0' + k.value) != 0) {
        ++s->misplaced;
        what = "misplaced";
      } else {
        ++s->invented;
        what = "invented";
      }
      ++madeUp;
      why->push_back(what + " [" + CEscape(a.name) + "] " + CEscape(k.name));
    }
  }
  if (madeUp != 0) ++s->filesMadeUp;
  long missing = 0;
  for (size_t i = 0; i < o.keys.size(); ++i) {
    const OriginalKey& k = o.keys[i];
    const bool back = correct.count({k.app, k.key}) != 0;
    missing += back || passedOn.count(i) != 0 ? 0 : 1;
    bool touched = false;
    for (const auto& [from, to] : k.ranges) touched = touched || Changed(changed, from, to);
    if (touched) continue;
    ++s->untouched;
    s->recalled += back ? 1 : 0;
  }
  long reportedKeys = 0;
  bool nothingLost = false;
  std::istringstream lines(said);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("lost key ", 0) == 0 || line.rfind("lost a key", 0) == 0) ++reportedKeys;
    nothingLost = nothingLost || line.find("nothing lost") != std::string::npos;
  }
  s->overReported += std::max(0L, reportedKeys - missing);
  const bool honest = (status == 2 ? !outMade : outMade && (status == 0 || status == 1)) &&
                      (status != 0 || missing == 0) && (!nothingLost || missing == 0) &&
                      ReadFile(damagedPath) == b;
  if (!honest) {
    ++s->dishonest;
    why->push_back("exit " + std::to_string(status) + " with " + std::to_string(missing) +
                   " keys missing" + (outMade ? "" : ", no OUT"));
  }
}

TEST(RepairBenchmark, NothingMadeUpAndHonestExitsOverDamagedProfiles) {
  MemoryTempDir memory;
  const TempDir& dir = *memory.dir;
  std::vector<Original> originals;
  for (int n = 0; n < 24; ++n) originals.push_back(MakeOriginal(n, dir));
  if (HasFailure()) return;

  Score scores[kKinds];
  std::mt19937 rng(20270105);
  int run = 0;
  std::vector<std::string> firstFaults;
  const char* keep = std::getenv("PROFKIT_REPAIR_BENCH_KEEP");
  for (int n = 0; n < 24; ++n) {
    for (int kind = 0; kind < kKinds; ++kind) {
      for (int copy = 0; copy < 7; ++copy, ++run) {
        const std::string bytes = Damage(originals[n], static_cast<Kind>(kind), rng);
        const std::string in = dir.File("in" + std::to_string(run) + ".ini");
        const std::string out = dir.File("out" + std::to_string(run) + ".ini");
        WriteFile(in, bytes);
        std::string said;
        const int status = RunInProcess({"repair", in, "-o", out}, &said);
        std::vector<std::string> why;
        ScoreRun(originals[n], bytes, status, said, in, out, &scores[kind], &why);
        ++scores[kind].copies;
        if (!why.empty() && keep != nullptr) {
          // The damaged copy and its original, to look at: PROFKIT_REPAIR_BENCH_KEEP=DIR.
          const std::string stem = std::string(keep) + "/" + std::to_string(n) + "-" +
                                   std::to_string(kind) + "-" + std::to_string(copy);
          WriteFile(stem + ".ini", bytes);
          WriteFile(stem + ".orig", originals[n].bytes);
        }
        if (!why.empty() && (firstFaults.size() < 40 || keep != nullptr)) {
          firstFaults.push_back(
              "profile " + std::to_string(n) + ", " + kKindNames[kind] + ", copy " +
              std::to_string(copy) + ": " + why.front() +
              (why.size() > 1 ? " (+" + std::to_string(why.size() - 1) + ")" : ""));
        }
        std::remove(in.c_str());
        std::remove(out.c_str());
      }
    }
  }

  Score all;
  std::printf("%-28s %6s %9s %8s %9s %8s %8s %10s %9s %9s %8s\n", "damage", "copies", "untouched",
              "recall", "misplaced", "invented", "revived", "files bad", "dishonest", "over-rep.",
              "damaged");
  const auto row = [](const char* name, const Score& s) {
    std::printf("%-28s %6d %9ld %7.2f%% %9ld %8ld %8ld %10d %9d %9ld %8ld\n", name, s.copies,
                s.untouched, s.untouched == 0 ? 100.0 : 100.0 * s.recalled / s.untouched,
                s.misplaced, s.invented, s.revived, s.filesMadeUp, s.dishonest, s.overReported,
                s.damagedData);
  };
  for (int kind = 0; kind < kKinds; ++kind) {
    const Score& s = scores[kind];
    row(kKindNames[kind], s);
    all.copies += s.copies;
    all.untouched += s.untouched;
    all.recalled += s.recalled;
    all.misplaced += s.misplaced;
    all.invented += s.invented;
    all.revived += s.revived;
    all.filesMadeUp += s.filesMadeUp;
    all.dishonest += s.dishonest;
    all.overReported += s.overReported;
    all.damagedData += s.damagedData;
  }
  row("all", all);
  for (const std::string& f : firstFaults) std::printf("  %s\n", f.c_str());
  std::fflush(stdout);

  EXPECT_GE(all.copies, 1000);
  EXPECT_EQ(all.misplaced, 0);
  EXPECT_EQ(all.invented, 0);
  EXPECT_EQ(all.revived, 0);
  EXPECT_EQ(all.dishonest, 0);
  EXPECT_GE(all.recalled, all.untouched * 99 / 100);
}

}  // namespace

}  // namespace profkit
