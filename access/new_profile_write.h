// Writing contents into a new profile and reading it back: what repair and compact do to make
// the file that takes the place of a damaged or a fragmented one.
//
// WriteAndReadBack opens path through the edit session (profile_edit.h) with mode, writes
// contents as data ops in chain order (DataOpsOf) as one unit, closes it, and reads the file
// back: it must pass the structural check and, with kSameContents, hold exactly contents in
// that order. The first step that fails ends it; *written says which, and the Status why.
// A close that fails after a failed write is not reported (the write's failure is). On a
// failure the file is left as that step left it: the caller removes it.
#pragma once

#include <cstddef>
#include <string>

#include "access/edit_op.h"
#include "access/profile_contents.h"
#include "access/profile_edit.h"
#include "common/status.h"

namespace profkit {

enum class WriteStep {
  kWrite,     // the open, an edit, the commit or the close
  kReadBack,  // the file could not be read again ("cannot be read back: ...")
  kCheck,     // it does not pass the structural check ("does not pass check")
  kContents,  // it holds other contents ("does not hold the same contents")
};

enum class ReadBack { kCheckOnly, kSameContents };

struct NewProfileWrite {
  WriteStep failedIn = WriteStep::kWrite;  // when the Status is a failure: the step
  bool editFailed = false;                 // failedIn kWrite: an edit failed, failedEdit
  EditOp failedEdit;
  size_t size = 0;  // when ok: the file's length as read back
};

Status WriteAndReadBack(const std::string& path, OpenMode mode, const ProfileContents& contents,
                        ReadBack check, NewProfileWrite* written);

}  // namespace profkit
