#include "profkit/profile.h"

#include <mutex>
#include <vector>

#include "access/file_bytes.h"
#include "access/profile_walk.h"
#include "host/host_error_name.h"
#include "host/host_time.h"
#include "libprofkit/engine_errors.h"
#include "libprofkit/profile_state.h"
#include "profile/service/profile_service.h"
#include "profkit/version.h"

namespace profkit {

using internal::IndexedContents;
using internal::Throw;
using internal::ThrowUnnamed;

const char* Version() {
  return PROFKIT_VERSION;
}

namespace {

Profile::State& Existing(Profile::State* state) {
  if (state == nullptr) ThrowUnnamed(StatusKind::kInvalidArgument, "profile is not open");
  return *state;
}

// An EditOp for the names (and value) given, held to the edit limits.
EditOp MakeOp(const std::string& path, EditKind kind, std::string_view app, std::string_view key,
              std::string_view value = {}) {
  EditOp op;
  op.kind = kind;
  op.app = std::string(app);
  op.key = std::string(key);
  op.value = std::string(value);
  if (const std::string reason = CheckEditOp(op); !reason.empty()) {
    Throw(StatusKind::kInvalidArgument, 0, path, reason);
  }
  return op;
}

// The file's contents in chain order, read under the Profile's lock: through a journal a
// reader found waiting and could not recover (never writing).
ProfileContents ReadContents(const std::string& path) {
  const FileBytes file = ReadProfileBytes(path.c_str(), JournalMode::kView);
  if (file.error != HOST_OK) Throw(ReadFailure(file, path));
  ProfileContents contents;
  const Status walk = ReadProfileContents(file.bytes, &contents);
  if (!walk.ok()) {
    Throw(StatusKind::kDamaged, 0, path,
          "not a readable profile: " + walk.message + " (offset " + std::to_string(walk.offset) +
              ")");
  }
  return contents;
}

std::vector<Problem> CheckBytes(const std::string& path, const FileBytes& file) {
  if (file.error != HOST_OK) Throw(ReadFailure(file, path));
  if (const std::string newer = NewerFormatReason(file.bytes); !newer.empty()) {
    Throw(StatusKind::kNewerFormat, 0, path, newer);
  }
  const CheckReport report =
      CheckProfileBytes(reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size());
  std::vector<Problem> problems;
  if (!report.readable) {
    problems.push_back({0, "shorter than the 20-byte header"});
    return problems;
  }
  for (const CheckProblem& p : report.problems) problems.push_back({p.offset, p.message});
  return problems;
}

// The files this process has open in its Profiles, by device and inode, so that an open
// refused by this process's own lock says so. The locks themselves decide: readers share,
// an editor is alone, whichever names the paths give the file.
struct HeldFile {
  pid_t pid = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  const Profile::State* state = nullptr;
  Access access = Access::kRead;
};
struct HeldFiles {
  std::mutex lock;
  std::vector<HeldFile> files;
};
// Never destroyed: a Profile may end after the static destructors ran (exit()).
HeldFiles& Held() {
  static HeldFiles* const held = new HeldFiles;
  return *held;
}

bool IdentityOf(const std::string& path, uint64_t* device, uint64_t* inode) {
  HostPathStamp stamp;
  if (HostStampPath(path.c_str(), &stamp) != HOST_OK) return false;
  *device = stamp.device;
  *inode = stamp.inode;
  return true;
}

void Hold(const Profile::State* state) {
  HeldFile f;
  if (!IdentityOf(state->session.path, &f.device, &f.inode)) return;
  f.pid = ::getpid();
  f.state = state;
  f.access = state->access;
  const std::lock_guard<std::mutex> l(Held().lock);
  Held().files.push_back(f);
}

void Release(const Profile::State* state) {
  const std::lock_guard<std::mutex> l(Held().lock);
  std::erase_if(Held().files, [&](const HeldFile& f) { return f.state == state; });
}

// When the open of path failed for a lock and another Profile of this process has that file
// open: the words for it; "" otherwise.
std::string HeldHere(const std::string& path, Access wanted, const std::string& reason) {
  if (reason.find(HostErrorName(HOST_SHARING_VIOLATION)) == std::string::npos) return "";
  uint64_t device = 0;
  uint64_t inode = 0;
  if (!IdentityOf(path, &device, &inode)) return "";
  const std::lock_guard<std::mutex> l(Held().lock);
  for (const HeldFile& f : Held().files) {
    if (f.pid != ::getpid() || f.device != device || f.inode != inode) continue;
    if (f.access == Access::kEdit) {
      return "cannot be opened: this process has it open for editing in another Profile";
    }
    if (wanted == Access::kEdit) {
      return "cannot be opened for editing: this process has it open for reading in another "
             "Profile (an editor needs the file alone)";
    }
  }
  return "";
}

}  // namespace

ProfileCall::ProfileCall(Profile::State* s, bool closedToo)
    : state(Existing(s)), held_(state.lock), bound_(state.engine) {
  if (::getpid() != state.pid) {
    Throw(StatusKind::kInvalidArgument, 0, state.session.path,
          "opened by process " + std::to_string(state.pid) +
              "; a forked child cannot use it (open the file again in the child)");
  }
  if (!closedToo && state.session.handle == 0) {
    ThrowUnnamed(StatusKind::kInvalidArgument, "profile is not open");
  }
}

}  // namespace profkit

