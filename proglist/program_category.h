// Categories and visibility of list entries and program descriptions: one byte each.
// Programs take the program categories (IsProgramCategory); every group has PROG_GROUP.
// Visibility bit 0 hides an entry; bit 1 protects a group (meaningful on root-list
// entries: the programs of a protected group cannot be added, changed or removed).
#pragma once

#include <cstdint>

namespace profkit {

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

}  // namespace profkit
