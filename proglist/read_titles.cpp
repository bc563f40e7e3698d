// RQ_READ_TITLES (34): the titles of the groups, of the programs of one group, or of one
// program, as TitleRecords followed by their texts in the caller's buffer.
#include <cstring>

#include "profile/service/service_extension.h"
#include "proglist/program_list_internal.h"
#include "proglist/program_list_lock.h"
#include "proglist/program_list_requests.h"
#include "proglist/title_record.h"

namespace profkit {

namespace {

constexpr uint32_t kSmallestBuffer = 17;  // one record and an empty title (its NUL)

// Writes the record of entry at buffer + recordAt and its title at buffer + titleAt.
void PutTitleRecord(uint8_t* buffer, uint32_t recordAt, uint32_t titleAt, const uint8_t* entry) {
  EncodeTitleRecord(ListEntryHandle(entry), ListEntryCategory(entry), ListEntryVisibility(entry),
                    titleAt, buffer + recordAt);
  size_t n = ListEntryTitleLength(entry);
  std::memcpy(buffer + titleAt, ListEntryTitle(entry), n);
  buffer[titleAt + n] = 0;
}

uint32_t RecordBytes(const uint8_t* entry) {
  return static_cast<uint32_t>(ListEntryTitleLength(entry)) + TITLE_RECORD_OVERHEAD;
}

// Returns 0 or the request's error code; the cells are written as it goes.
HandlerStatus ReadTitlesWork(ReadTitlesArgs* a) {
  const uint32_t n = a->bufferLength;
  if (n != 0 && (a->buffer == nullptr || n < kSmallestBuffer)) return PRF_INVALID_PARAMETER;
  EntryHandle h = a->handle;
  if (h == DEFAULT_GROUP_HANDLE) {
    h = DefaultGroup(a->profile);
    if (h == 0) return PRF_FILE_IO_FAILED;
  }
  if (h == TOP_LEVEL_HANDLE) h = 0;

  ScopedProgramListLock lock;
  if (!lock.Take()) return PRF_PL_LOCK_FAILED;
  StoredList list(a->profile, GroupNumberOf(h));

  // A missing list: nothing to list. The error code would be the last-error hook's answer,
  // which is 0 here, so no error is recorded and the result stays 0.
  if (!list.Exists()) return PRF_OK;
  const bool oneProgram = EntryNumberOf(h) != 0;
  if (oneProgram) *a->countCell = 1;
  switch (list.Read()) {
    case ListLoad::kNoMemory:
      return PRF_PL_NO_MEMORY;
    case ListLoad::kReadFailed:
      return PRF_OK;  // as a missing list: the last-error hook answers 0
    case ListLoad::kOk:
      break;
  }
  const size_t count = list.Count();

  if (oneProgram) {
    int i = list.Find(h);
    if (i < 0) return PRF_PL_BAD_HANDLE;
    const uint8_t* e = list.Entry(static_cast<size_t>(i));
    *a->resultCell = RecordBytes(e);
    if (n == 0) return PRF_OK;
    if (*a->resultCell > n) return PRF_BUFFER_TOO_SMALL;
    PutTitleRecord(a->buffer, 0, TITLE_RECORD_SIZE, e);
    return PRF_OK;
  }

  *a->countCell = static_cast<uint32_t>(count);
  uint32_t needed = 0;
  for (size_t i = 0; i < count; ++i) needed += RecordBytes(list.Entry(i));
  *a->resultCell = needed;
  if (n == 0) return PRF_OK;
  if (n < needed) return PRF_BUFFER_TOO_SMALL;
  uint32_t titleAt = static_cast<uint32_t>(count) * TITLE_RECORD_SIZE;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = list.Entry(i);
    PutTitleRecord(a->buffer, static_cast<uint32_t>(i) * TITLE_RECORD_SIZE, titleAt, e);
    titleAt += static_cast<uint32_t>(ListEntryTitleLength(e)) + 1;
  }
  return PRF_OK;
}

}  // namespace

void ReadTitlesHandler(Engine& /*engine*/, ProfileRequest* request) {
  auto* a = static_cast<ReadTitlesArgs*>(request->argBlock);
  if (HandlerStatus code = ReadTitlesWork(a); code != PRF_OK) {
    SetRequestError(a->errorCell, code);
    *a->resultCell = 0;
  }
}

}  // namespace profkit
