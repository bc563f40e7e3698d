#include "prfdown/convert.h"

#include <cstring>
#include <type_traits>

#include "format/classic_records.h"
#include "format/newer_records.h"

namespace profkit {

size_t ConvertBound(size_t inSize) {
  return inSize + 16 + inSize / (NEWER_APPN_FIXED + 1);
}

static_assert(CONVERT_MAX_NEED >= NEWER_MAX_RECORD + 4);
static_assert(CONVERT_MAX_CLAIM >= KEY_RECORD_SIZE + (NEWER_MAX_NAME + 1) + 1 + NEWER_MAX_VALUE);

namespace {

constexpr uint64_t kMaxOffset = 0xFFFFFFFFu;
// The fixed part of either record and the tag after the shortest one.
constexpr size_t kFirstLook = NEWER_KEYV_FIXED + 4;

// Copies a name of count bytes (its NUL included) as the classic file stores it: stops
// after the first NUL, keeps double-byte characters whole, and stores a blank for a lead
// byte whose trail byte would fall outside the count. Returns the bytes written.
size_t CopyName(const NlsInfo& nls, uint8_t* out, const uint8_t* in, size_t count) {
  if (nls.doubleByte == 0) {
    // Single-byte page: up to and with the first NUL, in one move.
    const void* nul = std::memchr(in, 0, count);
    size_t n =
        nul == nullptr ? count : static_cast<size_t>(static_cast<const uint8_t*>(nul) - in) + 1;
    std::memcpy(out, in, n);
    return n;
  }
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

// Lays out one name of length bytes (NUL included) and the 0 byte after it at out: the room
// the copy left and the padding are zeroed. False when the stored name does not end in NUL.
bool PutName(const NlsInfo& nls, uint8_t* out, const uint8_t* name, size_t length) {
  size_t copied = CopyName(nls, out, name, length);
  std::memset(out + copied, 0, length + 1 - copied);
  return out[length - 1] == 0;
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

struct Converter {
  const NlsInfo& nls;
  InputWindow* in;
  OutputPieces* out;
  ConvertReport report;
  // The record being converted, held whole in the window, and the tag after it.
  const uint8_t* record = nullptr;
  NewerTag next = NewerTag::kTruncated;

  bool Fail(ConvertFault fault, uint64_t at, uint32_t length = 0) {
    report.fault = fault;
    report.offset = at;
    report.length = length;
    return false;
  }

  // Brings the record at p into the window whole, with the tag after it, and decodes it.
  template <typename Rec, typename Decode>
  bool Hold(uint64_t p, Rec* rec, Decode decode) {
    size_t n = 0;
    const uint8_t* b = nullptr;
    if (!NeedInput(in, p, kFirstLook, &b, &n)) return Fail(ConvertFault::kReadFailed, p);
    NewerFault nf = decode(b, n, 0, rec);
    // With the whole first look there, the fixed part was read and rec->size is known.
    if (nf == NewerFault::kNone || (nf == NewerFault::kTruncated && n == kFirstLook)) {
      if (!NeedInput(in, p, rec->size + 4, &b, &n)) return Fail(ConvertFault::kReadFailed, p);
      nf = decode(b, n, 0, rec);
    }
    if (nf != NewerFault::kNone) {
      uint32_t length = rec->nameLength;
      if constexpr (std::is_same_v<Rec, NewerKey>) {
        if (nf == NewerFault::kValueTooLong) length = rec->valueLength;
      }
      return Fail(FromNewer(nf), p, length);
    }
    record = b;
    next = rec->size < n ? PeekNewerTag(b, n, rec->size, nullptr) : NewerTag::kTruncated;
    return true;
  }

  // Room for count more output bytes, within the 32-bit offsets and the buffer.
  uint8_t* Claim(uint64_t p, uint64_t count) {
    if (OutputEnd(*out) + count > kMaxOffset) {
      Fail(ConvertFault::kTooLarge, p);
      return nullptr;
    }
    uint8_t* room = ClaimOutput(out, static_cast<size_t>(count));
    if (room == nullptr) Fail(ConvertFault::kOutputFull, p);
    return room;
  }

  // One KEYV record at p; its nextKey is set when another KEYV record follows.
  bool PutKey(uint64_t& p) {
    NewerKey key;
    if (!Hold(p, &key, DecodeNewerKey)) return false;
    uint32_t nameLength = key.nameLength + 1;
    uint32_t dataLength = key.hasValue ? key.valueLength : 0;
    uint64_t total = uint64_t{KEY_RECORD_SIZE} + nameLength + 1 + dataLength;
    uint8_t* room = Claim(p, total);
    if (room == nullptr) return false;

    uint32_t at = static_cast<uint32_t>(OutputEnd(*out));
    KeyRecord r;
    r.nameCapacity = r.nameLength = static_cast<uint16_t>(nameLength);
    r.nameOffset = at + KEY_RECORD_SIZE;
    r.dataCapacity = r.dataLength = static_cast<uint16_t>(dataLength);
    r.dataOffset = dataLength == 0 ? 0 : at + KEY_RECORD_SIZE + nameLength + 1;
    if (next == NewerTag::kKey) r.nextKey = static_cast<uint32_t>(at + total);
    EncodeKeyRecord(r, room);
    if (!PutName(nls, room + KEY_RECORD_SIZE, record + key.nameStart, nameLength)) {
      return Fail(ConvertFault::kNameWithoutNul, p);
    }
    if (dataLength != 0) {
      std::memcpy(room + KEY_RECORD_SIZE + nameLength + 1, record + key.valueStart, dataLength);
    }
    CommitOutput(out, static_cast<size_t>(total));
    p += key.size;
    return true;
  }

  // One APPN record at p and the KEYV records after it. The link at linkField (the header's
  // firstApp or the previous application's nextApp) is set to it; *appAt receives its
  // offset.
  bool PutApp(uint64_t& p, uint64_t linkField, uint32_t* appAt) {
    NewerApp app;
    if (!Hold(p, &app, DecodeNewerApp)) return false;
    uint32_t nameLength = app.nameLength + 1;
    uint64_t total = uint64_t{APP_RECORD_SIZE} + nameLength + 1;
    uint8_t* room = Claim(p, total);
    if (room == nullptr) return false;

    uint32_t at = static_cast<uint32_t>(OutputEnd(*out));
    AppRecord r;  // nextApp is patched once the next application is placed
    r.nameCapacity = r.nameLength = static_cast<uint16_t>(nameLength);
    r.nameOffset = at + APP_RECORD_SIZE;
    if (next == NewerTag::kKey) r.firstKey = static_cast<uint32_t>(at + total);
    EncodeAppRecord(r, room);
    if (!PutName(nls, room + APP_RECORD_SIZE, record + app.nameStart, nameLength)) {
      return Fail(ConvertFault::kNameWithoutNul, p);
    }
    PatchOutput(out, linkField, at);  // before the commit may write that piece out
    HoldOutput(out, uint64_t{at} + CHAIN_NEXT);
    CommitOutput(out, static_cast<size_t>(total));
    p += app.size;
    while (p < in->size && next == NewerTag::kKey) {
      if (!PutKey(p)) return false;
    }
    *appAt = at;
    return true;
  }

  bool Run() {
    size_t n = 0;
    const uint8_t* b = nullptr;
    if (!NeedInput(in, 0, 4, &b, &n)) return Fail(ConvertFault::kReadFailed, 0);
    if (!HasNewerMagic(b, n)) return Fail(ConvertFault::kBadMagic, 0);
    uint8_t* room = Claim(0, PROFILE_HEADER_SIZE);
    if (room == nullptr) return false;
    EncodeProfileHeader(ProfileHeader{}, room);  // firstApp and fileEnd patched when known
    CommitOutput(out, PROFILE_HEADER_SIZE);

    uint64_t p = 4;
    uint64_t linkField = HEADER_FIRST_APP;
    while (p < in->size) {
      if (!NeedInput(in, p, 4, &b, &n)) return Fail(ConvertFault::kReadFailed, p);
      uint32_t tag = 0;
      NewerTag kind = PeekNewerTag(b, n, 0, &tag);
      if (kind == NewerTag::kTruncated) return Fail(ConvertFault::kTruncated, p);
      if (kind != NewerTag::kApp) {
        report.tag = tag;
        return Fail(ConvertFault::kWrongTag, p);
      }
      uint32_t appAt = 0;
      if (!PutApp(p, linkField, &appAt)) return false;
      linkField = uint64_t{appAt} + CHAIN_NEXT;
    }
    PatchOutput(out, HEADER_FILE_END, static_cast<uint32_t>(OutputEnd(*out)));
    return true;
  }
};

}  // namespace

bool ConvertStream(const NlsInfo& nls, InputWindow* in, OutputPieces* out, ConvertReport* report) {
  Converter converter{nls, in, out, ConvertReport{}};
  bool ok = converter.Run();
  if (report != nullptr) *report = converter.report;
  return ok;
}

uint32_t Convert(const NlsInfo& nls, const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
                 ConvertReport* report) {
  InputWindow window;
  InitInputWindowOver(&window, in, inSize);
  OutputPieces pieces;
  InitOutputInMemory(&pieces, out, outSize);
  if (!ConvertStream(nls, &window, &pieces, report)) return 0;
  return static_cast<uint32_t>(OutputEnd(pieces));
}

}  // namespace profkit
