// What the social menu lists and says: games grouped by whose turn it is, newest
// first, idle completed games dropped; score rows; the elapsed-time texts.
#include <gtest/gtest.h>

#include "social/MatchList.h"
#include "social/SocialWorld.h"

namespace Kestrix {
namespace {

using Testing::SocialWorldTest;
using Position = MatchList::PlayerListButtonListPosition;

class MatchListTest : public SocialWorldTest {
  protected:
    // A game whose last action was `ago` seconds before now.
    std::shared_ptr<Game> GameActedAgo(int64_t ago, int32_t activePlayer, bool completed = false) {
        auto game = NewGame();
        game->CurrentMatch.Rounds[0].Scores = {100, -1};
        // Only the first player gets an action time, so the game's age rests on that one entry. It
        // comes from the same clock whose time the test later hands to SortIntoLists.
        game->CurrentMatch.Rounds[0].ActionTimes = {platform.clock.NowUtcSeconds() - ago, -1};
        game->ActivePlayer = activePlayer;
        if (completed) game->ResignFromGame(nullptr);
        return game;
    }
};

TEST_F(MatchListTest, GamesAreGroupedByWhoseTurnNewestFirstAndIdleCompletedOnesDropped) {
    const int64_t day = 86400;
    auto mineOld = GameActedAgo(3 * day, 0);
    auto mineNew = GameActedAgo(60, 0);
    auto mineMid = GameActedAgo(day, Game::BOTH_PLAYERS);
    auto theirs = GameActedAgo(2 * day, 1);
    auto recent = GameActedAgo(13 * day, 1, true);
    auto expired = GameActedAgo(15 * day, 1, true);
    // The input is neither grouped nor in order of age: mineOld (3 days) comes before mineNew (60
    // seconds), so a list that merely kept the input order would fail. A game open to both players
    // counts as the player's own turn. The completed games are 13 and 15 days old, one on each
    // side of the limit.
    const auto lists = MatchList::SortIntoLists(
        {mineOld, theirs, expired, mineNew, recent, mineMid}, platform.clock.NowUtcSeconds());
    EXPECT_EQ(lists.YourTurn, (MatchList::Games{mineNew, mineMid, mineOld}));
    EXPECT_EQ(lists.TheirTurn, (MatchList::Games{theirs}));
    EXPECT_EQ(lists.Completed, (MatchList::Games{recent}));
    EXPECT_EQ(lists.Expired, (MatchList::Games{expired}));
}

// The index counts from zero and the second argument is the number of rows. A lone row is Single,
// not Top, and the last index gives Bottom whatever the length: index 1 is Middle of three rows
// but Bottom of two.
TEST_F(MatchListTest, RowPositions) {
    EXPECT_EQ(MatchList::PositionOf(0, 1), Position::Single);
    EXPECT_EQ(MatchList::PositionOf(0, 3), Position::Top);
    EXPECT_EQ(MatchList::PositionOf(1, 3), Position::Middle);
    EXPECT_EQ(MatchList::PositionOf(2, 3), Position::Bottom);
    EXPECT_EQ(MatchList::PositionOf(1, 2), Position::Bottom);
}

TEST_F(MatchListTest, ScoreRowsShowScoresTurnsAndForfeits) {
    auto game = NewGame();
    auto& rounds = game->CurrentMatch.Rounds;
    // A score of -2 reads as a forfeit and -1 as a turn still to be played. The 80 beats the
    // forfeit, so only the second indicator lights.
    rounds[0].Scores = {-2, 80};
    rounds[1].Scores = {120, -1};
    game->ActivePlayer = 1;
    bool found = false;
    const auto first = MatchList::PopulateRow(*game, rounds[0], 1, found);
    EXPECT_EQ(first.Texts, (std::array<std::string, 2>{"Forfeit", "80"}));
    EXPECT_EQ(first.IndicatorOn, (std::array<bool, 2>{false, true}));
    const auto second = MatchList::PopulateRow(*game, rounds[1], 2, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(second.Texts, (std::array<std::string, 2>{"120", "Their turn"}));
    EXPECT_EQ(second.Turn[0], MatchList::TurnLabel::None);
    EXPECT_EQ(second.Turn[1], MatchList::TurnLabel::Theirs);
    const auto third = MatchList::PopulateRow(*game, rounds[2], 3, found);
    EXPECT_EQ(third.Texts, (std::array<std::string, 2>{"", ""}));
    EXPECT_EQ(third.RoundNumber, "3");

    rounds[1].Scores = {-1, -1};
    game->ActivePlayer = 0;
    // The calls above left the flag true. Clearing it lets this row be the first to show a pending
    // turn again.
    found = false;
    EXPECT_EQ(MatchList::PopulateRow(*game, rounds[1], 2, found).Texts[0], "Your turn");
    // A tie lights both indicators.
    rounds[1].Scores = {300, 300};
    EXPECT_EQ(MatchList::PopulateRow(*game, rounds[1], 2, found).IndicatorOn,
              (std::array<bool, 2>{true, true}));
}

TEST_F(MatchListTest, WinRecordAppearsOnceAMatchHasBeenWon) {
    auto game = NewGame();
    EXPECT_FALSE(MatchList::WinRecordText(*game));
    for (auto scores : {std::pair{500, 100}, std::pair{100, 500}, std::pair{100, 500}}) {
        // Scores go in before StartNextMatch, which closes the match they decide. One win and then
        // two losses give "Losing 1 - 2", the player's own wins first.
        for (Round& round : game->CurrentMatch.Rounds) round.Scores = {scores.first, scores.second};
        game->StartNextMatch();
    }
    EXPECT_EQ(MatchList::WinRecordText(*game), "Losing 1 - 2");
}

TEST_F(MatchListTest, ElapsedTimeTexts) {
    struct Case {
        int64_t seconds;
        const char* text;
    };
    // Values sit on both sides of each change of unit, and parts of a unit are cut off, not
    // rounded: 3599 seconds is 59 minutes and 59 seconds, and reads as 59 minutes. Exactly seven
    // days still has a text of its own.
    const std::vector<Case> cases{
        {0, "Just now"},           {59, "Just now"},
        {60, "1 minute ago"},      {3599, "59 minutes ago"},
        {3600, "1 hour ago"},      {86399, "23 hours ago"},
        {86400, "1 day ago"},      {2 * 86400 + 5, "2 days ago"},
        {7 * 86400, "1 week ago"}, {20 * 86400, "Over a week ago"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchList::GetFriendlyEllapsedTimeString(c.seconds), c.text) << c.seconds;
    // The flag adds the seconds. Without it the 9 seconds are dropped, and hours and minutes keep
    // two digits.
    EXPECT_EQ(MatchList::TimeStampToString(3 * 3600 + 7 * 60 + 9, true), "03:07:09");
    EXPECT_EQ(MatchList::TimeStampToString(3 * 3600 + 7 * 60 + 9, false), "03:07");
}

}  // namespace
}  // namespace Kestrix
