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

namespace profkit {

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

// The phrase for a host open that failed at step call (HostOpenResult::failedCall).
const char* OpenStepFailure(const char* call) {
  if (call == nullptr) return "cannot be opened";
  const std::string_view step = call;
  if (step == "lock") return "cannot be locked for writing (fcntl)";
  if (step == "status query") return "its status cannot be queried (stat)";
  return "cannot be opened (open)";
}

// Refuses the open: handle 0, PRF_OPEN_FAILED, and why for the diagnostics. Returns false,
// for the step that refused.
bool Refuse(const char* why, HostError error = HOST_OK) {
  Store().statusWord = PRF_OPEN_FAILED;
  Store().openFailure = why;
  Store().openFailureError = error;
  return false;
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
    return Refuse("the empty file's header cannot be written", e);
  }
  return true;
}

// What an open has taken so far, given back when it leaves without keeping it: the entry
// taken from the table (with its image, and the handle cell set to 0 again), the file it
// opened, and a file it created or took as new, removed again.
struct OpenUndo {
  const char* name = nullptr;
  OpenProfileArgs* args = nullptr;
  HostFile file = HOST_NO_FILE;
  bool created = false;
  uint16_t slot = 0;
  bool kept = false;

  OpenUndo(const char* fileName, OpenProfileArgs* openArgs) : name(fileName), args(openArgs) {}
  OpenUndo(const OpenUndo&) = delete;
  OpenUndo& operator=(const OpenUndo&) = delete;
  ~OpenUndo() {
    if (kept) return;
    if (slot != 0) {
      OpenProfileEntry& entry = ProfileEntry(slot);
      ReleaseProfileSlot(slot);
      ReleaseFileImage(entry.image);
      args->handleCell.Set(0);
      entry.fileHandle = HOST_NO_FILE;
    }
    if (file != HOST_NO_FILE) HostClose(file);
    if (created) HostDelete(name);
  }
};

// A name already open gets the same handle and one more reference (true); false when the
// name is not open.
bool ShareOpenProfile(Engine& engine, const char* name, OpenProfileArgs* args) {
  uint16_t h = FindProfileByName(name);
  if (h == 0) return false;
  // A count at its top cannot take another reference; wrapped to 0 it would free an entry
  // whose file is still open.
  if (AddProfileRef(h) == 0) {
    h = 0;
    engine.store.statusWord = PRF_OPEN_FAILED;
  }
  args->handleCell.Set(h);
  return true;
}

// Opens the file as options ask, creating a missing one unless the open is a reader's, and
// read-only when the host refuses read/write access (options.access then says so). The
// file goes to undo.
bool OpenOrCreateFile(const char* name, bool toRead, HostOpenOptions& options, OpenUndo& undo) {
  HostOpenResult opened = HostOpen(name, options);
  if (opened.error == HOST_FILE_NOT_FOUND && !toRead) {
    const char* step = nullptr;
    const HostError made = CreateProfileFile(name, &step);
    if (made != HOST_OK && made != HOST_FILE_EXISTS) return Refuse(CreateStepFailure(step), made);
    undo.created = made == HOST_OK;
    opened = HostOpen(name, options);
  }
  if (RetryReadOnly(opened.error)) {
    options.access = HostAccess::kReadOnly;
    opened = HostOpen(name, options);
  }
  if (opened.error != HOST_OK) return Refuse(OpenStepFailure(opened.failedCall), opened.error);
  undo.file = opened.handle;
  return true;
}

// The open file is a regular one (a pipe or a device may have taken the name meanwhile).
bool CheckRegularFile(HostFile file) {
  bool regular = false;
  if (const HostError e = HostFileIsRegular(file, &regular); e != HOST_OK || !regular) {
    return e != HOST_OK ? Refuse("its status cannot be queried (fstat)", e)
                        : Refuse("not a regular file");
  }
  return true;
}

// Under the write lock: a unit cut short by a crash is rolled back into the file, and an
// empty file a writer opened is taken as new.
bool RecoverUnderLock(Engine& engine, const char* name, bool toRead, OpenUndo& undo) {
  const JournalRecovery recovery = RecoverProfile(name, undo.file);
  if (recovery.error != HOST_OK) {
    // The journal stays for a later open; nothing may write the file meanwhile. A file
    // this call created holds nothing yet: it goes again.
    return Refuse("its journal cannot be recovered", recovery.error);
  }
  if (!undo.created && !toRead && TakeEmptyFileAsNew(undo.file, recovery)) undo.created = true;
  if (engine.store.openFailure != nullptr) {
    engine.store.statusWord = PRF_OPEN_FAILED;
    return false;
  }
  return true;
}

// Recovered under the exclusive lock: the reader goes on with read access and the shared
// lock (an editor that took the file meanwhile makes it "in use").
bool ReopenToRead(const char* name, HostOpenOptions& options, OpenUndo& undo) {
  HostClose(undo.file);
  undo.file = HOST_NO_FILE;
  options.access = HostAccess::kReadOnly;
  const HostOpenResult opened = HostOpen(name, options);
  if (opened.error != HOST_OK) return Refuse(OpenStepFailure(opened.failedCall), opened.error);
  undo.file = opened.handle;
  return true;
}

