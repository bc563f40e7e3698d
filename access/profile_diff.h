// Comparing the contents of two profiles (not their bytes): which applications and keys
// one has that the other lacks, and which keys hold other values.
//
// Names are matched byte for byte, as the engine matches them, and only the first
// application or key of a name counts (the engine never finds a later one). Chain order is
// not compared: two profiles with the same names and values are equal.
//
// The changes come in a stable order: A's applications in A's chain order, then the
// applications only B has in B's chain order. An application only in A is one
// kRemoveApp followed by a kRemoveKey for each of its keys; one only in B a kAddApp
// followed by a kAddKey for each of its keys. Within an application both hold, its keys in
// A's chain order (kRemoveKey, kChangeKey) come first, then the keys only B has (kAddKey)
// in B's chain order.
#pragma once

#include <string>
#include <vector>

#include "access/edit_op.h"
#include "access/profile_contents.h"

namespace profkit {

enum class ChangeKind { kAddApp, kRemoveApp, kAddKey, kRemoveKey, kChangeKey };

struct ContentChange {
  ChangeKind kind = ChangeKind::kAddKey;
  std::string app;
  std::string key;       // empty for kAddApp and kRemoveApp
  std::string oldValue;  // A's value: kRemoveKey, kChangeKey
  std::string newValue;  // B's value: kAddKey, kChangeKey
  bool operator==(const ContentChange&) const = default;
};

std::vector<ContentChange> DiffContents(const ProfileContents& a, const ProfileContents& b);

// The edits that turn A into B: delapp for an application only A has; for an application
// both hold, a set or data for each added or changed key first, then a delkey for each
// removed key (so the application keeps its place unless every key goes); a set or data
// for each key of an application only B has.
std::vector<EditOp> DiffOps(const std::vector<ContentChange>& changes);

}  // namespace profkit
