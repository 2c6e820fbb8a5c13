#pragma once
// Test support: a journey's fixture — a new player's folder, the game started over it and
// a player who knows the way (Journey); restarts over the same folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Journey.h"
#include "JourneyGame.h"

namespace Kestrix::Testing {

class JourneyFixture : public ::testing::Test {
  protected:
    void Start(bool tablet = false, const std::string& language = "en") {
        JourneyGame::Options options;
        options.dataDirectory = folder.path / "data";
        options.tablet = tablet;
        options.language = language;
        game = std::make_unique<JourneyGame>(options);
        std::string error;
        ASSERT_TRUE(game->Start(error)) << error;
        journey = std::make_unique<Journey>(*game);
    }
    // The player closes the window and starts the game again.
    void Restart() {
        EXPECT_TRUE(game->Quit()) << "the last saves were answered";
        std::string error;
        ASSERT_TRUE(game->Start(error)) << error;
    }
    // Where the start led (Journey::Arrival), once the profile is there.
    std::string FirstPlace() { return journey->Arrival(); }
    void ExpectNoErrorLogged() {
        for (const auto& line : game->Log().Lines())
            EXPECT_LT(line.level, LogLevel::Error) << line.text;
    }
    void TearDown() override {
        journey.reset();
        game.reset();
    }

    TemporaryFolder folder{"kestrix-journey"};
    std::unique_ptr<JourneyGame> game;
    std::unique_ptr<Journey> journey;
};

}  // namespace Kestrix::Testing
