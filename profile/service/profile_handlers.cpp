#include "profile/service/profile_handlers.h"

#include "profile/service/dispatch.h"

void InstallProfileHandlers() {
  // Each handler unit adds its line here as it is built, e.g.
  //   SetProfileHandler(RQ_OPEN_PROFILE, OpenProfileHandler);
  // No profile handler exists yet: codes 51-55 reach the error hook as unknown requests.
}
