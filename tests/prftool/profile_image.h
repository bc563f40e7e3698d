// Hand-made classic profile files for the tests, laid out the plain way a writer without
// deletions lays them out: the header, then per application its record and name, then per
// key its record, name and value. The layout record tells where everything went, so that a
// test can corrupt one field and know the offset a report must name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "access/profile_contents.h"

namespace profkit {

struct ImageLayout {
  std::vector<uint32_t> apps;               // offset of each application record
  std::vector<std::vector<uint32_t>> keys;  // offset of each key record, per application
  std::vector<uint32_t> free;               // offset of each free descriptor, in list order
};

struct ProfileImage {
  std::string bytes;
  ImageLayout layout;
};

// The header {0xFFFFFFFF, firstApp, fileEnd, freeBytes, firstFree} kept consistent.
ProfileImage BuildImage(const ProfileContents& contents);

// Appends a free block of size bytes with its descriptor in front of it, linked at the end
// of the free list, and updates fileEnd and freeBytes.
void AddFreeBlock(ProfileImage* image, uint32_t size);

uint32_t GetU32(const std::string& bytes, uint32_t offset);
uint16_t GetU16(const std::string& bytes, uint32_t offset);
void SetU32(std::string* bytes, uint32_t offset, uint32_t value);
void SetU16(std::string* bytes, uint32_t offset, uint16_t value);

}  // namespace profkit
