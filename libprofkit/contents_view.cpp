#include "libprofkit/contents_view.h"

namespace profkit::internal {

namespace {

void IndexKeys(const ProfileApp& app, NameIndex* at) {
  at->clear();
  at->reserve(app.keys.size());
  for (size_t i = 0; i < app.keys.size(); ++i) at->emplace(app.keys[i].name, i);
}

void IndexApps(IndexedContents* c) {
  c->appAt.clear();
  c->appAt.reserve(c->apps.size());
  for (size_t i = 0; i < c->apps.size(); ++i) c->appAt.emplace(c->apps[i].name, i);
}

void EraseApp(IndexedContents* c, size_t at) {
  c->apps.erase(c->apps.begin() + static_cast<ptrdiff_t>(at));
  c->keyAt.erase(c->keyAt.begin() + static_cast<ptrdiff_t>(at));
  IndexApps(c);
}

}  // namespace

void IndexContents(IndexedContents* c) {
  IndexApps(c);
  c->keyAt.resize(c->apps.size());
  for (size_t i = 0; i < c->apps.size(); ++i) IndexKeys(c->apps[i], &c->keyAt[i]);
}

void ApplyToContents(IndexedContents* c, const EditOp& op) {
  const auto app = c->appAt.find(op.app);
  switch (op.kind) {
    case EditKind::kSetText:
    case EditKind::kSetData: {
      std::string value = op.value;
      if (op.kind == EditKind::kSetText) value.push_back('\0');
      size_t at;
      if (app == c->appAt.end()) {
        at = c->apps.size();
        c->apps.push_back(ProfileApp{op.app, {}});
        c->keyAt.emplace_back();
        c->appAt.emplace(op.app, at);
      } else {
        at = app->second;
      }
      ProfileApp& a = c->apps[at];
      const auto key = c->keyAt[at].find(op.key);
      if (key != c->keyAt[at].end()) {
        a.keys[key->second].value = std::move(value);
      } else {
        c->keyAt[at].emplace(op.key, a.keys.size());
        a.keys.push_back(ProfileKey{op.key, std::move(value)});
      }
      return;
    }
    case EditKind::kDeleteKey: {
      if (app == c->appAt.end()) return;
      const size_t at = app->second;
      const auto key = c->keyAt[at].find(op.key);
      if (key == c->keyAt[at].end()) return;
      ProfileApp& a = c->apps[at];
      a.keys.erase(a.keys.begin() + static_cast<ptrdiff_t>(key->second));
      if (a.keys.empty()) {
        EraseApp(c, at);
      } else {
        IndexKeys(a, &c->keyAt[at]);
      }
      return;
    }
    case EditKind::kDeleteApp:
      if (app != c->appAt.end()) EraseApp(c, app->second);
      return;
  }
}

const ProfileApp* FindApp(const IndexedContents& c, std::string_view app) {
  const auto at = c.appAt.find(app);
  return at == c.appAt.end() ? nullptr : &c.apps[at->second];
}

const std::string* FindValue(const IndexedContents& c, std::string_view app,
                             std::string_view key) {
  const auto a = c.appAt.find(app);
  if (a == c.appAt.end()) return nullptr;
  const auto k = c.keyAt[a->second].find(key);
  if (k == c.keyAt[a->second].end()) return nullptr;
  return &c.apps[a->second].keys[k->second].value;
}

}  // namespace profkit::internal
