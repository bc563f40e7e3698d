#include "proglist/program_info.h"

#include <cstring>

#include "format/le_bytes.h"
#include "host/host_memory.h"
#include "profile/service/service_extension.h"
#include "proglist/description_record.h"

namespace profkit {

namespace {

constexpr uint32_t kSizeQueryExtra = 6;  // a size query answers the stored length + 6
constexpr uint8_t kPib190LastCategory = 4;
constexpr uint32_t kStoredValueMax = 65535;

// Lays strings out after the fixed part of a ProgramInfo buffer of size bytes, setting
// their references. Invariant: used <= size.
struct Placer {
  uint8_t* buffer;
  uint32_t size;
  uint32_t used = PROGRAM_INFO_FIXED_SIZE;

  // Places length bytes and then extraNuls NULs, and points slot at them. False, with
  // nothing placed, when they do not fit.
  bool Place(size_t slot, const uint8_t* bytes, uint32_t length, uint32_t extraNuls = 0) {
    uint64_t total = uint64_t{length} + extraNuls;
    if (used + total > size) return false;
    std::memcpy(buffer + used, bytes, length);
    std::memset(buffer + used + length, 0, extraNuls);
    PutU32(buffer + slot, used);
    used += static_cast<uint32_t>(total);
    return true;
  }
};

void ClearReferences(uint8_t* buffer) {
  for (size_t slot = PROGRAM_INFO_TITLE_REF; slot <= PROGRAM_INFO_TEXTLIST_REF; slot += 4) {
    PutU32(buffer + slot, 0);
  }
}

uint16_t FillFromDiskPrg(const uint8_t* record, uint32_t length, uint8_t* buffer, uint32_t size) {
  if (size < PROGRAM_INFO_FIXED_SIZE) return PRF_BUFFER_TOO_SMALL;
  DiskPrgRecord r;
  if (!DecodeDiskPrgRecord(record, length, &r)) return PRF_PL_BAD_FORMAT;
  // The length field (bytes 0-3) is the caller's and is left alone.
  buffer[PROGRAM_INFO_CATEGORY] = r.category;
  buffer[PROGRAM_INFO_VISIBILITY] = r.visibility;
  std::memset(buffer + PROGRAM_INFO_RESERVED, 0, PROGRAM_INFO_RESERVED_SIZE);
  ClearReferences(buffer);
  std::memcpy(buffer + PROGRAM_INFO_WINDOW, r.window, WINDOW_SPEC_SIZE);
  std::memset(buffer + PROGRAM_INFO_TAIL, 0, PROGRAM_INFO_TAIL_SIZE);

  struct {
    size_t slot;
    StringSpan span;
  } const strings[] = {
      {PROGRAM_INFO_TITLE_REF, r.title}, {PROGRAM_INFO_TEXTA_REF, r.textA},
      {PROGRAM_INFO_TEXTB_REF, r.textB}, {PROGRAM_INFO_TEXTC_REF, r.textC},
      {PROGRAM_INFO_TEXTD_REF, r.textD}, {PROGRAM_INFO_TEXTLIST_REF, r.textList},
  };
  Placer placer{buffer, size};
  for (const auto& s : strings) {
    // The title is always there (DecodeDiskPrgRecord refuses a title of length 0).
    if (s.span.length == 0) continue;
    if (!placer.Place(s.slot, record + s.span.offset, s.span.length)) {
      return PRF_BUFFER_TOO_SMALL;
    }
  }
  return PRF_OK;
}

uint16_t FillFromPib190(const uint8_t* record, uint32_t length, uint8_t* buffer, uint32_t* size) {
  Pib190Record r;
  if (!DecodePib190Record(record, length, &r)) return PRF_PL_BAD_FORMAT;
  // Bytes 0-3, 6-11 and 54-63 are not written from an older record.
  buffer[PROGRAM_INFO_CATEGORY] = r.category;
  buffer[PROGRAM_INFO_VISIBILITY] = r.visibility;
  ClearReferences(buffer);
  WindowSpec w;
  w.flags = r.flags;
  w.height = r.height;
  w.width = r.width;
  w.y = r.y;
  w.x = r.x;
  EncodeWindowSpec(w, buffer + PROGRAM_INFO_WINDOW);

  Placer placer{buffer, *size};
  auto text = [&](size_t slot, const char* t) {
    return placer.Place(slot, reinterpret_cast<const uint8_t*>(t),
                        static_cast<uint32_t>(std::strlen(t)) + 1);
  };
  if (!text(PROGRAM_INFO_TITLE_REF, r.title) || !text(PROGRAM_INFO_TEXTA_REF, r.textA) ||
      !text(PROGRAM_INFO_TEXTC_REF, r.textC) || !text(PROGRAM_INFO_TEXTD_REF, r.textD)) {
    return PRF_BUFFER_TOO_SMALL;
  }
  // The list counts as absent when it is empty or starts with a NUL; it gets its two final
  // NULs when they are not both there.
  const uint16_t n = r.textListLength;
  if (n != 0 && r.textListBytes[0] != 0) {
    bool ended = n >= 2 && r.textListBytes[n - 1] == 0 && r.textListBytes[n - 2] == 0;
    if (!placer.Place(PROGRAM_INFO_TEXTLIST_REF, r.textListBytes, n, ended ? 0 : 2)) {
      return PRF_BUFFER_TOO_SMALL;
    }
  }
  const uint16_t b = r.textBLength;
  if (b != 0) {
    bool ended = r.textBBytes[b - 1] == 0;
    if (!placer.Place(PROGRAM_INFO_TEXTB_REF, r.textBBytes, b, ended ? 0 : 1)) {
      return PRF_BUFFER_TOO_SMALL;
    }
  }
  *size = placer.used;
  return PRF_OK;
}

size_t TextSize(const char* text) {
  return text == nullptr ? 0 : std::strlen(text) + 1;
}

}  // namespace

uint16_t ReadProgramInfo(uint32_t profile, const char* appName, const char* keyName,
                         uint8_t* buffer, uint32_t* size) {
  if (size == nullptr) return PRF_INVALID_PARAMETER;
  uint32_t stored = 0;
  if (QueryProfileSize(profile, appName, keyName, &stored) == 0) return PROGRAM_INFO_MISSING;
  if (*size == 0) {
    *size = stored + kSizeQueryExtra;
    return PRF_OK;
  }
  if (stored == 0) return PRF_PL_EMPTY_RECORD;
  HostBlock block;
  if (!HostResizeBlock(block, stored)) return PRF_PL_NO_MEMORY;
  uint32_t length = stored;
  if (QueryProfileData(profile, appName, keyName, block.data(), &length) == 0) {
    return PRF_PL_READ_FAILED;
  }
  // The block goes back with the scope; giving it back cannot fail here.
  return FillProgramInfo(block.data(), length, buffer, size);
}

uint16_t FillProgramInfo(const uint8_t* record, uint32_t length, uint8_t* buffer, uint32_t* size) {
  if (IsDiskPrgRecord(record, length)) return FillFromDiskPrg(record, length, buffer, *size);
  if (length == 0 || record[0] > kPib190LastCategory || *size < PIB190_FIXED_SIZE) {
    return PRF_PL_BAD_FORMAT;
  }
  return FillFromPib190(record, length, buffer, size);
}

uint32_t ProgramRecordSize(const ProgramInfo& info) {
  size_t n = DISK_PRG_HEADER_SIZE + TextSize(info.title) + TextSize(info.textA) +
             TextSize(info.textB) + TextSize(info.textC) + TextSize(info.textD) +
             StringListLength(info.textList);
  return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

uint16_t WriteProgramInfo(uint32_t profile, const char* appName, const char* keyName,
                          const ProgramInfo& info) {
  // Without a key name the write would delete the whole application.
  if (appName == nullptr || keyName == nullptr) return PRF_INVALID_PARAMETER;
  const uint32_t size = ProgramRecordSize(info);
  if (info.title == nullptr) return PRF_PL_BAD_POINTER;
  // A stored value has a 16-bit length, and the header's offsets are 16-bit too.
  if (size > kStoredValueMax) return PRF_PL_WRITE_FAILED;
  HostBlock block;
  if (!HostResizeBlock(block, size)) return PRF_PL_NO_MEMORY;

  DiskPrgRecord r;
  r.category = info.category;
  r.visibility = info.visibility;
  EncodeWindowSpec(info.window, r.window);
  uint32_t at = DISK_PRG_HEADER_SIZE;
  auto put = [&](const char* bytes, size_t length, StringSpan* span) {
    if (bytes == nullptr) return;
    std::memcpy(block.data() + at, bytes, length);
    *span = StringSpan{static_cast<uint16_t>(at), static_cast<uint16_t>(length)};
    at += static_cast<uint32_t>(length);
  };
  put(info.title, TextSize(info.title), &r.title);
  put(info.textA, TextSize(info.textA), &r.textA);
  put(info.textD, TextSize(info.textD), &r.textD);
  put(info.textB, TextSize(info.textB), &r.textB);
  put(info.textC, TextSize(info.textC), &r.textC);
  put(info.textList, StringListLength(info.textList), &r.textList);
  EncodeDiskPrgHeader(r, block.data());

  if (WriteProfileData(profile, appName, keyName, block.data(), size) == 0) {
    return PRF_PL_WRITE_FAILED;
  }
  return PRF_OK;
}

}  // namespace profkit
