// Social turns against the real backend, through the social menus: the games the
// player and the simulated opponents play are stored, read back unchanged past every
// cache, and carried on after the game is started again.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "LiveBackend.h"
#include "autoplay/SocialCareer.h"
#include "backend/Global.h"
#include "base/ValueJson.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/Cache.h"
#include "profile/UserData.h"
#include "social/Game.h"

namespace Kestrix {
namespace {

using Testing::LiveBackend;

class SocialCareerTest : public ::testing::Test {
  protected:
    SocialCareerTest() { Log::SetSink(&log); }
    ~SocialCareerTest() override {
        if (HasFailure()) {
            for (const auto& line : log.Lines()) std::cerr << line.text << "\n";
        }
        ProcessState::ResetAll();
    }

    // A career whose menus read the English string tables.
    static Career::Options Options(const LiveBackend& backend, const std::string& player) {
        Career::Options options = backend.CareerOptions(player);
        options.round.stringsDir =
            (std::filesystem::path(KESTRIX_CONTENT_FILE).parent_path() / "strings").string();
        return options;
    }

    static void PlayTurns(SocialCareer& career, int turns) {
        std::string error;
        for (int i = 0; i < turns; ++i)
            ASSERT_TRUE(career.PlayTurn(error)) << "turn " << i << ": " << error;
    }

    // The game as stored on the server now, fetched by id past every cache.
    static std::shared_ptr<Game> Fetch(SocialCareer& career, const std::string& id) {
        Cache::Clear();
        std::shared_ptr<Game> fetched;
        bool answered = false;
        ObjectBase::GetObjectById(id, Game::CLASS_NAME, false, [&](ObjectPtr object, const Error&) {
            fetched = std::dynamic_pointer_cast<Game>(object);
            answered = true;
        });
        std::string error;
        EXPECT_TRUE(career.Base().RunUntil([&] { return answered; }, error)) << error;
        return fetched;
    }

    MemoryLogSink log;
};

TEST_F(SocialCareerTest, TurnsLandInStoredGamesThatReadBackUnchanged) {
    LiveBackend backend;
    SocialCareer career(Options(backend, "social-stored"));
    std::string error;
    ASSERT_TRUE(career.Login(error)) << error;
    // Two new games, then both games' rounds 2 and 3 and the first rematch's round 1.
    PlayTurns(career, 7);
    const SocialCareer::Tally tally = career.Count();
    EXPECT_EQ(tally.games, 2);
    EXPECT_GE(tally.matchesWon + tally.matchesLost, 1);

    std::vector<std::pair<std::string, std::string>> forms;  // id, stored form
    for (const auto& game : Global::CurrentUserData().GetGames()) {
        ASSERT_TRUE(game->Id);
        EXPECT_FALSE(game->IsDirty());
        forms.emplace_back(*game->Id, ToJsonText(Value(game->ToStoredForm())));
    }
    ASSERT_EQ(forms.size(), 2u);
    for (const auto& [id, form] : forms) {
        SCOPED_TRACE(id);
        auto fetched = Fetch(career, id);
        ASSERT_NE(fetched, nullptr);
        EXPECT_FALSE(fetched->LoadFailed());
        EXPECT_EQ(ToJsonText(Value(fetched->ToStoredForm())), form);
    }
    for (const auto& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(SocialCareerTest, GamesCarryOnAfterTheGameIsStartedAgain) {
    LiveBackend backend;
    SocialCareer::Tally before;
    {
        SocialCareer career(Options(backend, "social-again"));
        std::string error;
        ASSERT_TRUE(career.Login(error)) << error;
        PlayTurns(career, 4);
        before = career.Count();
    }
    backend.Restart();
    Cache::Clear();
    SocialCareer career(Options(backend, "social-again"));
    // The game stayed closed for as long as the first run's clock had run ahead, and
    // a day more.
    career.GameClock().Skip(4 * SocialBotUser::HOUR_AND_HALF + 86400);
    std::string error;
    ASSERT_TRUE(career.Login(error)) << error;
    PlayTurns(career, 3);
    const SocialCareer::Tally after = career.Count();
    EXPECT_EQ(after.games, before.games);  // the same two games, played on
    EXPECT_GE(after.matchesWon + after.matchesLost, 1);
    for (const auto& game : Global::CurrentUserData().GetGames()) {
        // Rounds 2 and 3 of the first match have been played on both sides since.
        const Match& first =
            game->OldMatches.empty() ? game->CurrentMatch : game->OldMatches.front();
        EXPECT_NE(first.Rounds[1].Scores[game->GetOtherPlayerInd()], Round::NOT_PLAYED);
    }
}

}  // namespace
}  // namespace Kestrix
