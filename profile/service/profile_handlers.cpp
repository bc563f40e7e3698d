/*
 * Fills the profile handler table of the bound engine only, so each engine needs its own call.
 * Handlers take a void pointer, so the compiler cannot catch a mismatched code.
 */
#include "profile/service/profile_handlers.h"

#include "profile/service/dispatch.h"
#include "profile/service/profile_open.h"
#include "profile/service/profile_query.h"
#include "profile/service/profile_write.h"

namespace profkit {

void InstallProfileHandlers() {
  SetProfileHandler(RQ_OPEN_PROFILE, OpenProfileHandler);
  SetProfileHandler(RQ_CLOSE_PROFILE, CloseProfileHandler);
  SetProfileHandler(RQ_QUERY_SIZE, QuerySizeHandler);
  SetProfileHandler(RQ_QUERY_DATA, QueryDataHandler);
  SetProfileHandler(RQ_WRITE_DATA, WriteDataHandler);
}

}  // namespace profkit
