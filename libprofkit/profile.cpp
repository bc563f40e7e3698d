#include "profkit/profile.h"

#include "access/file_bytes.h"
#include "access/profile_walk.h"
#include "libprofkit/engine_errors.h"
#include "libprofkit/profile_state.h"
#include "profile/service/profile_service.h"
#include "profkit/version.h"

namespace profkit {

using profkit_internal::Throw;

const char* Version() {
  return PROFKIT_VERSION;
}

namespace {

const Profile::State& OpenState(const std::unique_ptr<Profile::State>& state) {
  if (!state || state->session.handle == 0) throw Error(0, "profile is not open");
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
  if (const std::string reason = CheckEditOp(op); !reason.empty()) Throw(0, path, reason);
  return op;
}

// The file's contents in chain order, read under the Profile's lock.
ProfileContents ReadContents(const std::string& path) {
  const FileBytes file = ReadFileBytes(path.c_str());
  if (file.error != HOST_OK) Throw(0, path, file.reason);
  ProfileContents contents;
  const WalkResult walk = ReadProfileContents(file.bytes, &contents);
  if (!walk.ok) {
    Throw(
        0, path,
        "not a readable profile: " + walk.reason + " (offset " + std::to_string(walk.offset) + ")");
  }
  return contents;
}

std::vector<Problem> CheckBytes(const std::string& path, const FileBytes& file) {
  if (file.error != HOST_OK) Throw(0, path, file.reason);
  if (const std::string newer = NewerFormatReason(file.bytes); !newer.empty()) {
    Throw(0, path, newer);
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

// Whether the kept edits, applied after the file's state, leave app/key there (key empty:
// the application itself).
bool ThereAfterPending(const Profile::State& state, const std::string& app, const std::string& key,
                       bool onDisk) {
  bool there = onDisk;
  for (const EditOp& op : state.pending) {
    if (op.app != app) continue;
    switch (op.kind) {
      case EditKind::kSetText:
      case EditKind::kSetData:
        if (key.empty() || op.key == key) there = true;
        break;
      case EditKind::kDeleteKey:
        if (op.key == key) there = false;
        break;
      case EditKind::kDeleteApp:
        there = false;
        break;
    }
  }
  return there;
}

}  // namespace

}  // namespace profkit

namespace profkit_internal {
using namespace profkit;

bool ApplyNow(Profile::State* state, const EditOp& op) {
  const EditResult r = ApplyEdit(&state->session, op);
  if (r.ok) return true;
  const int code = FailedRequestCode();
  // The edit layer refuses untouched only a delete of something that is not there.
  if (r.untouched) return false;
  std::string reason = r.reason;
  const EditResult check = CheckEditSession(state->session);
  if (!check.ok) {
    state->damaged = true;
    state->damage = check.reason;
    reason += "; " + check.reason + ", no further edits";
  }
  Throw(code, state->session.path, reason);
}

}  // namespace profkit_internal

namespace profkit {

Profile::Profile(std::unique_ptr<State> state) : state_(std::move(state)) {}
Profile::Profile(Profile&&) noexcept = default;
Profile& Profile::operator=(Profile&& other) noexcept {
  if (this != &other) {
    if (state_) CloseEditSession(&state_->session);
    state_ = std::move(other.state_);
  }
  return *this;
}
Profile::~Profile() {
  if (state_) CloseEditSession(&state_->session);
}

Profile Profile::Open(const std::string& path, Access access) {
  auto state = std::make_unique<State>();
  state->access = access;
  ClearErrorHookRecord();
  const EditResult r = OpenEditSession(
      path, access == Access::kEdit ? OpenMode::kCreateMissing : OpenMode::kExistingOnly,
      &state->session);
  if (!r.ok) {
    const std::vector<ErrorHookCall> calls = ErrorHookRecord();
    Throw(calls.empty() ? 0 : calls.front().code, path, r.reason);
  }
  return Profile(std::move(state));
}

const std::string& Profile::path() const {
  static const std::string kNone;
  return state_ ? state_->session.path : kNone;
}
bool Profile::editable() const {
  return state_ && state_->access == Access::kEdit;
}
bool Profile::is_open() const {
  return state_ && state_->session.handle != 0;
}

std::vector<std::string> Profile::Applications() const {
  const State& s = OpenState(state_);
  std::vector<std::string> names;
  for (const ProfileApp& app : ReadContents(s.session.path)) names.push_back(app.name);
  return names;
}

std::vector<std::string> Profile::Keys(std::string_view app) const {
  const State& s = OpenState(state_);
  std::vector<std::string> names;
  for (const ProfileApp& a : ReadContents(s.session.path)) {
    if (a.name != app) continue;
    for (const ProfileKey& k : a.keys) names.push_back(k.name);
    break;  // the engine finds the first application of a name
  }
  return names;
}

std::optional<std::string> Profile::Get(std::string_view app, std::string_view key) const {
  const State& s = OpenState(state_);
  const std::string& path = s.session.path;
  const EditOp op = MakeOp(path, EditKind::kDeleteKey, app, key);
  const uint32_t h = s.session.handle;
  ClearErrorHookRecord();
  uint32_t size = 0;
  if (QueryProfileSize(h, op.app.c_str(), op.key.c_str(), &size) == 0) {
    if (EngineStatusWord() == PRF_NOT_FOUND) return std::nullopt;
    Throw(FailedRequestCode(), path, "get: the engine's query failed");
  }
  std::string value(size, '\0');
  if (size == 0) return value;
  uint32_t length = size;
  ClearErrorHookRecord();
  if (QueryProfileData(h, op.app.c_str(), op.key.c_str(), value.data(), &length) == 0) {
    if (EngineStatusWord() == PRF_NOT_FOUND) return std::nullopt;
    Throw(FailedRequestCode(), path, "get: the engine's query failed");
  }
  value.resize(length < size ? length : size);
  return value;
}

std::optional<std::string> Profile::GetText(std::string_view app, std::string_view key) const {
  std::optional<std::string> value = Get(app, key);
  if (!value) return value;
  if (value->empty() || value->find('\0') != value->size() - 1) {
    Throw(0, path(),
          "the value of " + std::string(app) + "/" + std::string(key) +
              " is not text (a text value ends with its only NUL)");
  }
  value->pop_back();
  return value;
}

namespace {

// Runs or keeps one edit. Returns what ApplyNow returns; a kept edit returns whether its
// name is there (deletes) or true.
bool Edit(Profile::State* s, const EditOp& op) {
  if (!s->session.handle) throw Error(0, "profile is not open");
  const std::string& path = s->session.path;
  if (s->access != Access::kEdit) Throw(0, path, "opened for reading only");
  if (s->damaged) Throw(0, path, "not edited: an earlier edit left it damaged (" + s->damage + ")");
  if (!s->inTransaction) return profkit_internal::ApplyNow(s, op);
  s->pending.push_back(op);
  return true;
}

}  // namespace

void Profile::Set(std::string_view app, std::string_view key, std::string_view bytes) {
  const EditOp op = MakeOp(path(), EditKind::kSetData, app, key, bytes);
  if (op.value.empty()) Throw(0, path(), "set: an empty value cannot be stored (it deletes)");
  Edit(state_.get(), op);
}

void Profile::SetText(std::string_view app, std::string_view key, std::string_view text) {
  Edit(state_.get(), MakeOp(path(), EditKind::kSetText, app, key, text));
}

bool Profile::Delete(std::string_view app, std::string_view key) {
  const EditOp op = MakeOp(path(), EditKind::kDeleteKey, app, key);
  if (state_ && state_->inTransaction) {
    const bool there = ThereAfterPending(*state_, op.app, op.key, Get(app, key).has_value());
    Edit(state_.get(), op);
    return there;
  }
  return Edit(state_.get(), op);
}

bool Profile::DeleteApplication(std::string_view app) {
  EditOp op = MakeOp(path(), EditKind::kDeleteApp, app, "-");
  op.key.clear();
  if (state_ && state_->inTransaction) {
    bool onDisk = false;
    for (const std::string& name : Applications()) onDisk = onDisk || name == app;
    const bool there = ThereAfterPending(*state_, op.app, "", onDisk);
    Edit(state_.get(), op);
    return there;
  }
  return Edit(state_.get(), op);
}

std::vector<Problem> Profile::Check() const {
  const State& s = OpenState(state_);
  return CheckBytes(s.session.path, ReadFileBytes(s.session.path.c_str()));
}

void Profile::Close() {
  if (!state_ || state_->session.handle == 0) return;
  ClearErrorHookRecord();
  const EditResult r = CloseEditSession(&state_->session);
  if (!r.ok) Throw(FailedRequestCode(), state_->session.path, r.reason);
}

std::vector<Problem> CheckFile(const std::string& path) {
  return CheckBytes(path, ReadFileBytes(path.c_str()));
}

}  // namespace profkit
