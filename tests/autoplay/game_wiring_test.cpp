// The hooks between the layers: a wiring fills them for its life and puts back what they
// held when it goes.
#include <gtest/gtest.h>

#include <string>

#include "autoplay/GameWiring.h"
#include "backend/Login.h"
#include "backend/ProjectInstaller.h"
#include "backend/StartupScene.h"
#include "results/PostGameContent.h"

namespace Kestrix {
namespace {

// The hooks must be empty to begin with, or finding them empty at the end would not show that the
// wiring had cleared them.
TEST(GameWiring, FillsEveryHookForItsLifeAndEmptiesThemAfter) {
    ASSERT_FALSE(PostGameChests::PurchaseKey);
    ASSERT_FALSE(Login::StartBotChallenge);
    ASSERT_FALSE(ProjectInstaller::MakeAdService);
    ASSERT_FALSE(StartupScene::MakeStore);
    {
        GameWiring wiring;
        EXPECT_TRUE(PostGameChests::PurchaseKey);
        EXPECT_TRUE(Login::StartBotChallenge);
        EXPECT_TRUE(ProjectInstaller::MakeAdService);
        EXPECT_TRUE(StartupScene::MakeStore);
    }
    EXPECT_FALSE(PostGameChests::PurchaseKey);
    EXPECT_FALSE(Login::StartBotChallenge);
    EXPECT_FALSE(ProjectInstaller::MakeAdService);
    EXPECT_FALSE(StartupScene::MakeStore);
}

TEST(GameWiring, AWiringInsideAnotherLeavesTheOuterOnesHooksInPlace) {
    GameWiring outer;
    int bought = 0;
    // This replaces what the outer wiring put in. The inner wiring must put back exactly this
    // function when it ends, neither an empty hook nor the outer wiring's own; the count of one
    // call below proves it. The function ignores its arguments, so a null callback will do.
    PostGameChests::PurchaseKey = [&bought](const std::string&, auto) { ++bought; };
    { GameWiring inner; }
    ASSERT_TRUE(PostGameChests::PurchaseKey);
    PostGameChests::PurchaseKey("1_key_iap", nullptr);
    EXPECT_EQ(bought, 1);
    EXPECT_TRUE(Login::StartBotChallenge);
}

}  // namespace
}  // namespace Kestrix
