#include "access/byte_region.h"

#include <unordered_set>
#include <vector>

#include "access/text_escape.h"
#include "format/classic_records.h"
#include "format/classic_walk.h"

namespace profkit {

namespace {

struct Field {
  uint32_t at;  // offset within the record
  uint32_t size;
  const char* name;
};

constexpr Field kHeaderFields[] = {{0, 4, "signature"},
                                   {4, 4, "firstApp"},
                                   {8, 4, "fileEnd"},
                                   {12, 4, "freeBytes"},
                                   {16, 4, "firstFree"}};
constexpr Field kAppFields[] = {{0, 4, "nextApp"},     {4, 4, "firstKey"},
                                {8, 4, "reserved"},    {12, 2, "nameCapacity"},
                                {14, 2, "nameLength"}, {16, 4, "nameOffset"}};
constexpr Field kKeyFields[] = {
    {0, 4, "nextKey"},     {4, 4, "reserved"},      {8, 2, "nameCapacity"}, {10, 2, "nameLength"},
    {12, 4, "nameOffset"}, {16, 2, "dataCapacity"}, {18, 2, "dataLength"},  {20, 4, "dataOffset"}};
constexpr Field kFreeFields[] = {
    {0, 4, "nextFree"}, {4, 4, "blockStart"}, {8, 4, "blockSize"}, {12, 1, "isEmpty"}};

template <size_t N>
std::string FieldAt(const Field (&fields)[N], uint32_t within, uint32_t recordSize) {
  for (const Field& f : fields) {
    if (within >= f.at && within < f.at + f.size) {
      return "field " + std::string(f.name) + " (offset " + std::to_string(within) + " of " +
             std::to_string(recordSize) + ")";
    }
  }
  return "offset " + std::to_string(within) + " of " + std::to_string(recordSize);
}

struct Finder {
  std::string_view file;
  uint64_t offset = 0;
  uint32_t limit = 0;  // min(fileEnd, file size)
  std::string found;