// A unit cut short by a crash is rolled back before anything reads the file: under the
// write lock when the open holds it, else read into pending, to be laid over the image.
bool DealWithJournal(Engine& engine, const char* name, bool toRead, HostOpenOptions& options,
                     OpenUndo& undo, JournalContents& pending) {
  bool writable = options.access == HostAccess::kReadWrite;
  if (writable && !RecoverUnderLock(engine, name, toRead, undo)) return false;
  if (writable && toRead) {
    if (!ReopenToRead(name, options, undo)) return false;
    writable = false;
  }
  if (!writable) pending = ReadJournal(name, undo.file);
  return true;
}

// A file the store can hold as a profile: within 32-bit offsets, and one this call did not
// create long enough for the header and not in the newer format.
bool FitsAsProfile(HostFile file, bool created) {
  uint64_t size = 0;
  if (HostFileSize(file, &size) == HOST_OK && size > PROFILE_MAX_FILE_BYTES) {
    // Offsets are 32 bits: the bytes past 4 GiB could never be reached, nor the file held.
    return Refuse("larger than 4 GiB, more than a profile's 32-bit offsets can address");
  }
  if (!created && (TooShortForHeader(file) || HoldsNewerFormat(file))) return Refuse(nullptr);
  return true;
}

// Takes an entry of the table for the file (the handle cell names it) and loads the whole
// file into its image.
bool TakeEntryAndLoad(Engine& engine, const char* name, OpenUndo& undo) {
  const uint16_t h = AllocProfileSlot();
  if (h == 0) return Refuse("the table of open profiles is full");
  undo.slot = h;
  undo.args->handleCell.Set(h);
  OpenProfileEntry& entry = ProfileEntry(h);
  SelectCurrentEntry(&entry);
  InitProfileSlot(h, name, undo.file);

  entry.image.journalPath = JournalPathFor(name);
  if (LoadFileImage(undo.file, entry.image) != PRF_OK) {
    engine.store.statusWord = PRF_NO_MEMORY;
    engine.store.openFailure = "not enough memory to hold the profile";
    return false;
  }
  // A fileEnd inside the header: the first block the store obtained would be placed over
  // the header itself. Refused and left as it is (a file this call created is removed).
  if (entry.image.knownFileLength < PROFILE_HEADER_SIZE) return Refuse(nullptr);
  return true;
}

// Read-only: the view recovery will give; nothing is written through this handle.
void LayJournalOver(const JournalContents& pending, FileImage& image) {
  if (pending.state != JournalState::kValid) return;
  image.data.resize(image.imageLength);
  OverlayJournal(pending, &image.data);
  image.imageLength = static_cast<uint32_t>(image.data.size());
  image.diskLength = image.imageLength;
  image.broken = true;
  NewImageGeneration(image);
}

}  // namespace

void OpenProfileHandler(Engine& engine, void* argumentBlock) {
  auto* args = static_cast<OpenProfileArgs*>(argumentBlock);
  engine.store.statusWord = PRF_OK;
  engine.store.openFailure = nullptr;
  engine.store.openFailureError = HOST_OK;
  engine.store.openCreated = false;
  const char* name = args->fileName;

  if (ShareOpenProfile(engine, name, args)) return;
  args->handleCell.Set(0);

  // A pipe or a device holds no profile, and opening or reading one can block for ever or
  // never end: refused before it is opened (and checked again on the open file below).
  if (HostIsSpecialFile(name)) {
    Refuse("not a regular file");
    return;
  }

  // A reader opens with read access and the shared lock, which other readers share; only
  // a journal waiting beside the file makes it try the exclusive lock first, to recover.
  const bool toRead = args->toRead;
  OpenUndo undo(name, args);
  HostOpenOptions options;
  uint32_t attributes = 0;
  const bool journalWaits =
      toRead && HostQueryAttributes(JournalPathFor(name).c_str(), &attributes) == HOST_OK;
  options.access = toRead && !journalWaits ? HostAccess::kReadOnly : HostAccess::kReadWrite;
  options.action = HostOpenAction::kOpenExisting;
  options.denyWrite = true;
  options.writeThrough = true;
  if (!OpenOrCreateFile(name, toRead, options, undo) || !CheckRegularFile(undo.file)) return;
  JournalContents pending;
  if (!DealWithJournal(engine, name, toRead, options, undo, pending)) return;
  if (!FitsAsProfile(undo.file, undo.created)) return;
  const uint16_t drive = DriveOf(name);
  if (!TakeEntryAndLoad(engine, name, undo)) return;

  OpenProfileEntry& entry = ProfileEntry(undo.slot);
  LayJournalOver(pending, entry.image);
  entry.drive = drive;
  engine.store.openCreated = undo.created;
  undo.kept = true;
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

}  // namespace profkit
