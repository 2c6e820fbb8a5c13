/*
 * Checks how on/off preferences pass between their callers and the platform's integer store.
 * Values go in through SetPref or straight into the store, and are then looked at from the other
 * side, so reading and writing are tested apart. The device's debug flag decides whether the
 * developer switches work at all, while the player's own switches ignore it. Tests that depend on
 * a release build must set that flag before touching a preference.
 */
#include <gtest/gtest.h>

#include "profile/Preferences.h"
#include "support/HeadlessWorld.h"

namespace Kestrix {
namespace {

using PreferencesTest = Testing::HeadlessWorldTest;

// Nothing has been stored yet, so these are the built-in values: sound on, longGame off.
TEST_F(PreferencesTest, FreshInstallReadsTheDefaults) {
    EXPECT_TRUE(Preferences::GetPref("musicEnabled"));
    EXPECT_TRUE(Preferences::GetPref("effectsEnabled"));
    EXPECT_FALSE(Preferences::GetPref("longGame"));
}

TEST_F(PreferencesTest, SetStoresOneOrZeroAndSavesAtOnce) {
    const int saves = platform.store.SaveCount();
    Preferences::SetPref("musicEnabled", false);
    // The fallback of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(platform.store.GetInt("musicEnabled", -1), 0);
    // Compared with the count taken beforehand, so only the save made by this one SetPref matters.
    EXPECT_EQ(platform.store.SaveCount(), saves + 1);
    EXPECT_FALSE(Preferences::GetPref("musicEnabled"));
    Preferences::SetPref("longGame", true);
    EXPECT_TRUE(Preferences::GetPref("longGame"));
}

TEST_F(PreferencesTest, DeveloperSwitchesDoNothingInReleaseBuilds) {
    platform.device.SetDebugBuild(false);
    Preferences::SetPref("fastBotTurns", true);
    EXPECT_FALSE(platform.store.HasKey("fastBotTurns"));
    // Written past SetPref to show that reading has its own gate: a 1 left in the store still
    // reads as off.
    platform.store.SetInt("longGame", 1);
    EXPECT_FALSE(Preferences::GetPref("longGame"));
}

// Every developer switch, in a release build and in a debug build.
TEST_F(PreferencesTest, DeveloperSwitchesActOnlyInDebugBuilds) {
    for (const char* key :
         {"longGame", "extraChests", "extraCoins", "extraKeys", "extraDaubs", "fastPowerups",
          "doubleCoinPowerup", "spotlightPowerup", "extraInstantBingo", "fastBotTurns"}) {
        platform.device.SetDebugBuild(false);
        Preferences::SetPref(key, true);
        EXPECT_FALSE(platform.store.HasKey(key)) << key;
        platform.store.SetInt(key, 1);
        EXPECT_FALSE(Preferences::GetPref(key)) << key << " stored on, read in a release build";
        platform.device.SetDebugBuild(true);
        // Nothing is written between the release read and this one, so the stored 1 was ignored
        // earlier, not erased.
        EXPECT_TRUE(Preferences::GetPref(key)) << key;
        Preferences::SetPref(key, false);
        EXPECT_EQ(platform.store.GetInt(key, -1), 0) << key;
    }
}

TEST_F(PreferencesTest, ThePlayersSwitchesPersistUnderTheirKeysInAnyBuild) {
    platform.device.SetDebugBuild(false);
    // Run as a release build, where a developer switch would be refused; these four must still be
    // written and read back.
    for (const char* key :
         {"effectsEnabled", "musicEnabled", "AnnouncerEnabled", "NotifsEnabled"}) {
        EXPECT_TRUE(Preferences::GetPref(key)) << key << " is on by default";
        Preferences::SetPref(key, false);
        EXPECT_EQ(platform.store.GetInt(key, -1), 0) << key;
        EXPECT_FALSE(Preferences::GetPref(key)) << key;
    }
}

TEST_F(PreferencesTest, UnknownKeysAreRefusedWithAnError) {
    EXPECT_FALSE(Preferences::GetPref("noSuchSwitch"));
    Preferences::SetPref("noSuchSwitch", true);
    EXPECT_FALSE(platform.store.HasKey("noSuchSwitch"));
    EXPECT_TRUE(log.Contains("Unknown preference noSuchSwitch"));
}

}  // namespace
}  // namespace Kestrix
