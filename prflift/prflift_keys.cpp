#include <cstring>

#include "host/host_profile_reason.h"
#include "prflift/prflift.h"

short Check_Key_Profile_Data(HostProfile hini, const char* pszApplName, const char* pKeyBuffer,
                             uint8_t* pKeyDataBuffer) {
  bool bProfileError = false;
  size_t ulPos = 0;
  while (!bProfileError && ulPos < PRFLIFT_LIST_SIZE) {
    const char* pszKeyName = pKeyBuffer + ulPos;
    size_t ulNameLength = strnlen(pszKeyName, PRFLIFT_LIST_SIZE - ulPos);
    // The empty name ends the list; a name without its NUL inside the list is cut and would
    // name another key.
    if (ulNameLength == 0 || ulPos + ulNameLength == PRFLIFT_LIST_SIZE) break;
    ulPos += ulNameLength + 1;

    uint32_t KeyDataSize = 0;
    if (!HostQueryProfileSize(hini, pszApplName, pszKeyName, &KeyDataSize) || KeyDataSize == 0) {
      break;
    }
    // A value the buffer cannot hold is left alone rather than written back cut.
    if (KeyDataSize > PRFLIFT_DATA_SIZE) continue;
    uint32_t ulDataLength = KeyDataSize;
    if (!HostQueryProfileData(hini, pszApplName, pszKeyName, pKeyDataBuffer, &ulDataLength)) {
      continue;
    }
    if (Replace_Boot_Drive(pKeyDataBuffer, ulDataLength, PreviousBootDrive, NewBootDrive) &&
        !HostWriteProfileData(hini, pszApplName, pszKeyName, pKeyDataBuffer, ulDataLength)) {
      bProfileError = true;
      szPrflift_diagnostic = szIniFilename + ": cannot write " + pszApplName + "/" + pszKeyName +
                             " back: " + HostProfileLastReason();
    }
  }
  return bProfileError ? PRFLIFT_RC_WRITE : PRFLIFT_RC_OK;
}
