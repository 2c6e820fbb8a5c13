#pragma once
// Test fixture for the menus and the results: the headless game with the shipped
// content and English texts, its screens (main menu, round, post-game) and a loaded new player's
// profile at a chosen level.
#include <gtest/gtest.h>

#include <memory>

#include "autoplay/HeadlessGame.h"
#include "platform/Log.h"
#include "profile/UserData.h"

namespace Kestrix::Testing {

class MenuTest : public ::testing::Test {
  protected:
    explicit MenuTest(bool tablet = false);
    ~MenuTest() override;

    UserData& Profile() const;
    // XP enough for `level` (the level-ups and their unlocks are then cleared).
    void SetLevel(int level);
    // Frames of 1/60 s.
    void Advance(float seconds) { game->platform.Advance(seconds); }
    void Step() { game->platform.Step(); }
    template <class T>
    T* Find() const {
        auto found = game->platform.scene.Root().GetComponentsInChildren<T>();
        return found.empty() ? nullptr : found.front();
    }

    MemoryLogSink log;
    std::unique_ptr<HeadlessGame> game;
};

}  // namespace Kestrix::Testing
