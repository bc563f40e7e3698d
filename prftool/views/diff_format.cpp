/*
 * Finds the first byte where two profiles differ, and renders a list of content changes as text
 * lines or as one JSON document. The functions share no state: the caller passes the changes and,
 * if wanted, the byte comparison to either formatter, which keeps the changes in the order given.
 * Names and values go through the dump's own formatting functions, so a diff spells them as a dump
 * does. The JSON comes from sequential calls on one writer, so every object and array is closed in
 * the reverse of its opening order.
 */
#include "prftool/views/diff_format.h"

#include <string_view>

#include "access/byte_region.h"
#include "access/text_escape.h"
#include "prftool/views/dump_format.h"
#include "prftool/views/json_writer.h"

namespace profkit {

namespace {

void JsonName(JsonWriter* w, std::string_view member, std::string_view name, uint16_t codePage) {
  JsonKey(w, member);
  JsonBeginObject(w);
  JsonNameMembers(w, name, codePage);
  JsonEndObject(w);
}

void JsonValue(JsonWriter* w, std::string_view member, std::string_view value, uint16_t codePage) {
  JsonKey(w, member);
  JsonBeginObject(w);
  JsonValueMembers(w, value, codePage);
  JsonEndObject(w);
}

// These words are part of the JSON format, so renaming an enumerator must not change them.
const char* ChangeWord(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::kAddApp:
      return "add-application";
    case ChangeKind::kRemoveApp:
      return "remove-application";
    case ChangeKind::kAddKey:
      return "add-key";
    case ChangeKind::kRemoveKey:
      return "remove-key";
    case ChangeKind::kChangeKey:
      return "change-key";
  }
  // Reached only when kind matches no case above; without a default label, a compiler can warn
  // about an enumerator that has no word.
  return "";
}

}  // namespace

ByteComparison CompareProfileBytes(std::string_view a, std::string_view b) {
  ByteComparison result;
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  size_t at = 0;
  while (at < common && a[at] == b[at]) ++at;
  // The sizes settle the case where one file is a prefix of the other: for "abc" and "abcd" the
  // loop stops at 3, the sizes differ, and offset 3 is reported. Two empty inputs are identical.
  if (at == common && a.size() == b.size()) return result;
  result.identical = false;
  result.offset = at;
  // When one file ends first, at equals its size, so DescribeOffset is asked about the position
  // just past its last byte.
  result.inA = DescribeOffset(a, at);
  result.inB = DescribeOffset(b, at);
  return result;
}

std::string FormatDiffText(const std::vector<ContentChange>& changes, const ByteComparison* bytes,
                           uint16_t codePage) {
  const auto Name = [codePage](std::string_view name) { return DumpName(name, codePage); };
  const auto FormatDumpValue = [codePage](std::string_view value) {
    // The qualification is needed: inside its own initializer the plain name would mean the
    // lambda, not the function.
    return profkit::FormatDumpValue(value, codePage);
  };
  std::string out;
  for (const ContentChange& c : changes) {
    const std::string app = "[" + Name(c.app) + "]";
    switch (c.kind) {
      case ChangeKind::kAddApp:
        out += "+ " + app + "\n";
        break;
      case ChangeKind::kRemoveApp:
        out += "- " + app + "\n";
        break;
      case ChangeKind::kAddKey:
        out += "+ " + app + " " + Name(c.key) + " = " + FormatDumpValue(c.newValue) + "\n";
        break;
      case ChangeKind::kRemoveKey:
        out += "- " + app + " " + Name(c.key) + " = " + FormatDumpValue(c.oldValue) + "\n";
        break;
      case ChangeKind::kChangeKey:
        out += "~ " + app + " " + Name(c.key) + " = " + FormatDumpValue(c.oldValue) + " -> " +
               FormatDumpValue(c.newValue) + "\n";
        break;
    }
  }
  if (bytes != nullptr) {
    out += bytes->identical ? "bytes: identical\n"
                            : "bytes: differ at offset " + std::to_string(bytes->offset) +
                                  ": in A, " + bytes->inA + "; in B, " + bytes->inB + "\n";
  }
  return out;
}

std::string FormatDiffJson(const std::vector<ContentChange>& changes, const ByteComparison* bytes,
                           const std::vector<ProgramChange>* programs, uint16_t codePage) {
  JsonWriter w;
  JsonBeginObject(&w);
  JsonKey(&w, "format");
  JsonString(&w, "prftool-diff");
  JsonKey(&w, "version");
  JsonNumber(&w, 1);
  JsonKey(&w, "equal");
  // Speaks of contents only: with no changes this is true even when "bytes" below says the files
  // are not identical.
  JsonBool(&w, changes.empty());
  JsonKey(&w, "changes");
  JsonBeginArray(&w);
  for (const ContentChange& c : changes) {
    JsonBeginObject(&w);
    JsonKey(&w, "change");
    JsonString(&w, ChangeWord(c.kind));
    JsonName(&w, "application", c.app, codePage);
    if (c.kind != ChangeKind::kAddApp && c.kind != ChangeKind::kRemoveApp) {
      JsonName(&w, "key", c.key, codePage);
    }
    if (c.kind == ChangeKind::kRemoveKey || c.kind == ChangeKind::kChangeKey) {
      JsonValue(&w, "old", c.oldValue, codePage);
    }
    if (c.kind == ChangeKind::kAddKey || c.kind == ChangeKind::kChangeKey) {
      JsonValue(&w, "new", c.newValue, codePage);
    }
    JsonEndObject(&w);
  }
  JsonEndArray(&w);
  // Null leaves the member out, whereas an empty list still writes "programs".
  if (programs != nullptr) {
    JsonKey(&w, "programs");
    AppendProgramChangesJson(&w, *programs);
  }
  if (bytes != nullptr) {
    JsonKey(&w, "bytes");
    JsonBeginObject(&w);
    JsonKey(&w, "identical");
    JsonBool(&w, bytes->identical);
    if (!bytes->identical) {
      JsonKey(&w, "offset");
      JsonNumber(&w, bytes->offset);
      JsonKey(&w, "inA");
      JsonString(&w, bytes->inA);
      JsonKey(&w, "inB");
      JsonString(&w, bytes->inB);
    }
    JsonEndObject(&w);
  }
  JsonEndObject(&w);
  return w.out;
}

}  // namespace profkit
