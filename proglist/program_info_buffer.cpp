#include "proglist/program_info_buffer.h"

#include "format/le_bytes.h"
#include "proglist/bounded_text.h"

namespace profkit {

size_t StringListLength(const char* list) {
  if (list == nullptr) return 0;
  // The bytes a, NUL, b, NUL, NUL stop the scan at p = 3 and give 5. The scan has no other bound,
  // so the list must hold two adjacent NULs.
  size_t p = 0;
  while (!(list[p] == '\0' && list[p + 1] == '\0')) ++p;
  return p + 2;
}

bool DecodeProgramInfo(const uint8_t* buffer, uint32_t size, ProgramInfo* info) {
  if (buffer == nullptr || size < PROGRAM_INFO_FIXED_SIZE) return false;
  const char* base = reinterpret_cast<const char*>(buffer);
  const char* end = base + size;
  // A reference is null (0) or the offset of a terminated text inside the buffer.
  auto text = [&](size_t slot, bool isList, const char** out) {
    uint32_t off = GetU32(buffer + slot);
    if (off == 0) {
      *out = nullptr;
      return true;
    }
    // An offset equal to size is refused too, as not even a NUL would fit there.
    if (off >= size) return false;
    if (isList) {
      if (StringListLengthWithin(buffer + off, buffer + size) == 0) return false;
    } else if (TextLengthWithin(base + off, end) < 0) {
      return false;
    }
    *out = base + off;
    return true;
  };
  // Decoding into a local keeps the caller's info unchanged when a later reference fails.
  ProgramInfo r;
  r.length = GetU32(buffer);
  r.category = buffer[PROGRAM_INFO_CATEGORY];
  r.visibility = buffer[PROGRAM_INFO_VISIBILITY];
  if (!text(PROGRAM_INFO_TITLE_REF, false, &r.title) ||
      !text(PROGRAM_INFO_TEXTA_REF, false, &r.textA) ||
      !text(PROGRAM_INFO_TEXTB_REF, false, &r.textB) ||
      !text(PROGRAM_INFO_TEXTC_REF, false, &r.textC) ||
      !text(PROGRAM_INFO_TEXTD_REF, false, &r.textD) ||
      !text(PROGRAM_INFO_TEXTLIST_REF, true, &r.textList)) {
    return false;
  }
  r.window = DecodeWindowSpec(buffer + PROGRAM_INFO_WINDOW);
  *info = r;
  return true;
}

}  // namespace profkit
