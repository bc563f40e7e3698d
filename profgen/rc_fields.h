// The two structured fields of an RC definition record: the program kind field (a category
// keyword and a visibility keyword) and the window field (x, y, width, height and a
// window-state keyword). Keywords match byte for byte, case-sensitively.
//
// Kind field: leading blanks are skipped; the first word runs to a blank, a comma or the
// end; then a run of blanks and commas is skipped; the second word runs to a blank or the
// end (a comma belongs to it).
//   categories  PROG_DEFAULT 0, PROG_FULLSCREEN 1, PROG_WINDOWABLEVIO 2, PROG_VX 3,
//               PROG_VDM 4, PROG_WINDOWEDVDM 7, PROG_GROUP 5, PROG_RESERVED 255
//   visibility  SHE_VISIBLE 0, SHE_INVISIBLE 1, SHE_RESERVED 255
//
// Window field: up to five items, each after a run of blanks and commas and ending at a
// blank, a comma or the end. Items 1 to 4 are signed decimal numbers (an optional sign,
// then digits; the first other character ends the number; no digits give 0; the value is
// kept in 16 bits). Item 5 is a window-state keyword; any other word, or an empty item,
// is no state. Later items are ignored. The field is valid when item 5 was reached: four
// numbers followed by a separator are valid, four numbers and the end are not.
//
// The window state is handed to the program list as state bits in the low byte of the
// flags word, which the compact insert turns into the stored flags: each keyword's stored
// flags then hold its own flag value (XYF_NOAUTOCLOSE 0x8000, XYF_MINIMIZED 0x0400,
// XYF_MAXIMIZED 0x0800, XYF_INVISIBLE 0x0010, XYF_NORMAL 0x0008), with the insert's own
// additions (0x1000 unless minimized or maximized, 0x0008 unless invisible, 0x0002 for a
// position, 0x0001 for a size, 0x8000 for any of them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace profkit {

// Category and visibility of a kind field; false when either word is no keyword.
bool ParseProgramKind(const char* text, uint8_t* category, uint8_t* visibility);

struct WindowField {
  int16_t x = 0;
  int16_t y = 0;
  int16_t width = 0;
  int16_t height = 0;
  uint8_t stateBits = 0;  // WINDOW_STATE_* below; 0 for XYF_NORMAL and for no state
};

// State bits of the low flags byte, as the compact insert reads them.
constexpr uint8_t WINDOW_STATE_NOAUTOCLOSE = 8;
constexpr uint8_t WINDOW_STATE_MINIMIZED = 4;
constexpr uint8_t WINDOW_STATE_MAXIMIZED = 2;
constexpr uint8_t WINDOW_STATE_INVISIBLE = 1;

// Parses a window field; false when the text ends before item 5 (out is then unspecified).
bool ParseWindowField(const char* text, WindowField* out);

// Why a field was refused, for the script error: where in the field text the fault lies
// (an offset into it) and what it is, in words.
struct FieldFault {
  size_t offset = 0;
  std::string reason;
};

// Why ParseProgramKind refused text: the first word that is no keyword, or the missing
// visibility word. REQUIRES: ParseProgramKind(text) failed.
FieldFault ProgramKindFault(const char* text);

// Why ParseWindowField refused text: the items it holds before it ends.
// REQUIRES: ParseWindowField(text) failed.
FieldFault WindowFieldFault(const char* text);

}  // namespace profkit
