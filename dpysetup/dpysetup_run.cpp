#include "dpysetup/dpysetup_run.h"

#include <cstring>

#include "dpysetup/dpysetup_options.h"
#include "host/host_case.h"
#include "host/host_env.h"
#include "host/host_error_name.h"
#include "host/host_file.h"
#include "host/host_profile.h"
#include "host/host_profile_reason.h"
#include "host/host_run.h"
#include "host/host_window.h"

namespace profkit {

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

// Creates (or empties) the file and writes the text into it; failures are not reported in
// the status, only in the words returned ("" when the text was written). A file that could
// not be written whole is removed again: the file holds the whole text or is not there.
std::string WriteTextFile(const std::string& path, const char* text) {
  HostOpenOptions options;
  options.access = HostAccess::kReadWrite;
  options.action = HostOpenAction::kOpenOrCreate;
  HostOpenResult opened = HostOpen(path.c_str(), options);
  if (opened.error != HOST_OK)
    return std::string("cannot create it: ") + HostErrorName(opened.error);
  HostError error = HostSetSize(opened.handle, 0);
  if (error == HOST_OK) {
    size_t length = std::strlen(text);
    size_t done = 0;
    while (done < length) {
      uint32_t written = 0;
      error = HostWrite(opened.handle, text + done, static_cast<uint32_t>(length - done), &written);
      if (error != HOST_OK) break;
      if (written == 0) {
        error = HOST_DISK_FULL;
        break;
      }
      done += written;
    }
  }
  HostClose(opened.handle);
  if (error == HOST_OK) return "";
  const bool removed = HostDelete(path.c_str()) == HOST_OK;
  return std::string("cannot write it: ") + HostErrorName(error) +
         (removed ? "; not written" : "; it may hold part of the text");
}

int RunQueryMode(const std::string& queryPath, std::string* diagnostic) {
  HostDelete(queryPath.c_str());
  char target[kInstallBufferSize] = {};
  uint32_t length = HostQueryProfileString(HOST_PROFILE_SYSTEM, kInstallApp, kInstallKey, nullptr,
                                           target, sizeof target);
  // No failure changes the status of this mode; the line says why no file was written.
  if (length == 0) {
    const std::string why = HostProfileLastError() == HostProfileStatus::kInvalidHandle
                                ? "no system profile (ZEL_SYSTEM_PROFILE is not set)"
                                : "the system profile has no " + std::string(kInstallApp) + "/" +
                                      kInstallKey + " (" + HostProfileLastReason() + ")";
    *diagnostic = queryPath + ": not written: " + why;
  } else if (const std::string why = WriteTextFile(queryPath, target); !why.empty()) {
    *diagnostic = queryPath + ": " + why;
  }
  return DPY_OK;
}

// Writes the tables into the profile file; returns 0, 4, 6 or 8.
int WriteTables(HostAnchor anchor, const std::string& path, const std::string& driver,
                std::string* diagnostic) {
  HostProfile profile = HostOpenProfile(anchor, path.c_str());
  if (profile == 0) {
    uint32_t attributes = 0;
    const bool directory = HostQueryAttributes(path.c_str(), &attributes) == HOST_OK &&
                           (attributes & HOST_ATTR_DIRECTORY) != 0;
    *diagnostic = path + ": cannot open the profile: " +
                  (directory ? std::string("it is a directory") : HostProfileLastReason());
    return DPY_OPEN_FAILED;
  }
  int status = DPY_OK;
  for (const Row& row : kDriverRows) {
    const char* value = row.value != nullptr ? row.value : driver.c_str();
    if (!HostWriteProfileString(profile, kDriverApp, row.key, value)) {
      *diagnostic = path + ": cannot write " + kDriverApp + "/" + row.key + ": " +
                    HostProfileLastReason() + "; the keys before it are kept";
      status = DPY_DRIVER_WRITE_FAILED;
      break;
    }
  }
  if (driver == kFontDriver) {
    for (const Row& row : kFontRows) {
      std::string value = std::string(kFontDirectory) + row.value;
      if (!HostWriteProfileString(profile, kFontApp, row.key, value.c_str())) {
        *diagnostic = path + ": cannot write " + kFontApp + "/" + row.key + ": " +
                      HostProfileLastReason() + "; the keys before it are kept";
        status = DPY_FONT_WRITE_FAILED;
        break;
      }
    }
  }
  // The writes reach the file only here; when they cannot, none of the rows is in it.
  if (!HostCloseProfile(profile)) {
    *diagnostic = path + ": cannot write the profile back: " + HostProfileLastReason() +
                  (HostProfileLastReplaced()
                       ? "; the file holds the new keys, but its directory could not be synced"
                       : "; the file is as it was");
    if (status == DPY_OK) status = DPY_DRIVER_WRITE_FAILED;
  }
  return status;
}

// The drivers of the table: another name is written all the same, with a warning.
bool IsKnownDriver(const std::string& driver) {
  for (const Row& row : kDriverRows) {
    if (row.value != nullptr && driver == row.value) return true;
  }
  return false;
}

std::string KnownDrivers() {
  std::string names;
  for (const Row& row : kDriverRows) {
    if (row.value == nullptr) continue;
    names += (names.empty() ? "" : ", ") + std::string(row.value);
  }
  return names;
}

void WarnIgnored(const DpySetupOptions& options, const DpySayFn& say) {
  if (!say) return;
  for (const std::string& arg : options.ignored) {
    say("warning: argument \"" + arg + "\" ignored: " +
        (arg == "/h" || arg == "/H" ? std::string("/h counts only as the first argument")
                                    : std::string("not one of /D:DRIVER, /C:PROFILE, /Q:FILE")));
  }
}

std::string UsageReason(const DpySetupOptions& options) {
  if (options.driver.empty()) return "no display driver given (/D:DRIVER)";
  if (options.profilePath.empty()) return "no profile file given (/C:PROFILE)";
  if (options.driver.size() > DPY_MAX_DRIVER) {
    return "/D: driver name of " + std::to_string(options.driver.size()) +
           " characters, longer than " + std::to_string(DPY_MAX_DRIVER);
  }
  return "/C: path of " + std::to_string(options.profilePath.size()) + " characters, longer than " +
         std::to_string(DPY_MAX_PROFILE_PATH);
}

}  // namespace

