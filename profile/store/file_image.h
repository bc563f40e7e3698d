// Creating a profile file, and loading and releasing the file image of an open profile.
//
// These are the store's steps of opening and closing a profile; the profile service's open
// and close handlers call them with the entry made current (Store().current points at the
// FileImage embedded in the entry).
//
// InitProfileFile(file): writes the empty profile, the 20-byte header
//   {signature 0xFFFFFFFF, firstApp 0, fileEnd 20, freeBytes 0, firstFree 0}, at offset 0 of
//   a newly created, empty file. Call it before LoadFileImage, while the entry has no image
//   (imageHandle 0): the header then goes to the file alone, and the entry's known file
//   length becomes 20. Returns the StoreWrite result; false with status PRF_PL_NO_MEMORY
//   when its 20-byte work block cannot be obtained.
//
// LoadFileImage(file, image): reads the header's fileEnd, turns write-through on for the
//   handle, obtains an image block of min(fileEnd, 65535) bytes, sets the known file length
//   to fileEnd and "flushed once" to 0, reads the file's leading bytes into the block and
//   makes the image belong to file. Returns PRF_OK, or PRF_NO_MEMORY when the block cannot
//   be obtained (image then left without a handle; the caller closes the file).
//   Header and image reads are not checked: a file too short for its header counts as
//   fileEnd 0; an image read that comes up short keeps only the bytes that did arrive
//   (imageLength = bytes read), so the image never claims bytes the file does not hold.
//
// ReleaseFileImage(image): gives back the block and clears every field (imageHandle 0).
//   There is no write-back: every write reached the file when it was made.
#pragma once

#include "host/host_file.h"
#include "profile/store/prf_errors.h"
#include "profile/store/store_state.h"

bool InitProfileFile(HostFile file);
PrfError LoadFileImage(HostFile file, FileImage& image);
void ReleaseFileImage(FileImage& image);
