#pragma once
// EconomyDriver: the autoplayer's way with chips, through the same dialogs and taps a player
// uses. It spins whenever free spins are there (a ready one claimed as the main menu's chips
// button claims it, then every spin held), and when the chips pay for no round it does what
// the game offers a player short of chips (StoreManager::ShowSlotsOrShop): the slot machine
// while there are spins, otherwise the in-round shop, where it buys chips with coins if they
// pay for a pack. It never buys with real money: with neither spins nor coins it lets game
// time pass until the next free spin is ready.
//
// Main thread only; every wait goes through the caller's bounded RunUntil.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace Kestrix {

class DialogScreenManager;
class ShopDialogScreen;
class SpinForChipsDialogScreen;

class EconomyDriver {
  public:
    static constexpr const char* LOG_TAG = "[EconomyDriver]";
    // Spins in one visit to the slot machine at most (spins won back included).
    static constexpr int MAX_SPINS_PER_VISIT = 20;

    // Frames until `done` holds; false (with `error`) on a time-out.
    using RunUntil = std::function<bool(const std::function<bool()>& done, std::string& error)>;
    // Lets `seconds` of the player's time pass (the clock moves on).
    using Wait = std::function<void(int64_t seconds)>;

    // What the driver did since the last Take().
    struct Tally {
        int spins = 0;
        int64_t waitedSeconds = 0;
        std::vector<std::string> bought;  // shop items by key
        nlohmann::ordered_json ToJson() const;
    };

    // `dialogs` must outlive the driver.
    EconomyDriver(DialogScreenManager& dialogs, RunUntil runUntil, Wait wait);

    // Claims a ready free spin and spins every spin held. False only when a wait failed.
    bool SpinFreeSpins(std::string& error);
    // One step towards chips for a round: the slot machine or the shop as the game offers
    // them, or the wait for the next free spin. False when a wait failed.
    bool Recover(std::string& error);
    Tally Take();

  private:
    bool OpenTop(std::string& error);
    bool SpinAll(SpinForChipsDialogScreen& dialog, std::string& error);
    // Buys the largest chips pack that its coins pay for; false when none does.
    bool BuyChips(ShopDialogScreen& shop, std::string& error);
    bool CloseTop(std::string& error);
    void WaitForFreeSpin();

    DialogScreenManager& _dialogs;
    RunUntil _runUntil;
    Wait _wait;
    Tally _tally;
};

}  // namespace Kestrix
