#include <cstring>

#include "host/host_env.h"
#include "host/host_error_name.h"
#include "host/host_file.h"
#include "host/host_memory.h"
#include "host/host_profile_reason.h"
#include "host/host_run.h"
#include "prflift/prflift.h"

namespace {

// The stored copies, in the order they are processed.
const char* const kIniNames[] = {"ZELINI.20", "ZELSYINI.20"};

// Scans one open copy: every application's keys. Returns 0, or 6 when a write-back failed.
short Check_Profile(HostProfile hini, char* pApplBuffer, char* pKeyBuffer,
                    uint8_t* pKeyDataBuffer) {
  short sError = PRFLIFT_RC_OK;
  uint32_t ulApplLength = PRFLIFT_LIST_SIZE;
  if (!HostQueryProfileData(hini, nullptr, nullptr, pApplBuffer, &ulApplLength)) return sError;
  // Bytes past the list are cleared, so that a walk within the area never meets the names
  // of an earlier, longer list.
  std::memset(pApplBuffer + ulApplLength, 0, PRFLIFT_LIST_SIZE - ulApplLength);
  size_t ulPos = 0;
  while (sError == PRFLIFT_RC_OK && ulPos < PRFLIFT_LIST_SIZE) {
    const char* pszApplName = pApplBuffer + ulPos;
    size_t ulNameLength = strnlen(pszApplName, PRFLIFT_LIST_SIZE - ulPos);
    if (ulNameLength == 0 || ulPos + ulNameLength == PRFLIFT_LIST_SIZE) break;
    ulPos += ulNameLength + 1;
    uint32_t ulKeyLength = PRFLIFT_LIST_SIZE;
    if (!HostQueryProfileData(hini, pszApplName, nullptr, pKeyBuffer, &ulKeyLength) ||
        ulKeyLength == 0) {
      continue;
    }
    std::memset(pKeyBuffer + ulKeyLength, 0, PRFLIFT_LIST_SIZE - ulKeyLength);
    sError = Check_Key_Profile_Data(hini, pszApplName, pKeyBuffer, pKeyDataBuffer);
  }
  return sError;
}

// What the copies done before the failing one keep: nothing is rolled back.
std::string DoneBefore(const std::string& szDone) {
  return szDone.empty() ? "; no copy was changed" : "; " + szDone + " keeps its changes";
}

// Why a copy could not be opened: missing (the host's open would create it), or what the
// host's profile services said.
std::string OpenFailure(HostError attributes) {
  if (attributes != HOST_OK) return HostErrorName(attributes);
  return HostProfileLastReason();
}

}  // namespace

void prflift_main(void* /*pArg*/) {
  short sResult = PRFLIFT_RC_OK;
  HostBlock block;
  if (!HostResizeBlock(block, PRFLIFT_BLOCK_SIZE)) {
    sResult = PRFLIFT_RC_MEMORY;
    szPrflift_diagnostic = "not enough memory for the worker; no copy was changed";
  } else {
    char* pApplBuffer = reinterpret_cast<char*>(block.data());
    char* pKeyBuffer = pApplBuffer + PRFLIFT_LIST_SIZE;
    uint8_t* pKeyDataBuffer = block.data() + 2 * PRFLIFT_LIST_SIZE;

    uint16_t usServer_OS_version = HostVersion();
    uint8_t ucMajor = static_cast<uint8_t>(usServer_OS_version >> 8);
    uint8_t ucMinor = static_cast<uint8_t>(usServer_OS_version & 0xFF);
    bool bConvertINI = ucMajor > 20 || (ucMajor == 20 && ucMinor >= 10);

    std::string szDone;  // the copies done so far, for the diagnostic
    for (const char* pszIniName : kIniNames) {
      if (sResult != PRFLIFT_RC_OK) break;
      szIniFilename = szClientPath + pszIniName;
      // The host's open would create a missing copy empty; a copy that is not there is one
      // that cannot be opened, and the client directory gains no file it did not have.
      uint32_t ulAttributes = 0;
      HostProfile hini = 0;
      const HostError attributes = HostQueryAttributes(szIniFilename.c_str(), &ulAttributes);
      if (attributes == HOST_OK) hini = HostOpenProfile(hab, szIniFilename.c_str());
      if (hini == 0) {
        sResult = PRFLIFT_RC_OPEN;
        szPrflift_diagnostic = szIniFilename +
                               ": cannot open the profile copy: " + OpenFailure(attributes) +
                               DoneBefore(szDone);
        break;
      }
      szPrflift_diagnostic.clear();
      short sError = Check_Profile(hini, pApplBuffer, pKeyBuffer, pKeyDataBuffer);
      // The host writes the changed copy back at close: a failure there loses every change
      // of this copy, so it counts as a failed write-back.
      if (!HostCloseProfile(hini) && sError == PRFLIFT_RC_OK) {
        sError = PRFLIFT_RC_WRITE;
        szPrflift_diagnostic = szIniFilename +
                               ": cannot write the copy back: " + HostProfileLastReason() +
                               "; the file is as it was";
      } else if (sError != PRFLIFT_RC_OK) {
        // Check_Key_Profile_Data named the value; the copy was closed all the same.
        szPrflift_diagnostic += "; the values before it are kept";
      }
      sResult = sError;
      if (bConvertINI) {
        std::string szCmdline = "PRFDOWN.EXE " + szIniFilename;
        // A failed converter decides the result; one that succeeded does not hide a failed
        // write-back of the same copy.
        const int iConverted = HostRunCommand(szCmdline.c_str());
        if (iConverted != 0) {
          sResult = PRFLIFT_RC_CONVERT;
          szPrflift_diagnostic =
              szIniFilename +
              (iConverted == HOST_RUN_NOT_STARTED
                   ? std::string(": cannot run prfdown (none beside prflift, none on PATH); the "
                                 "copy stays in the format the host wrote")
                   : ": prfdown ended with status " + std::to_string(iConverted) +
                         " (its own line says why)");
        }
      }
      if (sResult != PRFLIFT_RC_OK) {
        if (!szDone.empty()) szPrflift_diagnostic += "; " + szDone + " keeps its changes";
        break;
      }
      szDone = szIniFilename;
    }
    HostBlock().swap(block);
  }
  sPrflift_rc = sResult;
  HostPostMsg(prflift_hwnd, PRFLIFT_WM_DONE, 0, 0);
}
