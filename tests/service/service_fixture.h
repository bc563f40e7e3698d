// A fresh profile service for one test: state reset, the work area obtained at its start
// size, no memory fault armed, the error hook's record empty.
#pragma once

#include <gtest/gtest.h>

#include "host/host_memory.h"
#include "profile/service/profile_service.h"

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HostMemoryFaultReset();
    TEST_ResetProfileService();
    ASSERT_TRUE(ObtainRequestWorkArea());
    InitProfileService();
  }
  void TearDown() override {
    HostMemoryFaultReset();
    TEST_ResetProfileService();
  }

  static std::vector<ErrorHookCall> Hooked() { return TEST_ErrorHookCalls(); }
};
