#include "profile/service/service_extension.h"

#include "profile/service/service_state.h"

namespace profkit {

const NlsInfo& ServiceNls() {
  return Service().nls;
}

bool ServiceLockHeld() {
  return Service().lockHeld;
}

}  // namespace profkit
