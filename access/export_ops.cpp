/*
 * Walks a profile's applications and keys in order and turns each key into an edit, or into a line
 * of leftOut when it cannot be one. FormatBatch then joins the edits into text.
 */
#include "access/export_ops.h"

#include <unordered_set>

#include "access/batch_line.h"
#include "access/text_escape.h"
#include "access/value_op.h"

namespace profkit {

ExportedOps ExportOps(const ProfileContents& contents) {
  ExportedOps result;
  std::unordered_set<std::string> appsSeen;
  for (const ProfileApp& app : contents) {
    const std::string appName = "application " + CQuoted(app.name);
    // The name is recorded before the empty check, so an application without keys still makes a
    // later one of that name a repeat. A repeat gets one line; its keys are not listed.
    if (!appsSeen.insert(app.name).second) {
      result.leftOut.push_back(appName + ": repeats an earlier application's name");
      continue;
    }
    if (app.keys.empty()) {
      result.leftOut.push_back(appName + ": holds no keys");
      continue;
    }
    std::unordered_set<std::string> keysSeen;
    for (const ProfileKey& key : app.keys) {
      const std::string keyName = appName + " key " + CQuoted(key.name);
      // A key that CheckEditOp refuses below counts as seen too.
      if (!keysSeen.insert(key.name).second) {
        result.leftOut.push_back(keyName + ": repeats an earlier key's name");
        continue;
      }
      EditOp op = ValueOp(app.name, key.name, key.value);
      if (const std::string reason = CheckEditOp(op); !reason.empty()) {
        result.leftOut.push_back(keyName + ": " + reason);
        continue;
      }
      result.ops.push_back(std::move(op));
    }
  }
  return result;
}

std::string FormatBatch(const std::vector<EditOp>& ops) {
  std::string text;
  for (const EditOp& op : ops) text += FormatBatchLine(op);
  return text;
}

}  // namespace profkit
