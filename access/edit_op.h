// One edit of a profile, as prftool's set, delete and apply commands describe it, and the
// limits every edit is held to before it reaches the profile service.
//
// Limits, and why:
//   - a name is 1 to 143 bytes with no NUL: the service answers queries only for names of
//     at most 143 bytes, so a longer name could be written but never read back; an empty
//     name is stored yet never listed; a NUL would end the name early;
//   - a value is at most 65535 bytes (lengths are 16-bit in the file; the service would
//     silently keep only the length modulo 65536); a text value is stored with its NUL, so
//     its text is at most 65534 bytes and may not itself hold a NUL.
#pragma once

#include <cstddef>
#include <string>

namespace profkit {

enum class EditKind {
  kSetText,    // value = text; stored with a NUL appended
  kSetData,    // value = raw bytes, stored as given
  kDeleteKey,  // app, key
  kDeleteApp,  // app
};

struct EditOp {
  EditKind kind = EditKind::kSetText;
  std::string app;
  std::string key;    // unused for kDeleteApp
  std::string value;  // text or bytes; unused for deletes
  int line = 0;       // batch line number (1-based), 0 when from the command line
};

constexpr size_t kMaxNameBytes = 143;
constexpr size_t kMaxValueBytes = 65535;

// Empty when the op is within the limits, else a one-line reason ("key name is empty").
std::string CheckEditOp(const EditOp& op);

// Bytes the op stores: the text plus its NUL, or the data as given.
std::string StoredValue(const EditOp& op);

}  // namespace profkit
