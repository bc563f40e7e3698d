// Salvage of a damaged classic profile: everything whose records can still be trusted.
//
// SalvageProfile reads only the bytes it is given, follows no link before checking it,
// visits every record a bounded number of times (in all, a number of steps in proportion
// to the file's size), and so ends on any input. It works in these steps:
//   1. the free list is walked as far as its links hold and its descriptors are as the
//      allocator writes them; the blocks it names are stale space, never searched for
//      records;
//   2. the application chain from the header, and each application's key chain, are walked
//      checking every link and record as the structural checker does: a record must lie
//      outside the header and inside the file, its name must have a length of 1 or more,
//      end in its NUL and hold no other NUL, and a value must lie inside the file, no longer
//      than its block, the block neither in the header nor past the end the header states
//      (in a damaged file also: no value offset without a block, which the store never
//      writes). A bad link or record ends that chain (a record the end of the file cuts
//      short is lost, but its next link leads on; when that link reads 0 the chain ends
//      there, nothing cut off); so does a link 4 bytes off a record (an application link to
//      a key record read 4 bytes early, whose name does not follow it: one a key link leads
//      to, or a copy of a key record whose name another key record names, as a sector
//      written to the wrong place leaves; a key link 4 bytes into an application record).
//      Where the key chains of two applications run into one
//      another (a damaged link led one into the other's), whose the records from there on are
//      is decided first, whatever the order of the applications: the one whose records lie
//      around them (the one chain that reaches the meeting point through sound records
//      only; else the sound record nearest before the meeting point in the file, reached
//      by one chain only, or an application record, belongs to it); failing that, the one
//      whose first key the meeting point is; failing that, neither, and they are lost
//      (past a budget of steps in proportion to the file, the walk's order decides). The
//      other chain ends there, as does the key chain of an application found in step 3
//      that runs into the first key of another application;
//   3. when the file is damaged (the checker finds problems), or passes the check with bytes
//      that belong to nothing (a zeroed link cuts records off and the check cannot tell):
//      the bytes no walk reached are searched for records that sit exactly where their
//      names say they do (an application record with keys and its name directly after it,
//      or anywhere when its first key is such a key record and the bytes 4 further on do
//      not read as a key record with a value; a key record with its name and value), each
//      checked as in step 2 (in a file cut short, whose header still reads as written, a
//      link or value may lead past the end, up to the fileEnd the header states). An application record without keys is a deleted
//      application's (the store deletes the keys first) and is passed over. Applications
//      found so are walked like the others, after them, in file order; in a file that
//      passes the check their keys are reported lost, not recovered, as nothing but the
//      chains says what the file holds. Key records found so (a sound record in bytes no
//      walk reached, with its name and value in such bytes, its fields as the store writes
//      them) and the chains they start: a chain that leads into a key a walk reached, or
//      into a free block, is deleted keys' (a deleted key's record keeps its next link) and
//      is passed over silently; any other belongs to the one application whose key chain was cut, when
//      nothing else was: the file damaged, its header's fileEnd its length, the free list
//      read to its end (else these may be deleted keys), no application chain cut and no
//      application record damaged (else they may be a lost application's). Otherwise they
//      are lost: a key put into the wrong application would be worse than one reported
//      lost. The keys a damaged application record leads to are lost only after every
//      sound chain has taken its own;
//   4. a key whose application already holds a key of that name (after a loop, a join, or a
//      second application of the same name) is shadowed, as the profile service would
//      shadow it, and counted as lost.
// What is recovered keeps the order in which it was found. Every record that was reached but
// could not be trusted, and every link that led nowhere, is one SalvageLoss, said once
// however often it is met.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "access/profile_contents.h"

namespace profkit {

enum class LossKind {
  kApplication,  // an application record that cannot be trusted (its keys go with it)
  kKey,          // a key record, or its name or value, that cannot be trusted, or a shadowed key
  kLink,         // a link that leads nowhere: what it led to is unknown and lost
};

struct SalvageLoss {
  LossKind kind = LossKind::kLink;
  uint32_t offset = 0;  // the record at fault, or where the bad link is stored
  bool appKnown = false;
  std::string app;  // the application's name, when it can be read
  bool keyKnown = false;
  std::string key;  // kKey: the key's name, when it can be read
  std::string reason;
};

struct SalvageResult {
  bool readable = false;  // false: shorter than the 20-byte header; nothing was salvaged
  bool damaged = false;   // the structural checker found problems
  ProfileContents contents;
  std::vector<uint32_t> appRecords;  // the record offset of each application of contents
  std::vector<SalvageLoss> lost;
  uint32_t foundByLayout = 0;  // records taken in step 3
};

SalvageResult SalvageProfile(std::string_view file);

}  // namespace profkit
