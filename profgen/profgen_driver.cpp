#include "profgen/profgen_driver.h"

#include <cstdio>

#include "format/classic_records.h"
#include "host/host_env.h"
#include "host/host_error_name.h"
#include "host/host_file.h"
#include "host/host_lock_holder.h"
#include "host/host_program_info.h"
#include "profgen/diagnostics.h"
#include "profgen/engine_reason.h"
#include "profgen/list_failure.h"
#include "profgen/messages.h"
#include "profgen/profile_state.h"
#include "profgen/rc_script.h"
#include "profgen/update_script.h"
#include "profile/service/profile_service.h"
#include "proglist/proglist.h"

namespace profkit {

namespace {

// Start-up: the profile engine (StartProfileEngine), then the program-list requests.
int StartUp() {
  if (!StartProfileEngine()) {
    return Fail(MSG_NO_MEMORY, "not enough memory for the request work area");
  }
  InstallProgramListHandlers();
  return MSG_SUCCESS;
}

constexpr const char kHelp[] =
    "usage: profgen PROFILE [RC-SCRIPT [UPDATE-SCRIPT | -V] [-V]]\n"
    "\n"
    "Creates or updates the profile file PROFILE: converts an old program list, runs the\n"
    "update script, then the RC script, stamps the profile with the host's release and\n"
    "makes empty Main and Utilities groups invisible. Prints one message line; the exit\n"
    "status is its number (0 success, 1 profile, 2 RC script, 3 update script, 4 memory,\n"
    "5 invalid parameters, 6 wrong host version). What went wrong goes to standard error.\n"
    "\n"
    "  -V, -v, /V, /v   the host version check off (with \"/\", only without a further \"/\",\n"
    "                   which makes it an absolute path)\n"
    "  --help           this text\n"
    "  --version        the version and the format written\n"
    "\n"
    "ZEL_VERSION gives the host version (default 20.10), ZEL_CODEPAGE the code page.\n";

const ProgramInfoText kInfo = {"profgen", kHelp, "writes the classic profile format"};

// The host version as the user sets it, "20.80".
std::string VersionWords(uint16_t version) {
  return std::to_string(version >> 8) + "." + (((version & 0xFF) < 10) ? "0" : "") +
         std::to_string(version & 0xFF);
}

// Why the profile could not be opened or created (state 1), as far as the host can tell
// without touching it.
std::string UnusableReason(const char* path) {
  uint32_t attributes = 0;
  const HostError query = HostQueryAttributes(path, &attributes);
  if (query != HOST_OK && query != HOST_FILE_NOT_FOUND) {
    return std::string(path) + ": cannot query the profile: " + HostErrorName(query);
  }
  if ((attributes & HOST_ATTR_DIRECTORY) != 0) {
    return std::string(path) + ": cannot open the profile: it is a directory";
  }
  if (const std::string kind = HostSpecialFileKind(path); !kind.empty()) {
    return std::string(path) + ": cannot open the profile: it is " + kind + ", not a regular file";
  }
  std::string reason = EngineReason(path);
  if (query == HOST_FILE_NOT_FOUND) {
    // The open would have created it: the directory is missing or not writable, or a step
    // of the creation failed, which the engine names.
    const HostError engine = static_cast<HostError>(LastOpenFailureError());
    if (engine != HOST_OK && engine != HOST_FILE_NOT_FOUND && engine != HOST_PATH_NOT_FOUND &&
        engine != HOST_ACCESS_DENIED) {
      reason = OpenFailureReason();
    }
    return std::string(path) + ": cannot create the profile" +
           (reason.empty() ? std::string() : ": " + reason);
  }
  const HostOpenResult opened = HostOpenToRead(path);
  if (opened.error != HOST_OK) {
    return std::string(path) + ": cannot open the profile: " + HostErrorName(opened.error);
  }
  // Another program holds it open for writing: say who, when that can be seen, and that the
  // run can simply be made again.
  HostOpenOptions probe;
  probe.access = HostAccess::kReadWrite;
  probe.action = HostOpenAction::kOpenExisting;
  probe.denyWrite = true;
  const HostOpenResult writable = HostOpen(path, probe);
  if (writable.error == HOST_SHARING_VIOLATION) {
    HostClose(opened.handle);
    return std::string(path) + ": cannot open the profile: " + HostInUseReason(path);
  }
  if (writable.error == HOST_OK) HostClose(writable.handle);
  uint64_t size = 0;
  const bool sized = HostFileSize(opened.handle, &size) == HOST_OK;
  HostClose(opened.handle);
  if (sized && size < 20) {
    return std::string(path) + ": not a profile: " + std::to_string(size) +
           " bytes, shorter than the 20-byte header";
  }
  if (sized && size > PROFILE_MAX_FILE_BYTES) {
    return std::string(path) + ": not a profile: " + std::to_string(size) +
           " bytes, larger than 4 GiB, more than its 32-bit offsets can address";
  }
  if (const std::string engine = OpenFailureReason(); !engine.empty()) {
    return std::string(path) + ": cannot open the profile: " + engine;
  }
  return std::string(path) + ": cannot open the profile" +
         (reason.empty() ? std::string() : ": " + reason);
}

}  // namespace

int RunMainUtilitiesFixUp(uint32_t profile) {
  // A change the list's rules refuse is skipped; the record is cleared before the fix-up and
  // after each refusal, so that it holds what the failed change left. One that failed in the
  // host or the engine ends the fix-up there, and the run.
  int ended = MSG_SUCCESS;
  const auto failedChange = [&](const char* title) {
    if (ListFailureIsFault()) {
      ended = ListFailure(MSG_INI_ERROR, std::string(ProfilePathOfRun()) +
                                             ": cannot hide the empty group \"" + title + "\"");
      return false;
    }
    ClearEngineReason();
    return true;
  };
  ClearEngineReason();
  if (!FixMainUtilities(profile, failedChange)) {
    return Fail(MSG_NO_MEMORY, std::string(ProfilePathOfRun()) +
                                   ": not enough memory for the list of groups (Main/Utilities)");
  }
  return ended;
}

namespace {

// The run up to its message; what it says is collected in diagnostics.h.
int Run(int argc, char** argv) {
  ProfgenRun run;

  // 1. Argument check. It comes before the version gate, so invalid arguments give
  //    message 5 on any host.
  std::string why;
  if (!CheckArguments(argc - 1, argv + 1, &run.arguments, &why)) {
    return Fail(MSG_INVALID_PARAMETERS, why);
  }

  // 2. Version gate.
  run.release = HostReleaseClass();
  if (run.arguments.versionGate && run.release == ReleaseClass::kNone) {
    return Fail(MSG_WRONG_VERSION,
                "host version " + VersionWords(HostVersion()) +
                    " (ZEL_VERSION) is neither release 2.0 (20.00 to 20.09) nor release 2.1 "
                    "(20.10 to 20.19); the switch -V turns this check off");
  }

  // 3. Start-up.
  if (const int ended = StartUp()) return ended;

  // 4. Profile classification: open (or create) the profile and decide its state 1..5
  //    (run.state); state 1 ends the run with message 1.
  const char* profile = run.arguments.profile;
  NoteProfileBefore(profile);
  ClearEngineReason();
  std::string unusable;
  run.state = ClassifyProfile(profile, &run.profile, &unusable);
  if (run.state == PROFILE_STATE_UNUSABLE) {
    return Fail(MSG_INI_ERROR, unusable.empty() ? UnusableReason(profile) : unusable);
  }

  // 5. State 3: the old program list is brought to the current format first.
  ClearEngineReason();
  if (run.state == PROFILE_STATE_OLD_PROGRAM_LIST && ConvertProgramList(run.profile) == 0) {
    const std::string reason = EngineReason(profile);
    return Fail(MSG_INI_ERROR, std::string(profile) + ": cannot convert the old program list" +
                                   (reason.empty() ? std::string() : ": " + reason));
  }

  // 6. The update script, then the RC script, each when given. Each ends the run on the
  //    failures that matter; otherwise the RC script's result is not looked at.
  if (run.arguments.updateScript != nullptr) {
    if (const int ended = RunUpdateScript(run.profile, run.arguments.updateScript)) return ended;
  }
  if (run.arguments.rcScript != nullptr) {
    if (const int ended = RunRcScript(run.profile, run.state, run.arguments.rcScript)) {
      return ended;
    }
  }

  // 7. The version stamp; nothing without a release class. A stamp that cannot be written
  //    leaves the profile unmarked (later runs would treat it as not yet converted), so the
  //    run does not end as a success: message 1.
  if (const char* stamp = ReleaseStamp(run.release)) {
    if (WriteProfileString(run.profile, "VX_INFO", "Version", stamp) == 0) return MSG_INI_ERROR;
  }

  // 8. Empty "Main" and "Utilities" groups become invisible.
  if (const int ended = RunMainUtilitiesFixUp(run.profile)) return ended;

  // 9. Write-through on, close the profile (message 1 on failure), message 0.
  SetServiceOptions(SERVICE_OPTION_WRITE_THROUGH, 1);
  ClearEngineReason();
  if (CloseProfile(run.profile) == 0) {
    const std::string reason = EngineReason(profile);
    return Fail(MSG_INI_ERROR, std::string(profile) + ": cannot close the profile" +
                                   (reason.empty() ? std::string() : ": " + reason));
  }
  // Every change is in the profile; a journal that could not be removed is invalid and
  // harmless, but the user sees the stray file, so the run names it. The status stays that
  // of the profile: complete, message 0.
  if (const std::string stray = StrayJournalNote(); !stray.empty()) {
    Warn(WarningKind::kStrayJournal, profile, stray);
  }
  return MSG_SUCCESS;
}

}  // namespace

ProfgenResult RunProfgen(int argc, char** argv) {
  if (const int answered = AnswerInfoRequest(argc, argv, kInfo); answered >= 0) {
    ProfgenResult result;
    result.message = -1;
    result.status = answered;
    return result;
  }
  ResetDiagnostics();
  return EndRun(Run(argc, argv));
}

}  // namespace profkit