namespace profkit::internal {
using namespace profkit;

bool ApplyNow(Profile::State* state, const EditOp& op) {
  ++state->edits;
  const Status r = ApplyEdit(&state->session, op);
  if (r.ok()) return true;
  // The edit layer refuses untouched only a delete of something that is not there.
  if (r.kind == StatusKind::kNotFound) return false;
  Status failure = r;
  failure.file = state->session.path;
  const Status check = CheckEditSession(state->session);
  if (!check.ok()) {
    state->damaged = true;
    state->damage = check.message;
    failure.kind = StatusKind::kDamaged;
    failure.message += "; " + check.message + ", no further edits";
  }
  Throw(failure);
}

namespace {

FileStamp StampOf(const std::string& path) {
  FileStamp stamp;
  if (HostStampPath(path.c_str(), &stamp) != HOST_OK) return FileStamp{};  // a read says why
  return stamp;
}

}  // namespace

// The file's identity is looked at again at most once a millisecond: a program that
// ignores the lock is seen within that time, and a loop of point reads costs no system
// call each.
constexpr int64_t kStampEveryNs = 1000000;

const IndexedContents& CurrentContents(const Profile::State& state) {
  ContentsView& v = state.view;
  const std::string& path = state.session.path;
  bool stale = !v.read || v.editsSeen != state.edits;
  const int64_t now = HostMonotonicNanoseconds();
  if (!stale && now - v.stampedAt >= kStampEveryNs) stale = !(v.stamp == StampOf(path));
  if (stale) {
    const FileStamp stamp = StampOf(path);
    v.read = false;
    v.overlaid = false;
    v.disk.apps = ReadContents(path);
    IndexContents(&v.disk);
    v.read = true;
    v.editsSeen = state.edits;
    v.stamp = stamp;
  }
  if (stale || now - v.stampedAt >= kStampEveryNs) v.stampedAt = now;
  if (!state.inTransaction || state.pending.empty()) return v.disk;
  if (!v.overlaid || v.transaction != state.transactions || v.applied > state.pending.size()) {
    v.pending = v.disk;
    v.applied = 0;
    v.transaction = state.transactions;
    v.overlaid = true;
  }
  for (; v.applied < state.pending.size(); ++v.applied) {
    ApplyToContents(&v.pending, state.pending[v.applied]);
  }
  return v.pending;
}

}  // namespace profkit::internal

