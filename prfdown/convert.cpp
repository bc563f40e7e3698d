#include "prfdown/convert.h"

#include <cstring>

#include "prfdown/classic_layout.h"
#include "prfdown/newer_format.h"

size_t ConvertBound(size_t inSize) {
  return inSize + 16 + inSize / (NEWER_APPN_FIXED + 1);
}

namespace {

constexpr uint64_t kMaxOffset = 0xFFFFFFFFu;

// Copies a name of count bytes (its NUL included) as the classic file stores it: stops
// after the first NUL, keeps double-byte characters whole, and stores a blank for a lead
// byte whose trail byte would fall outside the count. Returns the bytes written. Copies
// forward byte by byte, so out may lie below in within the same buffer.
size_t CopyName(const NlsInfo& nls, uint8_t* out, const uint8_t* in, size_t count) {
  size_t i = 0;
  while (i < count) {
    uint8_t b = in[i];
    if (b != 0 && nls.doubleByte != 0 && IsLeadByte(nls, b)) {
      if (i + 1 == count) {
        out[i] = ' ';
        return i + 1;
      }
      uint8_t trail = in[i + 1];
      out[i] = b;
      out[i + 1] = trail;
      i += 2;
      if (trail == 0) return i;
      continue;
    }
    out[i] = b;
    ++i;
    if (b == 0) return i;
  }
  return i;
}

struct Output {
  uint8_t* bytes;
  size_t capacity;
  uint64_t end;  // next free offset (c)
};

// Room for count more bytes at the end, within the buffer and the 32-bit offsets.
ConvertFault Reserve(const Output& out, uint64_t count) {
  if (out.end + count > kMaxOffset) return ConvertFault::kTooLarge;
  if (out.end + count > out.capacity) return ConvertFault::kOutputFull;
  return ConvertFault::kNone;
}

ConvertFault FromNewer(NewerFault fault) {
  switch (fault) {
    case NewerFault::kNone:
      return ConvertFault::kNone;
    case NewerFault::kTruncated:
      return ConvertFault::kTruncated;
    case NewerFault::kNameTooLong:
      return ConvertFault::kNameTooLong;
    case NewerFault::kValueTooLong:
      return ConvertFault::kValueTooLong;
  }
  return ConvertFault::kTruncated;
}

// Lays out one name of length bytes (NUL included) and the 0 byte after it at the end: the
// name is copied first, then the room it left and the padding are zeroed, so that a name
// moved down within one buffer is read before anything is written over it.
void PutName(const NlsInfo& nls, Output& out, const uint8_t* name, size_t length) {
  uint8_t* at = out.bytes + out.end;
  size_t copied = CopyName(nls, at, name, length);
  std::memset(at + copied, 0, length + 1 - copied);
  out.end += length + 1;
}

struct Converter {
  const NlsInfo& nls;
  const uint8_t* in;
  size_t size;
  Output out;
  ConvertReport report;

  bool Fail(ConvertFault fault, size_t at, uint32_t length = 0) {
    report.fault = fault;
    report.offset = at;
    report.length = length;
    return false;
  }

  // One KEYV record at p; *keyAt receives the offset of its KeyRecord.
  bool PutKey(size_t& p, uint32_t* keyAt) {
    NewerKey key;
    NewerFault nf = DecodeNewerKey(in, size, p, &key);
    if (nf != NewerFault::kNone) {
      return Fail(FromNewer(nf), p,
                  nf == NewerFault::kValueTooLong ? key.valueLength : key.nameLength);
    }
    uint32_t nameLength = key.nameLength + 1;
    uint32_t dataLength = key.hasValue ? key.valueLength : 0;
    ConvertFault f = Reserve(out, uint64_t{CLASSIC_KEY_SIZE} + nameLength + 1 + dataLength);
    if (f != ConvertFault::kNone) return Fail(f, p);

    uint32_t at = static_cast<uint32_t>(out.end);
    uint32_t dataOffset = dataLength == 0 ? 0 : at + CLASSIC_KEY_SIZE + nameLength + 1;
    PutClassicKey(out.bytes + at, static_cast<uint16_t>(nameLength), at + CLASSIC_KEY_SIZE,
                  static_cast<uint16_t>(dataLength), dataOffset);
    out.end += CLASSIC_KEY_SIZE;
    PutName(nls, out, in + key.nameStart, nameLength);
    if (dataLength != 0) std::memmove(out.bytes + out.end, in + key.valueStart, dataLength);
    out.end += dataLength;
    p += key.size;
    *keyAt = at;
    return true;
  }

