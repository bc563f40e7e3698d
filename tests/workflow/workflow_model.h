// The plain model of what a chain of program runs should leave in a profile, and the readers
// that take a file apart without any of the programs' own code: the classic format walked
// record by record, the newer record-tagged format record by record, and an encoder for the
// newer format so a test can hand one to the programs. The program-list values are built
// here from their stored layouts (entry lists of 67-byte entries, description records with
// their 58-byte header), so a model names each program by its fields, not by its bytes.
//
// Everything is a plain value: names are their bytes without the NUL, values the stored bytes
// (a text value carries its NUL). A reader refuses a file it cannot walk with a reason and
// the offset, instead of guessing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace profkit {

// application -> key -> value bytes.
using Contents = std::map<std::string, std::map<std::string, std::string>>;

// A text as the programs store it: its bytes and a NUL.
inline std::string Text(const std::string& text) {
  return text + std::string(1, '\0');
}

// The chain order of a file: application names, and per application its key names.
struct ChainOrder {
  std::vector<std::string> apps;
  std::map<std::string, std::vector<std::string>> keys;
};

// Walks a classic file: the header, the application chain, each key chain, every name and
// value inside the file. Returns "" and fills contents (and order, when given), or the first
// thing that is wrong.
std::string ReadClassic(const std::string& file, Contents* contents, ChainOrder* order = nullptr);

// "" when the names after has in common with before stand in the same order in both (for
// the applications and for the keys of each); else the first application whose names moved.
std::string OrderChange(const ChainOrder& before, const ChainOrder& after);

// Walks a newer-format file (magic, then APPN and KEYV records to the exact end). Returns ""
// and fills contents, or the first thing that is wrong.
std::string ReadNewer(const std::string& file, Contents* contents);

// Encodes contents in the newer format, applications and keys in map order.
std::string EncodeNewer(const Contents& contents);

bool IsClassicFile(const std::string& file);
bool IsNewerFile(const std::string& file);

// One entry of an entry list ("ProgramEntry"): 67 bytes, the title NUL-padded.
std::string ListEntry(uint16_t entryNumber, uint16_t groupNumber, uint8_t category,
                      uint8_t visibility, const std::string& title);

// Gives entry index of an entry list a new title the way a rename stores it: the new title
// and its NUL over the old one, every byte after that NUL as it was.
void RetitleEntry(std::string* list, size_t index, const std::string& title);
// Sets the visibility byte of entry index.
void SetEntryVisibility(std::string* list, size_t index, uint8_t visibility);
// Removes entry index; the entries after it move down.
void RemoveEntry(std::string* list, size_t index);

struct Window {
  uint16_t flags = 0;
  int16_t x = 0, y = 0, width = 0, height = 0;
};

// The window flags stored for a program of an RC script: its window-state keyword ("" for
// none) and its position, as the program list recodes them (no auto-close 0x8000; invisible
// 0x0010 or normal 0x0008; maximized 0x0800, minimized 0x0400 or else 0x1000; 0x0002 for a
// position, 0x0001 for a size; 0x8000 again for any of the four numbers; then only the bits
// of 0x9C1F).
uint16_t RcWindowFlags(const std::string& state, int16_t x, int16_t y, int16_t width,
                       int16_t height);

// A program description record in the current stored form; absent texts are nullopt.
struct Program {
  uint8_t category = 0;
  uint8_t visibility = 0;
  Window window;
  std::string title;
  std::optional<std::string> textA, textB, textC, textD;  // program, icon, directory, parameters
};
std::string DiskPrgRecord(const Program& program);

// The older stored form (478-byte fixed part, no string list, textB of textBLength bytes).
std::string Pib190Record(const Program& program);

// Every "X:\" whose letter is previous, ASCII letters compared without regard to case, gets
// next instead, scanning each value left to right; the value keeps its length. (Single-byte
// code pages only: the mover skips the second bytes of double-byte characters.)
void RewriteDrives(Contents* contents, char previous, char next);

// A readable difference of two contents: one line per application or key that is missing,
// extra or different (values in hex); "" when they are equal.
std::string Difference(const Contents& expected, const Contents& actual);

// The group application and description key names of the program list.
std::string GroupApp(int group);
std::string PibKey(int entry);

}  // namespace profkit
