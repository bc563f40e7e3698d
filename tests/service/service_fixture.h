// A fresh profile service for one test: state reset and the engine started as a program
// starts it (StartProfileEngine), no memory fault armed, the error hook's record empty.
#pragma once

#include <gtest/gtest.h>

#include "host/host_fault.h"
#include "host/host_memory.h"
#include "tests/support/engine_inside.h"

namespace profkit {

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HostFaultReset();
    ResetProfileService();
    ASSERT_TRUE(StartProfileEngine());
  }
  void TearDown() override {
    HostFaultReset();
    ResetProfileService();
  }

  static std::vector<ErrorHookCall> Hooked() { return ErrorHookRecord(); }
};

}  // namespace profkit
