// Read and write at a file offset, through the current profile's file image.
//
// Every byte the store moves passes through these two calls. When the handle is the image
// handle of the current entry (Store().current), reads that fall wholly inside the image
// are memory copies; everything else goes to the file. Writes are never deferred: each goes
// to the file at once and, only after it went out whole, into the image. The image holds
// the file's bytes 0 .. imageLength-1 (never more than IMAGE_CAPACITY = 65535 bytes) and
// for every offset below imageLength the image byte equals the file byte.
//
// Both calls clear the status word on entry and return true exactly when they leave it 0.
// Failures:
//   StoreRead   PRF_FILE_IO_FAILED  the seek did not reach offset, or fewer bytes arrived
//   StoreWrite  PRF_FILE_IO_FAILED  the seek did not reach offset; nothing was written
//               PRF_WRITE_FAILED    fewer bytes were written (those that went out stay on
//                                   disk, and the image takes just those, so that it
//                                   still equals the file)
// A read of length 0 succeeds and moves nothing; so does a write of length 0 (it still
// positions the file and counts as the first write since open, but never sets the file's
// size, whatever the offset).
#pragma once

#include <cstdint>

#include "host/host_file.h"

bool StoreRead(HostFile file, uint32_t offset, void* dst, uint16_t length);

// Before writing: the handle's write-through follows bit 0x4000 of the service option word;
// when offset + length passes the known file length the file is set to that size and
// flushed, and the known length raised. The first write since the image was loaded is
// followed by one flush (also when it came up short).
bool StoreWrite(HostFile file, uint32_t offset, const void* src, uint16_t length);

// Shortens the file to size (the result of setting the size is not examined). When the
// handle is the current image handle, the image is cut to at most size bytes as well, so
// that it never holds bytes the file no longer has: a later write into the space beyond the
// new end that fails part-way must not leave old contents readable from the image. The
// known file length is left as it was.
void StoreShorten(HostFile file, uint32_t size);
