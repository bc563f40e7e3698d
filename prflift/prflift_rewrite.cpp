#include "prflift/prflift.h"

namespace profkit {

namespace {

uint8_t FoldLetter(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

bool IsLeadByte(const uint8_t* pLeadRanges, uint8_t c) {
  if (pLeadRanges == nullptr) return false;
  for (size_t i = 0; i + 1 < PRFLIFT_LEAD_RANGES_SIZE; i += 2) {
    if (pLeadRanges[i] == 0 && pLeadRanges[i + 1] == 0) break;
    if (c >= pLeadRanges[i] && c <= pLeadRanges[i + 1]) return true;
  }
  return false;
}

}  // namespace

bool Replace_Boot_Drive(uint8_t* pKeyData, size_t ulKeyDataSize, char PreviousBootDrive,
                        char NewBootDrive, const uint8_t* pLeadRanges) {
  bool bProfileDataUpdated = false;
  const uint8_t chPrevious = FoldLetter(static_cast<uint8_t>(PreviousBootDrive));
  // A drive reference is letter, colon, backslash, all three inside the value. The walk
  // goes by characters: the second byte of a double-byte character may have the code of a
  // letter, but it is not one.
  for (size_t j = 0; j + 2 < ulKeyDataSize;) {
    if (IsLeadByte(pLeadRanges, pKeyData[j])) {
      j += 2;
      continue;
    }
    if (pKeyData[j + 1] == ':' && pKeyData[j + 2] == '\\' &&
        FoldLetter(pKeyData[j]) == chPrevious) {
      pKeyData[j] = static_cast<uint8_t>(NewBootDrive);
      bProfileDataUpdated = true;
    }
    ++j;
  }
  return bProfileDataUpdated;
}

}  // namespace profkit
