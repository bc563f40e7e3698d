/*
 * Compares two profiles by name and value, then turns the resulting change list into edits.
 * DiffContents looks names up through hash indexes that hold the first entry of each name, and
 * passes over later duplicates on both sides. DiffOps relies on the order DiffContents gives: the
 * changes of one application stand together, and kRemoveApp comes before the entries for its keys.
 */
#include "access/profile_diff.h"

#include <string_view>
#include <unordered_map>

#include "access/value_op.h"

namespace profkit {

namespace {

// The first application of each name, as the engine would find it.
std::unordered_map<std::string_view, const ProfileApp*> IndexApps(const ProfileContents& c) {
  // emplace leaves an existing entry alone, so the first of two equal names stays. The index holds
  // views and pointers into c, which must outlive it unchanged.
  std::unordered_map<std::string_view, const ProfileApp*> index;
  index.reserve(c.size());
  for (const ProfileApp& app : c) index.emplace(app.name, &app);
  return index;
}

std::unordered_map<std::string_view, const ProfileKey*> IndexKeys(const ProfileApp& app) {
  std::unordered_map<std::string_view, const ProfileKey*> index;
  index.reserve(app.keys.size());
  for (const ProfileKey& key : app.keys) index.emplace(key.name, &key);
  return index;
}

// Whether this is the first application or key of its name in its chain.
template <typename Index, typename Item>
bool IsFirst(const Index& index, const Item& item) {
  // Compares addresses, not names, so item must be a reference into the indexed container itself;
  // a copy would not match. In a chain A, B, A the third entry finds the address of the first, and
  // the callers skip it.
  const auto found = index.find(item.name);
  return found != index.end() && found->second == &item;
}

void AppWithKeys(ChangeKind appKind, ChangeKind keyKind, const ProfileApp& app,
                 std::vector<ContentChange>* out) {
  out->push_back({appKind, app.name, {}, {}, {}});
  const auto keys = IndexKeys(app);
  for (const ProfileKey& key : app.keys) {
    if (!IsFirst(keys, key)) continue;
    ContentChange c{keyKind, app.name, key.name, {}, {}};
    (keyKind == ChangeKind::kRemoveKey ? c.oldValue : c.newValue) = key.value;
    out->push_back(std::move(c));
  }
}

void DiffApp(const ProfileApp& a, const ProfileApp& b, std::vector<ContentChange>* out) {
  const auto aKeys = IndexKeys(a);
  const auto bKeys = IndexKeys(b);
  for (const ProfileKey& key : a.keys) {
    if (!IsFirst(aKeys, key)) continue;
    const auto other = bKeys.find(key.name);
    if (other == bKeys.end()) {
      out->push_back({ChangeKind::kRemoveKey, a.name, key.name, key.value, {}});
    } else if (other->second->value != key.value) {
      out->push_back({ChangeKind::kChangeKey, a.name, key.name, key.value, other->second->value});
    }
  }
  // Values need no comparison here: a key both sides hold was dealt with in the pass over a.
  for (const ProfileKey& key : b.keys) {
    if (IsFirst(bKeys, key) && !aKeys.contains(key.name)) {
      out->push_back({ChangeKind::kAddKey, a.name, key.name, {}, key.value});
    }
  }
}

}  // namespace

std::vector<ContentChange> DiffContents(const ProfileContents& a, const ProfileContents& b) {
  std::vector<ContentChange> changes;
  const auto aApps = IndexApps(a);
  const auto bApps = IndexApps(b);
  for (const ProfileApp& app : a) {
    if (!IsFirst(aApps, app)) continue;
    const auto other = bApps.find(app.name);
    if (other == bApps.end()) {
      AppWithKeys(ChangeKind::kRemoveApp, ChangeKind::kRemoveKey, app, &changes);
    } else {
      DiffApp(app, *other->second, &changes);
    }
  }
  for (const ProfileApp& app : b) {
    if (IsFirst(bApps, app) && !aApps.contains(app.name)) {
      AppWithKeys(ChangeKind::kAddApp, ChangeKind::kAddKey, app, &changes);
    }
  }
  return changes;
}

std::vector<EditOp> DiffOps(const std::vector<ContentChange>& changes) {
  std::vector<EditOp> ops;
  std::vector<EditOp> deletes;  // of the application at hand, after its sets
  std::string_view removedApp;  // whose kRemoveKey entries its delapp already covers
  bool haveRemovedApp = false;
  for (const ContentChange& c : changes) {
    // Sets go straight into ops, while deletes wait until the application changes. If X loses key
    // a, changes b and gains c, the ops are b, c, then the delete of a.
    if (!deletes.empty() && deletes.back().app != c.app) {
      ops.insert(ops.end(), deletes.begin(), deletes.end());
      deletes.clear();
    }
    switch (c.kind) {
      case ChangeKind::kRemoveApp: {
        EditOp op;
        op.kind = EditKind::kDeleteApp;
        op.app = c.app;
        ops.push_back(std::move(op));
        removedApp = c.app;
        haveRemovedApp = true;
        break;
      }
      case ChangeKind::kAddApp:
        // The application itself gets no edit; ops come only from the kAddKey entries that follow.
        haveRemovedApp = false;
        break;
      case ChangeKind::kRemoveKey: {
        // A delkey after the delapp would find no key, and ApplyAsOneUnit stops on that unless it
        // is told to take a missing one as done.
        if (haveRemovedApp && removedApp == c.app) break;
        EditOp op;
        op.kind = EditKind::kDeleteKey;
        op.app = c.app;
        op.key = c.key;
        deletes.push_back(std::move(op));
        break;
      }
      case ChangeKind::kAddKey:
      case ChangeKind::kChangeKey:
        ops.push_back(ValueOp(c.app, c.key, c.newValue));
        break;
    }
  }
  // The loop moves deletes over only on meeting another application, so those of the last one are
  // still waiting here.
  ops.insert(ops.end(), deletes.begin(), deletes.end());
  return ops;
}

}  // namespace profkit
