// The script reader shared by PROFGEN's RC script and update script: it turns a text file
// into a stream of script fields, the texts between double quotes.
//
// Format. A field starts at a double quote and ends at the next lone double quote; inside,
// two double quotes stand for one, and everything else (line ends, commas, blanks,
// backslashes) belongs to the field. The character right after the closing quote is
// consumed with the field, so two fields need at least one character between them.
// Everything between fields (the gap text) is dropped, but searched when the next field
// opens: "STRINGTABLE" in it switches the replace mode off, then "REPLACEMODE" switches it
// on (both in one gap: on). The keywords match byte for byte, anywhere in the gap, over
// the whole gap however long it is. Text inside fields never changes the mode.
//
// The reader skips everything in front of the keyword "STRINGTABLE", which must lie wholly
// within the first SCRIPT_BLOCK_SIZE bytes; reading starts at its first letter, so the
// first gap always holds it and every script starts with the replace mode off (unless that
// gap also holds "REPLACEMODE").
//
// End of input: after the last byte of the file every byte read is 0 and every field read
// is empty, so a caller that stops at an empty first field of a record also stops at the
// end of the file. A read that fails ends the input the same way and sets readFailed. A 0 byte
// inside the file ends the field being read at that point (an empty field when it lies in a gap);
// reading goes on after it.
//
// Places. The reader counts lines and columns (from 1, in bytes; a line ends at '\n') of
// the bytes it hands out, so that a caller can name the place of a field in the form
// compilers use (diagnostics.h). A field's place is that of its first character, the one
// after the opening quote.
//
// Warnings. When a field opens, a mode keyword found in its gap inside a comment ("/* */"
// or "//" up to the line end) or inside a longer word (a letter, digit or "_" right before
// or after it) is reported as a warning: it counts all the same, which is rarely what the
// writer meant. Nothing is reported while quiet is set.
//
// State. One reader per process (ScriptReader()); one script is read at a time. OpenScript
// resets it except for the replace mode, which lives for the whole run and is changed only
// by the keywords. The file handle belongs to the caller, which closes it (HostClose) when
// its pass is over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/host_file.h"

namespace profkit {

constexpr uint32_t SCRIPT_BLOCK_SIZE = 4000;

struct ScriptReaderState {
  uint8_t block[SCRIPT_BLOCK_SIZE] = {};
  uint32_t count = SCRIPT_BLOCK_SIZE;  // bytes the last read placed in the block
  uint32_t position = 0;               // next byte to hand out
  bool endOfInput = false;
  // A read of the script failed (a host error, not the end of the file): the input ended
  // there, and the script's command ends with its own error message instead of going on as
  // if the script were complete.
  bool readFailed = false;
  HostError readError = HOST_OK;  // the host's code for the read that failed
  HostError openError = HOST_OK;  // the host's code when OpenScript's open failed
  // The message that ends the run when OpenScript found no keyword (its reason set,
  // diagnostics.h); 0 otherwise.
  int ended = 0;
  // Off: an RC key entry keeps an existing key; on: it overwrites. Read by the RC script.
  bool replaceMode = false;

  const char* path = "";  // the script's name, for places; set by OpenScript
  uint32_t line = 1;      // place of the next byte handed out
  uint32_t column = 1;
  uint32_t fieldLine = 0;    // place of the first character of the last field read; 0: none
  uint32_t fieldColumn = 0;  // (the field ended at the end of input before it opened)
  size_t fieldLength = 0;    // characters of the last field, those dropped included
  bool quiet = false;        // no warnings (a counting pass); OpenScript clears it
  // Comment state of the bytes in front of the keyword reading starts at.
  bool startsInBlockComment = false;
  bool startsInLineComment = false;
  bool atStart = false;  // the next field read is the script's first
};

// The one reader of the process.
ScriptReaderState& ScriptReader();

// Opens the script at path for reading (all sharing allowed; it must exist), reads its first
// block and positions the reader at the keyword "STRINGTABLE". True when the script is
// ready; *handle then receives the open file. False when the file does not open or holds
// nothing (nothing is left open). When the keyword is not within the first block, the file
// is closed, OpenScript returns false and ended holds message 1, which ends the command.
bool OpenScript(const char* path, HostFile* handle);

// Reads the next field into buffer: at most size - 1 characters and a NUL; the rest of a
// longer field is read and dropped (fieldLength tells). At end of input it stores an empty
// text.
// REQUIRES: size >= 1.
void ReadField(HostFile handle, char* buffer, size_t size);

// The next byte of the script, or 0 at end of input (and for a 0 byte in the file).
uint8_t NextScriptChar(HostFile handle);

// Offset of the first occurrence of text (NUL-terminated, not empty) lying wholly inside
// range[0, length), or -1.
ptrdiff_t FindText(const uint8_t* range, size_t length, const char* text);

}  // namespace profkit