  bool Inside(uint32_t start, uint32_t size) const {
    return start >= PROFILE_HEADER_SIZE && start <= limit && size <= limit - start;
  }
  bool Holds(uint32_t start, uint32_t size) const {
    return offset >= start && offset - start < size;
  }
  const uint8_t* At(uint32_t at) const {
    return reinterpret_cast<const uint8_t*>(file.data()) + at;
  }
  // A stored name's text, or "" when it does not lie inside the file.
  std::string Name(uint16_t length, uint32_t at) const {
    if (length == 0 || !Inside(at, length)) return "";
    return std::string(file.substr(at, length - 1u));
  }
  // Checks a block; true when the offset lies in it (found is then set).
  bool Block(uint64_t start, uint32_t size, const std::string& what) {
    if (start > limit || !Inside(static_cast<uint32_t>(start), size)) return false;
    if (!Holds(static_cast<uint32_t>(start), size)) return false;
    found = what + " (byte " + std::to_string(offset - start) + " of " + std::to_string(size) +
            " at " + std::to_string(start) + ")";
    return true;
  }
  ClassicImage Image() const {
    ClassicImage image;
    image.bytes = reinterpret_cast<const uint8_t*>(file.data());
    image.limit = limit;
    return image;
  }
  // Each walks a chain and is true when the offset lies in what it reached (found is then
  // set).
  bool Chains(uint32_t firstApp);
  bool FreeList(uint32_t firstFree);
  // True when the offset lies in the application or key record at link, or in a block it
  // names (found is then set); App walks the application's key chain too.
  bool App(uint32_t link, const uint8_t* record, std::unordered_set<uint32_t>* passed);
  bool Key(uint32_t link, const uint8_t* record, const std::string& appText);
};

bool Finder::Chains(uint32_t firstApp) {
  // The records the walk has handed over: a chain that runs onto a record another chain
  // reached (a key chain into an earlier one or onto an application record, the application
  // chain onto a key) stops there, as one that comes back to a record of its own does.
  std::unordered_set<uint32_t> passed;
  WalkClassicChain(Image(), firstApp, HEADER_FIRST_APP, APP_RECORD_SIZE,
                   [&](uint32_t link, uint32_t, const uint8_t* record) {
                     return passed.insert(link).second && !App(link, record, &passed);
                   });
  return !found.empty();
}

bool Finder::App(uint32_t link, const uint8_t* record, std::unordered_set<uint32_t>* passed) {
  const AppRecord app = DecodeAppRecord(record);
  const std::string appText = "application " + CQuoted(Name(app.nameLength, app.nameOffset));
  if (Holds(link, APP_RECORD_SIZE)) {
    found = "application record at " + std::to_string(link) + " (" + appText + "), " +
            FieldAt(kAppFields, static_cast<uint32_t>(offset - link), APP_RECORD_SIZE);
    return true;
  }
  if (Block(app.nameOffset, app.nameCapacity, "name of " + appText)) return true;
  WalkClassicChain(Image(), app.firstKey, link + APP_FIRST_KEY, KEY_RECORD_SIZE,
                   [&](uint32_t keyLink, uint32_t, const uint8_t* keyRecord) {
                     return passed->insert(keyLink).second && !Key(keyLink, keyRecord, appText);
                   });
  return !found.empty();
}

bool Finder::Key(uint32_t link, const uint8_t* record, const std::string& appText) {
  const KeyRecord key = DecodeKeyRecord(record);
  const std::string keyText =
      "key " + CQuoted(Name(key.nameLength, key.nameOffset)) + " of " + appText;
  if (Holds(link, KEY_RECORD_SIZE)) {
    found = "key record at " + std::to_string(link) + " (" + keyText + "), " +
            FieldAt(kKeyFields, static_cast<uint32_t>(offset - link), KEY_RECORD_SIZE);
    return true;
  }
  if (Block(key.nameOffset, key.nameCapacity, "name of " + keyText)) return true;
  if (key.dataLength <= key.dataCapacity &&
      Block(uint64_t{key.dataOffset} + key.dataLength, key.dataCapacity - key.dataLength,
            "unused end of the value block of " + keyText)) {
    return true;
  }
  return Block(key.dataOffset, key.dataLength, "value of " + keyText);
}

bool Finder::FreeList(uint32_t firstFree) {
  WalkClassicChain(Image(), firstFree, HEADER_FIRST_FREE, FREE_DESCRIPTOR_SIZE,
                   [&](uint32_t link, uint32_t, const uint8_t* record) {
                     if (Holds(link, FREE_DESCRIPTOR_SIZE)) {
                       found = "free-block descriptor at " + std::to_string(link) + ", " +
                               FieldAt(kFreeFields, static_cast<uint32_t>(offset - link),
                                       FREE_DESCRIPTOR_SIZE);
                       return false;
                     }
                     const FreeDescriptor d = DecodeFreeDescriptor(record);
                     return !(d.isEmpty == 0 && d.blockStart != 0 &&
                              Block(d.blockStart, d.blockSize, "free block"));
                   });
  return !found.empty();
}

}  // namespace

std::string DescribeOffset(std::string_view file, uint64_t offset) {
  if (offset >= file.size()) {
    return "past the end of the file (" + std::to_string(file.size()) + " bytes)";
  }
  if (offset < PROFILE_HEADER_SIZE) {
    return "header, " + FieldAt(kHeaderFields, static_cast<uint32_t>(offset), PROFILE_HEADER_SIZE);
  }
  Finder f;
  f.file = file;
  f.offset = offset;
  const ProfileHeader header = DecodeProfileHeader(f.At(0));
  f.limit = static_cast<uint32_t>(header.fileEnd < file.size() ? header.fileEnd : file.size());
  if (offset >= header.fileEnd) {
    return "past fileEnd (" + std::to_string(header.fileEnd) + "), bytes the format does not use";
  }
  if (f.Chains(header.firstApp) || f.FreeList(header.firstFree)) return f.found;
  return "bytes that belong to no record, name, value or free block";
}

}  // namespace profkit
