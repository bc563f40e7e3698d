/*
 * Asks for a list's stored length, reads the value into a block and writes it back. The
 * constructor's length sizes the read and fixes where Append puts its entry, so a successful Read
 * must come before Append.
 */
#include "proglist/stored_list.h"

#include <utility>

#include "profile/service/service_extension.h"

namespace profkit {

StoredList::StoredList(uint32_t profile, uint16_t groupNumber) : profile_(profile) {
  GroupAppName(groupNumber, app_);
  exists_ = QueryProfileSize(profile_, app_, PROGRAM_LIST_KEY, &length_) != 0;
  if (!exists_) length_ = 0;
}

ListLoad StoredList::Read(uint32_t extra) {
  HostBlock fresh;
  if (!HostResizeBlock(fresh, size_t{length_} + extra)) return ListLoad::kNoMemory;
  block_ = std::move(fresh);
  if (length_ == 0) return ListLoad::kOk;
  // Compared again after the call: a length other than the constructor's counts as a failed read.
  uint32_t length = length_;
  if (QueryProfileData(profile_, app_, PROGRAM_LIST_KEY, block_.data(), &length) == 0 ||
      length != length_) {
    return ListLoad::kReadFailed;
  }
  return ListLoad::kOk;
}

bool StoredList::Append(const ListEntry& e) {
  // With 140 stored bytes two entries count: e goes to offset 134 and 201 bytes are stored.
  EncodeListEntry(e, block_.data() + WholeLength());
  return Store(WholeLength() + static_cast<uint32_t>(LIST_ENTRY_SIZE));
}

bool StoredList::Store(uint32_t length) const {
  return WriteProfileData(profile_, app_, PROGRAM_LIST_KEY, block_.data(), length) != 0;
}

}  // namespace profkit
