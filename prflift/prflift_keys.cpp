#include <cstring>

#include "host/host_profile_reason.h"
#include "prflift/prflift.h"

namespace profkit {

short Check_Key_Profile_Data(HostProfile hini, const char* pszApplName, const char* pKeyBuffer,
                             size_t ulKeyLength, HostBlock* pKeyData, const uint8_t* pLeadRanges) {
  size_t ulPos = 0;
  while (ulPos < ulKeyLength) {
    const char* pszKeyName = pKeyBuffer + ulPos;
    size_t ulNameLength = strnlen(pszKeyName, ulKeyLength - ulPos);
    // The empty name ends the list; a name without its NUL inside the list is cut and would
    // name another key.
    if (ulNameLength == 0 || ulPos + ulNameLength == ulKeyLength) break;
    ulPos += ulNameLength + 1;

    // Every key is looked at: one that cannot be sized or read, or has no bytes, holds no
    // drive reference to move, and the keys after it still may.
    uint32_t KeyDataSize = 0;
    if (!HostQueryProfileSize(hini, pszApplName, pszKeyName, &KeyDataSize) || KeyDataSize == 0) {
      continue;
    }
    if (KeyDataSize > pKeyData->size() && !HostResizeBlock(*pKeyData, KeyDataSize)) {
      szPrflift_diagnostic = szIniFilename + ": not enough memory for the value of " + pszApplName +
                             "/" + pszKeyName + " (" + std::to_string(KeyDataSize) +
                             " bytes); the values before it are kept";
      return PRFLIFT_RC_MEMORY;
    }
    uint32_t ulDataLength = KeyDataSize;
    if (!HostQueryProfileData(hini, pszApplName, pszKeyName, pKeyData->data(), &ulDataLength)) {
      continue;
    }
    if (Replace_Boot_Drive(pKeyData->data(), ulDataLength, PreviousBootDrive, NewBootDrive,
                           pLeadRanges) &&
        !HostWriteProfileData(hini, pszApplName, pszKeyName, pKeyData->data(), ulDataLength)) {
      szPrflift_diagnostic = szIniFilename + ": cannot write " + pszApplName + "/" + pszKeyName +
                             " back: " + HostProfileLastReason() +
                             "; the values before it are kept";
      return PRFLIFT_RC_WRITE;
    }
  }
  return PRFLIFT_RC_OK;
}

}  // namespace profkit
