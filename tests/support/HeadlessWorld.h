#pragma once
// Test fixture: a fresh headless platform with a log capture and the game's hooks between
// its layers, built per test. Every class-level state of the process is emptied when the
// world begins and when it ends.
#include <gtest/gtest.h>

#include "autoplay/GameWiring.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/headless/HeadlessPlatform.h"

namespace Kestrix::Testing {

// Empties every class-level state of the process (ProcessState::ResetAll) within a test
// world: the log keeps its sink, the world's capture.
inline void ResetProcessState() {
    LogSink* sink = Log::Sink();
    ProcessState::ResetAll();
    Log::SetSink(sink);
}

class HeadlessWorldTest : public ::testing::Test {
  protected:
    HeadlessWorldTest() {
        Log::SetSink(&log);
        ResetProcessState();
    }
    ~HeadlessWorldTest() override { ProcessState::ResetAll(); }

    MemoryLogSink log;
    GameWiring wiring;
    HeadlessPlatform platform;
};

}  // namespace Kestrix::Testing
