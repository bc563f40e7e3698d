/*
 * Works out what each byte of a classic profile belongs to and renders the answer as text, JSON or
 * SVG. MapHeap has a Mapper follow the application, key and free chains and collect claims, which
 * may overlap or leave gaps where the file is damaged. It then sorts and trims them into ranges
 * that neither overlap nor leave a hole, with unclaimed bytes marked lost. The three renderers
 * take that list as it is, so they depend on its order and its half-open ends.
 */
#include "prftool/heap_map.h"

#include <algorithm>
#include <unordered_set>

#include "format/classic_records.h"
#include "format/classic_walk.h"
#include "prftool/text_escape.h"
#include "prftool/views/json_writer.h"

namespace {

// Borrows the file's bytes through both file and image, so it must not outlive them. The order of
// the walks matters, because the first chain to reach a record owns it.
struct Mapper {
  std::string_view file;
  ClassicImage image;  // the file's bytes; limit: its size
  std::vector<HeapRange> claims;
  // Every record any chain has handed over. A chain that comes back to a record of its own
  // is the walker's loop; this stops one that runs onto a record another chain reached (a
  // key chain into an earlier one or onto an application record, the free list onto a
  // key), so that no record is claimed twice.
  std::unordered_set<uint32_t> passed;

  // True the first time an offset is seen. The visitors return false otherwise, which ends that
  // chain.
  bool Pass(uint32_t at) { return passed.insert(at).second; }
  // A block that is empty or does not lie wholly inside the file is dropped rather than clipped. A
  // damaged pointer thus claims nothing, and bytes no other block claims come out as lost.
  void Claim(uint32_t offset, uint32_t size, HeapKind kind, std::string owner) {
    if (size != 0 && image.Inside(offset, size)) {
      claims.push_back({offset, offset + size, kind, std::move(owner)});
    }
  }
  // The name's bytes without the NUL, C-escaped and quoted; "?" when it cannot be read.
  std::string Name(uint16_t length, uint32_t offset) const {
    // The stored length includes the NUL: a length of 5 yields 4 characters, and 1 yields an empty
    // quoted name. Zero must be refused first, since length - 1 would wrap.
    if (length == 0 || !image.Inside(offset, length)) return "?";
    return CQuoted(file.substr(offset, length - 1u));
  }

  void Keys(uint32_t appAt, uint32_t firstKey, const std::string& app) {
    WalkClassicChain(image, firstKey, appAt + APP_FIRST_KEY, KEY_RECORD_SIZE,
                     [&](uint32_t at, uint32_t, const uint8_t* record) {
                       if (!Pass(at)) return false;
                       const KeyRecord k = DecodeKeyRecord(record);
                       const std::string key =
                           "key " + Name(k.nameLength, k.nameOffset) + " of " + app;
                       Claim(at, KEY_RECORD_SIZE, HeapKind::kKey, key);
                       Claim(k.nameOffset, k.nameLength, HeapKind::kName, "name of " + key);
                       // The whole capacity is claimed, not just the used part. A value of 10
                       // bytes in a block of 16 owns all 16, and the label says "10 of 16 bytes
                       // used"; otherwise the slack would show as lost.
                       Claim(k.dataOffset, k.dataCapacity, HeapKind::kValue,
                             "value of " + key + " (" + std::to_string(k.dataLength) + " of " +
                                 std::to_string(k.dataCapacity) + " bytes used)");
                       return true;
                     });
  }

  void Applications() {
    WalkClassicChain(image, DecodeProfileHeader(image.bytes).firstApp, HEADER_FIRST_APP,
                     APP_RECORD_SIZE, [&](uint32_t at, uint32_t, const uint8_t* record) {
                       if (!Pass(at)) return false;
                       const AppRecord a = DecodeAppRecord(record);
                       const std::string app = Name(a.nameLength, a.nameOffset);
                       Claim(at, APP_RECORD_SIZE, HeapKind::kApplication, "application " + app);
                       Claim(a.nameOffset, a.nameLength, HeapKind::kName,
                             "name of application " + app);
                       // Keys are walked while their application is being visited, so a key that
                       // two applications reach is named after the earlier one in the chain.
                       Keys(at, a.firstKey, app);
                       return true;
                     });
  }

  // Runs after Applications, so a record that both reach stays an application or a key, and the
  // free list stops there.
  void FreeList() {
    WalkClassicChain(image, DecodeProfileHeader(image.bytes).firstFree, HEADER_FIRST_FREE,
                     FREE_DESCRIPTOR_SIZE, [&](uint32_t at, uint32_t, const uint8_t* record) {
                       if (!Pass(at)) return false;
                       const FreeDescriptor d = DecodeFreeDescriptor(record);
                       Claim(at, FREE_DESCRIPTOR_SIZE, HeapKind::kDescriptor,
                             d.isEmpty != 0 ? "empty free descriptor" : "free descriptor");
                       // An empty descriptor still occupies its own record, but its block fields
                       // are not used.
                       if (d.isEmpty == 0) {
                         Claim(d.blockStart, d.blockSize, HeapKind::kFreeBlock,
                               "free block of the descriptor at " + std::to_string(at));
                       }
                       return true;
                     });
  }
};

// Owner labels contain names taken from the file, which may hold markup characters. Each input
// character is looked at once, so the '&' of an entity just written is not escaped again.
std::string XmlEscaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Sets the legend's order in the SVG. A new HeapKind must be added here too, or its ranges would
// be drawn without a swatch to explain them.
constexpr HeapKind kKinds[] = {HeapKind::kHeader,     HeapKind::kApplication, HeapKind::kKey,
                               HeapKind::kName,       HeapKind::kValue,       HeapKind::kFreeBlock,
                               HeapKind::kDescriptor, HeapKind::kLost};

}  // namespace

