// StoredList: one entry list of a profile read into memory, the way every program-list
// handler reads, changes and writes back a list. Internal to the program-list layer.
//
// The list is the "ProgramEntry" value of group number n's application (GroupAppName(n);
// number 0 is the root list). Opening it names the application and asks the stored length
// (nothing is read yet, so a handler can refuse on the length alone); Read then reads the
// whole value into a block of its own, with extra zero bytes after it (room for one new
// entry). A missing list has length 0 and, read, is empty.
//
// Only whole entries count: Count() is the stored length / 67, and a tail shorter than an
// entry (a stored length that is no multiple of 67) is never taken for one. Entry(i) for
// i < Count() lies inside the block, whatever the stored bytes hold. Store and Append write
// the list back; the block is given back when the StoredList goes.
#pragma once

#include <cstdint>

#include "host/host_memory.h"
#include "proglist/list_entry.h"
#include "proglist/program_list_names.h"

namespace profkit {

enum class ListLoad { kOk, kNoMemory, kReadFailed };

class StoredList {
 public:
  StoredList(uint32_t profile, uint16_t groupNumber);

  // True when the size query answered (the key is there). Length() is the stored length,
  // 0 for a missing list.
  bool Exists() const { return exists_; }
  uint32_t Length() const { return length_; }
  const char* App() const { return app_; }

  // Obtains a block of Length() + extra bytes (the extra ones zero) and reads the stored
  // value into it (nothing read for length 0). kNoMemory leaves no block; after kReadFailed
  // the block's bytes are not the list's.
  ListLoad Read(uint32_t extra = 0);

  // After a successful Read.
  size_t Count() const { return length_ / LIST_ENTRY_SIZE; }
  const uint8_t* Entries() const { return block_.data(); }
  uint8_t* Entry(size_t index) { return ListEntryAt(block_.data(), index); }
  const uint8_t* Entry(size_t index) const { return ListEntryAt(block_.data(), index); }
  // Index of the first entry with handle h, or -1 (FindEntry over the whole entries).
  int Find(EntryHandle h) const { return FindEntry(block_.data(), Count(), h); }

  // Writes the block's first length bytes as the list. False when the write fails.
  bool Store(uint32_t length) const;
  // Writes the list with e after its last whole entry: a tail shorter than an entry is
  // dropped, since an entry placed after it would be read out of step. False when the
  // write fails. REQUIRES: Read was given extra >= LIST_ENTRY_SIZE.
  bool Append(const ListEntry& e);

 private:
  uint32_t WholeLength() const { return static_cast<uint32_t>(Count() * LIST_ENTRY_SIZE); }

  uint32_t profile_;
  char app_[GROUP_APP_NAME_SIZE];
  bool exists_ = false;
  uint32_t length_ = 0;
  HostBlock block_;
};

}  // namespace profkit
