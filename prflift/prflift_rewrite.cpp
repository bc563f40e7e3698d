#include "prflift/prflift.h"

bool Replace_Boot_Drive(uint8_t* pKeyData, size_t ulKeyDataSize, char PreviousBootDrive,
                        char NewBootDrive) {
  bool bProfileDataUpdated = false;
  // A drive reference is letter, colon, backslash; the first position that can hold the
  // colon is 1, and the backslash must lie inside the value.
  for (size_t i = 1; i + 1 < ulKeyDataSize; ++i) {
    if (pKeyData[i] != ':' || pKeyData[i + 1] != '\\') continue;
    uint8_t chDrive = pKeyData[i - 1];
    if (chDrive >= 'a' && chDrive <= 'z') chDrive = static_cast<uint8_t>(chDrive - 'a' + 'A');
    if (chDrive == static_cast<uint8_t>(PreviousBootDrive)) {
      pKeyData[i - 1] = static_cast<uint8_t>(NewBootDrive);
      bProfileDataUpdated = true;
    }
  }
  return bProfileDataUpdated;
}
