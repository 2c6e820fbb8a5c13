#pragma once
// MatchList: what the social menu shows of the player's games, without drawing it —
// the three lists (your turn, their turn, completed) with their row positions, idle
// completed games to drop, the score rows and win record of the head-to-head view,
// and the friendly elapsed-time texts ("social" strings).
//
// Main thread only (the texts come from the registered Localization).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kestrix {

class Game;
class Round;

class MatchList {
  public:
    enum class PlayerListType { YourTurn = 0, TheirTurn = 1, Completed = 2 };
    enum class PlayerListButtonListPosition { Single = 0, Top = 1, Middle = 2, Bottom = 3 };

    using Games = std::vector<std::shared_ptr<Game>>;
    struct Lists {
        Games YourTurn, TheirTurn, Completed;
        Games Expired;  // completed and idle for longer than Game::EXPIRATION_TIME
        const Games& Of(PlayerListType type) const;
    };

    // The turn label a side of a score row shows: the player's own turn (a call to
    // play), or the opponent's (a wait, not an error).
    enum class TurnLabel { None, Yours, Theirs };

    // One score row of the head-to-head view.
    struct StatsRow {
        std::string RoundNumber;
        std::array<std::string, 2> Texts;  // per side
        std::array<TurnLabel, 2> Turn{};   // per side: which turn label Texts holds
        std::array<bool, 2> IndicatorOn{};
    };

    // Sorts `games` into the lists at `now` (UTC seconds), each newest action first.
    static Lists SortIntoLists(const Games& games, int64_t now);
    static PlayerListButtonListPosition PositionOf(size_t index, size_t count);

    // Row `roundNum` (from 1) showing `round` of `game`'s current match. The first row
    // without both scores is the current round (`currentRoundFound` is set); later
    // rows without both scores stay empty.
    static StatsRow PopulateRow(Game& game, const Round& round, int roundNum,
                                bool& currentRoundFound);
    // "Winning 2 - 1" and the like; none while neither side has won a match.
    static std::optional<std::string> WinRecordText(Game& game);

    // "Just now", "5 minutes ago", "1 day ago", "Over a week ago", ...
    static std::string GetFriendlyEllapsedTimeString(int64_t seconds);
    // A duration as "hh:mm:ss", or "hh:mm" without seconds.
    static std::string TimeStampToString(int64_t seconds, bool includeSeconds);

    static constexpr int64_t ONE_WEEK = 7;    // days
    static constexpr int64_t TWO_WEEKS = 14;  // days
    // The label, a blank (which the label texts do not carry), matches won and lost.
    static constexpr const char* WIN_RECORD_TEMPLATE = "{0} {1} - {2}";
};

}  // namespace Kestrix