// These words appear in the text, in the JSON "kind" field and in the SVG's data-kind, so changing
// one changes all three outputs.
const char* HeapKindName(HeapKind kind) {
  switch (kind) {
    case HeapKind::kHeader:
      return "header";
    case HeapKind::kApplication:
      return "application";
    case HeapKind::kKey:
      return "key";
    case HeapKind::kName:
      return "name";
    case HeapKind::kValue:
      return "value";
    case HeapKind::kFreeBlock:
      return "free";
    case HeapKind::kDescriptor:
      return "descriptor";
    case HeapKind::kLost:
      return "lost";
  }
  return "lost";
}

// The legend and the ranges both take their colour from here, which keeps them matched.
const char* HeapKindColour(HeapKind kind) {
  switch (kind) {
    case HeapKind::kHeader:
      return "#404040";
    case HeapKind::kApplication:
      return "#1f77b4";
    case HeapKind::kKey:
      return "#2ca02c";
    case HeapKind::kName:
      return "#9467bd";
    case HeapKind::kValue:
      return "#ff7f0e";
    case HeapKind::kFreeBlock:
      return "#e0e0e0";
    case HeapKind::kDescriptor:
      return "#8c564b";
    case HeapKind::kLost:
      return "#d62728";
  }
  return "#d62728";
}

std::vector<HeapRange> MapHeap(std::string_view file) {
  // Ranges hold 32-bit offsets, so a larger file is mapped only up to 0xFFFFFFFF.
  const uint32_t limit = static_cast<uint32_t>(std::min<uint64_t>(file.size(), 0xFFFFFFFFu));
  Mapper m;
  m.file = file;
  m.image.bytes = reinterpret_cast<const uint8_t*>(file.data());
  m.image.limit = limit;
  std::vector<HeapRange> out;
  // Decoding the header would read past the end of so short a file. Its bytes become one lost
  // range, and an empty file gives no ranges at all.
  if (file.size() < PROFILE_HEADER_SIZE) {
    if (!file.empty()) out.push_back({0, limit, HeapKind::kLost, "nothing"});
    return out;
  }
  m.claims.push_back({0, PROFILE_HEADER_SIZE, HeapKind::kHeader, "header"});
  m.Applications();
  m.FreeList();
  // Stability settles ties: of claims with the same start, the one made earlier comes first. The
  // header therefore precedes anything else that claims offset 0.
  std::stable_sort(m.claims.begin(), m.claims.end(),
                   [](const HeapRange& a, const HeapRange& b) { return a.start < b.start; });
  // Everything below covered has been given out. With covered at 90 and claims 100..140, 110..130
  // and 120..180, the result is lost 90..100, then 100..140, nothing for the second, and 140..180
  // for the third.
  uint32_t covered = 0;
  for (HeapRange& r : m.claims) {
    if (r.end <= covered) continue;  // claimed already by a block that starts first
    if (r.start > covered) out.push_back({covered, r.start, HeapKind::kLost, "nothing"});
    // A claim that starts inside the previous one keeps only its tail, though its owner label
    // still describes the whole block.
    r.start = std::max(r.start, covered);
    covered = r.end;
    out.push_back(std::move(r));
  }
  // Bytes after the last claim are lost too, so the list reaches the limit.
  if (covered < limit) out.push_back({covered, limit, HeapKind::kLost, "nothing"});
  return out;
}

std::string HeapText(const std::vector<HeapRange>& ranges) {
  std::string out;
  for (const HeapRange& r : ranges) {
    // The end is exclusive, so the size in brackets is a plain difference: 100..140 is 40 bytes.
    out += std::to_string(r.start) + ".." + std::to_string(r.end) + " (" +
           std::to_string(r.end - r.start) + ") " + HeapKindName(r.kind) + ": " + r.owner + "\n";
  }
  return out;
}

// fileSize is written as given and is not derived from the ranges, which can stop short of it in a
// file too large for 32-bit offsets.
std::string HeapJson(const std::vector<HeapRange>& ranges, uint64_t fileSize) {
  JsonWriter w;
  JsonBeginObject(&w);
  JsonKey(&w, "format");
  JsonString(&w, "prftool-map");
  JsonKey(&w, "version");
  JsonNumber(&w, 1);
  JsonKey(&w, "size");
  JsonNumber(&w, fileSize);
  JsonKey(&w, "ranges");
  JsonBeginArray(&w);
  for (const HeapRange& r : ranges) {
    JsonBeginObject(&w);
    JsonKey(&w, "start");
    JsonNumber(&w, r.start);
    JsonKey(&w, "end");
    JsonNumber(&w, r.end);
    JsonKey(&w, "kind");
    JsonString(&w, HeapKindName(r.kind));
    JsonKey(&w, "owner");
    JsonString(&w, r.owner);
    JsonEndObject(&w);
  }
  JsonEndArray(&w);
  JsonEndObject(&w);
  return w.out + "\n";
}