int RunDpySetup(const std::vector<std::string>& args, std::string* diagnostic,
                const DpySayFn& say) {
  std::string unused;
  if (diagnostic == nullptr) diagnostic = &unused;
  diagnostic->clear();
  const uint16_t level = HostVersion();
  DpySetupOptions options = ParseDpySetupOptions(args);
  if (options.help) return DPY_OK;
  WarnIgnored(options, say);
  if (!options.queryPath.empty()) {
    if (options.queryPath.size() > DPY_MAX_QUERY_PATH) {
      *diagnostic = "/Q: path of " + std::to_string(options.queryPath.size()) +
                    " characters, longer than " + std::to_string(DPY_MAX_QUERY_PATH);
      return DPY_USAGE;
    }
    return RunQueryMode(options.queryPath, diagnostic);
  }
  if (options.driver.empty() || options.profilePath.empty() ||
      options.driver.size() > DPY_MAX_DRIVER || options.profilePath.size() > DPY_MAX_PROFILE_PATH) {
    *diagnostic = UsageReason(options) + " (see: dpysetup --help)";
    return DPY_USAGE;
  }
  HostUpperCase(0, options.driver.data());
  if (say && !IsKnownDriver(options.driver)) {
    say(options.profilePath + ": warning: display driver " + options.driver + " is not one of " +
        KnownDrivers() + "; written as given");
  }

  HostAnchor anchor = HostInitialize(0);
  HostQueue queue = HostCreateMsgQueue(anchor, 0);
  int status = WriteTables(anchor, options.profilePath, options.driver, diagnostic);
  if (level >= DPY_CONVERTER_LEVEL) {
    // The tool's own failure is said before the converter speaks.
    if (say && !diagnostic->empty()) {
      say(*diagnostic);
      diagnostic->clear();
    }
    // prfdown takes an argument that starts with "-" for an option ("--help", "--" and
    // any other): a profile of such a name is handed over as "./NAME", the same file.
    const std::string& path = options.profilePath;
    const bool optionLike = !path.empty() && path[0] == '-';
    int converted = HostRunCommand(("PRFDOWN.EXE " + (optionLike ? "./" + path : path)).c_str());
    if (converted != 0) status = DPY_CONVERTER_BASE + converted;
    if (status > DPY_STATUS_MAX) status = DPY_STATUS_MAX;
    // A converter that failed decides the status and the line: the line of an earlier
    // failure whose status it replaced would mislead. One that succeeded leaves both (a
    // status of 4, 6 or 8 stays with its line: the keys are not all in the file).
    if (converted == HOST_RUN_NOT_STARTED) {
      *diagnostic = options.profilePath +
                    ": cannot run prfdown (none beside dpysetup, none on PATH); the profile "
                    "stays in the format the host wrote";
    } else if (converted != 0) {
      *diagnostic = options.profilePath + ": prfdown ended with status " +
                    std::to_string(converted) + " (its own line says why)";
    }
  }
  if (queue != 0) HostDestroyMsgQueue(queue);
  if (anchor != 0) HostTerminate(anchor);
  return status;
}

}  // namespace profkit
