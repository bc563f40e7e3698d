// Fuzz target: load's reader of dump --json documents on arbitrary text.
//
// Whatever the text holds, ParseDumpJson ends without touching memory outside its buffers
// (built with sanitizers) and either fails with a one-line reason, or gives contents that
// dump --json writes as a document reading back as the same contents.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "prftool/views/dump_format.h"
#include "prftool/views/dump_json_read.h"

using namespace profkit;

namespace {

constexpr size_t kMaxInput = 1 << 18;

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ProfileContents contents;
  std::string error;
  if (!ParseDumpJson(text, &contents, &error)) {
    Require(!error.empty() && error.find('\n') == std::string::npos);
    return 0;
  }
  ProfileContents again;
  Require(ParseDumpJson(FormatDumpJson(contents), &again, &error));
  Require(again == contents);
  return 0;
}
