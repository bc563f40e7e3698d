// The program list's data model: where groups and programs live inside a profile, the
// handles that name them, the byte layouts of the stored values and the in-memory records
// that cross the program-list interface, and the small naming and numbering helpers.
//
// The program list has no file of its own. It is stored as ordinary applications and keys:
//
//   application                  key                   value
//   "VX_ProgramList000"          "ProgramEntry"        root list: one ListEntry per group
//   "VX_ProgramList" + 3 digits  "ProgramEntry"        group list: one ListEntry per program
//   same                         "PibEntry" + 3 digits description record (DiskPrgRecord, or
//                                                      Pib190Record before conversion)
//   "VX_INIFILEPROGAMLISTDATA"   "PIBCONVERSION190TO300"  conversion marker
//
// Stored values are little-endian and packed; they are encoded and decoded only by the
// functions here (never by casting a struct over the bytes). Callers make sure the bytes
// they hand in lie inside their buffer; each function states how many it reads or writes.
#pragma once

#include <cstddef>
#include <cstdint>

// --- names -------------------------------------------------------------------------------------
constexpr const char PROGRAM_LIST_KEY[] = "ProgramEntry";
constexpr const char CONVERSION_MARKER_APP[] = "VX_INIFILEPROGAMLISTDATA";
constexpr const char CONVERSION_MARKER_KEY[] = "PIBCONVERSION190TO300";
constexpr const char AUTOSTART_APP[] = "VX_Autostart";
constexpr const char AUTOOPEN_APP[] = "VX_Autoopen";

constexpr size_t GROUP_APP_NAME_SIZE = 18;  // "VX_ProgramList" + 3 digits + NUL
constexpr size_t PIB_KEY_NAME_SIZE = 12;    // "PibEntry" + 3 digits + NUL

// "VX_ProgramList" followed by n / 100, (n mod 100) / 10 and n mod 10, each added to '0',
// then a NUL: always 17 characters. No range check (numbering keeps n at 999 or less).
// REQUIRES: out has GROUP_APP_NAME_SIZE bytes.
void GroupAppName(uint16_t n, char* out);
// "PibEntry" followed by the same three digits: always 11 characters.
// REQUIRES: out has PIB_KEY_NAME_SIZE bytes.
void PibKeyName(uint16_t n, char* out);

// --- handles -----------------------------------------------------------------------------------
// High 16 bits: group number. Low 16 bits: entry number (0 for the group itself).
using EntryHandle = uint32_t;
constexpr EntryHandle DEFAULT_GROUP_HANDLE = 0;       // group of the first root-list entry
constexpr EntryHandle TOP_LEVEL_HANDLE = 0xFFFFFFFF;  // ReadTitles: the root list itself
constexpr uint16_t GROUP_NUMBER_MAX = 999;

inline uint16_t GroupNumberOf(EntryHandle h) {
  return static_cast<uint16_t>(h >> 16);
}
inline uint16_t EntryNumberOf(EntryHandle h) {
  return static_cast<uint16_t>(h & 0xFFFF);
}
inline EntryHandle MakeEntryHandle(uint16_t group, uint16_t entry) {
  return (static_cast<EntryHandle>(group) << 16) | entry;
}

// --- categories and visibility -----------------------------------------------------------------
constexpr uint8_t PROG_DEFAULT = 0;
constexpr uint8_t PROG_FULLSCREEN = 1;
constexpr uint8_t PROG_WINDOWABLEVIO = 2;
constexpr uint8_t PROG_VX = 3;
constexpr uint8_t PROG_VDM = 4;
constexpr uint8_t PROG_GROUP = 5;  // every new root-list entry
constexpr uint8_t PROG_WINDOWEDVDM = 7;
constexpr uint8_t PROG_RESERVED = 255;

constexpr uint8_t SHE_VISIBLE = 0;
constexpr uint8_t SHE_INVISIBLE = 1;
constexpr uint8_t SHE_RESERVED = 255;
constexpr uint8_t VISIBILITY_INVISIBLE_BIT = 0x01;
constexpr uint8_t VISIBILITY_PROTECTED_BIT = 0x02;  // meaningful on root-list entries

// True when c, read as a signed 8-bit number, lies in 0..20 and is none of 5, 6, 8, 9.
bool IsProgramCategory(uint8_t c);

// --- window ------------------------------------------------------------------------------------
constexpr uint16_t XYF_NOAUTOCLOSE = 0x8000;
constexpr uint16_t XYF_MAXIMIZED = 0x0800;
constexpr uint16_t XYF_MINIMIZED = 0x0400;
constexpr uint16_t XYF_INVISIBLE = 0x0010;
constexpr uint16_t XYF_NORMAL = 0x0008;

constexpr size_t WINDOW_SPEC_SIZE = 18;

