// Where the profile handlers join the dispatcher.
//
// InstallProfileHandlers puts the handler of every profile code that is built into the
// dispatch table (SetProfileHandler): RQ_OPEN_PROFILE and RQ_CLOSE_PROFILE (the handles
// unit), RQ_QUERY_SIZE and RQ_QUERY_DATA (queries), RQ_WRITE_DATA (writes). A code whose
// handler is not installed behaves as one without handler (error hook, PRF_UNKNOWN_REQUEST).
// StartProfileEngine calls it; calling it again installs the same handlers again.
#pragma once

namespace profkit {

void InstallProfileHandlers();

}  // namespace profkit
