#include "profile/service/profile_query.h"

#include <cstring>

#include "common/nls.h"
#include "profile/service/error_hook.h"
#include "profile/service/open_profile_table.h"
#include "profile/service/request_layout.h"
#include "profile/service/service_lock.h"
#include "profile/service/service_state.h"
#include "profile/store/prf_errors.h"

namespace profkit {

namespace {

// No value or list is longer than 65535 bytes; a larger buffer size means "all of it",
// not its value modulo 65536.
constexpr uint32_t kLargestBuffer = 0xFFFF;

uint32_t CapBufferSize(uint32_t size) {
  return size > kLargestBuffer ? kLargestBuffer : size;
}

// One RQ_QUERY_DATA request for a buffer of size bytes (size <= 65535). On success the
// result is copied to buffer: a value as returned, a list with its final NUL.
uint16_t SendQueryData(uint32_t handle, const char* appName, const char* keyName, void* buffer,
                       uint32_t* length) {
  const uint32_t size = CapBufferSize(*length);
  uint32_t lock = 0;
  EnterProfileService(&lock);
  uint16_t result = 0;
  RequestFrame frame;
  if (BeginRequest(&frame, RQ_QUERY_DATA, QueryDataSpace(appName, keyName, size))) {
    QueryDataArgs args;
    args.profile = handle;
    args.appName = PlaceName(&frame, appName);
    args.keyName = PlaceName(&frame, keyName);
    args.buffer = PlaceValue(&frame, size);
    args.lengthCell = PlaceCell32(&frame, size);
    args.resultCell = PlaceCell16(&frame);
    args.errorCell = PlaceCell32(&frame, 0);
    SendRequest(&frame, &args, args.errorCell);
    result = args.resultCell.Get();
    const uint32_t returned = args.lengthCell.Get();
    // A failed request that left the length alone leaves the caller's own value.
    if (result != 0 || returned != size) *length = returned;
    if (result == 1 && buffer != nullptr) {
      std::memcpy(buffer, args.buffer, returned);
      // A list is followed by its final NUL; one that fitted is always shorter than the
      // buffer. (What lies beyond it in the caller's buffer is left as it was.)
      const bool list = appName == nullptr || keyName == nullptr;
      if (list && returned < size) static_cast<uint8_t*>(buffer)[returned] = 0;
    }
    EndRequest(&frame);
  }
  LeaveProfileService(&lock);
  return result;
}

}  // namespace

bool NameTooLong(const char* name) {
  return name != nullptr && ::strnlen(name, 144) == 144;
}

uint16_t QueryProfileData(uint32_t handle, const char* appName, const char* keyName, void* buffer,
                          uint32_t* length) {
  if (handle == PROFILE_ANY && (appName == nullptr || keyName == nullptr)) {
    const uint32_t n =
        QueryProfileString(PROFILE_ANY, appName, keyName, nullptr, buffer, length ? *length : 0);
    if (length != nullptr) *length = n;
    return n != 0 ? 1 : 0;
  }
  if (handle == PROFILE_ANY) handle = PROFILE_USER;
  if (length == nullptr || buffer == nullptr) {
    ErrorHook(PRF_SEVERITY_ERROR, PRF_INVALID_PARAMETER);
    return 0;
  }
  return SendQueryData(handle, appName, keyName, buffer, length);
}

uint16_t FetchProfileData(uint32_t handle, const char* appName, const char* keyName, void* buffer,
                          uint32_t* length) {
  if (handle == PROFILE_ANY) handle = PROFILE_USER;
  return SendQueryData(handle, appName, keyName, buffer, length);
}

uint32_t QueryProfileString(uint32_t handle, const char* appName, const char* keyName,
                            const char* defaultText, void* buffer, uint32_t size) {
  size = CapBufferSize(size);
  if (size == 0) buffer = nullptr;
  if (handle == PROFILE_ANY) handle = PROFILE_USER;
  const bool bothNames = appName != nullptr && keyName != nullptr;
  auto* out = static_cast<char*>(buffer);

  uint32_t n = size;
  if (FetchProfileData(handle, appName, keyName, buffer, &n) != 0) {
    // With no room there is nothing to place, not even a NUL.
    if (out == nullptr) return 0;
    if (bothNames && n == size) {
      // The value filled the buffer (or was cut to it): end the text inside the buffer on
      // a character boundary.
      const char* last = PrevChar(Service().nls, out, out + size);
      const auto at = static_cast<uint32_t>(last - out);
      out[at] = '\0';
      n = at + 1;
    }
    return n;
  }
  if (!bothNames) {
    ErrorHook(PRF_SEVERITY_ERROR, PRF_BUFFER_TOO_SMALL);
    return 0;
  }
  if (defaultText == nullptr || out == nullptr) {
    ErrorHook(PRF_SEVERITY_ERROR, PRF_NOT_FOUND);
    return 0;
  }
  uint32_t copied = 0;
  while (copied < size - 1 && defaultText[copied] != '\0') {
    out[copied] = defaultText[copied];
    ++copied;
  }
  out[copied] = '\0';
  return copied + 1;
}

uint16_t QueryProfileSize(uint32_t handle, const char* appName, const char* keyName,
                          uint32_t* size) {
  if (handle == PROFILE_ANY) handle = PROFILE_USER;
  if (size == nullptr) {
    ErrorHook(PRF_SEVERITY_ERROR, PRF_INVALID_PARAMETER);
    return 0;
  }
  uint32_t lock = 0;
  EnterProfileService(&lock);
  uint16_t result = 0;
  RequestFrame frame;
  if (BeginRequest(&frame, RQ_QUERY_SIZE, QuerySizeSpace(appName, keyName))) {
    QuerySizeArgs args;
    args.profile = handle;
    args.appName = PlaceName(&frame, appName);
    args.keyName = PlaceName(&frame, keyName);
    args.sizeCell = PlaceCell32(&frame, *size);
    args.resultCell = PlaceCell16(&frame);
    args.errorCell = PlaceCell32(&frame, 0);
    SendRequest(&frame, &args, args.errorCell);
    *size = args.sizeCell.Get();
    result = args.resultCell.Get();
    EndRequest(&frame);
  }
  LeaveProfileService(&lock);
  return result;
}

}  // namespace profkit
