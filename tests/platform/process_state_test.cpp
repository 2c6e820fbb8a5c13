// The registry of process state: every registered reset runs once per ResetAll, highest
// rank first, whatever order the registrations came in; and the game's holders are all
// registered, so one ResetAll empties each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backend/BuildSettings.h"
#include "backend/Global.h"
#include "backend/Session.h"
#include "gamedata/GameDataManager.h"
#include "platform/DeepLinks.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/AppUser.h"
#include "profile/UserData.h"
#include "ui/PopupManager.h"

namespace Kestrix {
namespace {

// Resets that write their name into `ran` while a test listens; registered once for the
// whole run, so other tests' ResetAll calls find them quiet.
std::vector<std::string>* ran = nullptr;
void Record(const char* name) {
    if (ran) ran->push_back(name);
}
void LowReset() {
    Record("low");
}
void MiddleReset() {
    Record("middle");
}
void HighReset() {
    Record("high");
}

// Registered out of rank order, and the middle one twice under another name and rank.
const bool registered =
    ProcessState::Register("test.high", ProcessState::RANK_UI + 50, HighReset) &&
    ProcessState::Register("test.low", ProcessState::RANK_PLATFORM - 50, LowReset) &&
    ProcessState::Register("test.middle", ProcessState::RANK_PROFILE + 50, MiddleReset) &&
    ProcessState::Register("test.middle.again", ProcessState::RANK_UI + 60, MiddleReset);

TEST(ProcessStateRegistry, ResetAllRunsEachResetOnceHighestRankFirst) {
    ASSERT_TRUE(registered);
    std::vector<std::string> calls;
    ran = &calls;
    ProcessState::ResetAll();
    ran = nullptr;
    EXPECT_EQ(calls, (std::vector<std::string>{"high", "middle", "low"}));
    const std::vector<std::string> names = ProcessState::Names();
    EXPECT_EQ(std::ranges::count(names, "test.middle.again"), 0) << "a second registration";
    EXPECT_EQ(names.front(), "test.high");
    EXPECT_EQ(names.back(), "test.low");
}

// The order the holders depend on: the log last, the class map after the cache, the cache
// after the holders of objects, and the sign-in's listener before the profile it is on.
TEST(ProcessStateRegistry, HoldersResetBeforeWhatTheyBuildOn) {
    const std::vector<std::string> names = ProcessState::Names();
    const auto at = [&](const char* name) {
        const auto it = std::ranges::find(names, name);
        EXPECT_NE(it, names.end()) << name << " is not registered";
        return it - names.begin();
    };
    const std::vector<std::pair<const char*, const char*>> before = {
        {"PopupManager", "Global"}, {"Login", "Global"},         {"Login", "Session"},
        {"Session", "Cache"},       {"Global", "Cache"},         {"Config", "Cache"},
        {"Cache", "ObjectBase"},    {"Game", "GameDataManager"}, {"GameDataManager", "Log"},
        {"DeepLinks", "Log"},
    };
    for (const auto& [first, then] : before)
        EXPECT_LT(at(first), at(then)) << first << " before " << then;
}

// A state left in each of a table of holders is gone after one ResetAll.
TEST(ProcessStateRegistry, OneResetAllEmptiesEveryHolder) {
    struct Case {
        const char* name;
        void (*leave)();
        bool (*empty)();
    };
    const Case cases[] = {
        {"Session", [] { Session::CurrentUser = std::make_shared<AppUser>(); },
         [] { return !Session::CurrentUser; }},
        {"Global", [] { Global::CurrentUserData().AddChips(7); },
         [] { return Global::CurrentUserData().GetChips() == 0; }},
        {"PopupManager", [] { PopupManager::Queue(PopupManager::PopupGroup::LOGIN, 1, [] {}); },
         [] { return !PopupManager::HasQueued(PopupManager::PopupGroup::LOGIN); }},
        {"DeepLinks", [] { DeepLinks::Receive("kestrix://shop"); },  // waits for a handler
         [] {
             static int delivered;
             delivered = 0;
             DeepLinks::SetHandler([](const std::string&) { ++delivered; });
             DeepLinks::SetHandler(nullptr);
             return delivered == 0;
         }},
        {"GameDataManager", [] { GameDataManager::NotifyLoaded(GameDataLoadedFlag::CitiesLoaded); },
         [] { return !GameDataManager::IsDataLoaded(GameDataLoadedFlag::CitiesLoaded); }},
        {"BuildSettings", [] { BuildSettings::BaseUrl = "http://127.0.0.1:1/"; },
         [] { return BuildSettings::BaseUrl == BuildSettings::DEFAULT_BASE_URL; }},
        {"Log", [] { Log::SetMinimumLevel(LogLevel::Error); },
         [] { return Log::MinimumLevel() == LogLevel::Verbose; }},
    };
    for (const Case& c : cases) c.leave();
    ProcessState::ResetAll();
    for (const Case& c : cases) EXPECT_TRUE(c.empty()) << c.name;
}

}  // namespace
}  // namespace Kestrix
