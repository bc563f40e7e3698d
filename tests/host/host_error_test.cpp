// The one mapping from errno to the host's error numbering.
#include "host/host_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "host/host_error_name.h"

namespace profkit {

namespace {

struct ErrnoCase {
  int err;
  HostError code;
};

const ErrnoCase kErrnoCases[] = {
    {0, HOST_OK},     {ENOENT, 2},   {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {ELOOP, 3},   {EMFILE, 4},
    {ENFILE, 4},      {EACCES, 5},   {EPERM, 5},    {EROFS, 5},        {EISDIR, 5},  {EBADF, 6},
    {ENOMEM, 8},      {EXDEV, 17},   {EAGAIN, 32},  {ETXTBSY, 32},     {EEXIST, 80}, {EINVAL, 87},
    {EINTR, 95},      {ENOSPC, 112}, {EDQUOT, 112}, {EFBIG, 112},      {EIO, 31},    {ENXIO, 31},
    {ECONNRESET, 31}, {-1, 31},
};

TEST(HostErrorTest, ErrnoMapsToHostCodes) {
  for (const auto& c : kErrnoCases) {
    EXPECT_EQ(HostErrorFromErrno(c.err), c.code) << "errno " << c.err;
  }
}

// Every code the host defines has a text of its own, distinct from the others, so that a
// diagnostic never shows two different failures in the same words; anything else is the
// general failure.
TEST(HostErrorTest, EveryCodeHasItsOwnName) {
  const struct {
    HostError code;
    const char* name;
  } kNamed[] = {
      {2, "no such file"},
      {3, "no such directory"},
      {4, "too many open files"},
      {5, "permission denied"},
      {6, "invalid handle"},
      {8, "not enough memory"},
      {17, "not on the same file system"},
      {31, "general failure"},
      {32, "in use by another program"},
      {65, "network access denied"},
      {80, "file exists"},
      {87, "invalid parameter"},
      {95, "interrupted"},
      {112, "disk full"},
  };
  for (const auto& n : kNamed) EXPECT_EQ(HostErrorName(n.code), n.name) << n.code;
  EXPECT_EQ(HostErrorName(1), "general failure");
  EXPECT_EQ(HostErrorName(4866), "general failure");
}

}  // namespace

}  // namespace profkit
