#include "profile/store/store_links.h"

#include "profile/store/store_io.h"
#include "profile/store/store_state.h"

namespace profkit {

bool CheckBlock(uint32_t offset, uint32_t size, uint32_t fileEnd) {
  // The sum is taken in 64 bits: in 32 bits, offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10
  // and pass.
  if (offset >= PROFILE_HEADER_SIZE && uint64_t{offset} + size <= fileEnd) return true;
  Store().statusWord = PRF_FILE_IO_FAILED;
  return false;
}

bool ChainStep(ChainGuard& g, uint32_t link) {
  if (!CheckBlock(link, g.recordSize, g.fileEnd)) return false;
  // With fileEnd 100 and recordSize 20, a sixth step fails even if no offset has repeated.
  // recordSize must not be 0.
  if (++g.steps > g.fileEnd / g.recordSize || !g.loop.Pass(link)) {
    Store().statusWord = PRF_FILE_IO_FAILED;
    return false;
  }
  return true;
}

bool ReadHeader(HostFile file, ProfileHeader& h) {
  uint8_t b[PROFILE_HEADER_SIZE];
  if (!StoreRead(file, 0, b, sizeof b)) return false;
  h = DecodeProfileHeader(b);
  return true;
}

bool WriteChainHeader(HostFile file, const ProfileHeader& h) {
  uint8_t b[PROFILE_HEADER_SIZE];
  EncodeProfileHeader(h, b);
  // The whole header is encoded, but bytes past CHAIN_HEADER_SIZE are not written, so the file
  // keeps its own.
  return StoreWrite(file, 0, b, CHAIN_HEADER_SIZE);
}

bool ReadSpaceHeader(HostFile file, SpaceHeader& h) {
  uint8_t b[SPACE_HEADER_SIZE];
  if (!StoreRead(file, SPACE_HEADER_OFFSET, b, sizeof b)) return false;
  h = DecodeSpaceHeader(b);
  return true;
}

bool WriteSpaceHeader(HostFile file, const SpaceHeader& h) {
  uint8_t b[SPACE_HEADER_SIZE];
  EncodeSpaceHeader(h, b);
  return StoreWrite(file, SPACE_HEADER_OFFSET, b, sizeof b);
}

bool ReadAppRecord(HostFile file, uint32_t offset, AppRecord& r) {
  StoreState& st = Store();
  if (const uint8_t* in = StoreView(st, file, offset, APP_RECORD_SIZE); in != nullptr) {
    st.statusWord = PRF_OK;
    r = DecodeAppRecord(in);
    return true;
  }
  uint8_t b[APP_RECORD_SIZE];
  if (!StoreRead(file, offset, b, sizeof b)) return false;
  r = DecodeAppRecord(b);
  return true;
}

bool WriteAppRecord(HostFile file, uint32_t offset, const AppRecord& r) {
  uint8_t b[APP_RECORD_SIZE];
  EncodeAppRecord(r, b);
  return StoreWrite(file, offset, b, sizeof b);
}

bool ReadKeyRecord(HostFile file, uint32_t offset, KeyRecord& r) {
  StoreState& st = Store();
  if (const uint8_t* in = StoreView(st, file, offset, KEY_RECORD_SIZE); in != nullptr) {
    st.statusWord = PRF_OK;
    r = DecodeKeyRecord(in);
    return true;
  }
  uint8_t b[KEY_RECORD_SIZE];
  if (!StoreRead(file, offset, b, sizeof b)) return false;
  r = DecodeKeyRecord(b);
  return true;
}

bool WriteKeyRecord(HostFile file, uint32_t offset, const KeyRecord& r) {
  uint8_t b[KEY_RECORD_SIZE];
  EncodeKeyRecord(r, b);
  return StoreWrite(file, offset, b, sizeof b);
}

bool ReadFreeDescriptor(HostFile file, uint32_t offset, FreeDescriptor& d) {
  uint8_t b[FREE_DESCRIPTOR_SIZE];
  if (!StoreRead(file, offset, b, sizeof b)) return false;
  d = DecodeFreeDescriptor(b);
  return true;
}

bool WriteFreeDescriptor(HostFile file, uint32_t offset, const FreeDescriptor& d) {
  uint8_t b[FREE_DESCRIPTOR_SIZE];
  EncodeFreeDescriptor(d, b);
  return StoreWrite(file, offset, b, sizeof b);
}

}  // namespace profkit
