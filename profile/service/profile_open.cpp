#include "profile/service/profile_open.h"

#include "format/classic_records.h"
#include "format/newer_records.h"
#include "host/host_env.h"
#include "host/host_file.h"
#include "host/host_journal.h"
#include "profile/service/profile_slots.h"
#include "profile/service/request_layout.h"
#include "profile/service/service_lock.h"
#include "profile/service/service_state.h"
#include "profile/store/file_image.h"
#include "profile/store/store_unit.h"
#include "profile/store/walk_memo.h"

namespace {

// Drive number of a name such as "b:PROFILE.INI": 1 = A .. 26 = Z; the current drive for a
// name without a drive letter (a non-letter before the ":" counts as none).
uint16_t DriveOf(const char* name) {
  if (name[0] != '\0' && name[1] == ':') {
    const char c = name[0];
    if (c >= 'A' && c <= 'Z') return static_cast<uint16_t>(c - 'A' + 1);
    if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(c - 'a' + 1);
  }
  return HostCurrentDrive();
}

bool RetryReadOnly(HostError error) {
  return error == HOST_ACCESS_DENIED || error == HOST_SHARING_VIOLATION ||
         error == HOST_NETWORK_ACCESS_DENIED;
}

// An existing file too short to hold the header has no fileEnd to size the image by;
// treating it as a profile would mean guessing, so it is refused and left as it is.
bool TooShortForHeader(HostFile file) {
  uint64_t size = 0;
  return HostFileSize(file, &size) != HOST_OK || size < PROFILE_HEADER_SIZE;
}

// A file in the newer record-tagged format (magic 0xAABBCCDD) is no classic profile, however
// its later bytes read: writing into it as one would destroy it.
bool HoldsNewerFormat(HostFile file) {
  uint8_t magic[4] = {};
  uint32_t got = 0;
  return HostReadAt(file, 0, magic, sizeof magic, &got) == HOST_OK && HasNewerMagic(magic, got);
}

// Closes a file the handler opened but will not keep; one it created is removed again.
void Abandon(HostFile file, bool created, const char* name) {
  HostClose(file);
  if (created) HostDelete(name);
}

}  // namespace

void OpenProfileHandler(void* argumentBlock) {
  auto* args = static_cast<OpenProfileArgs*>(argumentBlock);
  Store().statusWord = PRF_OK;
  const char* name = args->fileName;

  uint16_t h = FindProfileByName(name);
  if (h != 0) {
    // A count at its top cannot take another reference; wrapped to 0 it would free an
    // entry whose file is still open.
    if (AddProfileRef(h) == 0) {
      h = 0;
      Store().statusWord = PRF_OPEN_FAILED;
    }
    args->handleCell.Set(h);
    return;
  }
  args->handleCell.Set(0);

  HostOpenOptions options;
  options.access = HostAccess::kReadWrite;
  options.action = HostOpenAction::kOpenOrCreate;
  options.denyWrite = true;
  options.writeThrough = true;
  HostOpenResult opened = HostOpen(name, options);
  if (RetryReadOnly(opened.error)) {
    options.access = HostAccess::kReadOnly;
    opened = HostOpen(name, options);
  }
  if (opened.error != HOST_OK) {
    Store().statusWord = PRF_OPEN_FAILED;
    return;
  }
  // A unit cut short by a crash is rolled back before anything reads the file: under the
  // write lock when the open holds it, else laid over the image below.
  const bool writable = options.access == HostAccess::kReadWrite;
  JournalContents pending;
  if (writable) {
    if (RecoverProfile(name, opened.handle).error != HOST_OK) {
      // The journal stays for a later open; nothing may write the file meanwhile. A file
      // this call created holds nothing yet: it goes again.
      Abandon(opened.handle, opened.created, name);
      Store().statusWord = PRF_OPEN_FAILED;
      return;
    }
  } else {
    pending = ReadJournal(name, opened.handle);
  }
  if (!opened.created && (TooShortForHeader(opened.handle) || HoldsNewerFormat(opened.handle))) {
    HostClose(opened.handle);
    Store().statusWord = PRF_OPEN_FAILED;
    return;
  }
  const uint16_t drive = DriveOf(name);

  h = AllocProfileSlot();
  if (h == 0) {
    Abandon(opened.handle, opened.created, name);
    Store().statusWord = PRF_OPEN_FAILED;
    return;
  }
  args->handleCell.Set(h);
  OpenProfileEntry& entry = ProfileEntry(h);
  SelectCurrentEntry(&entry);
  InitProfileSlot(h, name, opened.handle);

  // The new file's header goes to the file alone (the entry has no image yet); its result
  // is not looked at: a header that did not arrive shows up as a short fileEnd below.
  if (opened.created) InitProfileFile(opened.handle);
  entry.image.journalPath = JournalPathFor(name);
  if (LoadFileImage(opened.handle, entry.image) != PRF_OK) {
    ReleaseProfileSlot(h);
    args->handleCell.Set(0);
    Abandon(opened.handle, opened.created, name);
    entry.fileHandle = HOST_NO_FILE;
    Store().statusWord = PRF_NO_MEMORY;
    return;
  }
  if (entry.image.knownFileLength < PROFILE_HEADER_SIZE) {
    // A fileEnd inside the header: the first block the store obtained would be placed over
    // the header itself. Refused and left as it is (a file this call created is removed).
    ReleaseProfileSlot(h);
    ReleaseFileImage(entry.image);
    args->handleCell.Set(0);
    entry.fileHandle = HOST_NO_FILE;
    Abandon(opened.handle, opened.created, name);
    Store().statusWord = PRF_OPEN_FAILED;
    return;
  }
  if (pending.state == JournalState::kValid) {
    // Read-only: the view recovery will give; nothing is written through this handle.
    entry.image.data.resize(entry.image.imageLength);
    OverlayJournal(pending, &entry.image.data);
    entry.image.imageLength = static_cast<uint32_t>(entry.image.data.size());
    entry.image.diskLength = entry.image.imageLength;
    entry.image.broken = true;
    NewImageGeneration(entry.image);
  }
  entry.drive = drive;
}

