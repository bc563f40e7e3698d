/*
 * Encodes title records and reads them back with bounds checks. Both directions use the title
 * reference at byte 12, which counts from the buffer's start, not from the record.
 */
#include "proglist/title_record.h"

#include "format/le_bytes.h"
#include "proglist/bounded_text.h"

namespace profkit {

namespace {
constexpr uint32_t kTitleReference = 12;
}  // namespace

void EncodeTitleRecord(EntryHandle handle, uint8_t category, uint8_t visibility,
                       uint32_t titleOffset, uint8_t* out) {
  PutU32(out, handle);
  out[4] = category;
  out[5] = visibility;
  PutU32(out + kTitleReference, titleOffset);
}

bool TitleRecordAt(const uint8_t* buffer, uint32_t size, uint32_t index, TitleRecord* record) {
  if (buffer == nullptr) return false;
  // In 32 bits, index 0x10000000 times 16 would wrap to 0 and pass the next test.
  uint64_t at = uint64_t{index} * TITLE_RECORD_SIZE;
  if (at + TITLE_RECORD_SIZE > size) return false;
  const uint8_t* r = buffer + at;
  uint32_t off = GetU32(r + kTitleReference);
  // Equal to size is refused too, since not even the title's NUL would fit there.
  if (off >= size) return false;
  const char* title = reinterpret_cast<const char*>(buffer + off);
  if (TextLengthWithin(title, reinterpret_cast<const char*>(buffer + size)) < 0) return false;
  record->handle = GetU32(r);
  record->category = r[4];
  record->visibility = r[5];
  record->title = title;
  return true;
}

}  // namespace profkit
