/*
 * Charges for a social turn and decides what the player sees before the round starts. Pay checks
 * the chips, picks a reminder and holds the fee; GiveUp settles that fee when the round is not
 * started.
 */
#include "social/SocialTurn.h"

#include "base/AppEvent.h"
#include "gamedata/GameDataManager.h"
#include "profile/UserData.h"
#include "social/Game.h"

namespace Kestrix {

int32_t SocialTurn::Cost() {
    return GameDataManager::GetGlobal<int32_t>("online_round_cost", 5);
}

SocialTurn::Outcome SocialTurn::Pay(UserData& profile) {
    const int32_t cost = Cost();
    // Comes before any change, so a refused turn sets no reminder flag and holds no fee.
    if (profile.GetChips() < cost) return Outcome::NeedChips;
    const Outcome outcome = ConditionallyRemind(profile);
    if (cost > 0) {
        profile.HoldTurnFee(cost);
        AppEvent::Instance().SpendVirtualCurrency("social_game", "chips", cost);
    }
    // The held fee is not stored yet; a reminder's flag is, so it is not shown again.
    if (outcome != Outcome::Start) profile.SaveIfChanged();
    return outcome;
}

// At most one reminder per paid turn: a player with neither item gets power-ups first, keys on the
// next turn, then Start.
SocialTurn::Outcome SocialTurn::ConditionallyRemind(UserData& profile) {
    if (profile.GetNumPowerups(false) == 0 && !profile.HasSeenFlag(POWERUP_REMINDER_FLAG)) {
        profile.SetSeenFlag(POWERUP_REMINDER_FLAG);
        return Outcome::NoPowerupsReminder;
    }
    if (profile.GetItemCount("key") == 0 && !profile.HasSeenFlag(KEYS_REMINDER_FLAG)) {
        profile.SetSeenFlag(KEYS_REMINDER_FLAG);
        return Outcome::NoKeysReminder;
    }
    return Outcome::Start;
}

void SocialTurn::GiveUp(UserData& profile) {
    // Settled before saving so that this save carries the spent fee.
    profile.SettleTurnFee();
    profile.Save();
}

SocialTurn::Outcome SocialTurn::PlayNow(Game& game, UserData& profile) {
    // The next match opens before payment, so it is open even when Pay answers NeedChips.
    if (game.IsMatchComplete()) game.StartNextMatch();
    return Pay(profile);
}

}  // namespace Kestrix
