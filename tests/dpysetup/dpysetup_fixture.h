// Shared pieces of the DPYSETUP tests: the profiles the tool is expected to leave, and a
// readable form of a profile file for comparisons.
#pragma once

#include <string>

#include "host/host_memory.h"
#include "host/host_profile_classic.h"
#include "host/host_profile_file.h"
#include "host/host_profile_newer.h"
#include "support/bytes.h"

namespace profkit {

inline Bytes Text(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

// The display-driver rows for a driver name, then the font rows when fonts is set.
inline HostProfileData ExpectedTables(const std::string& driver, bool fonts) {
  HostProfileData data;
  data.apps.push_back({"VX_DISPLAYDRIVERS",
                       {{"CURRENTDRIVER", Text(driver)},
                        {"DEFAULTDRIVER", Text(driver)},
                        {"KOLDRV32", Text("KOLDRV32")},
                        {"MERDRV32", Text("MERDRV32")},
                        {"PELDRVA", Text("PELDRVA")}}});
  if (fonts) {
    data.apps.push_back({"VX_Fonts",
                         {{"KELPO", Text("\\ZEL\\DLL\\KELPO.FON")},
                          {"SANDE", Text("\\ZEL\\DLL\\SANDE.FON")},
                          {"VARDO", Text("\\ZEL\\DLL\\VARDO.FON")}}});
  }
  return data;
}

inline Bytes EncodeProfile(const HostProfileData& data, bool newer) {
  HostBlock out;
  HostProfileStatus status =
      newer ? EncodeNewerProfile(data, &out) : EncodeClassicProfile(data, &out);
  return status == HostProfileStatus::kOk ? out : Bytes{};
}

// "app: key=value; key=value | app: ..." with values as escaped text, or "<refused>".
inline std::string Describe(const Bytes& file) {
  HostProfileData data;
  if (DecodeProfileImage(file.data(), file.size(), &data) != HostProfileStatus::kOk) {
    return "<refused>";
  }
  std::string out;
  for (const auto& app : data.apps) {
    if (!out.empty()) out += " | ";
    out += app.name + ":";
    for (const auto& key : app.keys) {
      out += " " + key.name + "=";
      for (uint8_t b : key.value) {
        if (b >= 0x20 && b < 0x7F) {
          out += static_cast<char>(b);
        } else {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", b);
          out += hex;
        }
      }
      out += ";";
    }
  }
  return out;
}

}  // namespace profkit