std::string HeapSvg(const std::vector<HeapRange>& ranges, uint64_t fileSize) {
  constexpr uint64_t kRowBytes = 4096;
  constexpr double kWidth = 1024;
  constexpr int kRowHeight = 12;
  constexpr int kLegendHeight = 24;
  // A file below 4096 bytes gets one row stretched over the full width. The floor of 1 keeps an
  // empty file from causing a division by zero.
  const uint64_t rowBytes = std::max<uint64_t>(1, std::min<uint64_t>(kRowBytes, fileSize));
  // Rounds up so that a partial last row has room: 10000 bytes need 3 rows. An empty file keeps
  // one blank row.
  const uint64_t rows = fileSize == 0 ? 1 : (fileSize + rowBytes - 1) / rowBytes;
  // Drawing units per byte: 0.25 for full rows of 4096, 1.024 for a file of 1000 bytes.
  const double scale = kWidth / static_cast<double>(rowBytes);
  const uint64_t height = rows * kRowHeight + kLegendHeight;
  // Shortens the six decimals of to_string: "0.250000" becomes "0.25" and "1024.000000" becomes
  // "1024". Trimming stops at the point, so zeros of the whole part survive.
  auto num = [](double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  };
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kWidth) + "\" height=\"" +
         std::to_string(height) + "\" viewBox=\"0 0 " + num(kWidth) + " " + std::to_string(height) +
         "\">\n";
  out += "<title>profile file of " + std::to_string(fileSize) + " bytes, " +
         std::to_string(rowBytes) + " bytes a row</title>\n";
  // The legend, one swatch and word per kind.
  out += "<g id=\"legend\" font-family=\"sans-serif\" font-size=\"11\">\n";
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    // Eight kinds at 128 units each fill the width of 1024 exactly; a ninth would fall outside the
    // picture.
    const double x = static_cast<double>(i) * 128;
    out += "<rect x=\"" + num(x) + "\" y=\"4\" width=\"12\" height=\"12\" fill=\"" +
           HeapKindColour(kKinds[i]) + "\"/><text x=\"" + num(x + 16) + "\" y=\"14\">" +
           HeapKindName(kKinds[i]) + "</text>\n";
  }
  out += "</g>\n<g id=\"ranges\">\n";
  for (const HeapRange& r : ranges) {
    // One rect per row the range touches.
    for (uint64_t at = r.start; at < r.end;) {
      // A range of 4000..9000 with full rows splits into 4000..4096 in row 0 (x 1000, width 24),
      // 4096..8192 across row 1, and 8192..9000 in row 2 (width 202).
      const uint64_t row = at / rowBytes;
      const uint64_t rowEnd = std::min<uint64_t>(r.end, (row + 1) * rowBytes);
      const double x = static_cast<double>(at - row * rowBytes) * scale;
      const double w = static_cast<double>(rowEnd - at) * scale;
      // Each piece carries the start and end of the whole range, not its own, so the pieces of one
      // split range can be matched up again.
      out += "<rect x=\"" + num(x) + "\" y=\"" + std::to_string(kLegendHeight + row * kRowHeight) +
             "\" width=\"" + num(w) + "\" height=\"" + std::to_string(kRowHeight) + "\" fill=\"" +
             HeapKindColour(r.kind) + "\" data-kind=\"" + HeapKindName(r.kind) +
             "\" data-start=\"" + std::to_string(r.start) + "\" data-end=\"" +
             std::to_string(r.end) + "\"><title>" + std::to_string(r.start) + ".." +
             std::to_string(r.end) + " " + HeapKindName(r.kind) + ": " + XmlEscaped(r.owner) +
             "</title></rect>\n";
      at = rowEnd;
    }
  }
  out += "</g>\n";
  // At exactly 65536 bytes there is no row after the mark, so it is drawn only above that. Its y
  // is 24 + 16 * 12 = 216. Coming after the ranges, the line is painted over them.
  if (fileSize > 65536) {
    // The 64 KB mark: the start of row 65536 / rowBytes (rows are 4096 bytes here).
    const uint64_t y = kLegendHeight + (65536 / rowBytes) * kRowHeight;
    out += "<g id=\"mark-64k\"><line x1=\"0\" y1=\"" + std::to_string(y) + "\" x2=\"" +
           num(kWidth) + "\" y2=\"" + std::to_string(y) +
           "\" stroke=\"#000000\" stroke-width=\"2\"/><title>64 KB: the end of the engine's "
           "in-memory image</title></g>\n";
  }
  out += "</svg>\n";
  return out;
}
