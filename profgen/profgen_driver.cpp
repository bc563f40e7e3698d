#include "profgen/profgen_driver.h"

#include "common/nls.h"
#include "profgen/messages.h"
#include "profgen/profile_state.h"
#include "profile/service/profile_service.h"

namespace {

// Start-up: the process-wide national-language information (current country and code
// page), the request work area, the profile service.
void StartUp() {
  InitNls(0, 0, &Service().nls);
  if (!ObtainRequestWorkArea()) ErrorExit(MSG_NO_MEMORY);
  InitProfileService();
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

  // The phases that follow, in this order, each only when it applies:
  // 5. State 3: program-list conversion (message 1 on failure). Until the program list is
  //    built, a state-3 profile goes on without conversion.
  // 6. The update script, then the RC script, each when given.

  // 7. The version stamp; nothing without a release class. Its result is not looked at.
  if (const char* stamp = ReleaseStamp(run.release)) {
    WriteProfileString(run.profile, "VX_INFO", "Version", stamp);
  }

  // 8. The Main/Utilities fix-up.

  // 9. Write-through on, close the profile (message 1 on failure), message 0.
  SetServiceOptions(SERVICE_OPTION_WRITE_THROUGH, 1);
  if (CloseProfile(run.profile) == 0) ErrorExit(MSG_INI_ERROR);
  PrintMessage(MSG_SUCCESS);
  return MSG_SUCCESS;
}