namespace profkit {

namespace {

// Closes the state's file, where a failure cannot be reported (destruction, assignment).
void CloseQuietly(Profile::State* state) {
  // In a forked child the file is the parent's: it stays as the parent has it.
  if (state == nullptr || ::getpid() != state->pid) return;
  const std::lock_guard<std::recursive_mutex> locked(state->lock);
  const EngineScope bound(state->engine);
  if (state->session.handle != 0) Release(state);
  CloseEditSession(&state->session);
}

}  // namespace

Profile::Profile(std::shared_ptr<State> state) : state_(std::move(state)) {}
Profile::Profile(Profile&&) noexcept = default;
Profile& Profile::operator=(Profile&& other) noexcept {
  if (this != &other) {
    CloseQuietly(state_.get());
    state_ = std::move(other.state_);
  }
  return *this;
}
Profile::~Profile() {
  CloseQuietly(state_.get());
}

Profile Profile::Open(const std::string& path, Access access) {
  auto state = std::make_shared<State>();
  state->access = access;
  const ProfileCall call(state.get(), true);
  const Status r = OpenEditSession(
      path, access == Access::kEdit ? OpenMode::kCreateMissing : OpenMode::kReadOnly,
      &state->session);
  if (!r.ok()) {
    Status failure = r;
    failure.file = path;
    if (const std::string here = HeldHere(path, access, r.message); !here.empty()) {
      failure.kind = StatusKind::kInUse;
      failure.message = here;
    }
    Throw(failure);
  }
  Hold(state.get());
  return Profile(std::move(state));
}

const std::string& Profile::path() const {
  return ProfileCall(state_.get(), true).state.session.path;
}
bool Profile::editable() const {
  return ProfileCall(state_.get(), true).state.access == Access::kEdit;
}
bool Profile::is_open() const {
  if (!state_) return false;
  const std::lock_guard<std::recursive_mutex> held(state_->lock);
  return state_->session.handle != 0;
}

std::vector<std::string> Profile::Applications() const {
  const ProfileCall call(state_.get());
  const IndexedContents& c = internal::CurrentContents(call.state);
  std::vector<std::string> names;
  names.reserve(c.apps.size());
  for (const ProfileApp& app : c.apps) names.push_back(app.name);
  return names;
}

std::vector<std::string> Profile::Keys(std::string_view app) const {
  const ProfileCall call(state_.get());
  const IndexedContents& c = internal::CurrentContents(call.state);
  std::vector<std::string> names;
  if (const ProfileApp* a = internal::FindApp(c, app)) {
    names.reserve(a->keys.size());
    for (const ProfileKey& k : a->keys) names.push_back(k.name);
  }
  return names;
}

std::vector<std::pair<std::string, std::string>> Profile::Items(std::string_view app) const {
  const ProfileCall call(state_.get());
  const IndexedContents& c = internal::CurrentContents(call.state);
  std::vector<std::pair<std::string, std::string>> items;
  if (const ProfileApp* a = internal::FindApp(c, app)) {
    items.reserve(a->keys.size());
    for (const ProfileKey& k : a->keys) items.emplace_back(k.name, k.value);
  }
  return items;
}

void Profile::Visit(const std::function<void(std::string_view app, std::string_view key,
                                             std::string_view value)>& visit) const {
  const ProfileCall call(state_.get());
  const IndexedContents& c = internal::CurrentContents(call.state);
  // A copy: the visitor may call this Profile, which may read the contents again.
  const ProfileContents apps = c.apps;
  for (const ProfileApp& a : apps) {
    for (const ProfileKey& k : a.keys) visit(a.name, k.name, k.value);
  }
}

bool Profile::HasApplication(std::string_view app) const {
  const ProfileCall call(state_.get());
  return internal::FindApp(internal::CurrentContents(call.state), app) != nullptr;
}

size_t Profile::Size() const {
  const ProfileCall call(state_.get());
  return internal::CurrentContents(call.state).apps.size();
}

std::optional<std::string> Profile::Find(std::string_view app, std::string_view key) const {
  const ProfileCall call(state_.get());
  const std::string* value = internal::FindValue(internal::CurrentContents(call.state), app, key);
  if (value == nullptr) return std::nullopt;
  return *value;  // copied under the lock: another thread's edit may change the contents next
}

std::optional<std::string> Profile::Get(std::string_view app, std::string_view key) const {
  const ProfileCall call(state_.get());
  const State& s = call.state;
  // The names held to the edit limits: a name no profile can hold is an Error, as before.
  MakeOp(s.session.path, EditKind::kDeleteKey, app, key);
  const std::string* value = internal::FindValue(internal::CurrentContents(s), app, key);
  if (value == nullptr) return std::nullopt;
  return *value;
}

std::optional<std::string> Profile::GetText(std::string_view app, std::string_view key) const {
  const ProfileCall call(state_.get());
  std::optional<std::string> value = Get(app, key);
  if (!value) return value;
  if (value->empty() || value->find('\0') != value->size() - 1) {
    Throw(StatusKind::kInvalidArgument, 0, path(),
          "the value of " + std::string(app) + "/" + std::string(key) +
              " is not text (a text value ends with its only NUL)");
  }
  value->pop_back();
  return value;
}

namespace {

// Runs or keeps one edit. Returns what ApplyNow returns; a kept edit returns whether its
// name is there (deletes) or true.
// REQUIRES: a ProfileCall on s is running.
bool Edit(Profile::State* s, const EditOp& op) {
  const std::string& path = s->session.path;
  if (s->access != Access::kEdit)
    Throw(StatusKind::kInvalidArgument, 0, path, "opened for reading only");
  if (s->damaged) {
    Throw(StatusKind::kDamaged, 0, path,
          "not edited: an earlier edit left it damaged (" + s->damage + ")");
  }
  if (!s->inTransaction) return internal::ApplyNow(s, op);
  // A transaction belongs to the thread that opened it: another thread's edit would be
  // taken into it (and lost with a rollback).
  if (s->transactionThread != std::this_thread::get_id()) {
    Throw(StatusKind::kInUse, 0, path,
          "not edited: another thread has a transaction open on this profile");
  }
  s->pending.push_back(op);
  return true;
}

}  // namespace

void Profile::Set(std::string_view app, std::string_view key, std::string_view bytes) {
  const ProfileCall call(state_.get());
  const EditOp op = MakeOp(path(), EditKind::kSetData, app, key, bytes);
  if (op.value.empty())
    Throw(StatusKind::kInvalidArgument, 0, path(),
          "set: an empty value cannot be stored (it deletes)");
  Edit(state_.get(), op);
}

void Profile::SetText(std::string_view app, std::string_view key, std::string_view text) {
  const ProfileCall call(state_.get());
  Edit(state_.get(), MakeOp(path(), EditKind::kSetText, app, key, text));
}

bool Profile::Delete(std::string_view app, std::string_view key) {
  const ProfileCall call(state_.get());
  const EditOp op = MakeOp(path(), EditKind::kDeleteKey, app, key);
  if (state_->inTransaction) {
    const bool there = Get(app, key).has_value();  // the kept edits included
    Edit(state_.get(), op);
    return there;
  }
  return Edit(state_.get(), op);
}

bool Profile::DeleteApplication(std::string_view app) {
  const ProfileCall call(state_.get());
  EditOp op = MakeOp(path(), EditKind::kDeleteApp, app, "-");
  op.key.clear();
  if (state_->inTransaction) {
    const bool there = HasApplication(app);  // the kept edits included
    Edit(state_.get(), op);
    return there;
  }
  return Edit(state_.get(), op);
}

std::vector<Problem> Profile::Check() const {
  const ProfileCall call(state_.get());
  const State& s = call.state;
  return CheckBytes(s.session.path, ReadProfileBytes(s.session.path.c_str(), JournalMode::kView));
}

void Profile::Close() {
  const ProfileCall call(state_.get(), true);
  if (state_->session.handle == 0) return;
  Release(state_.get());
  const Status r = CloseEditSession(&state_->session);
  if (!r.ok()) {
    Status failure = r;
    failure.file = state_->session.path;
    Throw(failure);
  }
}

// Shares CheckBytes with Profile::Check, so the same bytes give the same findings with or without
// an open session.
std::vector<Problem> CheckFile(const std::string& path) {
  return CheckBytes(path, ReadFileBytes(path.c_str()));
}

}  // namespace profkit
