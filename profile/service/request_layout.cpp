#include "profile/service/request_layout.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "profile/service/dispatch.h"
#include "profile/service/error_hook.h"
#include "profile/service/service_state.h"
#include "profile/store/prf_errors.h"

namespace profkit {

namespace {

constexpr uint32_t kLengthCell = 4;  // length, size or handle cell
constexpr uint32_t kResultCell = 2;
constexpr uint32_t kErrorCell = 4;

// Fixed part of each request: header, argument block, cells.
constexpr uint32_t kQuerySizeFixed =
    REQUEST_HEADER_BYTES + 24 + kLengthCell + kResultCell + kErrorCell;
constexpr uint32_t kQueryDataFixed =
    REQUEST_HEADER_BYTES + 28 + kLengthCell + kResultCell + kErrorCell;
constexpr uint32_t kWriteDataFixed = REQUEST_HEADER_BYTES + 28 + kResultCell + kErrorCell;
constexpr uint32_t kCloseProfileBytes = REQUEST_HEADER_BYTES + 12 + kResultCell + kErrorCell;
// The open request is reserved at 1076 bytes; its layout uses 1072 of them.
constexpr uint32_t kOpenProfileBytes = 1076;
constexpr uint32_t kOpenProfileLayout =
    REQUEST_HEADER_BYTES + 16 + OPEN_NAME_AREA + kLengthCell + kErrorCell;

// The literal argument-block sizes in these sums must agree with DeclaredArgBlockSize, by which
// BeginRequest reserves the block. A larger declared size would make Take abort at the last cell.
// Here 24 + 24 + 4 + 2 + 4 = 58.
static_assert(kQuerySizeFixed == 58);
static_assert(kQueryDataFixed == 62);
static_assert(kWriteDataFixed == 58);
static_assert(kCloseProfileBytes == 42);
static_assert(kOpenProfileLayout <= kOpenProfileBytes);

// Looks at no more than 1024 bytes. ProfileNameLength gives 1024 for a 1023-character name and for
// any longer one, so the length alone cannot show that a name was cut.
bool TooLong(const char* name) {
  return name != nullptr && ::strnlen(name, PROFILE_NAME_MAX + 1) > PROFILE_NAME_MAX;
}

// A layout step past the space that was begun is a fault in the API routine, and writing
// on would run past the work area: stop the process rather than corrupt memory.
uint8_t* Take(RequestFrame* frame, uint32_t bytes) {
  // Since used never exceeds needed, the subtraction cannot wrap, whereas used + bytes could.
  if (!frame->begun || frame->space.needed - frame->used < bytes) {
    std::fprintf(stderr, "profile request %u laid out beyond its %u bytes\n",
                 static_cast<unsigned>(frame->code), static_cast<unsigned>(frame->space.needed));
    std::abort();
  }
  uint8_t* at = Service().workArea.data() + frame->used;
  frame->used += bytes;
  return at;
}

}  // namespace

uint32_t ProfileNameLength(const char* name) {
  if (name == nullptr) return 0;
  return static_cast<uint32_t>(::strnlen(name, PROFILE_NAME_MAX)) + 1;
}

RequestSpace QuerySizeSpace(const char* appName, const char* keyName) {
  RequestSpace s;
  s.needed = kQuerySizeFixed + ProfileNameLength(appName) + ProfileNameLength(keyName);
  s.nameTooLong = TooLong(appName) || TooLong(keyName);
  return s;
}

RequestSpace QueryDataSpace(const char* appName, const char* keyName, uint32_t bufferSize) {
  RequestSpace s;
  const uint32_t rest = kQueryDataFixed + ProfileNameLength(appName) + ProfileNameLength(keyName);
  const uint32_t v = bufferSize & 0xFFFFu;
  s.needed = rest;
  // Two names take at most 2048 bytes, so the subtraction stays positive. With two 3-character
  // names rest is 62 + 4 + 4 = 70: a buffer of 65450 bytes still fits, one of 65451 goes separate.
  if (v > REQUEST_LIMIT - rest) {
    s.separate = true;
    s.separateLength = v;
  } else {
    s.needed += v;
  }
  s.nameTooLong = TooLong(appName) || TooLong(keyName);
  return s;
}

RequestSpace WriteDataSpace(const char* appName, const char* keyName, const void* value,
                            uint32_t length) {
  RequestSpace s;
  const uint32_t rest = kWriteDataFixed + ProfileNameLength(appName) + ProfileNameLength(keyName);
  s.needed = rest;
  // A delete carries no value, so its length is ignored here.
  if (keyName != nullptr && value != nullptr) {
    // The full 32-bit length decides; the store receives only its low 16 bits.
    if (length > REQUEST_LIMIT - rest) {
      s.separate = true;
      // The mask can give 0: a length of 65536 yields a separate block of 0 bytes, which
      // PlaceValue handles.
      s.separateLength = length & 0xFFFFu;
    } else {
      s.needed += length;
    }
  }
  s.nameTooLong = TooLong(appName) || TooLong(keyName);
  return s;
}

RequestSpace OpenProfileSpace(const char* fileName) {
  RequestSpace s;
  s.needed = kOpenProfileBytes;
  s.nameTooLong = TooLong(fileName);
  return s;
}

RequestSpace CloseProfileSpace() {
  RequestSpace s;
  s.needed = kCloseProfileBytes;
  return s;
}

bool BeginRequest(RequestFrame* frame, uint16_t code, const RequestSpace& space) {
  ServiceState& svc = Service();
  assert(svc.lockHeld && "requests are laid out under the service lock");
  assert(!frame->begun);
  if (space.nameTooLong) {
    ErrorHook(PRF_SEVERITY_ERROR, PRF_INVALID_PARAMETER);
    return false;
  }
  // Growing may move the block, so it has to happen before Take hands out the first pointer into
  // it.
  if (space.needed > svc.workAreaSize) {
    if (!HostResizeBlock(svc.workArea, space.needed)) {
      ErrorHook(PRF_SEVERITY_ERROR, PRF_NO_MEMORY);
      return false;
    }
    svc.workAreaSize = space.needed;
  }
  if (space.separate && !HostResizeBlock(frame->separate, space.separateLength)) {
    ErrorHook(PRF_SEVERITY_ERROR, PRF_NO_MEMORY);
    return false;
  }
  // The frame is filled in only once all memory is there; after a failure begun stays false, and
  // SendRequest and EndRequest do nothing.
  frame->space = space;
  frame->code = code;
  frame->begun = true;
  frame->used = 0;
  // Skips the header and argument block so that the first Place* call lands directly after them.
  Take(frame, REQUEST_HEADER_BYTES + DeclaredArgBlockSize(code));
  return true;
}

const char* PlaceName(RequestFrame* frame, const char* name) {
  if (name == nullptr) return nullptr;
  const uint32_t length = ProfileNameLength(name);
  auto* at = reinterpret_cast<char*>(Take(frame, length));
  // Copies the characters only and writes the NUL itself: "Key" has length 4, so 3 bytes are
  // copied and at[3] ends it.
  std::memcpy(at, name, length - 1);
  at[length - 1] = '\0';
  return at;
}

const char* PlaceNameArea(RequestFrame* frame, const char* name, uint32_t area) {
  auto* at = reinterpret_cast<char*>(Take(frame, area));
  std::memset(at, 0, area);
  // The area is already taken and zeroed at this point, so a null name still keeps the following
  // cells at their fixed offsets.
  if (name == nullptr) return nullptr;
  const uint32_t length = ProfileNameLength(name);
  // Copies at most area - 1 bytes, so a zero from the memset always ends the name.
  std::memcpy(at, name, (length <= area ? length : area) - 1);
  return at;
}

uint8_t* PlaceValue(RequestFrame* frame, uint32_t length) {
  if (frame->space.separate) {
    assert(frame->begun && length == frame->space.separateLength);
    // A value of length 0 still needs a non-null pointer: a null value means "delete".
    static uint8_t empty;
    return frame->separate.empty() ? &empty : frame->separate.data();
  }
  return Take(frame, length);
}

Cell32 PlaceCell32(RequestFrame* frame, uint32_t value) {
  Cell32 cell{Take(frame, kLengthCell)};
  cell.Set(value);
  return cell;
}

Cell16 PlaceCell16(RequestFrame* frame) {
  return Cell16{Take(frame, kResultCell)};
}

bool SendRequest(RequestFrame* frame, void* argBlock, Cell32 errorCell) {
  if (!frame->begun) return false;
  frame->request.argBlockSize = DeclaredArgBlockSize(frame->code);
  frame->request.code = frame->code;
  frame->request.argBlock = argBlock;
  DispatchRequest(&frame->request);
  // The cell is read after dispatch, so a non-zero value placed beforehand is reported too unless
  // the handler overwrites it.
  if (uint32_t error = errorCell.Get(); error != 0) ErrorHookCell(error);
  return true;
}

void EndRequest(RequestFrame* frame) {
  if (frame->begun && frame->space.separate) {
    if (!HostResizeBlock(frame->separate, 0)) ErrorHook(PRF_SEVERITY_ERROR, PRF_FREE_FAILED);
    // The temporary takes over the block and frees it on destruction, even when the resize failed.
    HostBlock().swap(frame->separate);  // the memory goes back either way
  }
  frame->begun = false;
}

}  // namespace profkit
