// A fresh profile service plus a private directory for profile files. Profiles still open
// when a test ends are closed, so no host handle or lock outlives the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/host_fault.h"
#include "service_fixture.h"
#include "support/bytes.h"
#include "support/temp_dir.h"

namespace profkit {

class ProfileFileTest : public ServiceTest {
 protected:
  TempDir dir;

  void SetUp() override {
    ServiceTest::SetUp();
    HostFaultReset();
    ASSERT_FALSE(dir.path.empty());
  }
  void TearDown() override {
    for (OpenProfileEntry& e : Service().profiles.entries) {
      if (e.refCount != 0 && e.fileHandle != HOST_NO_FILE) HostClose(e.fileHandle);
    }
    HostFaultReset();
    ServiceTest::TearDown();
  }

  std::string Path(const std::string& name) const { return dir.File(name); }

  // Opens (creating) a profile in the test directory.
  uint32_t Open(const std::string& name) { return OpenProfile(0, Path(name).c_str()); }

  Bytes FileBytes(const std::string& name) const { return ReadFileBytes(Path(name)); }

  // Error codes passed to the hook since the last reset, in order.
  static std::vector<uint16_t> HookedCodes() {
    std::vector<uint16_t> codes;
    for (const ErrorHookCall& c : ErrorHookRecord()) codes.push_back(c.code);
    return codes;
  }
};

}  // namespace profkit