// WindowSpec, stored as 18 bytes:
//   0 flags (u16) | 2 height (s16) | 4 width (s16) | 6 y (s16) | 8 x (s16) | 10 reserved (8)
struct WindowSpec {
  uint16_t flags = 0;
  int16_t height = 0;
  int16_t width = 0;
  int16_t y = 0;
  int16_t x = 0;
  uint8_t reserved[8] = {};
};
// Both move exactly WINDOW_SPEC_SIZE bytes; the reserved bytes travel unchanged.
void EncodeWindowSpec(const WindowSpec& w, uint8_t* out);
WindowSpec DecodeWindowSpec(const uint8_t* in);

// --- ListEntry and entry lists -----------------------------------------------------------------
// ListEntry, 67 bytes stored:
//   0 entry number (u16) | 2 group number (u16) | 4 category | 5 visibility | 6 title (61)
// Bytes 0-3 read as one u32 are the entry's EntryHandle. The title is NUL-terminated, at
// most 60 bytes; byte 66 (its last byte) is always 0. An entry list ("ProgramEntry") is a
// packed array of them with no header: the count is the value length / 67.
constexpr size_t LIST_ENTRY_SIZE = 67;
constexpr size_t LIST_TITLE_OFFSET = 6;
constexpr size_t LIST_TITLE_SIZE = 61;
constexpr size_t TITLE_MAX = 60;  // bytes of a title without its NUL
// Longest list that may still take one more entry: 978 groups, 976 programs.
constexpr uint32_t ROOT_LIST_ROOM = 65468;
constexpr uint32_t GROUP_LIST_ROOM = 65334;

struct ListEntry {
  uint16_t entryNumber = 0;
  uint16_t groupNumber = 0;
  uint8_t category = 0;
  uint8_t visibility = 0;
  char title[LIST_TITLE_SIZE] = {};
  EntryHandle Handle() const { return MakeEntryHandle(groupNumber, entryNumber); }
};
// Both move exactly LIST_ENTRY_SIZE bytes; all 61 title bytes travel as they are.
void EncodeListEntry(const ListEntry& e, uint8_t* out);
ListEntry DecodeListEntry(const uint8_t* in);

// Field access on an entry inside a stored list (entry points at its first byte).
inline const uint8_t* ListEntryAt(const uint8_t* list, size_t index) {
  return list + index * LIST_ENTRY_SIZE;
}
EntryHandle ListEntryHandle(const uint8_t* entry);
// The title field of a stored entry and its length: bytes before the first NUL, at most
// TITLE_MAX (a field without a NUL in its first 60 bytes counts as 60 bytes long).
inline const char* ListEntryTitle(const uint8_t* entry) {
  return reinterpret_cast<const char*>(entry + LIST_TITLE_OFFSET);
}
size_t ListEntryTitleLength(const uint8_t* entry);

// Index of the first entry whose 32-bit handle equals handle, or -1.
int FindEntry(const uint8_t* list, size_t count, EntryHandle handle);
// The first n in 1..count+1 that no entry has as its entry number (bytes 0-1 only).
uint16_t FreeEntryNumber(const uint8_t* list, size_t count);
// Handle for a new group appended to a root list of count entries: group 1 for an empty
// list; else the last entry's group number plus one (wrapping from 999 to 1), moving on the
// same way while an entry already has that handle (all 32 bits compared). New groups have
// entry number 0. REQUIRES: count <= 978, so a free number exists.
EntryHandle NextGroupHandle(const uint8_t* list, size_t count);

// --- string lists ------------------------------------------------------------------------------
// Length of a string list up to and including its two final NULs (the first position p with
// NUL at p and p + 1 gives p + 2); 0 for a null list.
size_t StringListLength(const char* list);

// --- ProgramInfo -------------------------------------------------------------------------------
// The program description that crosses the program-list interface, in memory. The caller
// owns the texts; the program list reads them while a call runs and keeps nothing. A null
// reference means absent; the title is required. textA..textD and textList are carried
// without being looked into; textList is NUL-terminated strings ended by an empty one.
//
// Its buffer form (what ReadProgramInfo fills, program_info.h) is a 64-byte fixed part
// followed by the strings, references stored as 32-bit offsets from the buffer start
// (0 = null; a string never starts at offset 0 because the fixed part is there):
//   0 length (u32) | 4 category | 5 visibility | 6 reserved (6) | 12 title | 16 textA |
//   20 textB | 24 textC | 28 textD | 32 textList | 36 window (18) | 54 reserved (10)
constexpr uint32_t PROGRAM_INFO_FIXED_SIZE = 64;
constexpr size_t PROGRAM_INFO_TITLE_REF = 12;
constexpr size_t PROGRAM_INFO_TEXTA_REF = 16;
constexpr size_t PROGRAM_INFO_TEXTB_REF = 20;
constexpr size_t PROGRAM_INFO_TEXTC_REF = 24;
constexpr size_t PROGRAM_INFO_TEXTD_REF = 28;
constexpr size_t PROGRAM_INFO_TEXTLIST_REF = 32;
constexpr size_t PROGRAM_INFO_WINDOW = 36;

