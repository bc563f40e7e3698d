#include <cstring>

#include "host/host_env.h"
#include "host/host_file.h"
#include "host/host_memory.h"
#include "host/host_run.h"
#include "prflift/prflift.h"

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
// value) or 6 (a write-back failed).
short Check_Profile(HostProfile hini, Buffers* b) {
  bool bMemoryFailed = false;
  size_t ulApplLength = 0;
  if (!ReadNameList(hini, nullptr, &b->appl, &ulApplLength, &bMemoryFailed)) {
    return bMemoryFailed ? PRFLIFT_RC_MEMORY : PRFLIFT_RC_OK;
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
      if (bMemoryFailed) return PRFLIFT_RC_MEMORY;
      continue;
    }
    sError =
        Check_Key_Profile_Data(hini, pszApplName, reinterpret_cast<const char*>(b->keys.data()),
                               ulKeyLength, &b->data, b->leadRanges);
  }
  return sError;
}

}  // namespace

void prflift_main(void* /*pArg*/) {
  short sResult = PRFLIFT_RC_OK;
  Buffers buffers;
  if (!HostResizeBlock(buffers.appl, PRFLIFT_LIST_SIZE) ||
      !HostResizeBlock(buffers.keys, PRFLIFT_LIST_SIZE) ||
      !HostResizeBlock(buffers.data, PRFLIFT_DATA_SIZE)) {
    sResult = PRFLIFT_RC_MEMORY;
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

    for (const char* pszIniName : kIniNames) {
      if (sResult != PRFLIFT_RC_OK) break;
      szIniFilename = szClientPath + pszIniName;
      // The host's open would create a missing copy empty; a copy that is not there is one
      // that cannot be opened, and the client directory gains no file it did not have.
      uint32_t ulAttributes = 0;
      HostProfile hini = 0;
      if (HostQueryAttributes(szIniFilename.c_str(), &ulAttributes) == HOST_OK) {
        hini = HostOpenProfile(hab, szIniFilename.c_str());
      }
      if (hini == 0) {
        sResult = PRFLIFT_RC_OPEN;
        break;
      }
      short sError = Check_Profile(hini, &buffers);
      // The host writes the changed copy back at close: a failure there loses every change
      // of this copy, so it counts as a failed write-back.
      if (!HostCloseProfile(hini) && sError == PRFLIFT_RC_OK) sError = PRFLIFT_RC_WRITE;
      sResult = sError;
      if (bConvertINI) {
        std::string szCmdline = "PRFDOWN.EXE " + szIniFilename;
        // A failed converter decides the result; one that succeeded does not hide a failed
        // write-back of the same copy.
        if (HostRunCommand(szCmdline.c_str()) != 0) sResult = PRFLIFT_RC_CONVERT;
      }
    }
  }
  sPrflift_rc = sResult;
  HostPostMsg(prflift_hwnd, PRFLIFT_WM_DONE, 0, 0);
}
