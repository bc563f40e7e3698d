#include "profile/service/profile_open.h"

#include <string_view>

#include "format/classic_records.h"
#include "format/newer_records.h"
#include "host/host_env.h"
#include "host/host_error_name.h"
#include "host/host_file.h"
#include "host/host_file_create.h"
#include "host/host_journal.h"
#include "profile/service/engine.h"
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

// The phrase for a host open that failed at step call (HostOpenResult::failedCall).
const char* OpenStepFailure(const char* call) {
  if (call == nullptr) return "cannot be opened";
  const std::string_view step = call;
  if (step == "lock") return "cannot be locked for writing (fcntl)";
  if (step == "status query") return "its status cannot be queried (stat)";
  return "cannot be opened (open)";
}

// Refuses the open: handle 0, PRF_OPEN_FAILED, and why for the diagnostics.
void Refuse(const char* why, HostError error = HOST_OK) {
  Store().statusWord = PRF_OPEN_FAILED;
  Store().openFailure = why;
  Store().openFailureError = error;
}

// A new profile appears whole or not at all: its header is written and synced before the
// file has its name (host_file_create.h), so that no kill or crash leaves an empty file
// that later opens refuse. HOST_FILE_EXISTS when another program made it meanwhile.
HostError CreateProfileFile(const char* name, const char** failedCall) {
  uint8_t header[PROFILE_HEADER_SIZE];
  EncodeProfileHeader(ProfileHeader{}, header);
  return HostCreateWholeFile(name, header, PROFILE_HEADER_SIZE, 0644, failedCall);
}

// The phrase for a creation that failed at step (HostCreateWholeFile's failedCall).
const char* CreateStepFailure(const char* step) {
  if (step == nullptr) return "the new profile cannot be created";
  const std::string_view s = step;
  if (s == "write") return "its header cannot be written (write)";
  if (s == "fdatasync") return "its header cannot be synced (fdatasync)";
  if (s == "link") return "it cannot be given its name (link)";
  if (s == "directory sync") return "its directory cannot be synced (fsync)";
  return "the new file cannot be made (open)";
}

// An empty file with no journal beside it holds nothing to lose: what a creation cut short
// by an earlier build left. It is taken as missing: it receives the empty profile's header
// in place, synced, and is treated as created by this open from then on.
bool TakeEmptyFileAsNew(HostFile file, const JournalRecovery& recovery) {
  uint64_t size = 0;
  if (recovery.found != JournalState::kNone || HostFileSize(file, &size) != HOST_OK || size != 0) {
    return false;
  }
  uint8_t header[PROFILE_HEADER_SIZE];
  EncodeProfileHeader(ProfileHeader{}, header);
  uint32_t written = 0;
  HostError e = HostWriteAt(file, 0, header, PROFILE_HEADER_SIZE, &written);
  if (e == HOST_OK && written != PROFILE_HEADER_SIZE) e = HOST_DISK_FULL;
  if (e == HOST_OK) e = HostFlush(file);
  if (e != HOST_OK) {
    // Back to the empty file it was; what a later open makes of it is the same again.
    HostSetSize(file, 0);
    Refuse("the empty file's header cannot be written", e);
    return false;
  }
  return true;
}

}  // namespace

