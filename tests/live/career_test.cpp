// A player's career against the real backend: rounds land in the stored profile,
// survive a restart of the service and a game killed right after a round.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <nlohmann/json.hpp>

#include "LiveBackend.h"
#include "backend/Global.h"
#include "base/ValueJson.h"
#include "gamedata/GameDataManager.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/Cache.h"
#include "profile/UserData.h"

namespace Kestrix {
namespace {

using Testing::LiveBackend;
using Json = nlohmann::ordered_json;

// The tests share process-wide state: the log sink, the current user and the cache. A test's
// backend and careers are locals of the test body, so they are gone before this destructor runs
// and ResetAll clears what they left for the next test.
class CareerTest : public ::testing::Test {
  protected:
    CareerTest() { Log::SetSink(&log); }
    ~CareerTest() override {
        if (HasFailure()) {
            for (const auto& line : log.Lines()) std::cerr << line.text << "\n";
        }
        ProcessState::ResetAll();
    }

    // The profile as stored on the server now: fetched by id past every cache.
    static std::shared_ptr<UserData> FetchProfile(Career& career, const std::string& id) {
        // Without this the lookup by id could be met from the cache, and a test would compare the
        // profile with itself.
        Cache::Clear();
        std::shared_ptr<UserData> fetched;
        // Kept apart from the object so that an answer without a profile also ends the wait. The
        // callers then check for null.
        bool answered = false;
        ObjectBase::GetObjectById(id, UserData::CLASS_NAME, false,
                                  [&](ObjectPtr object, const Error&) {
                                      fetched = std::dynamic_pointer_cast<UserData>(object);
                                      answered = true;
                                  });
        std::string error;
        // EXPECT is used because gtest's ASSERT macros work only in functions that return void.
        EXPECT_TRUE(career.RunUntil([&] { return answered; }, error)) << error;
        return fetched;
    }

