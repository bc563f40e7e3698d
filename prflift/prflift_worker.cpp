#include <cstring>

#include "host/host_env.h"
#include "host/host_error_name.h"
#include "host/host_file.h"
#include "host/host_memory.h"
#include "host/host_profile_reason.h"
#include "host/host_run.h"
#include "prflift/prflift.h"

namespace profkit {

namespace {

// The stored copies, in the order they are processed.
const char* const kIniNames[] = {"ZELINI.20", "ZELSYINI.20"};

// The worker's buffers; each grows to the size the host reports for a longer list or value.
struct Buffers {
  HostBlock appl;
  HostBlock keys;
  HostBlock data;
  uint8_t leadRanges[PRFLIFT_LEAD_RANGES_SIZE] = {};
};

// Reads a whole name list (app null: the applications) into *block. False when the list
// cannot be had (the caller skips it); *memoryFailed tells a lack of memory apart.
bool ReadNameList(HostProfile hini, const char* app, HostBlock* block, size_t* length,
                  bool* memoryFailed) {
  *length = 0;
  uint32_t ulSize = 0;
  if (!HostQueryProfileSize(hini, app, nullptr, &ulSize) || ulSize == 0) return false;
  if (ulSize > block->size() && !HostResizeBlock(*block, ulSize)) {
    *memoryFailed = true;
    return false;
  }
  uint32_t ulLength = ulSize;
  if (!HostQueryProfileData(hini, app, nullptr, block->data(), &ulLength)) return false;
  *length = ulLength;
  return true;
}

// Scans one open copy: every application's keys. Returns 0, 4 (no memory for a list or a
// value) or 6 (a write-back failed), the last two with szPrflift_diagnostic set.
short Check_Profile(HostProfile hini, Buffers* b) {
  bool bMemoryFailed = false;
  size_t ulApplLength = 0;
  if (!ReadNameList(hini, nullptr, &b->appl, &ulApplLength, &bMemoryFailed)) {
    if (!bMemoryFailed) return PRFLIFT_RC_OK;
    szPrflift_diagnostic =
        szIniFilename + ": not enough memory for its application list; the copy is unchanged";
    return PRFLIFT_RC_MEMORY;
  }
  const char* pApplBuffer = reinterpret_cast<const char*>(b->appl.data());
  short sError = PRFLIFT_RC_OK;
  size_t ulPos = 0;
  while (sError == PRFLIFT_RC_OK && ulPos < ulApplLength) {
    const char* pszApplName = pApplBuffer + ulPos;
    size_t ulNameLength = strnlen(pszApplName, ulApplLength - ulPos);
    if (ulNameLength == 0 || ulPos + ulNameLength == ulApplLength) break;
    ulPos += ulNameLength + 1;
    size_t ulKeyLength = 0;
    if (!ReadNameList(hini, pszApplName, &b->keys, &ulKeyLength, &bMemoryFailed)) {
      if (!bMemoryFailed) continue;
      szPrflift_diagnostic = szIniFilename + ": not enough memory for the key list of " +
                             pszApplName + "; the values before it are kept";
      return PRFLIFT_RC_MEMORY;
    }
    sError =
        Check_Key_Profile_Data(hini, pszApplName, reinterpret_cast<const char*>(b->keys.data()),
                               ulKeyLength, &b->data, b->leadRanges);
  }
  return sError;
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
  Buffers buffers;
  if (!HostResizeBlock(buffers.appl, PRFLIFT_LIST_SIZE) ||
      !HostResizeBlock(buffers.keys, PRFLIFT_LIST_SIZE) ||
      !HostResizeBlock(buffers.data, PRFLIFT_DATA_SIZE)) {
    sResult = PRFLIFT_RC_MEMORY;
    szPrflift_diagnostic = "not enough memory for the worker; no copy was changed";
  } else {
    // The code page's lead bytes, so that the scan keeps to character boundaries; a page
    // the host cannot describe counts as single-byte.
    if (HostDbcsRanges(HostCodePage(), buffers.leadRanges, sizeof buffers.leadRanges) != HOST_OK) {
      buffers.leadRanges[0] = buffers.leadRanges[1] = 0;
    }

    uint16_t usServer_OS_version = HostVersion();
    uint8_t ucMajor = static_cast<uint8_t>(usServer_OS_version >> 8);
    uint8_t ucMinor = static_cast<uint8_t>(usServer_OS_version & 0xFF);
    bool bConvertINI = ucMajor > 20 || (ucMajor == 20 && ucMinor >= 10);

    // Both copies are opened before either is changed: a client whose second copy is
    // missing or unreadable is refused whole, not left half moved. A copy not yet worked
    // on when the run stops is released with nothing written back.
    HostProfile hini[2] = {0, 0};
    for (size_t i = 0; i < 2 && sResult == PRFLIFT_RC_OK; ++i) {
      szIniFilename = szClientPath + kIniNames[i];
      // The host's open would create a missing copy empty; a copy that is not there is one
      // that cannot be opened, and the client directory gains no file it did not have.
      uint32_t ulAttributes = 0;
      const HostError attributes = HostQueryAttributes(szIniFilename.c_str(), &ulAttributes);
      if (attributes == HOST_OK) hini[i] = HostOpenProfile(hab, szIniFilename.c_str());
      if (hini[i] == 0) {
        sResult = PRFLIFT_RC_OPEN;
        szPrflift_diagnostic = szIniFilename +
                               ": cannot open the profile copy: " + OpenFailure(attributes) +
                               "; no copy was changed";
      }
    }

    std::string szDone;  // the copies done so far, for the diagnostic
    for (size_t i = 0; i < 2; ++i) {
      if (hini[i] == 0) continue;
      if (sResult != PRFLIFT_RC_OK) {
        HostDiscardProfile(hini[i]);
        continue;
      }
      szIniFilename = szClientPath + kIniNames[i];
      szPrflift_diagnostic.clear();
      short sError = Check_Profile(hini[i], &buffers);
      // The host writes the changed copy back at close: a failure there loses every change
      // of this copy, so it counts as a failed write-back.
      if (!HostCloseProfile(hini[i]) && sError == PRFLIFT_RC_OK) {
        sError = PRFLIFT_RC_WRITE;
        szPrflift_diagnostic =
            szIniFilename + ": cannot write the copy back: " + HostProfileLastReason() +
            (HostProfileLastReplaced() ? "; the file holds the new copy, but its directory could "
                                         "not be synced"
                                       : "; the file is as it was");
      }
      sResult = sError;
      if (bConvertINI) {
        // prfdown takes an argument that starts with "-" for an option: such a path is
        // handed over as "./PATH", the same file.
        std::string szCmdline =
            "PRFDOWN.EXE " + (szIniFilename[0] == '-' ? "./" + szIniFilename : szIniFilename);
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
        continue;
      }
      szDone = szIniFilename;
    }
  }
  sPrflift_rc = sResult;
  HostPostMsg(prflift_hwnd, PRFLIFT_WM_DONE, 0, 0);
}

}  // namespace profkit
