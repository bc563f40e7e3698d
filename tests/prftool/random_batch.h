// Random apply batches and the plain model of what they leave in a profile, for the tests
// that run prftool's edits and compare the result with the model (apply, export, diff).
// Header-only; every test binary that includes it gets its own copy.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "access/profile_contents.h"
#include "access/text_escape.h"

namespace profkit {

// The edits as the profile holds them: new applications and keys at the end of their
// chains, a replaced value keeps its key's place, a key's removal takes an application
// left without keys with it. Returns false for an edit that must fail (nothing to delete).
struct Model {
  ProfileContents contents;

  ProfileApp* App(const std::string& name) {
    for (ProfileApp& a : contents) {
      if (a.name == name) return &a;
    }
    return nullptr;
  }
  void Set(const std::string& app, const std::string& key, const std::string& value) {
    ProfileApp* a = App(app);
    if (a == nullptr) {
      contents.push_back({app, {}});
      a = &contents.back();
    }
    for (ProfileKey& k : a->keys) {
      if (k.name == key) {
        k.value = value;
        return;
      }
    }
    a->keys.push_back({key, value});
  }
  bool DeleteKey(const std::string& app, const std::string& key) {
    ProfileApp* a = App(app);
    if (a == nullptr) return false;
    for (size_t i = 0; i < a->keys.size(); ++i) {
      if (a->keys[i].name != key) continue;
      a->keys.erase(a->keys.begin() + static_cast<long>(i));
      if (a->keys.empty()) DeleteApp(app);
      return true;
    }
    return false;
  }
  bool DeleteApp(const std::string& app) {
    for (size_t i = 0; i < contents.size(); ++i) {
      if (contents[i].name == app) {
        contents.erase(contents.begin() + static_cast<long>(i));
        return true;
      }
    }
    return false;
  }
};

struct Generator {
  std::mt19937 rng;
  std::vector<std::string> apps, keys;

  explicit Generator(unsigned seed) : rng(seed) {
    // A few plain names and a few of arbitrary bytes (no NUL), so that escaping, JSON's
    // hex and text forms and the engine's byte-wise matching all get exercised.
    apps = {"Alpha", "alpha", "B\tb", "caf\xc3\xa9"};
    keys = {"k", "K", "key two", "\\x41"};
    for (int i = 0; i < 2; ++i) {
      apps.push_back(Bytes(1 + rng() % 20, false));
      keys.push_back(Bytes(1 + rng() % 20, false));
    }
  }
  std::string Bytes(size_t n, bool allowNul) {
    std::string s(n, 'x');
    for (char& c : s) {
      do c = static_cast<char>(rng());
      while (!allowNul && c == '\0');
    }
    return s;
  }
  size_t Length() {
    switch (rng() % 8) {
      case 0:
        return 0;
      case 1:
        return 200 + rng() % 600;  // outgrows earlier blocks
      default:
        return rng() % 24;
    }
  }
  std::string Text(size_t n) {
    std::string s(n, 'x');
    for (char& c : s) c = static_cast<char>(rng() % 3 == 0 ? 1 + rng() % 255 : 'a' + rng() % 26);
    return s;
  }
};

struct Batch {
  std::string text;
  std::vector<int> failingLines;
};

inline Batch MakeBatch(Generator& g, Model& model, int ops) {
  Batch b;
  int line = 0;
  for (int i = 0; i < ops; ++i) {
    if (g.rng() % 6 == 0) {
      b.text += g.rng() % 2 ? "\n" : "# comment\tstill a comment\n";
      ++line;
    }
    ++line;
    const std::string& app = g.apps[g.rng() % g.apps.size()];
    const std::string& key = g.keys[g.rng() % g.keys.size()];
    const std::string appField = CEscape(app), keyField = CEscape(key);
    switch (g.rng() % 10) {
      case 0:
      case 1:
      case 2:
      case 3: {
        const std::string text = g.Text(g.Length());
        b.text += "set\t" + appField + "\t" + keyField + "\t" + CEscape(text) + "\n";
        model.Set(app, key, text + '\0');
        break;
      }
      case 4:
      case 5:
      case 6: {
        const std::string bytes = g.Bytes(g.Length(), true);
        b.text += "data\t" + appField + "\t" + keyField + "\t" + HexEncode(bytes) + "\n";
        model.Set(app, key, bytes);
        break;
      }
      case 7:
      case 8:
        b.text += "delkey\t" + appField + "\t" + keyField + "\n";
        if (!model.DeleteKey(app, key)) b.failingLines.push_back(line);
        break;
      default:
        b.text += "delapp\t" + appField + "\n";
        if (!model.DeleteApp(app)) b.failingLines.push_back(line);
    }
  }
  return b;
}

}  // namespace profkit
