// Laying out a profile request in the request work area: the common steps every profile API
// routine (open, close, queries, writes) takes around its own fields.
//
// Layout of a request in the work area, each part directly after the previous:
//
//   offset  size              what
//   0       12                ProfileRequest (size, code, argument-block pointer)
//   12      12                reserved
//   24      declared size     the argument block of the code (DeclaredArgBlockSize)
//   ...     A, K              application name, key name, with their NULs (when given)
//   ...     V                 the value or receive buffer (unless in a separate block)
//   ...     4                 length / size cell (51, 52) or handle cell (54)
//   ...     2                 result cell (51, 52, 53, 55)
//   ...     4                 error cell
//
// The ProfileRequest and the argument block are the typed records of profile_request.h,
// which the frame and the API routine keep: their native pointers do not fit the engine's
// 32-bit fields, so their bytes in the work area are only reserved. Names, values, buffers
// and cells live in the work area at the offsets above, so the bytes a request needs are
// those of the engine:
//
//   RQ_QUERY_DATA     62 + A + K + V
//   RQ_WRITE_DATA     58 + A + K + V   (V counted only when a key name and a value are given)
//   RQ_QUERY_SIZE     58 + A + K
//   RQ_OPEN_PROFILE   1076, fixed (the file name always gets 1024 bytes)
//   RQ_CLOSE_PROFILE  42, fixed
//
// A and K are ProfileNameLength of the names. A value or buffer larger than REQUEST_LIMIT
// minus the rest of its request travels in a separate value block of exactly its size
// instead and is not counted.
//
// Use, under the service lock (service_lock.h), one request at a time:
//   RequestFrame frame;
//   RequestSpace space = QuerySizeSpace(app, key);
//   if (!BeginRequest(&frame, RQ_QUERY_SIZE, space)) -> leave, return failure (not sent)
//   QuerySizeArgs args; args.appName = PlaceName(&frame, app); ... cells with PlaceCell*;
//   SendRequest(&frame, &args, args.errorCell);
//   read the results back, then EndRequest(&frame).
// Place* calls must come in the layout's order and within the space that was begun.
#pragma once

#include <cstdint>

#include "host/host_memory.h"
#include "profile/service/profile_request.h"

namespace profkit {

constexpr uint32_t REQUEST_HEADER_BYTES = 24;  // the ProfileRequest and 12 reserved bytes
constexpr uint32_t REQUEST_LIMIT = 65520;      // most a request may occupy in the work area
constexpr uint32_t PROFILE_NAME_MAX = 1023;    // characters of a name a request carries
constexpr uint32_t OPEN_NAME_AREA = 1024;      // the file name area of RQ_OPEN_PROFILE

// Length reserved for a name: 0 for a null name, else its characters before the NUL (at
// most PROFILE_NAME_MAX counted) plus one.
uint32_t ProfileNameLength(const char* name);

// What a request takes: its bytes in the work area, and whether its value or buffer
// travels in a separate value block (and how large that block is).
struct RequestSpace {
  uint32_t needed = 0;
  bool separate = false;
  uint32_t separateLength = 0;
  // A name has more than PROFILE_NAME_MAX characters: the request cannot carry it whole
  // and is refused rather than sent with a cut name (which could name another key).
  bool nameTooLong = false;
};

RequestSpace QuerySizeSpace(const char* appName, const char* keyName);
// bufferSize is the caller's 32-bit length; only its low 16 bits count.
RequestSpace QueryDataSpace(const char* appName, const char* keyName, uint32_t bufferSize);
// The value travels only when a key name and a value are both given; then a length above
// the request's room sends (length mod 65536) bytes in a separate value block.
RequestSpace WriteDataSpace(const char* appName, const char* keyName, const void* value,
                            uint32_t length);
RequestSpace OpenProfileSpace(const char* fileName);
RequestSpace CloseProfileSpace();

// One request being laid out. Owned by the API routine for the span of one request.
struct RequestFrame {
  ProfileRequest request;
  RequestSpace space;
  uint16_t code = 0;
  bool begun = false;  // BeginRequest succeeded and EndRequest has not run
  uint32_t used = 0;   // work-area bytes laid out so far. Invariant: used <= space.needed
  HostBlock separate;  // the separate value block, while the request has one
};

// Steps 3 to 5 of every request: grow the work area to exactly space.needed when it is
// smaller (it never shrinks; the new size is recorded), then obtain the separate value
// block. On failure the error hook gets PRF_NO_MEMORY (a name too long: PRF_INVALID_PARAMETER),
// nothing is obtained or changed, false is returned and the request must not be sent
// (SendRequest refuses a frame that was not begun). REQUIRES: the service lock is held.
bool BeginRequest(RequestFrame* frame, uint16_t code, const RequestSpace& space);

// Copies a name with its NUL into the next ProfileNameLength(name) bytes; nullptr for a
// null name (absent).
const char* PlaceName(RequestFrame* frame, const char* name);
// Copies a name with its NUL into the next area bytes (the rest zero): the open request's
// fixed file name area.
const char* PlaceNameArea(RequestFrame* frame, const char* name, uint32_t area);
// The value or receive buffer of length bytes: the separate value block when the request
// has one (length must then be its size), else the next length bytes of the work area.
// Never null, even for length 0.
uint8_t* PlaceValue(RequestFrame* frame, uint32_t length);
// A 32-bit cell loaded with value; a 16-bit cell left as the area holds it (result cells
// are not preset: every handler writes them).
Cell32 PlaceCell32(RequestFrame* frame, uint32_t value);
Cell16 PlaceCell16(RequestFrame* frame);

// Steps 6 to 8: fills the ProfileRequest (declared size, code, argument block), dispatches
// it and passes a non-zero error cell to the error hook. False, with nothing dispatched,
// when the frame was not begun.
bool SendRequest(RequestFrame* frame, void* argBlock, Cell32 errorCell);

// Step 9: gives the separate value block back (the error hook gets PRF_FREE_FAILED when
// that fails; the request's result is not changed by it) and ends the frame.
void EndRequest(RequestFrame* frame);

}  // namespace profkit
