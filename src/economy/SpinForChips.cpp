/*
 * Runs the slot machine's rules and the free spin's clock; the reels here are only numbers for a
 * screen to show. OnClickSpin draws the outcome first and then starts the reels towards it;
 * Advance moves them step by step and, once all have stopped, calls CheckForWin, which pays out
 * and saves the profile. _spinning is set for that whole time and blocks another spin or the
 * purchase of one. FreeSpinClock needs just the profile, and ClaimIfReady relies on SecondsLeft to
 * tell whether a spin is due.
 */
#include "economy/SpinForChips.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "backend/Global.h"
#include "base/AppEvent.h"
#include "economy/EconomyDialogs.h"
#include "economy/StoreManager.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "profile/UserData.h"
#include "ui/AudioEngine.h"
#include "ui/Localization.h"
#include "ui/PopupManager.h"

namespace Kestrix {
namespace {

// A win has to be above this: 30 chips queue no popup, 40 can.
constexpr int32_t REVIEW_CHIPS = 30;

void PlaySound(const std::string& name, bool loop = false) {
    if (auto* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect(name, !loop, loop);
}

// Queues one or two popups for the main menu. Their functions run later, when the popup manager
// calls them, so showing and accepting the review dialog are reported then and not here.
void QueueReviewPopups() {
    PopupManager::Options rating;
    rating.Name = PopupManager::FREE_SPIN_WITH_RATING;
    rating.Once = true;
    rating.Delay = PopupManager::DAY_IN_SECONDS;
    PopupManager::QueueWithOptions(PopupManager::PopupGroup::MAIN_MENU, rating, [] {
        AppEvent::Instance().ReviewDialogPopped();
        EconomyDialogs::Show(CatalogueDialog(DialogScreenType::RateAppFreeSpin, {}, [] {
            AppEvent::Instance().ReviewDialogAccepted();
            Global::RedirectToAppStoreRatings();
        }));
    });
    const Device* device = Device::TryInstance();
    // Without a device, or in a language other than English, the rating popup stays the only one.
    if (!device || device->Language() != "en") return;
    PopupManager::Options plusOne = rating;
    plusOne.Name = PopupManager::GOOGLE_PLUS_ONE_DIALOG;
    PopupManager::QueueWithOptions(PopupManager::PopupGroup::MAIN_MENU, plusOne, [] {
        EconomyDialogs::Show(CatalogueDialog(DialogScreenType::GooglePlusOne, "dialog_google",
                                             [] { Global::RedirectToAppStoreRatings(); }));
    });
}

}  // namespace

// The position in this list is the symbol's number throughout: in SymbolIndex, in the reels'
// stacks and in the sprite lists that EconomyTemplates fills. The names have to equal the Symbol
// texts of the slot machine's table, ".png" included, or OnClickSpin refuses the row.
const std::array<const char*, 9> SpinForChips::SYMBOL_SPRITE_NAMES = {
    "slots/10_chip_icon.png", "slots/20_chip_icon.png",      "slots/30_chip_icon.png",
    "slots/40_chip_icon.png", "slots/50_chip_icon.png",      "slots/free_spin_icon.png",
    "slots/keys_icon.png",    "slots/elite_powers_icon.png", "slots/powers_icon.png",
};

// The player's chips choose which weights the draw uses. Each limit belongs to the lower column,
// so exactly POOR_CHIPS still gives Weight.
SpinForChips::WeightColumn SpinForChips::ColumnForChips(int32_t chips) {
    if (chips <= POOR_CHIPS) return WeightColumn::Weight;
    if (chips <= MODEST_CHIPS) return WeightColumn::Weight2;
    return WeightColumn::Weight3;
}

float SpinForChips::WeightOf(const SlotMachine& row, WeightColumn column) {
    switch (column) {
        case WeightColumn::Weight:
            return row.Weight;
        case WeightColumn::Weight2:
            return row.Weight2;
        case WeightColumn::Weight3:
            return row.Weight3;
    }
    return 0;
}

// Draws a row with a chance in proportion to its weight, by subtracting the weights in turn from u
// times their total. With weights 1, 2 and 1 and u = 0.5, r starts at 2, is 1 after the first row
// and -1 after the second, which is drawn. The result is null when no row has a weight above 0;
// negative weights count as 0.
const SlotMachine* SpinForChips::DrawOutcome(const RecordMap<SlotMachine>& table,
                                             WeightColumn column, float u) {
    float total = 0;
    for (const auto& [id, row] : table) {
        if (row) total += std::max(0.0f, WeightOf(*row, column));
    }
    if (!(total > 0)) return nullptr;
    float r = std::clamp(u, 0.0f, 1.0f) * total;
    const SlotMachine* last = nullptr;
    for (const auto& [id, row] : table) {
        if (!row) continue;
        float weight = std::max(0.0f, WeightOf(*row, column));
        if (weight <= 0) continue;  // a row that cannot be drawn is never the result
        last = row.get();
        r -= weight;
        if (r <= 0) return last;
    }
    return last;  // rounding left a sliver after the last row
}

int SpinForChips::SymbolIndex(const std::string& symbol) {
    for (size_t i = 0; i < SYMBOL_SPRITE_NAMES.size(); ++i) {
        if (symbol == SYMBOL_SPRITE_NAMES[i]) return static_cast<int>(i);
    }
    return -1;
}

int SpinForChips::GetRandomSymbol(float u, int n) {
    if (n <= 0) return 0;
    // Rounding to the nearest gives the first symbol half a share and the last one and a half:
    // with n = 9, u = 0.95 gives 8.55, which rounds to 9 and is clamped to 8. This picks only the
    // filler symbols; the outcome comes from DrawOutcome.
    int index = static_cast<int>(std::nearbyint(static_cast<double>(u) * n));
    return std::clamp(index, 0, n - 1);
}

// Counts the whole symbols that pass during the reel's spin time. That time differs from reel to
// reel by SPIN_TIME_OFFSET, which staggers the stops.
int SpinForChips::ScrollSymbols(int reel) {
    return static_cast<int>(
        std::floor((SPIN_TIME + reel * SPIN_TIME_OFFSET) * SCROLL_SPEED / SYMBOL_PITCH));
}

SpinForChips::SpinForChips(UserData& profile) : _profile(profile) {}

void SpinForChips::Populate(const std::string& title) {
    _title = title.empty() ? "prompt_title" : title;
    const int n = static_cast<int>(SYMBOL_SPRITE_NAMES.size());
    for (auto& reel : _reels) {
        reel = ReelData{};
        for (int i = 0; i < NUM_SYMBOLS; ++i) {
            reel.Symbols[i] = Symbol{.StackInd = i,
                                     .SymbolIndex = GetRandomSymbol(Random::Value(), n),
                                     .Y = i * SYMBOL_PITCH + SYMBOL_OFFSET,
                                     .Blurred = false};
        }
    }
}

void SpinForChips::OnClickSpin() {
    if (_spinning) return;
    if (!_profile.HasItem(SPIN_ITEM)) {
        EconomyDialogs::Show(CatalogueDialog(DialogScreenType::MessageNoSpins, {}, [this] {
            AppEvent::Instance().BuyNewSpinDialogAccepted();
            PurchaseSpin();
        }));
        AppEvent::Instance().BuyNewSpinDialogPopped();
        return;
    }
    const SlotMachine* row = DrawOutcome(GameDataManager::GetSlotMachines(),
                                         ColumnForChips(_profile.GetChips()), Random::Value());
    // This failure and the next return before the spin item is taken, so neither costs a spin.
    if (!row) {
        Log::Error(std::string(LOG_TAG) + " The slot machine has no outcome to draw");
        return;
    }
    int symbol = SymbolIndex(row->Symbol);
    if (symbol < 0) {
        Log::Error(std::string(LOG_TAG) + " Unknown symbol " + row->Symbol + " of " + row->Id);
        return;
    }
    // A copy, so the payout does not depend on the table still holding the row when the reels
    // stop.
    _result = *row;
    for (int reel = 0; reel < NUM_REELS; ++reel) StartReel(reel, symbol);
    PlaySound("slot_spin", true);
    _spinning = true;
    _profile.RemoveItem(SPIN_ITEM, 1);
    AppEvent::Instance().SlotsSpun(row->RewardType);
}

void SpinForChips::StartReel(int index, int symbol) {
    const int n = static_cast<int>(SYMBOL_SPRITE_NAMES.size());
    const int b = ScrollSymbols(index);
    ReelData& reel = _reels[index];
    reel.SymbolStack.clear();
    for (int i = 0; i <= b; ++i) reel.SymbolStack.push_back(GetRandomSymbol(Random::Value(), n));
    // Symbols are taken from the back of the stack, so entry 1 is the last but one to come. The
    // drawn symbol goes there on every reel; b has to be at least 1 for the entry to exist.
    reel.SymbolStack[1] = symbol;
    reel.Position = b * SYMBOL_PITCH;
    reel.Running = true;
    for (int i = 0; i < NUM_SYMBOLS; ++i) {
        // The stack holds entries 0 to b, so the symbols already on the reel are numbered on from
        // there: with b = 20 they get 21, 22 and so on.
        reel.Symbols[i].StackInd = i + b + 1;
        reel.Symbols[i].Blurred = true;
    }
}

void SpinForChips::Advance(float deltaSeconds) {
    if (!_spinning) return;
    for (int index = 0; index < NUM_REELS; ++index) {
        ReelData& reel = _reels[index];
        if (!reel.Running) continue;
        reel.Position -= SCROLL_SPEED * deltaSeconds;
        bool stops = reel.Position < STOP_POSITION;
        // Held at the exact position, so the symbols' resting places do not depend on the length
        // of the last step.
        if (stops) reel.Position = STOP_POSITION;
        for (auto& symbol : reel.Symbols) {
            symbol.Y = reel.Position - symbol.StackInd * SYMBOL_PITCH + SYMBOL_OFFSET;
            // A symbol that has run out of the reel is used again for the next stack entry. The
            // size after the pop is that entry's index: of 21 entries one is taken and StackInd
            // becomes 20. The smaller index gives a larger Y, back at the start of the run.
            if (symbol.Y < RECYCLE_BELOW && !reel.SymbolStack.empty()) {
                symbol.SymbolIndex = reel.SymbolStack.back();
                reel.SymbolStack.pop_back();
                symbol.StackInd = static_cast<int>(reel.SymbolStack.size());
                symbol.Y = reel.Position - symbol.StackInd * SYMBOL_PITCH + SYMBOL_OFFSET;
            }
        }
        if (stops) {
            StopReel(reel);
            ReelStopped.Raise(index);
        }
    }
    bool running = std::ranges::any_of(_reels, [](const ReelData& r) { return r.Running; });
    if (!running) {
        // _spinning is still set while the win is paid and Won is raised, so a press made from a
        // handler starts nothing.
        CheckForWin();
        _spinning = false;
    }
}

void SpinForChips::StopReel(ReelData& reel) {
    reel.Running = false;
    PlaySound("slot_stop");
    for (auto& symbol : reel.Symbols) symbol.Blurred = false;
}

void SpinForChips::CheckForWin() {
    if (!_result) return;
    const SlotMachine& row = *_result;
    PlaySound("slot_win");
    // Ends the looping sound that OnClickSpin started.
    if (auto* audio = AudioEngine::TryInstance()) audio->StopSoundEffect("slot_spin");
    _title = UserData::GetRewardString(row.RewardType, row.RewardValue, "")
                 .value_or(row.RewardType + " " + std::to_string(row.RewardValue));
    _profile.GiveReward(row.RewardType, row.RewardValue);
    if (row.RewardType == "chips" || row.RewardType == "coins")
        AppEvent::Instance().EarnVirtualCurrency("spin", row.RewardType, row.RewardValue,
                                                 "gameplay");
    // A spin-again outcome gives a spin back and queues no popup. Otherwise the popups wait until
    // the last spin is used up and has won enough chips.
    if (row.SpinAgain) {
        _profile.AddItem(SPIN_ITEM, 1, false);
    } else if (!_profile.HasItem(SPIN_ITEM) && row.RewardType == "chips" &&
               row.RewardValue > REVIEW_CHIPS) {
        QueueReviewPopups();
    }
    _profile.MarkDirty();
    _profile.Save();
    // Raised last, so handlers find the reward given and Save already called.
    Won.Raise(row);
}

void SpinForChips::PurchaseSpin() {
    if (_spinning) return;
    EconomyDialogs::Show(CatalogueDialog(DialogScreenType::Loading));
    // The loading dialog is requested before this call, because the callback closes it. The
    // callback captures nothing, so it does not need the machine to exist any more when the answer
    // comes.
    StoreManager::Purchase(SPIN_PRODUCT, [](bool succeeded, const std::string& name) {
        EconomyDialogs::Close(DialogScreenType::Loading);
        Log::Info(std::string(LOG_TAG) + " Purchase (" + name + ") was " +
                  (succeeded ? "successful!" : "failed!"));
    });
}

// Zero means that a spin is ready. This is more than a read: a last time in the future, as after
// the clock was set back, is first reset in the profile.
int64_t FreeSpinClock::SecondsLeft(UserData& profile) {
    const int64_t now = DateUtil::GetUTCTimeStampInSeconds();
    if (profile.GetLastRegenTime() > now) {
        Log::Warning(std::string(SpinForChips::LOG_TAG) +
                     " The free spin's last time lies in the future; counting from now");
        profile.ResetLastRegenTime();
    }
    return std::max<int64_t>(0, profile.GetNextRegenTime() - now);
}

// Below an hour it gives minutes and seconds, 307 as "5:07"; from 3600 on, hours and minutes in
// the localized pattern. Negative input counts as 0.
std::string FreeSpinClock::Format(int64_t seconds) {
    const int64_t left = std::max<int64_t>(0, seconds);
    if (left < 3600) {
        char text[16];
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(left / 60),
                      static_cast<long long>(left % 60));
        return text;
    }
    // Minutes rounded up, so the hour's last minute does not read as a whole hour less.
    const int64_t minutes = (left + 59) / 60;
    // 7141 to 7200 seconds all make 120 minutes, shown as 2 hours and 0 minutes.
    return Localization::Get("menu", "hours_minutes",
                             {{"{hours}", Localization::FormatNumber(minutes / 60)},
                              {"{minutes}", std::to_string(minutes % 60)}});
}

bool FreeSpinClock::ClaimIfReady(UserData& profile) {
    if (SecondsLeft(profile) > 0) return false;
    profile.ClaimRegenReward();
    return true;
}

}  // namespace Kestrix
