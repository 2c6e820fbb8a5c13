#pragma once
// SocialTurn: paying for a social turn before its round starts — the chip cost (the
// global "online_round_cost"), then the one-time reminders of a player who owns no
// power-ups or no keys. The caller shows what the result names (the spin-or-shop flow,
// a reminder dialog) or starts the round with NewGame(2, game).
//
// Main thread only.
#include <cstdint>

namespace Kestrix {

class Game;
class UserData;

class SocialTurn {
  public:
    static constexpr const char* POWERUP_REMINDER_FLAG = "start_game_powerup_reminder";
    static constexpr const char* KEYS_REMINDER_FLAG = "start_game_keys_reminder";

    enum class Outcome {
        NeedChips,           // too few chips: nothing charged; show the spin or the shop
        NoPowerupsReminder,  // paid; offer the power-up shop first (cancel starts)
        NoKeysReminder,      // paid; offer the key shop first (cancel starts)
        Start,               // paid; start the round
    };

    static int32_t Cost();
    // Charges the turn's chips to `profile` and tells what comes next. Each reminder is
    // offered once per player (its seen flag is set and saved here). The fee is held
    // (UserData::HoldTurnFee) until the turn's score is stored or GiveUp.
    static Outcome Pay(UserData& profile);
    // The paid turn is left before its round starts (a reminder's shop, or the
    // reminder closed): its fee stays spent, and a later start pays again.
    static void GiveUp(UserData& profile);
    // The play-now button: a complete match first opens the next one.
    static Outcome PlayNow(Game& game, UserData& profile);

  private:
    // The first reminder due (its seen flag set), else Start.
    static Outcome ConditionallyRemind(UserData& profile);
};

}  // namespace Kestrix