    // As a member it is built before the constructor body hands out its address, and it outlives
    // the destructor body that prints it.
    MemoryLogSink log;
};

// Plays 30 rounds in one career, then logs the same player in after a restart. It compares the
// printed profile first, then the stored fields of a freshly fetched copy.
TEST_F(CareerTest, ThirtyRoundsReachASecondCityAndTheProfileSurvivesARestart) {
    LiveBackend backend;
    Json printed;
    std::string id;
    {
        // The inner block ends the first career before the backend restarts. What the second half
        // needs, the printed profile and the id, is declared outside it.
        Career career(backend.CareerOptions("career-thirty"));
        std::string error;
        ASSERT_TRUE(career.Login(error)) << error;
        for (int round = 1; round <= 30; ++round) {
            auto line = career.PlayRound(error);
            ASSERT_TRUE(line) << "round " << round << ": " << error;
            EXPECT_EQ((*line)["round"], round);
        }
        printed = career.ProfileJson();
        id = printed["id"];
        // The level to reach is read from the game data, so the check follows that data instead of
        // a fixed number.
        const City* second = GameDataManager::GetCityByDisplayIndex(2);
        ASSERT_NE(second, nullptr);
        EXPECT_GE(printed["level"].get<int>(), second->LevelNeeded);
        EXPECT_GE(printed["cities_unlocked"].size(), 2u);
    }
    backend.Restart();
    Career again(backend.CareerOptions("career-thirty"));
    std::string error;
    ASSERT_TRUE(again.Login(error)) << error;
    // Both sides are ordered_json, whose objects compare in order, so the sequence of members has
    // to match as well as their values.
    EXPECT_EQ(again.ProfileJson(), printed);
    // Taken before FetchProfile clears the cache and loads another object to compare with.
    const ValueMap stored = Global::CurrentUserData().StoredFields();
    auto fetched = FetchProfile(again, id);
    ASSERT_NE(fetched, nullptr);
    EXPECT_TRUE(fetched->StoredFields() == stored);
}

// Follows one new player through two rounds: the first must be the free tutorial and be stored as
// finished, the second an ordinary paid one.
TEST_F(CareerTest, AFreshPlayerPlaysTheTutorialRoundFirstThenTheCareerGoesOn) {
    LiveBackend backend;
    Career career(backend.CareerOptions("career-tutorial"));
    std::string error;
    ASSERT_TRUE(career.Login(error)) << error;
    EXPECT_FALSE(career.ProfileJson()["tutorial_finished"].get<bool>());
    const int chips = Global::CurrentUserData().GetChips();
    auto first = career.PlayRound(error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ((*first)["tutorial"], true);
    EXPECT_EQ((*first)["cards"], 1);
    EXPECT_EQ((*first)["cost"], 0) << "the tutorial round is free";
    EXPECT_GE((*first)["bingos"].get<int>(), 1);
    // With a cost of 0 the balance can stay equal or grow by winnings, but it must not drop.
    EXPECT_GE(Global::CurrentUserData().GetChips(), chips);
    auto stored = FetchProfile(career, career.ProfileJson()["id"]);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->HasSeenFlag("finishedFTUI")) << "finished, and so stored";
    auto second = career.PlayRound(error);
    ASSERT_TRUE(second) << error;
    // Later rounds leave the key out instead of setting it to false, so its presence is what
    // counts.
    EXPECT_FALSE(second->contains("tutorial"));
    EXPECT_GT((*second)["cost"].get<int>(), 0);
}

// Loads hand-made fields into a live profile, saves it, restarts the backend and compares the
// fetched profile with what was saved. The timestamps differ by one or two seconds, so fields that
// got mixed up would show.
TEST_F(CareerTest, EveryStoredFieldRoundTripsThroughTheServer) {
    LiveBackend backend;
    std::string error;
    std::string id;
    // After 2038-01-19 03:14:07 UTC, the end of 32-bit seconds.
    const int64_t after2038 = 4'102'444'800;  // 2100-01-01
    ValueMap expected;
    {
        Career career(backend.CareerOptions("stored-form"));
        ASSERT_TRUE(career.Login(error)) << error;
        UserData& profile = Global::CurrentUserData();
        id = *profile.Id;
        // Starting from the profile's own fields keeps valid values for those not replaced below.
        ValueMap data = profile.StoredFields();
        data.Set("lastRegenTime", after2038);
        ValueMap timers;
        timers.Set("watched_rewarded_ad", after2038 + 1);
        // One more than the largest signed 32-bit value, 2,147,483,647. Narrowed to 32 bits it
        // would come back negative.
        timers.Set("upgrade_app_prompt", int64_t{2'147'483'648});
        data.Set("timers", Value(timers));
        ValueMap achievement;
        achievement.Set("unlocked", true);
        achievement.Set("value", 12.0);
        ValueMap achievements;
        achievements.Set("first_daubs", Value(achievement));
        data.Set("achievements", Value(achievements));
        ValueMap collections;
        collections.Set("san_francisco", true);
        data.Set("collections", Value(collections));
        ValueMap gift;
        gift.Set("type", "gift");
        gift.Set("message", "Happy daubing");
        gift.Set("giftId", "g1");
        data.Set("gifts", Value(ValueList{Value(gift)}));
        ValueMap botUser;
        botUser.Set("name", "Ada Lovelace");
        botUser.Set("picUrl", "");
        botUser.Set("lastLoginTime", after2038);
        botUser.Set("lastNudge", int64_t{0});
        botUser.Set("numNormalPowerups", 12);
        botUser.Set("numElitePowerups", 0);
        botUser.Set("isSocialBotUser", true);
        ValueMap botGame;
        botGame.Set("user", Value(botUser));
        botGame.Set("startTime", after2038 + 2);
        data.Set("botGames", Value(ValueList{Value(botGame)}));
        data.Set("chipBonusVersion", 55);
        profile.Load(data);
        // Checked before the save, because a profile whose load failed is not sent to the server
        // and the rest of the test would prove nothing.
        ASSERT_FALSE(profile.LoadFailed());
        EXPECT_EQ(profile.GetLastRegenTime(), after2038);
        // Written straight into ObjectData after Load, past the typed fields. The end of the test
        // looks it up there again, since a member the client does not know must not get lost in a
        // save.
        profile.ObjectData.Set("futureMember", "kept as the server sent it");
        profile.MarkDirty();
        profile.Save();
        // The save has to be answered before the block ends, or the career would be destroyed with
        // the request still under way.
        ASSERT_TRUE(career.RunUntil(Career::TransactionsIdle, error)) << error;
        // Read after the save has settled, so it includes any change made by saving.
        expected = profile.StoredFields();
    }

    backend.Restart();
    Career again(backend.CareerOptions("stored-form"));
    ASSERT_TRUE(again.Login(error)) << error;
    auto fetched = FetchProfile(again, id);
    ASSERT_NE(fetched, nullptr);
    // Compared as JSON text, so a mismatch prints both forms.
    EXPECT_EQ(ToJsonText(Value(fetched->StoredFields())), ToJsonText(Value(expected)));
    EXPECT_EQ(fetched->GetTimeStamp("watched_rewarded_ad"), after2038 + 1);
    EXPECT_EQ(fetched->GetTimeStamp("upgrade_app_prompt"), int64_t{2'147'483'648});
    // Guards the element access on the next lines.
    ASSERT_EQ(fetched->BotGames.size(), 1u);
    EXPECT_EQ(fetched->BotGames[0].StartTime, after2038 + 2);
    EXPECT_EQ(fetched->BotGames[0].User.LastLoginTime, after2038);
    const Value* future = fetched->ObjectData.Find("futureMember");
    ASSERT_NE(future, nullptr);
    EXPECT_EQ(*future, Value("kept as the server sent it"));
}

// Stores an inventory of the wrong type, then logs in again. The login must fail with a logged
// error, and saving the half-read profile must leave the server's copy alone.
TEST_F(CareerTest, ADamagedStoredProfileIsReportedAndNeverWrittenBack) {
    LiveBackend backend;
    std::string error;
    std::string id;
    {
        Career career(backend.CareerOptions("damaged"));
        ASSERT_TRUE(career.Login(error)) << error;
        UserData& profile = Global::CurrentUserData();
        id = *profile.Id;
        // Another client wrote an inventory that is not a map.
        profile.ObjectData.Set("inventory", "seven keys");
        profile.MarkDirty();
        // The qualified name calls the base class's Save instead of UserData's own, and the text
        // set above reaches the server as it is.
        profile.ObjectBase::Save(nullptr);
        ASSERT_TRUE(career.RunUntil(Career::TransactionsIdle, error)) << error;
    }
    Career again(backend.CareerOptions("damaged"));
    EXPECT_FALSE(again.Login(error));
    EXPECT_TRUE(log.Contains("[USER_DATA] Error invalid Inventory data type: text"));
    // The profile that failed to load is still in the cache under its class and id, which is how
    // the test gets hold of it after the failed login.
    auto damaged = std::dynamic_pointer_cast<UserData>(
        Cache::GetObject(ObjectBase::GetCacheKey(UserData::CLASS_NAME, id)));
    ASSERT_NE(damaged, nullptr);
    EXPECT_TRUE(damaged->LoadFailed());
    // Marked as changed first, so a Save that sends nothing cannot be put down to there being
    // nothing to save.
    damaged->MarkDirty();
    damaged->Save();
    EXPECT_TRUE(Career::TransactionsIdle()) << "nothing is sent";
    // The object is delivered even though its inventory is invalid, so the raw ObjectData can
    // still be read.
    auto fetched = FetchProfile(again, id);
    ASSERT_NE(fetched, nullptr);
    const Value* inventory = fetched->ObjectData.Find("inventory");
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(*inventory, Value("seven keys")) << "the stored form is left as it was";
}

// Runs the game executable as a child process, kills it as soon as it has printed its first round,
// and logs in as the same player to compare the stored profile with the printed one.
TEST_F(CareerTest, AGameKilledRightAfterARoundKeepsTheRoundOnTheServer) {
    LiveBackend backend;
    const std::string url = backend.BaseUrl();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The backend already has threads running here, so between fork and exec the child makes plain
    // system calls only. A lock held by another thread at the fork would never be released in the
    // child.
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        // Standard output is now the child's one write end, so the pipe closes when the game
        // exits.
        close(out[1]);
        execl(KESTRIX_GAME_EXECUTABLE, KESTRIX_GAME_EXECUTABLE, "--headless", "--autoplay",
              "--rounds", "1", "--seed", "3", "--server", url.c_str(), "--player", "killed-game",
              "--content", KESTRIX_CONTENT_FILE, static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit skips the exit handlers and buffered output
        // inherited from the test process.
        _exit(127);
    }
    // While the parent held a write end, a game that died without printing would never show up as
    // end of file.
    close(out[1]);
    const std::string line = Testing::FirstLineOf(out[0], 120);
    kill(pid, SIGKILL);  // no chance to save anything more on the way out
    int status = 0;
    // Reaps the child and makes sure it is gone before the same player logs in below.
    waitpid(pid, &status, 0);
    close(out[0]);
    // The checks come after the kill and the wait, so a failure here leaves no game running.
    ASSERT_FALSE(line.empty()) << "the game printed no round";
    const Json round = Json::parse(line);
    ASSERT_EQ(round["round"], 1);

    Career career(backend.CareerOptions("killed-game"));
    std::string error;
    ASSERT_TRUE(career.Login(error)) << error;
    EXPECT_EQ(career.ProfileJson(), round["profile"]);
    // A daub count above zero shows that a round was really played, so the equal profiles are not
    // both blank.
    EXPECT_GT(Global::CurrentUserData().GetGameStat("daub"), 0);
}

}  // namespace
}  // namespace Kestrix
