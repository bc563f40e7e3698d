/*
 * Filters salvaged contents down to the keys CheckEditOp accepts.
 */
#include "prftool/salvage_view.h"

#include "access/edit_op.h"

namespace profkit {

SalvageView ViewSalvage(const SalvageResult& salvage) {
  SalvageView view;
  view.losses = salvage.lost.size();
  for (const ProfileApp& app : salvage.contents) {
    ProfileApp kept{app.name, {}};
    for (const ProfileKey& key : app.keys) {
      // A probe that carries only the names.
      EditOp op;
      op.kind = EditKind::kSetData;
      op.app = app.name;
      op.key = key.name;
      if (!CheckEditOp(op).empty()) {
        ++view.losses;
        continue;
      }
      kept.keys.push_back(key);
    }
    if (kept.keys.empty()) {
      // An application whose two keys are both refused adds three losses: two keys and itself.
      ++view.losses;
      continue;
    }
    // Counted before the move empties kept.
    view.keys += kept.keys.size();
    view.contents.push_back(std::move(kept));
  }
  return view;
}

}  // namespace profkit
