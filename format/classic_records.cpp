/*
 * Converts the profile's records between structs and packed bytes, one field at a time at fixed
 * offsets, so struct padding and host byte order never reach the file. Each Encode and Decode pair
 * must use the same offsets and widths, or existing files would be misread. Nothing is validated
 * here: offsets and lengths come back as stored, and callers must bounds-check them.
 */
#include "format/classic_records.h"

#include "format/le_bytes.h"

namespace profkit {

void EncodeProfileHeader(const ProfileHeader& h, uint8_t* out) {
  PutU32(out + 0, h.signature);
  PutU32(out + 4, h.firstApp);
  PutU32(out + 8, h.fileEnd);
  PutU32(out + 12, h.freeBytes);
  PutU32(out + 16, h.firstFree);
}

// The signature is returned as found, even when it differs from PROFILE_SIGNATURE.
ProfileHeader DecodeProfileHeader(const uint8_t* in) {
  ProfileHeader h;
  h.signature = GetU32(in + 0);
  h.firstApp = GetU32(in + 4);
  h.fileEnd = GetU32(in + 8);
  h.freeBytes = GetU32(in + 12);
  h.firstFree = GetU32(in + 16);
  return h;
}

// out is the start of the 12-byte part, not of the file header: fileEnd goes to out + 0 here,
// which is byte 8 of the file.
void EncodeSpaceHeader(const SpaceHeader& h, uint8_t* out) {
  PutU32(out + 0, h.fileEnd);
  PutU32(out + 4, h.freeBytes);
  PutU32(out + 8, h.firstFree);
}

SpaceHeader DecodeSpaceHeader(const uint8_t* in) {
  SpaceHeader h;
  h.fileEnd = GetU32(in + 0);
  h.freeBytes = GetU32(in + 4);
  h.firstFree = GetU32(in + 8);
  return h;
}

void EncodeAppRecord(const AppRecord& r, uint8_t* out) {
  PutU32(out + 0, r.nextApp);
  PutU32(out + 4, r.firstKey);
  PutU32(out + 8, r.reserved);
  PutU16(out + 12, r.nameCapacity);
  PutU16(out + 14, r.nameLength);
  PutU32(out + 16, r.nameOffset);
}

AppRecord DecodeAppRecord(const uint8_t* in) {
  AppRecord r;
  r.nextApp = GetU32(in + 0);
  r.firstKey = GetU32(in + 4);
  // Kept as read, so decoding and re-encoding a record does not alter it.
  r.reserved = GetU32(in + 8);
  r.nameCapacity = GetU16(in + 12);
  r.nameLength = GetU16(in + 14);
  r.nameOffset = GetU32(in + 16);
  return r;
}

void EncodeKeyRecord(const KeyRecord& r, uint8_t* out) {
  PutU32(out + 0, r.nextKey);
  PutU32(out + 4, r.reserved);
  PutU16(out + 8, r.nameCapacity);
  PutU16(out + 10, r.nameLength);
  PutU32(out + 12, r.nameOffset);
  PutU16(out + 16, r.dataCapacity);
  PutU16(out + 18, r.dataLength);
  PutU32(out + 20, r.dataOffset);
}

KeyRecord DecodeKeyRecord(const uint8_t* in) {
  KeyRecord r;
  r.nextKey = GetU32(in + 0);
  r.reserved = GetU32(in + 4);
  r.nameCapacity = GetU16(in + 8);
  r.nameLength = GetU16(in + 10);
  r.nameOffset = GetU32(in + 12);
  // A dataLength above dataCapacity would pass through unnoticed.
  r.dataCapacity = GetU16(in + 16);
  r.dataLength = GetU16(in + 18);
  r.dataOffset = GetU32(in + 20);
  return r;
}

void EncodeFreeDescriptor(const FreeDescriptor& d, uint8_t* out) {
  PutU32(out + 0, d.nextFree);
  PutU32(out + 4, d.blockStart);
  PutU32(out + 8, d.blockSize);
  // A single byte at offset 12 ends the record at 13 bytes; a wider write would overrun it into
  // whatever follows, possibly the free block itself.
  out[12] = d.isEmpty;
}

FreeDescriptor DecodeFreeDescriptor(const uint8_t* in) {
  FreeDescriptor d;
  d.nextFree = GetU32(in + 0);
  d.blockStart = GetU32(in + 4);
  d.blockSize = GetU32(in + 8);
  // Not reduced to 0 or 1: a stored 7 comes back as 7.
  d.isEmpty = in[12];
  return d;
}

}  // namespace profkit
