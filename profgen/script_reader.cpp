#include "profgen/script_reader.h"

#include <cstring>

#include "profgen/diagnostics.h"
#include "profgen/messages.h"

namespace profkit {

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
    if (const HostError error = HostRead(handle, block + total, SCRIPT_BLOCK_SIZE - total, &got);
        error != HOST_OK) {
      *failed = true;
      ScriptReader().readError = error;
      break;
    }
    if (got == 0) break;
    total += got;
  }
  return total;
}

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Watches the bytes of a gap for the mode keywords standing inside a comment or inside a
// longer word, to warn about them when the field opens. It only reports: the mode is set by
// GapText's search alone.
struct KeywordWatch {
  static constexpr size_t kWindow = 12;  // a keyword (11 bytes) and the byte before it
  static constexpr size_t kMostNoted = 8;

  struct Seen {
    const char* keyword;
    uint32_t line;
    uint32_t column;
    bool inComment;
    bool inWord;
    bool start;  // the keyword reading starts at
  };

  char chars[kWindow] = {};
  uint32_t lines[kWindow] = {};
  uint32_t columns[kWindow] = {};
  bool commented[kWindow] = {};
  size_t count = 0;  // bytes seen in this gap
  bool inBlockComment = false;
  bool inLineComment = false;
  Seen noted[kMostNoted] = {};
  size_t notedCount = 0;
  bool pendingAfter = false;  // the last noted keyword waits for the byte after it
  bool firstGap = false;      // the gap starts at the keyword reading starts at

  void Add(char c, uint32_t line, uint32_t column) {
    const char before = count > 0 ? chars[(count - 1) % kWindow] : '\0';
    if (pendingAfter) {
      pendingAfter = false;
      if (IsWordChar(c)) noted[notedCount - 1].inWord = true;
      KeepIfSuspect();
    }
    // A byte inside a comment; the "/" or "*" that opens one already counts as inside.
    bool inComment = inBlockComment || inLineComment;
    if (inBlockComment && before == '*' && c == '/') {
      inBlockComment = false;
    } else if (inLineComment && c == '\n') {
      inLineComment = false;
    } else if (!inComment && before == '/' && c == '*') {
      inBlockComment = true;
      inComment = true;
    } else if (!inComment && before == '/' && c == '/') {
      inLineComment = true;
      inComment = true;
    }
    const size_t at = count % kWindow;
    chars[at] = c;
    lines[at] = line;
    columns[at] = column;
    commented[at] = inComment;
    ++count;
    for (const char* keyword : {kModeOff, kModeOn}) {
      if (Ends(keyword)) Note(keyword);
    }
  }

  bool Ends(const char* keyword) const {
    const size_t n = std::strlen(keyword);
    if (count < n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (chars[(count - n + i) % kWindow] != keyword[i]) return false;
    }
    return true;
  }

  void Note(const char* keyword) {
    if (notedCount == kMostNoted) return;
    const size_t n = std::strlen(keyword);
    const size_t first = (count - n) % kWindow;
    Seen seen{keyword,          lines[first], columns[first],
              commented[first], false,        firstGap && count == n};
    if (count > n && IsWordChar(chars[(count - n - 1) % kWindow])) seen.inWord = true;
    noted[notedCount++] = seen;
    pendingAfter = true;
  }

  // Drops the last noted keyword again when it stands neither in a comment nor in a word.
  void KeepIfSuspect() {
    const Seen& last = noted[notedCount - 1];
    if (!last.inComment && !last.inWord) --notedCount;
  }

  // The field opens (the byte after a noted keyword is its quote, no word character).
  void Report(const ScriptReaderState& r) {
    if (pendingAfter) {
      pendingAfter = false;
      KeepIfSuspect();
    }
    if (r.quiet) return;
    for (size_t i = 0; i < notedCount; ++i) {
      const Seen& s = noted[i];
      const bool on = std::strcmp(s.keyword, kModeOn) == 0;
      const std::string effect = on ? "switches the replace mode on all the same"
                                    : "switches the replace mode off all the same";
      if (s.start) {
        Warn(s.inComment ? WarningKind::kKeywordInComment : WarningKind::kKeywordInWord,
             ScriptPlace(r.path, s.line, s.column),
             std::string("reading starts at this \"") + s.keyword + "\", " +
                 (s.inComment ? "inside a comment" : "inside a longer word") +
                 "; everything in front of it is skipped");
        continue;
      }
      Warn(s.inComment ? WarningKind::kKeywordInComment : WarningKind::kKeywordInWord,
           ScriptPlace(r.path, s.line, s.column),
           std::string("\"") + s.keyword + "\" " +
               (s.inComment ? "inside a comment" : "inside a longer word") + " " + effect);
    }
  }
};

