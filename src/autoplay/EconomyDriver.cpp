/*
 * Turns free spins and coins into chips by pressing the buttons of the slot machine and shop
 * dialogs. A visit opens a dialog, waits until it is shown, acts on it and waits for it to go.
 * Game frames advance only inside the caller's callbacks, and a failed wait ends the visit with
 * its error. Spins, purchases and waiting time gather in one tally until it is taken.
 */
#include "autoplay/EconomyDriver.h"

#include "backend/Global.h"
#include "economy/ShopDialogScreen.h"
#include "economy/SpinForChips.h"
#include "economy/SpinForChipsDialogScreen.h"
#include "economy/StoreManager.h"
#include "platform/Log.h"
#include "profile/UserData.h"
#include "ui/DialogScreenManager.h"

namespace Kestrix {

nlohmann::ordered_json EconomyDriver::Tally::ToJson() const {
    return {{"spins", spins}, {"waited_seconds", waitedSeconds}, {"bought", bought}};
}

EconomyDriver::EconomyDriver(DialogScreenManager& dialogs, RunUntil runUntil, Wait wait)
    : _dialogs(dialogs), _runUntil(std::move(runUntil)), _wait(std::move(wait)) {}

EconomyDriver::Tally EconomyDriver::Take() {
    Tally tally = std::move(_tally);
    // Moving from the tally empties no plain numbers, so without this reset the same spins and
    // seconds would be reported again.
    _tally = Tally{};
    return tally;
}

bool EconomyDriver::OpenTop(std::string& error) {
    return _runUntil(
        [this] {
            // No active dialog counts as opened too, so callers must still check what is on top.
            DialogScreen* top = _dialogs.GetActiveDialog();
            return !top || top->Shown();
        },
        error);
}

bool EconomyDriver::CloseTop(std::string& error) {
    DialogScreen* top = _dialogs.GetActiveDialog();
    if (!top) return true;
    top->OnClickCloseButton();
    // The old pointer is only compared, never followed, so it may dangle by then. A dialog
    // underneath becoming active also ends the wait.
    return _runUntil([this, top] { return _dialogs.GetActiveDialog() != top; }, error);
}

bool EconomyDriver::SpinFreeSpins(std::string& error) {
    UserData& profile = Global::CurrentUserData();
    const bool ready = FreeSpinClock::SecondsLeft(profile) == 0;
    if (!ready && !profile.HasItem(SpinForChips::SPIN_ITEM)) return true;
    // As the main menu's chips button does: the ready spin claimed, then the machine.
    FreeSpinClock::ClaimIfReady(profile);
    auto* dialog = dynamic_cast<SpinForChipsDialogScreen*>(
        _dialogs.ShowDialog(DialogScreenType::SpinForChips));
    if (!dialog) return true;
    return OpenTop(error) && SpinAll(*dialog, error) && CloseTop(error);
}

bool EconomyDriver::Recover(std::string& error) {
    StoreManager::ShowSlotsOrShop();
    if (!OpenTop(error)) return false;
    DialogScreen* top = _dialogs.GetActiveDialog();
    if (auto* spin = dynamic_cast<SpinForChipsDialogScreen*>(top))
        return SpinAll(*spin, error) && CloseTop(error);
    if (auto* shop = dynamic_cast<ShopDialogScreen*>(top)) {
        if (BuyChips(*shop, error)) return true;
        // False from the purchase has two meanings: an error text means a wait failed, an empty
        // one that no pack was affordable. Only the latter closes the shop and goes on to wait.
        if (!error.empty() || !CloseTop(error)) return false;
    }
    WaitForFreeSpin();
    return true;
}

bool EconomyDriver::SpinAll(SpinForChipsDialogScreen& dialog, std::string& error) {
    Ref<SpinForChipsDialogScreen> ref = &dialog;
    UserData& profile = Global::CurrentUserData();
    for (int i = 0; i < MAX_SPINS_PER_VISIT && profile.HasItem(SpinForChips::SPIN_ITEM); ++i) {
        if (!dialog.SpinButton) break;
        dialog.SpinButton->Press();
        ++_tally.spins;
        if (!_runUntil(
                [ref] {
                    // The dialog can disappear while frames run, so it is looked up through the
                    // reference each time, and a vanished one ends the wait.
                    SpinForChipsDialogScreen* d = ref.Get();
                    return !d || !d->Machine() || !d->Machine()->IsSpinning();
                },
                error))
            return false;
        if (!ref.Get()) break;
    }
    return true;
}

bool EconomyDriver::BuyChips(ShopDialogScreen& shop, std::string& error) {
    const UserData& profile = Global::CurrentUserData();
    for (const auto& row : shop.Rows()) {  // sorted: the largest pack first
        ShopItem* item = row.Get();
        const Store* store = item ? item->Item() : nullptr;
        // The first affordable row wins: with 50 coins and packs at 100, 40 and 10, the pack at 40
        // is bought.
        if (!store || store->Category != "chips" || store->Currency != "coins" ||
            store->CurrencyAmount > profile.GetCoins())
            continue;
        Ref<ShopDialogScreen> ref = &shop;
        item->BuyButton->Press();
        _tally.bought.push_back(store->Item);
        // A purchase closes the shop.
        return _runUntil([this, ref] { return _dialogs.GetActiveDialog() != ref.Get(); }, error);
    }
    return false;
}

void EconomyDriver::WaitForFreeSpin() {
    const int64_t seconds = FreeSpinClock::SecondsLeft(Global::CurrentUserData());
    if (seconds <= 0) return;
    Log::Tagged(LogLevel::Info, LOG_TAG,
                "No spins and no chips to buy: waiting " + std::to_string(seconds) +
                    " s for the free spin");
    // The time is only passed here; the spin is claimed on a later visit.
    _tally.waitedSeconds += seconds;
    _wait(seconds);
}

}  // namespace Kestrix
