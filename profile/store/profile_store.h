// The classic profile file store: the file format, file input and output through the file
// image, the space allocator and the record operations. The profile service is its only
// user; tools reach the structural check (store_check.h) through the service's door.
//
// Contract with the profile service:
//   - The service owns one FileImage per open-profile entry (store_state.h) and points
//     Store().current at the entry it serves before calling any store function. Every store
//     function takes the entry's HostFile first; the image is used only when that handle
//     equals Store().current->imageHandle, otherwise the call works on the file alone.
//   - Opening: after the file is open and the entry current, call InitProfileFile when the
//     file was newly created, then LoadFileImage(handle, entry's image). A result of
//     PRF_NO_MEMORY means no image could be had: close the file and free the entry.
//     Closing: CommitImageNow and CloseImageJournal while the file is still open, then
//     ReleaseFileImage once it is closed.
//   - Results are plain values; the reason for a failure is the status word
//     (Store().statusWord), which every store function clears on entry. Some failures carry
//     no code ("not found"); each header says which.
//   - Every change belongs to a unit (store_unit.h): a record operation is one, and the
//     service groups several into one. A unit reaches the file whole when the outermost
//     unit ends (through a rollback journal beside the profile), or not at all: a failed
//     call leaves the file and the image exactly as they were.
//   - Files are outside input: links are checked before they are followed and chain walks
//     end; a file that breaks the format makes a call fail with PRF_FILE_IO_FAILED, never
//     read or write memory outside the store's buffers.
#pragma once

#include "format/classic_records.h"
#include "profile/store/file_image.h"
#include "profile/store/prf_errors.h"
#include "profile/store/record_delete.h"
#include "profile/store/record_find.h"
#include "profile/store/record_list.h"
#include "profile/store/record_release.h"
#include "profile/store/record_value.h"
#include "profile/store/space_allocator.h"
#include "profile/store/store_io.h"
#include "profile/store/store_state.h"
#include "profile/store/store_unit.h"

namespace profkit {

}  // namespace profkit
