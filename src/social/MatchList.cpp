/*
 * Works out what the social menu shows and draws nothing itself: games go in, and sorted lists,
 * row positions, score rows and display texts come out. SortIntoLists files the games, and
 * PositionOf then places an entry within a list of known length. Rows of the head-to-head view are
 * built one at a time by PopulateRow, which relies on a flag the caller carries from row to row.
 * No state is kept here between calls; wording comes from the "social" strings.
 */
#include "social/MatchList.h"

#include <algorithm>
#include <cstdio>

#include "social/Game.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

std::string Text(const char* id, const std::string& number = "") {
    if (number.empty()) return Localization::Get("social", id);
    return Localization::Get("social", id, {{"{number}", number}});
}

// The sort is stable, so games with equal last action times keep the order they came in.
void NewestFirst(MatchList::Games& games) {
    std::stable_sort(games.begin(), games.end(), [](const auto& a, const auto& b) {
        return a->GetLastActionTime() > b->GetLastActionTime();
    });
}

}  // namespace

const MatchList::Games& MatchList::Lists::Of(PlayerListType type) const {
    switch (type) {
        case PlayerListType::YourTurn:
            return YourTurn;
        case PlayerListType::TheirTurn:
            return TheirTurn;
        default:
            return Completed;
    }
}

// Null entries are skipped. Expired is the one list left unsorted, in input order.
MatchList::Lists MatchList::SortIntoLists(const Games& games, int64_t now) {
    Lists lists;
    for (const auto& game : games) {
        if (!game) continue;
        if (game->IsCompleted()) {
            // The limit itself still counts as completed: idle for exactly 1209600 seconds stays
            // listed, one second more expires.
            const bool idle = now - game->GetLastActionTime() > Game::EXPIRATION_TIME;
            (idle ? lists.Expired : lists.Completed).push_back(game);
        } else if (game->GetCurrentPlayerIsActive()) {
            lists.YourTurn.push_back(game);
        } else {
            lists.TheirTurn.push_back(game);
        }
    }
    NewestFirst(lists.YourTurn);
    NewestFirst(lists.TheirTurn);
    NewestFirst(lists.Completed);
    return lists;
}

MatchList::PlayerListButtonListPosition MatchList::PositionOf(size_t index, size_t count) {
    // Tested first because a lone entry also has index 0 and would otherwise come out as Top.
    if (count == 1) return PlayerListButtonListPosition::Single;
    if (index == 0) return PlayerListButtonListPosition::Top;
    if (index + 1 == count) return PlayerListButtonListPosition::Bottom;
    return PlayerListButtonListPosition::Middle;
}

// Call it for the rounds in order, with one flag that starts false for the whole match; the flag
// is what keeps rows after the current round empty.
MatchList::StatsRow MatchList::PopulateRow(Game& game, const Round& round, int roundNum,
                                           bool& currentRoundFound) {
    StatsRow row;
    row.RoundNumber = std::to_string(roundNum);
    const auto& scores = round.Scores;
    if (round.IsComplete()) {
        for (int side = 0; side < 2; ++side) {
            row.Texts[side] = Localization::FormatNumber(scores[side]);
            // A tie lights both sides. A forfeit is stored as -2 and counts as a score, so 120
            // against -2 lights only the first side.
            row.IndicatorOn[side] = scores[side] >= scores[1 - side];
        }
    } else if (!currentRoundFound) {
        currentRoundFound = true;
        const int32_t current = game.GetCurrentPlayerInd();
        for (int side = 0; side < 2; ++side) {
            // `ActivePlayer` can be negative (BOTH_PLAYERS, NEITHER_PLAYER); then no side matches
            // and only recorded scores appear.
            if (side == game.ActivePlayer) {
                const bool mine = side == current;
                row.Texts[side] = Text(mine ? "your_turn" : "their_turn");
                row.Turn[side] = mine ? TurnLabel::Yours : TurnLabel::Theirs;
            } else if (round.HasScore(side)) {
                row.Texts[side] = Localization::FormatNumber(scores[side]);
            }
        }
    }
    // Runs last so that it replaces a "-2" formatted above as a number, and it applies to later
    // rows too.
    for (int side = 0; side < 2; ++side)
        if (scores[side] == Game::FORFEIT_SCORE) row.Texts[side] = Text("forfeit");
    return row;
}

std::optional<std::string> MatchList::WinRecordText(Game& game) {
    const int32_t won = game.GetWinRecord(game.GetCurrentPlayerInd());
    const int32_t lost = game.GetWinRecord(game.GetOtherPlayerInd());
    if (won <= 0 && lost <= 0) return std::nullopt;
    const char* label = won > lost ? "winning" : won < lost ? "losing" : "tied";
    // WIN_RECORD_TEMPLATE
    return Text(label) + " " + std::to_string(won) + " - " + std::to_string(lost);
}

// The largest unit that fits wins and the rest is dropped: 7500 seconds give d = 0, h = 2, m = 5
// and read as 2 hours. Negative input falls through to "just_now".
std::string MatchList::GetFriendlyEllapsedTimeString(int64_t s) {
    const int64_t d = s / 86400;
    const int64_t h = s / 3600 - 24 * d;
    const int64_t m = s / 60 - 60 * (s / 3600);
    if (d >= ONE_WEEK) return Text(d < TWO_WEEKS ? "1_week_ago" : "over_a_week");
    if (s >= 86400) return d == 1 ? Text("1_day_ago") : Text("days_ago", std::to_string(d));
    if (h > 0) return h == 1 ? Text("1_hour_ago") : Text("hours_ago", std::to_string(h));
    if (m > 0) return m == 1 ? Text("1_minute_ago") : Text("minutes_ago", std::to_string(m));
    return Text("just_now");
}

// Negative durations show as zero. Hours do not wrap at a day: 90000 seconds give "25:00:00", or
// "25:00" without seconds.
std::string MatchList::TimeStampToString(int64_t seconds, bool includeSeconds) {
    const int64_t s = std::max<int64_t>(0, seconds);
    char text[32];
    if (includeSeconds) {
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    } else {
        std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60));
    }
    return text;
}

}  // namespace Kestrix
