#include "dpysetup/dpysetup_run.h"

#include <cstring>

#include "dpysetup/dpysetup_options.h"
#include "host/host_case.h"
#include "host/host_env.h"
#include "host/host_file.h"
#include "host/host_profile.h"
#include "host/host_run.h"
#include "host/host_window.h"

namespace {

constexpr const char* kDriverApp = "VX_DISPLAYDRIVERS";
constexpr const char* kFontApp = "VX_Fonts";
constexpr const char* kFontDriver = "MERDRV32";
constexpr const char* kFontDirectory = "\\ZEL\\DLL\\";
constexpr const char* kInstallApp = "VORQInstall";
constexpr const char* kInstallKey = "VORQInstallTarget";
constexpr uint32_t kInstallBufferSize = 80;

struct Row {
  const char* key;
  const char* value;  // null: the /D driver name
};

constexpr Row kDriverRows[] = {
    {"CURRENTDRIVER", nullptr}, {"DEFAULTDRIVER", nullptr}, {"KOLDRV32", "KOLDRV32"},
    {"MERDRV32", "MERDRV32"},   {"PELDRVA", "PELDRVA"},
};

constexpr Row kFontRows[] = {
    {"KELPO", "KELPO.FON"},
    {"SANDE", "SANDE.FON"},
    {"VARDO", "VARDO.FON"},
};

// Creates (or empties) the file and writes the text into it; failures are not reported.
void WriteTextFile(const std::string& path, const char* text) {
  HostOpenOptions options;
  options.access = HostAccess::kReadWrite;
  options.action = HostOpenAction::kOpenOrCreate;
  HostOpenResult opened = HostOpen(path.c_str(), options);
  if (opened.error != HOST_OK) return;
  if (HostSetSize(opened.handle, 0) == HOST_OK) {
    size_t length = std::strlen(text);
    size_t done = 0;
    while (done < length) {
      uint32_t written = 0;
      if (HostWrite(opened.handle, text + done, static_cast<uint32_t>(length - done), &written) !=
              HOST_OK ||
          written == 0) {
        break;
      }
      done += written;
    }
  }
  HostClose(opened.handle);
}

int RunQueryMode(const std::string& queryPath) {
  HostDelete(queryPath.c_str());
  char target[kInstallBufferSize] = {};
  uint32_t length = HostQueryProfileString(HOST_PROFILE_SYSTEM, kInstallApp, kInstallKey, nullptr,
                                           target, sizeof target);
  if (length != 0) WriteTextFile(queryPath, target);
  return DPY_OK;
}

// Writes the tables into the profile file; returns 0, 4, 6 or 8.
int WriteTables(HostAnchor anchor, const std::string& path, const std::string& driver) {
  HostProfile profile = HostOpenProfile(anchor, path.c_str());
  if (profile == 0) return DPY_OPEN_FAILED;
  int status = DPY_OK;
  for (const Row& row : kDriverRows) {
    const char* value = row.value != nullptr ? row.value : driver.c_str();
    if (!HostWriteProfileString(profile, kDriverApp, row.key, value)) {
      status = DPY_DRIVER_WRITE_FAILED;
      break;
    }
  }
  if (driver == kFontDriver) {
    for (const Row& row : kFontRows) {
      std::string value = std::string(kFontDirectory) + row.value;
      if (!HostWriteProfileString(profile, kFontApp, row.key, value.c_str())) {
        status = DPY_FONT_WRITE_FAILED;
        break;
      }
    }
  }
  // The writes reach the file only here; when they cannot, none of the rows is in it.
  if (!HostCloseProfile(profile) && status == DPY_OK) status = DPY_DRIVER_WRITE_FAILED;
  return status;
}

}  // namespace

int RunDpySetup(const std::vector<std::string>& args) {
  const uint16_t level = HostVersion();
  DpySetupOptions options = ParseDpySetupOptions(args);
  if (options.help) return DPY_OK;
  if (!options.queryPath.empty()) {
    if (options.queryPath.size() > DPY_MAX_QUERY_PATH) return DPY_USAGE;
    return RunQueryMode(options.queryPath);
  }
  if (options.driver.empty() || options.profilePath.empty() ||
      options.driver.size() > DPY_MAX_DRIVER || options.profilePath.size() > DPY_MAX_PROFILE_PATH) {
    return DPY_USAGE;
  }
  HostUpperCase(0, options.driver.data());

  HostAnchor anchor = HostInitialize(0);
  HostQueue queue = HostCreateMsgQueue(anchor, 0);
  int status = WriteTables(anchor, options.profilePath, options.driver);
  if (level >= DPY_CONVERTER_LEVEL) {
    // A converter that succeeded does not hide that the keys were not all written.
    int converted = HostRunCommand(("PRFDOWN.EXE " + options.profilePath).c_str());
    if (converted != 0) status = DPY_CONVERTER_BASE + converted;
    if (status > DPY_STATUS_MAX) status = DPY_STATUS_MAX;
  }
  if (queue != 0) HostDestroyMsgQueue(queue);
  if (anchor != 0) HostTerminate(anchor);
  return status;
}
