#include "profgen/script_reader.h"

#include <cstring>

#include "profgen/messages.h"

namespace {

constexpr const char* kModeOff = "STRINGTABLE";
constexpr const char* kModeOn = "REPLACEMODE";
// The longer keyword's length less one: the tail of a searched piece of gap that may hold
// the start of a keyword whose end is still to come.
constexpr size_t kKeywordTail = 10;
// How much gap text is held before it is searched in pieces.
constexpr size_t kGapPiece = 800;

// Fills the block with up to SCRIPT_BLOCK_SIZE bytes from the file's current position and
// returns how many it got. A block shorter than SCRIPT_BLOCK_SIZE means the file ended (or
// could not be read further), so the host is asked again until the block is full. A read
// that fails sets *failed.
uint32_t ReadBlock(HostFile handle, uint8_t* block, bool* failed) {
  uint32_t total = 0;
  while (total < SCRIPT_BLOCK_SIZE) {
    uint32_t got = 0;
    if (HostRead(handle, block + total, SCRIPT_BLOCK_SIZE - total, &got) != HOST_OK) {
      *failed = true;
      break;
    }
    if (got == 0) break;
    total += got;
  }
  return total;
}

// The gap text in front of one field and what its keyword search found so far. The gap is
// searched in pieces of kGapPiece bytes, each piece keeping the tail of the one before, so
// that a keyword is found wherever it stands, also in a gap of any length.
struct GapText {
  char text[kGapPiece] = {};
  size_t length = 0;
  bool sawModeOff = false;
  bool sawModeOn = false;

  void Search() {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    if (FindText(bytes, length, kModeOff) >= 0) sawModeOff = true;
    if (FindText(bytes, length, kModeOn) >= 0) sawModeOn = true;
  }
  void Append(char c) {
    if (length == kGapPiece) {
      Search();
      std::memmove(text, text + length - kKeywordTail, kKeywordTail);
      length = kKeywordTail;
    }
    text[length++] = c;
  }
  // The field opens: the keywords in the gap set the replace mode, "STRINGTABLE" first.
  void Apply(bool* replaceMode) {
    Search();
    if (sawModeOff) *replaceMode = false;
    if (sawModeOn) *replaceMode = true;
  }
};

}  // namespace

ScriptReaderState& ScriptReader() {
  static ScriptReaderState state;
  return state;
}

ptrdiff_t FindText(const uint8_t* range, size_t length, const char* text) {
  const size_t n = std::strlen(text);
  if (n == 0 || n > length) return -1;
  for (size_t i = 0; i + n <= length; ++i) {
    if (std::memcmp(range + i, text, n) == 0) return static_cast<ptrdiff_t>(i);
  }
  return -1;
}

bool OpenScript(const char* path, HostFile* handle) {
  ScriptReaderState& r = ScriptReader();
  r.count = SCRIPT_BLOCK_SIZE;
  r.position = 0;
  r.endOfInput = false;
  r.readFailed = false;

  HostOpenOptions options;
  options.access = HostAccess::kReadOnly;
  options.action = HostOpenAction::kOpenExisting;
  options.denyWrite = false;
  const HostOpenResult opened = HostOpen(path, options);
  if (opened.error != HOST_OK) return false;

  r.count = ReadBlock(opened.handle, r.block, &r.readFailed);
  if (r.count == 0) {
    r.endOfInput = true;
    HostClose(opened.handle);
    return false;
  }
  const ptrdiff_t keyword = FindText(r.block, r.count, kModeOff);
  if (keyword < 0) {
    HostClose(opened.handle);
    ErrorExit(MSG_INI_ERROR);
  }
  r.position = static_cast<uint32_t>(keyword);
  *handle = opened.handle;
  return true;
}

uint8_t NextScriptChar(HostFile handle) {
  ScriptReaderState& r = ScriptReader();
  if (r.endOfInput) return 0;
  if (r.position >= r.count) {
    // The block is used up. A short one was the end of the file; after a full one the next
    // read may still find nothing.
    r.position = 0;
    if (r.count < SCRIPT_BLOCK_SIZE) {
      r.endOfInput = true;
      return 0;
    }
    r.count = ReadBlock(handle, r.block, &r.readFailed);
    if (r.count == 0) {
      r.endOfInput = true;
      return 0;
    }
  }
  return r.block[r.position++];
}

void ReadField(HostFile handle, char* buffer, size_t size) {
  GapText gap;
  bool inField = false;
  bool quotePending = false;
  size_t stored = 0;
  for (;;) {
    const char c = static_cast<char>(NextScriptChar(handle));
    if (c == '\0') break;
    if (!inField) {
      if (c == '"') {
        inField = true;
        gap.Apply(&ScriptReader().replaceMode);
      } else {
        gap.Append(c);
      }
      continue;
    }
    if (c == '"') {
      if (!quotePending) {
        quotePending = true;
        continue;
      }
      quotePending = false;  // a doubled quote: one quote character
    } else if (quotePending) {
      break;  // the field has ended; this character goes with it
    }
    if (stored + 1 < size) buffer[stored++] = c;
  }
  buffer[stored] = '\0';
}