struct ProgramInfo {
  uint32_t length = PROGRAM_INFO_FIXED_SIZE;  // the record's own size; the list ignores it
  uint8_t category = 0;
  uint8_t visibility = 0;
  const char* title = nullptr;
  const char* textA = nullptr;
  const char* textB = nullptr;
  const char* textC = nullptr;
  const char* textD = nullptr;
  const char* textList = nullptr;
  WindowSpec window;
};

// Reads the buffer form: references become pointers into buffer. False (info unchanged)
// when the buffer is shorter than the fixed part, or a reference lies outside the buffer or
// names text without a NUL before the buffer's end (for textList: without its two final
// NULs).
bool DecodeProgramInfo(const uint8_t* buffer, uint32_t size, ProgramInfo* info);

// --- TitleRecord -------------------------------------------------------------------------------
// What ReadTitles writes (program_list.h): an array of 16-byte records at the start of the
// caller's buffer, then the titles with their NULs in list order:
//   0 handle (u32) | 4 category | 5 visibility | 6 not written (6) | 12 title reference
// The title reference is the 32-bit offset of the title from the buffer start.
constexpr uint32_t TITLE_RECORD_SIZE = 16;
constexpr uint32_t TITLE_RECORD_OVERHEAD = 17;  // a record plus the title's NUL

struct TitleRecord {
  EntryHandle handle = 0;
  uint8_t category = 0;
  uint8_t visibility = 0;
  const char* title = nullptr;  // points into the buffer the record was read from
};

// Record index of a ReadTitles buffer of size bytes. False (record unchanged) when the
// record or its title (with its NUL) lies outside the buffer.
bool TitleRecordAt(const uint8_t* buffer, uint32_t size, uint32_t index, TitleRecord* record);

// --- description records -----------------------------------------------------------------------
// DiskPrgRecord, the current stored form (58-byte header, then the strings):
//   0 0xFF | 1 0xFF | 2 u16 1 | 4 u16 0 | 6 "DISKPRG\0" | 14 category | 15 visibility |
//   16 window (18) | 34 title off,len | 38 textD | 42 textA | 46 textB | 50 textC |
//   54 textList (each a u16 offset from the record start and a u16 length with the NUL,
//   both 0 when absent) | 58 data: title, textA, textD, textB, textC, textList packed.
// A value whose first two bytes are 0xFF 0xFF is a DiskPrgRecord; any other is a
// Pib190Record.
constexpr uint32_t DISK_PRG_HEADER_SIZE = 58;

struct StringSpan {
  uint16_t offset = 0;
  uint16_t length = 0;
};

struct DiskPrgRecord {
  uint8_t category = 0;
  uint8_t visibility = 0;
  uint8_t window[WINDOW_SPEC_SIZE] = {};  // copied unchanged
  StringSpan title, textD, textA, textB, textC, textList;
};

bool IsDiskPrgRecord(const uint8_t* value, uint32_t length);
// Writes the 58-byte header (marks, constant, tag, fields, spans).
void EncodeDiskPrgHeader(const DiskPrgRecord& r, uint8_t* out);
// Reads the header of a stored record of length bytes. False when the record is not one
// this system would write: shorter than the header, not a DiskPrgRecord, a title span of
// length 0, a span reaching past the end, or a string whose stored bytes do not end with
// its NUL (textList: with two NULs, at least 2 bytes).
bool DecodeDiskPrgRecord(const uint8_t* value, uint32_t length, DiskPrgRecord* r);

// Pib190Record, the older stored form (read only):
//   0 category | 1 visibility | 2 title (61) | 63 textD (129) | 192 textA (129) |
//   321 textC (129) | 450 x | 452 y | 454 width | 456 height (s16) | 458 flags (u16) |
//   460 not read (6) | 466 textList length (u16) | 468 not read (4) |
//   472 textB length (u16) | 474 not read (4) | 478 textList bytes, then textB bytes
constexpr uint32_t PIB190_FIXED_SIZE = 478;
constexpr size_t PIB190_TITLE_SIZE = 61;
constexpr size_t PIB190_TEXT_SIZE = 129;

struct Pib190Record {
  uint8_t category = 0;
  uint8_t visibility = 0;
  const char* title = nullptr;  // the fixed fields, pointing into the stored bytes
  const char* textD = nullptr;
  const char* textA = nullptr;
  const char* textC = nullptr;
  int16_t x = 0, y = 0, width = 0, height = 0;
  uint16_t flags = 0;
  uint16_t textListLength = 0;
  uint16_t textBLength = 0;
  const uint8_t* textListBytes = nullptr;  // textListLength bytes
  const uint8_t* textBBytes = nullptr;     // textBLength bytes
};

// Reads a stored older record of length bytes. False when it is shorter than 478 bytes
// plus its two variable lengths, or a fixed text has no NUL inside its field. The category
// is not checked here (ReadProgramInfo refuses categories other than 0..4).
bool DecodePib190Record(const uint8_t* value, uint32_t length, Pib190Record* r);
