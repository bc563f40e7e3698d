// A memo of the last chain walks made on the current image (kept in the engine's StoreState), so
// that a lookup repeated before anything changes (a size query, then the write of the same key)
// walks the chains once. It holds what the walk found: the application record with its offset and
// the header's fileEnd, and for a key chain the key's record offset or, when the key is not there,
// the offset of the chain's last record.
//
// A memo answers only for the image and the image generation it was made in: every change
// of an image's bytes or length gives it a new generation (NewImageGeneration), so a memo
// never outlives the bytes it describes and its answer is exactly what the walk would give.
#pragma once

#include <cstdint>

#include "format/classic_records.h"
#include "host/host_file.h"
#include "profile/store/store_state.h"

namespace profkit {

// Marks image as changed.
inline void NewImageGeneration(FileImage& image) {
  image.generation = ++Store().generations;
}

bool RecallApp(HostFile file, const char* name, AppRecord* app, uint32_t* appOffset,
               uint32_t* fileEnd);
void RememberApp(HostFile file, const char* name, const AppRecord& app, uint32_t appOffset,
                 uint32_t fileEnd);

// found: the key's record offset, or 0 when the key is not in the chain; last: the chain's
// last record (when not found).
bool RecallKeyWalk(HostFile file, uint32_t appOffset, const char* keyName, uint32_t* found,
                   uint32_t* last);
void RememberKeyWalk(HostFile file, uint32_t appOffset, const char* keyName, uint32_t found,
                     uint32_t last);

}  // namespace profkit