void CloseProfileHandler(void* argumentBlock) {
  auto* args = static_cast<CloseProfileArgs*>(argumentBlock);
  Store().statusWord = PRF_OK;
  args->resultCell.Set(0);
  if (!IsValidProfileHandle(args->profile)) {
    Store().statusWord = PRF_INVALID_HANDLE;
    return;
  }
  const auto index = static_cast<uint16_t>(args->profile);
  if (DropProfileRef(index) != 0) {
    args->resultCell.Set(1);
    return;
  }
  OpenProfileEntry& entry = ProfileEntry(index);
  SelectCurrentEntry(&entry);
  ReleaseProfileSlot(index);
  // Changes of a unit still open go to the file before it is released; the journal goes
  // while the file is still held.
  bool written = CommitImageNow(entry.image) && !entry.image.deferredFailed;
  // A failed sync is a failed write: the changes may not be on the device.
  if (!CloseImageJournal(entry.image)) written = false;
  const HostFile file = entry.fileHandle;
  entry.fileHandle = HOST_NO_FILE;
  // Changes that could not be written make the close fail (the file holds what it held
  // before them), and so do changes written but not known to be on the device.
  if (HostClose(file) == HOST_OK && written) args->resultCell.Set(1);
  if (!written) Store().statusWord = PRF_WRITE_FAILED;
  // The entry is free whatever the host said; its image goes back with it.
  ReleaseFileImage(entry.image);
}

uint32_t OpenProfile(uint32_t reserved, const char* fileName) {
  if (fileName == nullptr) return 0;
  uint32_t lock = 0;
  EnterProfileService(&lock);
  uint32_t handle = 0;
  RequestFrame frame;
  if (BeginRequest(&frame, RQ_OPEN_PROFILE, OpenProfileSpace(fileName))) {
    OpenProfileArgs args;
    args.reserved = reserved;
    args.fileName = PlaceNameArea(&frame, fileName, OPEN_NAME_AREA);
    args.handleCell = PlaceCell32(&frame, 0);
    args.errorCell = PlaceCell32(&frame, 0);
    SendRequest(&frame, &args, args.errorCell);
    handle = args.handleCell.Get();
    EndRequest(&frame);
  }
  LeaveProfileService(&lock);
  return handle;
}

uint16_t CloseProfile(uint32_t handle) {
  uint32_t lock = 0;
  EnterProfileService(&lock);
  uint16_t result = 0;
  RequestFrame frame;
  if (BeginRequest(&frame, RQ_CLOSE_PROFILE, CloseProfileSpace())) {
    CloseProfileArgs args;
    args.profile = handle;
    args.resultCell = PlaceCell16(&frame);
    args.errorCell = PlaceCell32(&frame, 0);
    SendRequest(&frame, &args, args.errorCell);
    result = args.resultCell.Get();
    EndRequest(&frame);
  }
  LeaveProfileService(&lock);
  return result;
}
