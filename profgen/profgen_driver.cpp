#include "profgen/profgen_driver.h"

#include "common/nls.h"
#include "profgen/messages.h"
#include "profgen/profile_state.h"
#include "profgen/rc_script.h"
#include "profgen/update_script.h"
#include "profile/service/profile_service.h"
#include "proglist/proglist.h"

namespace {

// Start-up: the process-wide national-language information (current country and code
// page), the request work area, the profile service with the program-list requests.
void StartUp() {
  InitNls(0, 0, &Service().nls);
  if (!ObtainRequestWorkArea()) ErrorExit(MSG_NO_MEMORY);
  InitProfileService();
  InstallProgramListHandlers();
}

}  // namespace

int RunProfgen(int argc, char** argv) {
  ProfgenRun run;

  // 1. Argument check. It comes before the version gate, so invalid arguments give
  //    message 5 on any host.
  if (!CheckArguments(argc - 1, argv + 1, &run.arguments)) ErrorExit(MSG_INVALID_PARAMETERS);

  // 2. Version gate.
  run.release = HostReleaseClass();
  if (run.arguments.versionGate && run.release == ReleaseClass::kNone) {
    ErrorExit(MSG_WRONG_VERSION);
  }

  // 3. Start-up.
  StartUp();

  // 4. Profile classification: open (or create) the profile and decide its state 1..5
  //    (Service().profileState); state 1 ends the run with message 1.
  Service().profileState = ClassifyProfile(run.arguments.profile, &run.profile);
  if (Service().profileState == PROFILE_STATE_UNUSABLE) ErrorExit(MSG_INI_ERROR);

  // 5. State 3: the old program list is brought to the current format first.
  if (Service().profileState == PROFILE_STATE_OLD_PROGRAM_LIST &&
      ConvertProgramList(run.profile) == 0) {
    ErrorExit(MSG_INI_ERROR);
  }

  // 6. The update script, then the RC script, each when given. Both end the run themselves
  //    on the failures that matter; the RC script's result is not looked at.
  if (run.arguments.updateScript != nullptr) {
    RunUpdateScript(run.profile, run.arguments.updateScript);
  }
  if (run.arguments.rcScript != nullptr) RunRcScript(run.profile, run.arguments.rcScript);

  // 7. The version stamp; nothing without a release class. A stamp that cannot be written
  //    leaves the profile unmarked (later runs would treat it as not yet converted), so the
  //    run does not end as a success: message 1.
  if (const char* stamp = ReleaseStamp(run.release)) {
    if (WriteProfileString(run.profile, "VX_INFO", "Version", stamp) == 0) {
      ErrorExit(MSG_INI_ERROR);
    }
  }

  // 8. Empty "Main" and "Utilities" groups become invisible; only a lack of memory for the
  //    list of groups is reported.
  if (!FixMainUtilities(run.profile)) ErrorExit(MSG_NO_MEMORY);

  // 9. Write-through on, close the profile (message 1 on failure), message 0.
  SetServiceOptions(SERVICE_OPTION_WRITE_THROUGH, 1);
  if (CloseProfile(run.profile) == 0) ErrorExit(MSG_INI_ERROR);
  PrintMessage(MSG_SUCCESS);
  return MSG_SUCCESS;
}
