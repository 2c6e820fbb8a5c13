#pragma once
// Test fixture: a fresh headless platform with a log capture, built per test.
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/headless/HeadlessPlatform.h"

namespace Kestrix::Testing {

class HeadlessWorldTest : public ::testing::Test {
  protected:
    HeadlessWorldTest() { Log::SetSink(&log); }
    ~HeadlessWorldTest() override { Log::Reset(); }

    MemoryLogSink log;
    HeadlessPlatform platform;
};

}  // namespace Kestrix::Testing
