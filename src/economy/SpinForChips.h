#pragma once
// SpinForChips: the slot machine's rules, apart from its dialog's pictures. The outcome is
// drawn before the reels move, by weight, from the column that the player's chips choose;
// the three reels then scroll stacks of filler symbols and land on the drawn symbol one
// after the other, and the reward is given when the last one stops.
//
// FreeSpinClock: the free spin's countdown for the main menu's button.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gamedata/GameDataManager.h"
#include "gamedata/SlotMachine.h"
#include "platform/Event.h"

namespace Kestrix {

class UserData;

class SpinForChips {
  public:
    static constexpr const char* LOG_TAG = "[SpinForChips]";
    static constexpr int NUM_REELS = 3;
    static constexpr int NUM_SYMBOLS = 4;
    static constexpr float SYMBOL_SIZE = 143;
    static constexpr float SYMBOL_HEIGHT_BLUR = 364;
    static constexpr float SYMBOL_PITCH = 155;
    static constexpr float REEL_PITCH = 178;  // REEL_WIDTH + REEL_PADDING
    static constexpr float SCROLL_SPEED = 1800;
    static constexpr int SPIN_TIME = 3;
    static constexpr int SPIN_TIME_OFFSET = 1;
    static constexpr float STOP_POSITION = 459;
    static constexpr float SYMBOL_OFFSET = 71.5f;  // a symbol's centre above its slot
    static constexpr float RECYCLE_BELOW = 77.5f;  // a symbol lower than this takes the next one
    // Chips at or below these choose "weight" and "weight_2"; more choose "weight_3".
    static constexpr int32_t POOR_CHIPS = 10;
    static constexpr int32_t MODEST_CHIPS = 30;
    static constexpr const char* SPIN_ITEM = "spin";
    static constexpr const char* SPIN_PRODUCT = "1_spin";
    static const std::array<const char*, 9> SYMBOL_SPRITE_NAMES;

    enum class WeightColumn { Weight, Weight2, Weight3 };

    struct Symbol {
        int StackInd = 0;
        int SymbolIndex = 0;
        float Y = 0;  // where the image sits
        bool Blurred = false;
    };
    struct ReelData {
        bool Running = false;
        std::vector<int> SymbolStack;
        float Position = 0;
        std::array<Symbol, NUM_SYMBOLS> Symbols{};
    };

    static WeightColumn ColumnForChips(int32_t chips);
    static float WeightOf(const SlotMachine& row, WeightColumn column);
    // The row that r = u × total falls on, walking the table in order (u in [0, 1]); none
    // when the column's weights add up to nothing.
    static const SlotMachine* DrawOutcome(const RecordMap<SlotMachine>& table, WeightColumn column,
                                          float u);
    // The symbol's place in SYMBOL_SPRITE_NAMES, or -1.
    static int SymbolIndex(const std::string& symbol);
    // round-half-to-even(u × n), at most n − 1.
    static int GetRandomSymbol(float u, int n);
    // Whole symbols reel `reel` scrolls through before it stops: floor((3 + reel) × 1800 / 155).
    static int ScrollSymbols(int reel);

    // `profile` must outlive the machine.
    explicit SpinForChips(UserData& profile);

    // Fills the reels with random sharp symbols; the title ("prompt_title" when empty).
    void Populate(const std::string& title);
    // A spin, unless one is running: without a spin item the MessageNoSpins offer; with
    // one the draw (none from an empty table: nothing happens) and the reels start.
    void OnClickSpin();
    // The spin offer's accept, or the buy button: one "1_spin" from the store.
    void PurchaseSpin();
    // Moves the running reels by `deltaSeconds`; the win when the last one stops.
    void Advance(float deltaSeconds);
    bool CanClose() const { return !_spinning; }

    bool IsSpinning() const { return _spinning; }
    const SlotMachine* Result() const { return _result ? &*_result : nullptr; }
    const std::array<ReelData, NUM_REELS>& Reels() const { return _reels; }
    // The title's (table, key, replacement) — the prompt, or the reward's text after a win.
    const std::string& Title() const { return _title; }

    Event<int> ReelStopped;         // the reel's index
    Event<const SlotMachine&> Won;  // after the reward is given

  private:
    void StartReel(int reel, int symbol);
    void StopReel(ReelData& reel);
    void CheckForWin();

    UserData& _profile;
    std::array<ReelData, NUM_REELS> _reels{};
    std::optional<SlotMachine> _result;
    bool _spinning = false;
    std::string _title;
};

class FreeSpinClock {
  public:
    // Seconds until the free spin is ready (0: ready). A last regeneration time in the
    // future (the device's clock was set back) restarts the countdown from now, so a spin
    // never waits longer than "regen_seconds".
    static int64_t SecondsLeft(UserData& profile);
    // The time left as the player reads it: minutes and seconds under an hour ("52:10"),
    // else hours and minutes in the interface language ("3h 52m", minutes rounded up).
    static std::string Format(int64_t seconds);
    // The main-menu button's press: the spin claimed when it is ready; true when it was.
    static bool ClaimIfReady(UserData& profile);
};

}  // namespace Kestrix
