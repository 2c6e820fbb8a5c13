// kestrix-economy-screenshots: writes the pictures of the economy that the README shows — the
// slot machine mid-spin and at a win, the main menu's shop on its four tabs (with the chips
// button in the header), the in-round shop and the test-purchase confirmation — for the phone
// and the tablet layout. No display is needed (SDL
// draws offscreen with its software renderer, so the pictures are the same on every machine).
// The store answers nothing here: a purchase stops at its confirmation.
//
//   kestrix-economy-screenshots [--out DIR] [--language CODE] [--phone | --tablet] [--only NAME]
//                               [--seed S]
#include <functional>
#include <string>
#include <vector>

#include "app/ScreenshotRig.h"
#include "app/window/WindowGame.h"
#include "backend/Global.h"
#include "economy/ShopDialogScreen.h"
#include "economy/SpinForChipsDialogScreen.h"
#include "economy/StoreManager.h"
#include "gamedata/GameDataManager.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "profile/UserData.h"
#include "ui/MainMenu.h"

namespace Kestrix {
namespace {

using ScreenshotRig::FRAME;

// A store whose backend never answers: prices show, purchases wait at their confirmation.
class SilentStoreBackend final : public StoreBackend {
  public:
    void Purchase(const std::string&, Callback) override {}
    void SaveReceipt(const std::string&, const std::string&, Callback) override {}
    void SettleReceipt(const std::string&, const std::string&, Callback) override {}
};

struct World {
    WindowGame& game;
    std::function<void(float)> frames;
};

struct Shot {
    std::string name;
    std::function<void(World&)> show;
    bool inRound = true;  // over a round (else the shot opens its screen itself)
};

SpinForChipsDialogScreen* ShowSpinDialog(World& w) {
    Global::CurrentUserData().AddItem(SpinForChips::SPIN_ITEM, 3, false);
    auto* dialog = dynamic_cast<SpinForChipsDialogScreen*>(
        w.game.dialogs.ShowDialog(DialogScreenType::SpinForChips));
    w.frames(0.6f);
    return dialog;
}

// The free spin ready (its last one a day ago) or counting down from a claim 1 h 20 min ago.
void SetFreeSpin(bool ready) {
    UserData& profile = Global::CurrentUserData();
    const int64_t now = DateUtil::GetUTCTimeStampInSeconds();
    ValueMap fields = profile.StoredFields();
    fields.Set("lastRegenTime", Value(static_cast<int64_t>(ready ? now - 86400 : now - 4800)));
    profile.Load(fields);
}

// The main menu on its shop sub-menu at tab `tab`, the chips button in the header with its
// free spin ready or counting down.
void ShowShop(World& w, Store::ShopSelectEnum tab, bool spinReady) {
    SetFreeSpin(spinReady);
    w.game.ShowMainMenu();
    w.frames(1.5f);
    Global::MainMenuSelectEvent().Raise(MainMenuSelect::Shop);
    Global::ShopSelect().Raise(tab);
    w.frames(1.2f);
}

ShopDialogScreen* ShowInRoundShop(World& w, DialogScreenType type) {
    auto* dialog = dynamic_cast<ShopDialogScreen*>(w.game.dialogs.ShowDialog(type));
    w.frames(0.6f);
    return dialog;
}

std::vector<Shot> Shots() {
    using Tab = Store::ShopSelectEnum;
    return {
        {"spin_spinning",
         [](World& w) {
             if (auto* dialog = ShowSpinDialog(w)) dialog->OnClickSpin();
             w.frames(1.3f);
         }},
        {"spin_win",
         [](World& w) {
             if (auto* dialog = ShowSpinDialog(w)) dialog->OnClickSpin();
             w.frames(5.6f);
         }},
        {"store_chips_coins", [](World& w) { ShowShop(w, Tab::ChipsCoins, false); }, false},
        {"store_time", [](World& w) { ShowShop(w, Tab::Time, false); }, false},
        {"store_powers", [](World& w) { ShowShop(w, Tab::Powers, true); }, false},
        {"store_keys", [](World& w) { ShowShop(w, Tab::Keys, true); }, false},
        {"shop_in_round", [](World& w) { ShowInRoundShop(w, DialogScreenType::NeedMoreChips); }},
        {"shop_in_round_coins",
         [](World& w) {
             OpenShop(GameController::ItemCounterSelect::Coins);  // the round's coins counter
             w.frames(0.6f);
         }},
        {"shop_in_round_powerups",
         [](World& w) { ShowInRoundShop(w, DialogScreenType::ShopPowerups); }},
        {"test_purchase",
         [](World& w) {
             ShopDialogScreen* shop = ShowInRoundShop(w, DialogScreenType::NeedMoreChips);
             if (!shop || shop->Rows().empty()) return;
             for (const auto& row : shop->Rows()) {
                 const ShopItem* item = row.Get();
                 if (item && item->Item()->Currency == "iap") {
                     shop->OnBuy(*item->Item());
                     break;
                 }
             }
             w.frames(0.6f);
         }},
    };
}

bool Shoot(const ScreenshotRig::Args& args, const ScreenshotRig::Layout& layout) {
    for (const Shot& shot : Shots()) {
        if (!args.Wants(shot.name)) continue;
        auto owned = ScreenshotRig::NewGame(args, layout);
        WindowGame& game = *owned;
        StoreManager store(std::make_unique<SilentStoreBackend>());
        store.Start();
        World world{game, [&](float seconds) { ScreenshotRig::Frames(game, seconds); }};
        Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
        GameDataManager::NotifyLoaded(GameDataLoadedFlag::UserDataLoaded);  // as a login does
        if (shot.inRound) {
            game.StartSoloRound(layout.tablet ? 4 : 2);
            world.frames(3.5f);  // the slide, "Ready", "Go" and the first balls
        }
        shot.show(world);
        if (!ScreenshotRig::Save(args, layout, game, shot.name)) return false;
    }
    return true;
}

}  // namespace
}  // namespace Kestrix

int main(int argc, char** argv) {
    // These pictures are made from seed 7 unless --seed names another.
    return Kestrix::ScreenshotRig::Main("kestrix-economy-screenshots", argc, argv, Kestrix::Shoot,
                                        7);
}
