#include "profgen/engine_reason.h"

#include "host/host_error_name.h"
#include "host/host_file.h"
#include "profile/service/error_hook.h"
#include "profile/service/profile_service.h"

namespace {

struct NamedCode {
  uint16_t code;
  const char* name;
};

constexpr NamedCode kNames[] = {
    {PRF_NO_SPACE, "not enough free space on the disk"},
    {PRF_BUFFER_TOO_SMALL, "a value larger than its buffer"},
    {PRF_FREE_FAILED, "space in the file could not be given back"},
    {PRF_INVALID_HANDLE, "no such open profile"},
    {PRF_OPEN_FAILED, "the file cannot be opened as a profile"},
    {PRF_FILE_IO_FAILED, "a read of the file failed or found it damaged"},
    {PRF_INVALID_PARAMETER, "a name or value out of range"},
    {PRF_NOT_FOUND, "no such application or key"},
    {PRF_NO_MEMORY, "not enough memory"},
    {PRF_WRITE_FAILED, "a write to the file failed"},
    {PRF_PL_BAD_FORMAT, "the program list is damaged"},
    {PRF_PL_BAD_GROUP, "no such group"},
    {PRF_PL_DUPLICATE_TITLE, "the title is already in the group"},
    {PRF_PL_BAD_TITLE, "a title character the program list does not allow"},
    {PRF_PL_NO_ENTRY, "no such program"},
    {PRF_PL_BAD_HANDLE, "no such group or program"},
    {PRF_PL_EMPTY, "the list is empty"},
    {PRF_PL_NO_MEMORY, "not enough memory for the program list"},
    {PRF_PL_LOCK_FAILED, "the program list is in use"},
    {PRF_PL_EMPTY_RECORD, "an empty program record"},
    {PRF_PL_READ_FAILED, "a read of the program list failed"},
    {PRF_PL_WRITE_FAILED, "a write of the program list failed"},
    {PRF_PL_BAD_POINTER, "an invalid program record"},
    {PRF_PL_ALREADY_CONVERTED, "the program list was converted before"},
    {PRF_PL_CONVERSION_FAILED, "the conversion of the program list failed"},
    {PRF_PL_PROTECTED, "the group is protected"},
    {PRF_PL_BAD_CATEGORY, "a program category the group does not take"},
};

// What the host says when the file is opened for writing; "" when it can be, and when held
// (this process has it open) and the open meets that lock.
std::string WriteProbe(const char* path, bool held) {
  HostOpenOptions options;
  options.access = HostAccess::kReadWrite;
  options.action = HostOpenAction::kOpenExisting;
  options.denyWrite = false;
  const HostOpenResult opened = HostOpen(path, options);
  if (held && opened.error == HOST_SHARING_VIOLATION) return "";
  if (opened.error != HOST_OK) return HostErrorName(opened.error);
  HostClose(opened.handle);
  return "";
}

}  // namespace

std::string EngineErrorName(uint16_t code) {
  for (const NamedCode& n : kNames) {
    if (n.code == code) return n.name;
  }
  return "error " + std::to_string(code);
}

void ClearEngineReason() {
  ClearErrorHookRecord();
  Store().statusWord = PRF_OK;
}

std::string EngineReason(const char* profilePath) {
  // The API routines and program-list handlers announce through the hook; a profile
  // handler leaves its code only in the status word, which the next request resets.
  const std::vector<ErrorHookCall> calls = ErrorHookRecord();
  const uint16_t code = !calls.empty() ? calls.front().code : Store().statusWord;
  if (code == PRF_OK) return "";
  std::string reason = EngineErrorName(code);
  if (code == PRF_WRITE_FAILED || code == PRF_OPEN_FAILED || code == PRF_PL_WRITE_FAILED) {
    // A failed write of a profile this run holds open meets the run's own lock in the
    // probe: that says nothing about why the write failed.
    const bool held = code != PRF_OPEN_FAILED;
    const std::string host = WriteProbe(profilePath, held);
    if (!host.empty()) reason += ": " + host;
  }
  return reason;
}
