/*
 * Turns an error code into user wording by a linear search of one constant table. EngineErrorText
 * reports a code without a row as nullptr, and EngineErrorName builds on it to give text for every
 * code.
 */
#include "profile/service/engine_error_name.h"

#include "profile/store/prf_errors.h"

namespace profkit {

namespace {

struct NamedCode {
  uint16_t code;
  const char* name;
};

// The search stops at the first match, so a second row for the same code would never be seen. The
// names are string literals, which is why the returned pointer needs no owner.
constexpr NamedCode kNames[] = {
    {PRF_NO_SPACE, "not enough free space on the file system"},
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

}  // namespace

const char* EngineErrorText(uint16_t code) {
  for (const NamedCode& n : kNames) {
    if (n.code == code) return n.name;
  }
  return nullptr;
}

std::string EngineErrorName(uint16_t code) {
  const char* text = EngineErrorText(code);
  // The null test comes first because a std::string must not be built from a null pointer. The
  // number is printed in decimal: 65000, if it has no row, gives "error 65000".
  return text != nullptr ? text : "error " + std::to_string(code);
}

}  // namespace profkit
