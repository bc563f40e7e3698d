/*
 * Renders a list of byte ranges as plain lines, as a JSON document or as an SVG picture. The three
 * renderers are independent, keep no state between calls and visit the ranges in the order given.
 * They share HeapKindName for the words, while HeapSvg also takes its fills from HeapKindColour,
 * for the legend and the ranges alike. Range ends are exclusive throughout, so a length is end
 * minus start.
 */
#include "prftool/views/heap_map_view.h"

#include <algorithm>

#include "prftool/views/json_writer.h"

namespace profkit {

namespace {

// Makes text fit for element content and double-quoted attributes. The apostrophe is not escaped,
// so the result does not suit a single-quoted attribute.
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
// The legend's entries, left to right. A kind left out here would still be drawn among the ranges
// but would have no swatch.
constexpr HeapKind kKinds[] = {HeapKind::kHeader,     HeapKind::kApplication, HeapKind::kKey,
                               HeapKind::kName,       HeapKind::kValue,       HeapKind::kFreeBlock,
                               HeapKind::kDescriptor, HeapKind::kLost};
}  // namespace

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
  // Reached only by a value that is none of the enumerators; it gets the same colour as kLost.
  return "#d62728";
}
std::string HeapText(const std::vector<HeapRange>& ranges) {
  std::string out;
  for (const HeapRange& r : ranges) {
    // A range from 100 to 164 starts its line with "100..164 (64) ".
    out += std::to_string(r.start) + ".." + std::to_string(r.end) + " (" +
           std::to_string(r.end - r.start) + ") " + HeapKindName(r.kind) + ": " + r.owner + "\n";
  }
  return out;
}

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
  // A file under 4096 bytes becomes one row stretched over the full width. The lower bound of 1
  // keeps the divisions below valid for an empty file.
  const uint64_t rowBytes = std::max<uint64_t>(1, std::min<uint64_t>(kRowBytes, fileSize));
  // Rounds up so that a partly filled last row is counted. For 10000 bytes there are 3 rows, scale
  // is 0.25 pixels a byte and height is 3 * 12 + 24 = 60.
  const uint64_t rows = fileSize == 0 ? 1 : (fileSize + rowBytes - 1) / rowBytes;
  const double scale = kWidth / static_cast<double>(rowBytes);
  const uint64_t height = rows * kRowHeight + kLegendHeight;
  // std::to_string gives six decimals; this trims them, "0.250000" to "0.25" and "1024.000000" to
  // "1024". The decimal point stops the trimming, so zeros of the whole part survive.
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
    // Eight kinds at 128 pixels each fill the 1024 pixel width exactly; another kind would need a
    // smaller step or a second line.
    const double x = static_cast<double>(i) * 128;
    out += "<rect x=\"" + num(x) + "\" y=\"4\" width=\"12\" height=\"12\" fill=\"" +
           HeapKindColour(kKinds[i]) + "\"/><text x=\"" + num(x + 16) + "\" y=\"14\">" +
           HeapKindName(kKinds[i]) + "</text>\n";
  }
  out += "</g>\n<g id=\"ranges\">\n";
  for (const HeapRange& r : ranges) {
    // One rect per row the range touches.
    for (uint64_t at = r.start; at < r.end;) {
      // In rows of 4096 bytes, the range 4000..5000 gives two rects: 96 bytes in row 0 at x 1000,
      // 24 wide, then 904 bytes in row 1 at x 0, 226 wide. Each piece carries the start and end of
      // the whole range in its data attributes and title. rowEnd is greater than at, so the loop
      // ends, and an empty range draws nothing.
      const uint64_t row = at / rowBytes;
      const uint64_t rowEnd = std::min<uint64_t>(r.end, (row + 1) * rowBytes);
      const double x = static_cast<double>(at - row * rowBytes) * scale;
      const double w = static_cast<double>(rowEnd - at) * scale;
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
  // A file of exactly 65536 bytes gets no line. For a larger one the line lies at y = 24 + 16 * 12
  // = 216, and it is written after the ranges so that it is painted over them.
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

}  // namespace profkit