  // One APPN record at p and the KEYV records after it; *appAt receives its offset.
  bool PutApp(size_t& p, uint32_t* appAt) {
    NewerApp app;
    NewerFault nf = DecodeNewerApp(in, size, p, &app);
    if (nf != NewerFault::kNone) return Fail(FromNewer(nf), p, app.nameLength);
    uint32_t nameLength = app.nameLength + 1;
    ConvertFault f = Reserve(out, uint64_t{CLASSIC_APP_SIZE} + nameLength + 1);
    if (f != ConvertFault::kNone) return Fail(f, p);

    uint32_t at = static_cast<uint32_t>(out.end);
    PutClassicApp(out.bytes + at, static_cast<uint16_t>(nameLength), at + CLASSIC_APP_SIZE);
    out.end += CLASSIC_APP_SIZE;
    PutName(nls, out, in + app.nameStart, nameLength);
    p += app.size;

    // Each key's link field is patched once the next key is in place; the last keeps 0.
    uint32_t linkField = at + CLASSIC_APP_FIRST_KEY;
    while (p < size && PeekNewerTag(in, size, p, nullptr) == NewerTag::kKey) {
      uint32_t keyAt = 0;
      if (!PutKey(p, &keyAt)) return false;
      PutU32(out.bytes + linkField, keyAt);
      linkField = keyAt + CLASSIC_KEY_NEXT_KEY;
    }
    *appAt = at;
    return true;
  }

  bool Run() {
    if (!HasNewerMagic(in, size)) return Fail(ConvertFault::kBadMagic, 0);
    ConvertFault f = Reserve(out, CLASSIC_HEADER_SIZE);
    if (f != ConvertFault::kNone) return Fail(f, 0);
    PutClassicHeader(out.bytes, 0, CLASSIC_HEADER_SIZE);
    out.end = CLASSIC_HEADER_SIZE;

    size_t p = 4;
    uint32_t linkField = CLASSIC_HEADER_FIRST_APP;
    while (p < size) {
      uint32_t tag = 0;
      NewerTag kind = PeekNewerTag(in, size, p, &tag);
      if (kind == NewerTag::kTruncated) return Fail(ConvertFault::kTruncated, p);
      if (kind != NewerTag::kApp) {
        report.tag = tag;
        return Fail(ConvertFault::kWrongTag, p);
      }
      uint32_t appAt = 0;
      if (!PutApp(p, &appAt)) return false;
      PutU32(out.bytes + linkField, appAt);
      linkField = appAt + CLASSIC_APP_NEXT_APP;
    }
    PutU32(out.bytes + CLASSIC_HEADER_FILE_END, static_cast<uint32_t>(out.end));
    return true;
  }
};

}  // namespace

uint32_t Convert(const NlsInfo& nls, const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
                 ConvertReport* report) {
  Converter converter{nls, in, inSize, Output{out, outSize, 0}, ConvertReport{}};
  bool ok = converter.Run();
  if (report != nullptr) *report = converter.report;
  return ok ? static_cast<uint32_t>(converter.out.end) : 0;
}

uint32_t ConvertInPlace(const NlsInfo& nls, uint8_t* buffer, size_t bufferSize, size_t inSize,
                        ConvertReport* report) {
  if (inSize > bufferSize || bufferSize - inSize < ConvertBound(inSize) - inSize) {
    if (report != nullptr) *report = ConvertReport{ConvertFault::kOutputFull, 0, 0, 0};
    return 0;
  }
  return Convert(nls, buffer + (bufferSize - inSize), inSize, buffer, bufferSize, report);
}