void OpenProfileHandler(Engine& engine, void* argumentBlock) {
  auto* args = static_cast<OpenProfileArgs*>(argumentBlock);
  engine.store.statusWord = PRF_OK;
  engine.store.openFailure = nullptr;
  engine.store.openFailureError = HOST_OK;
  engine.store.openCreated = false;
  const char* name = args->fileName;

  uint16_t h = FindProfileByName(name);
  if (h != 0) {
    // A count at its top cannot take another reference; wrapped to 0 it would free an
    // entry whose file is still open.
    if (AddProfileRef(h) == 0) {
      h = 0;
      engine.store.statusWord = PRF_OPEN_FAILED;
    }
    args->handleCell.Set(h);
    return;
  }
  args->handleCell.Set(0);

  // A pipe or a device holds no profile, and opening or reading one can block for ever or
  // never end: refused before it is opened (and checked again on the open file below).
  if (HostIsSpecialFile(name)) return Refuse("not a regular file");

  // A reader opens with read access and the shared lock, which other readers share; only
  // a journal waiting beside the file makes it try the exclusive lock first, to recover.
  const bool toRead = args->toRead;
  HostOpenOptions options;
  uint32_t attributes = 0;
  const bool journalWaits =
      toRead && HostQueryAttributes(JournalPathFor(name).c_str(), &attributes) == HOST_OK;
  options.access = toRead && !journalWaits ? HostAccess::kReadOnly : HostAccess::kReadWrite;
  options.action = HostOpenAction::kOpenExisting;
  options.denyWrite = true;
  options.writeThrough = true;
  HostOpenResult opened = HostOpen(name, options);
  bool created = false;
  if (opened.error == HOST_FILE_NOT_FOUND && !toRead) {
    const char* step = nullptr;
    const HostError made = CreateProfileFile(name, &step);
    if (made != HOST_OK && made != HOST_FILE_EXISTS) return Refuse(CreateStepFailure(step), made);
    created = made == HOST_OK;
    opened = HostOpen(name, options);
  }
  if (RetryReadOnly(opened.error)) {
    options.access = HostAccess::kReadOnly;
    opened = HostOpen(name, options);
  }
  if (opened.error != HOST_OK) {
    if (created) HostDelete(name);
    return Refuse(OpenStepFailure(opened.failedCall), opened.error);
  }
  bool regular = false;
  if (const HostError e = HostFileIsRegular(opened.handle, &regular); e != HOST_OK || !regular) {
    Abandon(opened.handle, created, name);
    return e != HOST_OK ? Refuse("its status cannot be queried (fstat)", e)
                        : Refuse("not a regular file");
  }
  // A unit cut short by a crash is rolled back before anything reads the file: under the
  // write lock when the open holds it, else laid over the image below.
  bool writable = options.access == HostAccess::kReadWrite;
  JournalContents pending;
  if (writable) {
    const JournalRecovery recovery = RecoverProfile(name, opened.handle);
    if (recovery.error != HOST_OK) {
      // The journal stays for a later open; nothing may write the file meanwhile. A file
      // this call created holds nothing yet: it goes again.
      Abandon(opened.handle, created, name);
      return Refuse("its journal cannot be recovered", recovery.error);
    }
    if (!created && !toRead && TakeEmptyFileAsNew(opened.handle, recovery)) created = true;
    if (engine.store.openFailure != nullptr) {
      HostClose(opened.handle);
      engine.store.statusWord = PRF_OPEN_FAILED;
      return;
    }
  }
  if (writable && toRead) {
    // Recovered under the exclusive lock: the reader goes on with read access and the
    // shared lock (an editor that took the file meanwhile makes it "in use").
    HostClose(opened.handle);
    options.access = HostAccess::kReadOnly;
    opened = HostOpen(name, options);
    if (opened.error != HOST_OK) return Refuse(OpenStepFailure(opened.failedCall), opened.error);
    writable = false;
  }
  if (!writable) pending = ReadJournal(name, opened.handle);
  uint64_t size = 0;
  if (HostFileSize(opened.handle, &size) == HOST_OK && size > PROFILE_MAX_FILE_BYTES) {
    // Offsets are 32 bits: the bytes past 4 GiB could never be reached, nor the file held.
    HostClose(opened.handle);
    return Refuse("larger than 4 GiB, more than a profile's 32-bit offsets can address");
  }
  if (!created && (TooShortForHeader(opened.handle) || HoldsNewerFormat(opened.handle))) {
    HostClose(opened.handle);
    return Refuse(nullptr);
  }
  const uint16_t drive = DriveOf(name);

  h = AllocProfileSlot();
  if (h == 0) {
    Abandon(opened.handle, created, name);
    return Refuse("the table of open profiles is full");
  }
  args->handleCell.Set(h);
  OpenProfileEntry& entry = ProfileEntry(h);
  SelectCurrentEntry(&entry);
  InitProfileSlot(h, name, opened.handle);

  entry.image.journalPath = JournalPathFor(name);
  if (LoadFileImage(opened.handle, entry.image) != PRF_OK) {
    ReleaseProfileSlot(h);
    args->handleCell.Set(0);
    Abandon(opened.handle, created, name);
    entry.fileHandle = HOST_NO_FILE;
    engine.store.statusWord = PRF_NO_MEMORY;
    engine.store.openFailure = "not enough memory to hold the profile";
    return;
  }
  if (entry.image.knownFileLength < PROFILE_HEADER_SIZE) {
    // A fileEnd inside the header: the first block the store obtained would be placed over
    // the header itself. Refused and left as it is (a file this call created is removed).
    ReleaseProfileSlot(h);
    ReleaseFileImage(entry.image);
    args->handleCell.Set(0);
    entry.fileHandle = HOST_NO_FILE;
    Abandon(opened.handle, created, name);
    return Refuse(nullptr);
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
  engine.store.openCreated = created;
}

void CloseProfileHandler(Engine& engine, void* argumentBlock) {
  auto* args = static_cast<CloseProfileArgs*>(argumentBlock);
  engine.store.statusWord = PRF_OK;
  args->resultCell.Set(0);
  if (!IsValidProfileHandle(args->profile)) {
    engine.store.statusWord = PRF_INVALID_HANDLE;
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
  if (!written) engine.store.statusWord = PRF_WRITE_FAILED;
  // The entry is free whatever the host said; its image goes back with it.
  ReleaseFileImage(entry.image);
}

std::string OpenFailureReason() {
  const StoreState& st = Store();
  if (st.openFailure == nullptr) return "";
  std::string reason = st.openFailure;
  if (st.openFailureError != HOST_OK) reason += ": " + HostErrorName(st.openFailureError);
  return reason;
}

std::string StrayJournalNote() {
  const StoreState& st = Store();
  if (st.strayJournal.empty()) return "";
  return "its journal " + st.strayJournal + " could not be removed (" +
         HostErrorName(st.strayJournalError) +
         "); every change is in the file, and the journal, invalidated, is removed by the "
         "next open";
}

namespace {

uint32_t SendOpen(uint32_t reserved, const char* fileName, bool toRead) {
  if (fileName == nullptr) return 0;
  uint32_t lock = 0;
  EnterProfileService(&lock);
  uint32_t handle = 0;
  RequestFrame frame;
  if (BeginRequest(&frame, RQ_OPEN_PROFILE, OpenProfileSpace(fileName))) {
    OpenProfileArgs args;
    args.reserved = reserved;
    args.fileName = PlaceNameArea(&frame, fileName, OPEN_NAME_AREA);
    args.toRead = toRead;
    args.handleCell = PlaceCell32(&frame, 0);
    args.errorCell = PlaceCell32(&frame, 0);
    SendRequest(&frame, &args, args.errorCell);
    handle = args.handleCell.Get();
    EndRequest(&frame);
  }
  LeaveProfileService(&lock);
  return handle;
}

}  // namespace

uint32_t OpenProfile(uint32_t reserved, const char* fileName) {
  return SendOpen(reserved, fileName, false);
}

uint32_t OpenProfileToRead(const char* fileName) {
  return SendOpen(0, fileName, true);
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
