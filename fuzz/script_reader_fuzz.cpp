// Fuzz target: PROFGEN's script reader on arbitrary script bytes.
//
// The input is the script file. When the start keyword does not lie within its first block
// the keyword is put in front, since such a script only ends the process with message 1 (a
// path the reader's own tests cover). The script is then read field by field, with the
// buffer sizes the callers use taken in turn, until three fields have been read at the end
// of the input. Whatever the bytes hold:
//   - every field, and the replace mode after it, is what the plain model of the format
//     (tests/profgen/script_model.h) reads from the whole bytes;
//   - no field is written past its buffer (each buffer is a heap block of exactly its size,
//     so the sanitizers see a write past it), and the reads end;
//   - the kind and window parsers of the RC script take every field read without harm.
// tests/profgen/script_reader_fuzz_replay_test.cpp runs this entry point over generated
// scripts in the ordinary test build.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "profgen/rc_fields.h"
#include "profgen/script_reader.h"
#include "tests/profgen/script_model.h"

using namespace profkit;

namespace {

constexpr size_t kMaxInput = 1 << 16;
constexpr size_t kSizes[] = {60, 1, 80, 2, 255, 4, 260, 1023};

void Require(bool condition) {
  if (!condition) std::abort();
}

std::string FuzzPath() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/profkit_script_fuzz_" +
         std::to_string(::getpid()) + ".rc";
}

bool WriteAll(const std::string& path, const std::string& bytes) {
  // A new file each time, not the old one cut to nothing: the file system then need not
  // flush the old blocks at the close, which made each input take a millisecond or more.
  std::remove(path.c_str());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  std::string script(reinterpret_cast<const char*>(data), size);
  const size_t firstBlock = script.size() < SCRIPT_BLOCK_SIZE ? script.size() : SCRIPT_BLOCK_SIZE;
  ptrdiff_t keyword = FindText(data, firstBlock, "STRINGTABLE");
  if (keyword < 0) {
    script.insert(0, "STRINGTABLE");
    keyword = 0;
  }
  static const std::string path = [] {
    std::atexit([] { std::remove(FuzzPath().c_str()); });
    return FuzzPath();
  }();
  if (!WriteAll(path, script)) return 0;

  // The mode a script starts with does not depend on the one before it.
  const bool startMode = size % 2 == 1;
  ScriptReader().replaceMode = startMode;
  ModelReader model{script, static_cast<size_t>(keyword), startMode};
  HostFile h = HOST_NO_FILE;
  Require(OpenScript(path.c_str(), &h));
  Require(ScriptReader().replaceMode == startMode);

  int readsAtTheEnd = 0;
  for (size_t n = 0; readsAtTheEnd < 3; ++n) {
    // Every read short of the end consumes at least one byte.
    Require(n <= script.size() + 3);
    const size_t fieldSize = kSizes[n % std::size(kSizes)];
    std::unique_ptr<char[]> buffer(new char[fieldSize]);
    ReadField(h, buffer.get(), fieldSize);
    const size_t length = ::strnlen(buffer.get(), fieldSize);
    Require(length < fieldSize);
    const std::string want = model.Field(fieldSize);
    Require(std::string(buffer.get(), length) == want);
    Require(ScriptReader().replaceMode == model.replaceMode);

    uint8_t category = 0;
    uint8_t visibility = 0;
    if (ParseProgramKind(buffer.get(), &category, &visibility)) {
      Require(!want.empty());
    }
    WindowField window;
    if (ParseWindowField(buffer.get(), &window)) {
      Require(window.stateBits <= WINDOW_STATE_NOAUTOCLOSE);
    }
    if (model.position >= script.size()) ++readsAtTheEnd;
  }
  Require(ScriptReader().endOfInput);
  Require(NextScriptChar(h) == 0);
  Require(HostClose(h) == HOST_OK);
  return 0;
}
