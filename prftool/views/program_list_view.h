// The program list of a profile as a user thinks of it: groups, their programs and what
// each program runs, decoded from the profile's contents with the program list's own record
// codecs (proglist/list_entry.h, proglist/description_record.h), never a second copy of the
// layouts.
//
// ReadProgramListView reads only the contents it is given (dump's reading of the file). The
// root list "VX_ProgramList000"/"ProgramEntry" names the groups in order; each group's list
// "VX_ProgramList" + number/"ProgramEntry" names its programs, and "PibEntry" + entry number
// holds each program's description (the current DiskPrgRecord or the older Pib190Record).
// A value that does not decode (a list whose length is no multiple of 67 bytes, a missing
// or malformed description) is named in undecoded with the reason, and the rest is still
// shown. The texts follow what PROFGEN's RC script puts there: textA the program, textD its
// parameters, textC the working directory, textB the icon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "access/profile_contents.h"

namespace profkit {

struct ProgramView {
  uint16_t entry = 0;
  std::string title;       // from the group list
  bool described = false;  // a description record decoded
  bool olderForm = false;  // it is a Pib190Record
  uint8_t category = 0;
  uint8_t visibility = 0;
  std::string program, parameters, directory, icon;  // textA, textD, textC, textB
  int16_t x = 0, y = 0, width = 0, height = 0;
  uint16_t windowFlags = 0;
};

struct GroupView {
  uint16_t number = 0;
  std::string title;
  uint8_t category = 0;
  uint8_t visibility = 0;  // bit 0 invisible, bit 1 protected
  std::vector<ProgramView> programs;
};

struct UndecodedView {
  std::string app, key, reason;
};

struct ProgramListView {
  bool present = false;  // the root list exists
  std::vector<GroupView> groups;
  bool converted = false;              // the conversion marker is there
  std::string marker;                  // its value
  std::vector<std::string> autostart;  // "group\program" key names of VX_Autostart
  std::vector<std::string> autoopen;   // group titles, key names of VX_Autoopen
  std::vector<UndecodedView> undecoded;
};

ProgramListView ReadProgramListView(const ProfileContents& contents);

// The category keyword ("PROG_VX"), or the number for a category without one.
std::string CategoryName(uint8_t category);
// The window-state keywords of the set bits, separated by '|', then any other bits in hex;
// "0" for none.
std::string WindowFlagNames(uint16_t flags);

std::string FormatProgramsText(const ProgramListView& view);
std::string FormatProgramsJson(const ProgramListView& view);

}  // namespace profkit