// The gap text in front of one field and what its keyword search found so far. The gap is
// searched in pieces of kGapPiece bytes, each piece keeping the tail of the one before, so
// that a keyword is found wherever it stands, also in a gap of any length.
struct GapText {
  char text[kGapPiece] = {};
  size_t length = 0;
  bool sawModeOff = false;
  bool sawModeOn = false;
  KeywordWatch watch;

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
    watch.Report(ScriptReader());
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
  r.readError = HOST_OK;
  r.openError = HOST_OK;
  r.ended = 0;
  r.path = path;
  r.line = 1;
  r.column = 1;
  r.fieldLine = 0;
  r.fieldColumn = 0;
  r.fieldLength = 0;
  r.quiet = false;
  r.startsInBlockComment = false;
  r.startsInLineComment = false;

  const HostOpenResult opened = HostOpenToRead(path);
  if (opened.error != HOST_OK) {
    r.openError = opened.error;
    return false;
  }

  r.count = ReadBlock(opened.handle, r.block, &r.readFailed);
  if (r.count == 0) {
    r.endOfInput = true;
    HostClose(opened.handle);
    return false;
  }
  const ptrdiff_t keyword = FindText(r.block, r.count, kModeOff);
  if (keyword < 0) {
    HostClose(opened.handle);
    r.ended = Fail(MSG_INI_ERROR, std::string(path) + ": no \"STRINGTABLE\" within the first " +
                                      std::to_string(SCRIPT_BLOCK_SIZE) +
                                      " bytes (reading starts at that keyword)");
    return false;
  }
  r.position = static_cast<uint32_t>(keyword);
  // The place of the keyword, and whether the text in front of it left a comment open.
  bool inBlock = false;
  bool inLine = false;
  for (uint32_t i = 0; i < r.position; ++i) {
    const uint8_t c = r.block[i];
    const uint8_t next = i + 1 < r.position ? r.block[i + 1] : 0;
    if (c == '\n') {
      ++r.line;
      r.column = 1;
      inLine = false;
      continue;
    }
    ++r.column;
    if (inBlock && c == '*' && next == '/') {
      inBlock = false;
      ++i;
      ++r.column;
    } else if (!inBlock && !inLine && c == '/' && next == '*') {
      inBlock = true;
      ++i;
      ++r.column;
    } else if (!inBlock && !inLine && c == '/' && next == '/') {
      inLine = true;
    }
  }
  r.startsInBlockComment = inBlock;
  r.startsInLineComment = inLine;
  r.atStart = true;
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
  const uint8_t c = r.block[r.position++];
  if (c == '\n') {
    ++r.line;
    r.column = 1;
  } else {
    ++r.column;
  }
  return c;
}

void ReadField(HostFile handle, char* buffer, size_t size) {
  ScriptReaderState& r = ScriptReader();
  GapText gap;
  // The first gap of a script starts at the keyword: a comment open in front of it is
  // open in the gap too.
  gap.watch.inBlockComment = r.startsInBlockComment;
  gap.watch.inLineComment = r.startsInLineComment;
  r.startsInBlockComment = false;
  r.startsInLineComment = false;
  gap.watch.firstGap = r.atStart;
  r.atStart = false;
  bool inField = false;
  bool quotePending = false;
  size_t stored = 0;
  r.fieldLine = 0;
  r.fieldColumn = 0;
  r.fieldLength = 0;
  for (;;) {
    const uint32_t line = r.line;
    const uint32_t column = r.column;
    const char c = static_cast<char>(NextScriptChar(handle));
    if (c == '\0') break;
    if (!inField) {
      if (c == '"') {
        inField = true;
        gap.Apply(&r.replaceMode);
        r.fieldLine = r.line;
        r.fieldColumn = r.column;
      } else {
        gap.Append(c);
        gap.watch.Add(c, line, column);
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
    ++r.fieldLength;
    if (stored + 1 < size) buffer[stored++] = c;
  }
  buffer[stored] = '\0';
}

}  // namespace profkit
