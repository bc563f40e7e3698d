// Creating a profile file, and loading and releasing the file image of an open profile.
//
// These are the store's steps of opening and closing a profile; the profile service's open
// and close handlers call them with the entry made current (Store().current points at the
// FileImage embedded in the entry).
//
// InitProfileFile(file): writes the empty profile, the 20-byte header
//   {signature 0xFFFFFFFF, firstApp 0, fileEnd 20, freeBytes 0, firstFree 0}, at offset 0 of
//   a newly created, empty file, straight to the file (synced when write-through is on).
//   Call it before LoadFileImage. Returns false with status PRF_WRITE_FAILED when the
//   header could not be written.
//
// LoadFileImage(file, image): reads the whole file into the image (one block, the file's
//   length), records the file's identity for its journal, sets the known file length to
//   the header's fileEnd and makes the image belong to file. image.journalPath is kept as
//   the caller set it (empty: journal in memory only). Returns PRF_OK, or PRF_NO_MEMORY
//   when the block cannot be obtained (image then left without a handle; the caller closes
//   the file). A read that fails or comes up short keeps only the bytes that did arrive,
//   so the image never claims bytes the file does not hold.
//
// ReleaseFileImage(image): gives back the block and clears every field (imageHandle 0).
//   Call CloseImageJournal (store_unit.h) first, while the file is still open.
#pragma once

#include "host/host_file.h"
#include "profile/store/prf_errors.h"
#include "profile/store/store_state.h"

namespace profkit {

bool InitProfileFile(HostFile file);
PrfError LoadFileImage(HostFile file, FileImage& image);
void ReleaseFileImage(FileImage& image);

}  // namespace profkit
