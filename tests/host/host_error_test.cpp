// The one mapping from errno to the host's error numbering.
#include "host/host_error.h"

#include <gtest/gtest.h>

#include <cerrno>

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

}  // namespace
