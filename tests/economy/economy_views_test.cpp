// The economy's views in the shell: the spin dialog's reels and win, the in-round shop, the
// shop sub-menu's tabs, the main menu's chips button and the test-purchase confirmation —
// each driven by taps on its nodes, as a player drives them.
#include <gtest/gtest.h>

#include "backend/Global.h"
#include "economy/EconomyDialogs.h"
#include "economy/EconomyTemplates.h"
#include "economy/MainMenuGetChipsButton.h"
#include "economy/ShopDialogScreen.h"
#include "economy/SpinForChipsDialogScreen.h"
#include "economy/StoreManager.h"
#include "economy/SubMenu_Shop.h"
#include "platform/Paths.h"
#include "profile/UserData.h"
#include "round/LastChanceNotification.h"
#include "support/RoundWorld.h"
#include "tutorial/HintArrowOverlay.h"
#include "ui/ToastNotification.h"

namespace Kestrix::Testing {
namespace {

using T = DialogScreenType;

// `cost` is the same for every record; only `price`, in the given currency, differs between them.
Json StoreRecord(const char* item, const char* category, const char* currency, int amount,
                 int price, const char* tab, const char* image) {
    return {{"amount", amount},     {"category", category},
            {"currency", currency}, {"currency_amount", price},
            {"cost", 0.99},         {"display_name", std::string(item) + " name"},
            {"image", image},       {"item", item},
            {"store_category", tab}};
}

// A small catalogue, keyed by item name, with at least one item for each shop tab and all three
// currencies: real money ("iap"), coins and chips. The tests rely on its prices, such as 500 coins
// for five power-ups and 400 coins for 20 chips.
Json StoreRecords() {
    Json store = Json::object();
    auto add = [&](const char* item, const char* category, const char* currency, int amount,
                   int price, const char* tab, const char* image) {
        store[item] = StoreRecord(item, category, currency, amount, price, tab, image);
    };
    add("coins_500", "coins", "iap", 500, 0, "coins", "shop_screen/coin1_icon.png");
    add("chips_25", "chips", "iap", 25, 0, "chips", "shop_screen/shop_20_chips.png");
    add("chips_20_for_coins", "chips", "coins", 20, 400, "chips", "shop_screen/shop_20_chips.png");
    add("5_powerups_for_coins", "powerups", "coins", 5, 500, "powerups",
        "shop_screen/powers_icon.png");
    add("3_elite_for_chips", "elite_powerups", "chips", 3, 30, "elite_powerups",
        "shop_screen/elite_powers_icon.png");
    add("5_keys_for_coins", "keys", "coins", 5, 1000, "keys", "slots/keys_icon.png");
    add("1_time_extenders", "time_extenders", "iap", 1, 0, "time_extenders",
        "shop_screen/time_extender.png");
    return store;
}

// A store that never answers: purchases wait at their confirmation.
class SilentStoreBackend final : public StoreBackend {
  public:
    // The callback is dropped, so the buyer never hears back. Starting a StoreManager on this
    // backend still makes prices available, which is all the shop tests need of it.
    void Purchase(const std::string&, Callback) override {}
    void SaveReceipt(const std::string&, const std::string&, Callback) override {}
    void SettleReceipt(const std::string&, const std::string&, Callback) override {}
};

// A store that answers at once: every purchase gets a receipt, every receipt is recorded.
class AnsweringStoreBackend final : public StoreBackend {
  public:
    void Purchase(const std::string& product, Callback done) override {
        Answer answer;
        answer.Result = Answer::Kind::Done;
        // The counter goes up before it is used, so the first receipt for "1_time_extenders" ends
        // in "-receipt-1" and no two receipts are alike. `done` runs before Purchase returns.
        answer.Receipt = product + "-receipt-" + std::to_string(++_count);
        done(answer);
    }
    void SaveReceipt(const std::string&, const std::string&, Callback done) override {
        Answer answer;
        answer.Result = Answer::Kind::Done;
        done(answer);
    }
    void SettleReceipt(const std::string&, const std::string&, Callback done) override {
        // Settling gives the same answer as saving, and SaveReceipt ignores its strings, so empty
        // ones will do.
        SaveReceipt("", "", std::move(done));
    }

  private:
    int _count = 0;
};

class EconomyViewTest : public RoundTest {
  protected:
    EconomyViewTest() {
        // The tests compare labels with English text such as "Spin for chips!", so the real
        // strings must be loaded before any view is built.
        game->localization.Load(Paths::ContentDirectory() / "strings", "en");
        SetRecords("Store", StoreRecords());
        // Every spin lands on 30 chips.
        SetRecords("SlotMachine", {{"chips_30",
                                    {{"id", "chips_30"},
                                     {"reward_type", "chips"},
                                     {"reward_value", 30},
                                     {"spin_again", false},
                                     {"symbol", "slots/30_chip_icon.png"},
                                     {"weight", 1},
                                     {"weight_2", 1},
                                     {"weight_3", 1}}}});
        SetGlobal("regen_seconds", 600);
        // Comes after all the records and globals: it announces the data as complete, and the shop
        // lists nothing until then.
        GameDataManager::NotifyLoaded(GameDataLoadedFlag::EverythingLoaded);
    }
    UserData& Profile() { return Global::CurrentUserData(); }
    DialogScreenManager& Dialogs() { return game->dialogs; }
    // A missing node or text component gives "(none)", so a wrong name shows up as a failed
    // comparison instead of a null access.
    static std::string TextOf(const Node& root, const char* name) {
        Node* node = root.FindDescendant(name);
        Text* text = node ? node->GetComponent<Text>() : nullptr;
        return text ? text->text : "(none)";
    }
    // Presses the button component directly, without going through the scene's hit test. A failed
    // ASSERT here leaves only this helper; the test itself goes on.
    static void Tap(const Node& root, const char* name) {
        Node* node = root.FindDescendant(name);
        ASSERT_NE(node, nullptr) << name;
        ASSERT_NE(node->GetComponent<Button>(), nullptr) << name;
        node->GetComponent<Button>()->Press();
    }
    std::vector<std::string> RowItems(const std::vector<Ref<ShopItem>>& rows) {
        std::vector<std::string> items;
        // A row's reference may no longer lead to a live item; such rows are skipped.
        for (const auto& row : rows)
            if (ShopItem* item = row.Get()) items.push_back(item->Item()->Item);
        return items;
    }
    // Looks at the first overlay only. The arrow has to be more than half opaque, so one that is
    // still fading in, or nearly faded out, counts as hidden.
    bool ArrowVisible() const {
        auto overlays = game->platform.scene.Root().GetComponentsInChildren<HintArrowOverlay>();
        return !overlays.empty() && overlays.front()->Arrow && overlays.front()->Arrow->Visible() &&
               overlays.front()->Arrow->Alpha() > 0.5f;
    }
    // Adds `node` under the canvas and lets its components start.
    template <class C>
    C& Place(std::shared_ptr<Node> node) {
        // Taken before the node is moved into the scene, because `node` is empty afterwards. The
        // scene then keeps the node, and with it the returned component, alive.
        C* component = node->GetComponent<C>();
        game->platform.scene.Root().AddChild(std::move(node));
        Step();
        return *component;
    }
};

TEST_F(EconomyViewTest, TheReelsBlurWhileTheySpinThenLandOnTheDrawnSymbolAndPay) {
    // Two spins, so that the count shown can be seen to drop from 2 to 1 when one is used.
    Profile().AddItem("spin", 2, false);
    const int chips = Profile().GetChips();
    auto* dialog = dynamic_cast<SpinForChipsDialogScreen*>(Dialogs().ShowDialog(T::SpinForChips));
    ASSERT_NE(dialog, nullptr);
    Advance(0.5f);
    const Node& node = dialog->GetNode();
    EXPECT_EQ(TextOf(node, "DialogTitle"), "Spin for chips!");
    EXPECT_EQ(TextOf(node, "SpinCount"), "X 2");

    Tap(node, "SpinButton");
    Advance(1.0f);
    EXPECT_EQ(TextOf(node, "SpinCount"), "X 1") << "the count follows the inventory";
    const Image* symbol = dialog->Symbols[0][0].Get();
    // rfind with position 0 can match only at the very start, so this checks that the sprite name
    // begins with the blurred folder.
    EXPECT_EQ(symbol->sprite.rfind("slots/blurred/", 0), 0u) << symbol->sprite;
    EXPECT_EQ(symbol->GetNode().size.y, SpinForChips::SYMBOL_HEIGHT_BLUR);
    // Closing is tried both ways, through the dialog's own handler and through the manager's
    // button event; neither may work while a reel is running.
    dialog->OnClickCloseButton();
    Dialogs().OnDialogButtonClick(KestrixButtonType::DialogClose);
    EXPECT_EQ(Dialogs().GetActiveDialog(), dialog) << "no closing while the reels spin";
    EXPECT_EQ(Profile().GetChips(), chips) << "nothing paid before the last reel stops";

    // Reel 0 stops after about 3 s and dips as it lands; the others run on.
    Advance(2.2f);
    // About 3.2 s after the tap the first reel is at rest and the last is still turning. By 5.7 s
    // all of them have stopped and the win has been paid.
    EXPECT_FALSE(dialog->Machine()->Reels()[0].Running);
    EXPECT_TRUE(dialog->Machine()->Reels()[2].Running);
    Advance(2.5f);
    ASSERT_FALSE(dialog->Machine()->IsSpinning());
    EXPECT_EQ(Profile().GetChips(), chips + 30);
    EXPECT_EQ(TextOf(node, "DialogTitle"), "30 chips");
    for (int reel = 0; reel < SpinForChips::NUM_REELS; ++reel) {
        int onPayLine = 0;
        for (const auto& ref : dialog->Symbols[reel]) {
            const Image* image = ref.Get();
            EXPECT_EQ(image->GetNode().size.y, SpinForChips::SYMBOL_SIZE) << "sharp at rest";
            // The pay line is at y = 0. A symbol within half a unit of it counts as on the line,
            // and each reel must have exactly one there.
            if (std::abs(image->GetNode().position.y) < 0.5f) {
                ++onPayLine;
                // The record names the image with ".png"; the sprite carries the name without the
                // extension.
                EXPECT_EQ(image->sprite, "slots/30_chip_icon") << "reel " << reel;
            }
        }
        EXPECT_EQ(onPayLine, 1) << "reel " << reel;
    }
    // The bounce lasts beyond the landing, so it gets another second before the offset is compared
    // with exactly 0.
    Advance(1.0f);
    for (int reel = 0; reel < SpinForChips::NUM_REELS; ++reel)
        EXPECT_EQ(dialog->ReelOffset(reel), 0) << "the stop bounce is over";
    // The same call that was refused during the spin now closes the dialog.
    dialog->OnClickCloseButton();
    EXPECT_EQ(Dialogs().OpenCount(), 0u);
}

TEST_F(EconomyViewTest, TheInRoundShopListsItsCategoryAndClosesOnlyOnAPurchase) {
    StoreManager store(std::make_unique<SilentStoreBackend>());
    store.Start();
    auto* shop = dynamic_cast<ShopDialogScreen*>(Dialogs().ShowDialog(T::ShopPowerups));
    ASSERT_NE(shop, nullptr);
    Advance(0.5f);
    EXPECT_EQ(RowItems(shop->Rows()),
              (std::vector<std::string>{"3_elite_for_chips", "5_powerups_for_coins"}))
        << "power-ups with the elite ones, elite first";
    const Node& elite = shop->Rows()[0]->GetNode();
    EXPECT_TRUE(elite.FindDescendant("EliteNote")->ActiveSelf());
    EXPECT_FALSE(shop->Rows()[1]->GetNode().FindDescendant("EliteNote")->ActiveSelf());
    EXPECT_EQ(TextOf(elite, "Quantity"), "x3");
    EXPECT_EQ(TextOf(elite, "Price"), "30");

    // AddCoins takes a difference, so this leaves exactly 499 coins, whatever the profile held.
    // The item costs 500.
    Profile().AddCoins(499 - Profile().GetCoins());
    Tap(shop->Rows()[1]->GetNode(), "BuyButton");
    EXPECT_EQ(Dialogs().GetActiveDialog()->Type, T::NotEnoughCoins) << "one coin short";
    // Closes the refusal only; the shop beneath it becomes the active dialog again.
    Dialogs().CloseDialog();
    EXPECT_EQ(Dialogs().GetActiveDialog(), shop);

    // 499 + 1 is exactly the price, so the purchase goes through and leaves 0 coins.
    Profile().AddCoins(1);
    const int powerups = Profile().GetNumPowerups(false);
    Tap(shop->Rows()[1]->GetNode(), "BuyButton");
    EXPECT_EQ(Profile().GetCoins(), 0);
    EXPECT_EQ(Profile().GetNumPowerups(false), powerups + 5);
    EXPECT_EQ(Dialogs().OpenCount(), 0u) << "a purchase closes the shop";
    auto toasts = game->platform.scene.Root().GetComponentsInChildren<ToastNotification>();
    ASSERT_FALSE(toasts.empty());
    // The toast uses the record's display name, hence the "name" at the end.
    EXPECT_EQ(toasts.front()->Message(), "You bought 5_powerups_for_coins name!");
}

TEST_F(EconomyViewTest, EachShopTabListsItsItemsSortedAndPricesWaitForTheStore) {
    StoreManager store(std::make_unique<SilentStoreBackend>());
    // The shop is placed before the store starts, so the test sees its rows both without prices
    // and after the refill.
    SubMenu_Shop& shop = Place<SubMenu_Shop>(EconomyTemplates::BuildShopSubMenu(false));
    shop.Init();
    EXPECT_EQ(shop.Tabs[2].Label->text, "Power-ups");
    EXPECT_EQ(RowItems(shop.Rows()),
              (std::vector<std::string>{"chips_25", "chips_20_for_coins", "coins_500"}));
    // Used only until the store starts. The list is filled again then, so later checks fetch their
    // row anew.
    const Node& chips = shop.Rows()[0]->GetNode();
    EXPECT_EQ(TextOf(chips, "Price"), "Loading...") << "real money before the store loads";
    EXPECT_FALSE(chips.FindDescendant("CurrencyIcon")->ActiveSelf());

    store.Start();
    EXPECT_EQ(TextOf(shop.Rows()[0]->GetNode(), "Price"), store.GetProductPrice("chips_25"))
        << "the list is filled again when the store loads";
    EXPECT_TRUE(shop.Rows()[1]->GetNode().FindDescendant("CurrencyIcon")->ActiveSelf());

    // Tab_0 comes last: the shop starts on that page, so each tap really changes the tab, and the
    // check after the loop finds ChipsCoins selected again.
    const std::vector<std::pair<const char*, std::vector<std::string>>> tabs = {
        {"Tab_1", {"1_time_extenders"}},
        {"Tab_2", {"3_elite_for_chips", "5_powerups_for_coins"}},
        {"Tab_3", {"5_keys_for_coins"}},
        {"Tab_0", {"chips_25", "chips_20_for_coins", "coins_500"}}};
    for (const auto& [tab, items] : tabs) {
        // Moves the list away from the top first; otherwise an offset of 0 after the tap would
        // prove nothing.
        shop.ItemScrollList->ScrollBy(100);
        Tap(shop.GetNode(), tab);
        EXPECT_EQ(RowItems(shop.Rows()), items) << tab;
        EXPECT_EQ(shop.ItemScrollList->Offset(), 0) << tab << ": from the top of the list";
    }
    EXPECT_EQ(shop.SelectedTab(), Store::ShopSelectEnum::ChipsCoins);
    Global::ShopSelect().Raise(Store::ShopSelectEnum::Keys);
    EXPECT_EQ(RowItems(shop.Rows()), std::vector<std::string>{"5_keys_for_coins"})
        << "the shown shop follows the page asked for";
    // Goes back to the page whose second row is "chips_20_for_coins", which the purchase below
    // depends on.
    Global::ShopSelect().Raise(Store::ShopSelectEnum::ChipsCoins);

    // Exactly the price of that row: 400 coins buy 20 chips.
    Profile().AddCoins(400 - Profile().GetCoins());
    const int before = Profile().GetChips();
    Tap(shop.Rows()[1]->GetNode(), "BuyButton");
    EXPECT_EQ(Profile().GetChips(), before + 20);
}

TEST_F(EconomyViewTest, TheShopListStaysEmptyUntilTheGameDataIsLoaded) {
    // The fixture has already called NotifyLoaded once. The records are set again and no new call
    // follows, so Init must leave the list empty although the items are there.
    SetRecords("Store", StoreRecords());  // the records, but not yet the profile
    SubMenu_Shop& shop = Place<SubMenu_Shop>(EconomyTemplates::BuildShopSubMenu(true));
    shop.Init();
    EXPECT_TRUE(shop.Rows().empty());
}

TEST_F(EconomyViewTest, TheChipsButtonCountsDownThenPointsAtTheReadySpin) {
    MainMenuGetChipsButton& button =
        Place<MainMenuGetChipsButton>(EconomyTemplates::BuildGetChipsButton(false));
    button.OnMainMenuEntered();
    const Node& node = button.GetNode();
    EXPECT_EQ(button.CurrentMode(), MainMenuGetChipsButton::Mode::Secondary);
    EXPECT_EQ(TextOf(node, "Message"), "Spin in 10:00");
    EXPECT_FALSE(button.HintShown());

    // The platform clock and the frame time are moved separately. With 599 of the 600 seconds
    // gone, one is left, and the frames run next refresh the label without using it up.
    game->platform.clock.Advance(599);
    Advance(1.05f);
    EXPECT_EQ(TextOf(node, "Message"), "Spin in 0:01");
    // This completes the 600 seconds, and the button turns from countdown to offer once frames
    // have run.
    game->platform.clock.Advance(1);
    Advance(1.05f);
    EXPECT_EQ(button.CurrentMode(), MainMenuGetChipsButton::Mode::Primary);
    EXPECT_EQ(TextOf(node, "Message"), "Free chips!");
    EXPECT_TRUE(button.HintShown());
    Advance(0.5f);
    EXPECT_TRUE(ArrowVisible()) << "the hint arrow points at the button";
    EXPECT_EQ(Profile().GetItemCount("spin"), 0) << "a ready spin waits for the press";

    // The press does the claiming: it adds the spin, opens the dialog and starts a new 10 minute
    // wait. The count stays at 1 because the spin is used only when the reels are started.
    Tap(node, "Face");
    EXPECT_EQ(Profile().GetItemCount("spin"), 1);
    ASSERT_NE(Dialogs().GetActiveDialog(), nullptr);
    EXPECT_EQ(Dialogs().GetActiveDialog()->Type, T::SpinForChips);
    EXPECT_FALSE(button.HintShown());
    Advance(1.05f);
    EXPECT_FALSE(ArrowVisible());
    EXPECT_EQ(TextOf(node, "Message"), "Spin in 10:00") << "counting from the claim";
}

TEST_F(EconomyViewTest, TheTabletChipsButtonShowsItsTimeApartAndSparklesWhenReady) {
    MainMenuGetChipsButton& button =
        Place<MainMenuGetChipsButton>(EconomyTemplates::BuildGetChipsButton(true));
    button.OnMainMenuEntered();
    const Node& node = button.GetNode();
    // This layout splits what the other button writes in one label, "Spin in 10:00", into two.
    // When the spin is ready the time is emptied.
    EXPECT_EQ(TextOf(node, "Message"), "Spin in");
    EXPECT_EQ(TextOf(node, "Time"), "10:00");
    EXPECT_FALSE(node.FindDescendant("Particles")->ActiveSelf());
    game->platform.clock.Advance(600);
    Advance(1.05f);
    EXPECT_EQ(TextOf(node, "Time"), "");
    EXPECT_TRUE(node.FindDescendant("Particles")->ActiveSelf());
}

TEST_F(EconomyViewTest, ATestPurchaseIsConfirmedInADialogThatSaysNoMoneyMoves) {
    int accepted = 0, cancelled = 0;
    // Opens a fresh confirmation each time, since every answer closes the one before. The three
    // rounds end in accept, cancel and close, which gives one acceptance and two cancellations.
    auto confirm = [&] {
        EconomyDialogs::ConfirmTestPurchase(
            "400 Chips", [&] { ++accepted; }, [&] { ++cancelled; });
        return Dialogs().GetActiveDialog();
    };
    DialogScreen* dialog = confirm();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(dialog->GetNode(), "DialogTitle"), "Test purchase");
    const std::string text = TextOf(dialog->GetNode(), "DialogText");
    EXPECT_NE(text.find("400 Chips"), std::string::npos) << text;
    EXPECT_NE(text.find("No money moves"), std::string::npos) << text;
    Dialogs().OnDialogButtonClick(KestrixButtonType::DialogAccept);
    confirm();
    Dialogs().OnDialogButtonClick(KestrixButtonType::DialogCancel);
    // Closing runs the cancel callback too, so the caller gets an answer however the dialog ends.
    confirm()->OnClickCloseButton();
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(cancelled, 2) << "closing it is a no";
}

// Our own confirmation puts its buttons as the catalogue's "No spins left" does: cancel
// on the left, the confirming button on the right.
TEST_F(EconomyViewTest, TheTestPurchaseConfirmationHasBuyWhereTheCatalogueDialogsDo) {
    auto acceptRightOfCancel = [&](DialogScreen* dialog) {
        // Runs a frame before the positions are read, so that a dialog just opened has been laid
        // out.
        Step();
        Node* accept = dialog ? dialog->ButtonNode(KestrixButtonType::DialogAccept) : nullptr;
        Node* cancel = dialog ? dialog->ButtonNode(KestrixButtonType::DialogCancel) : nullptr;
        EXPECT_TRUE(accept && cancel);
        const bool right = accept && cancel && accept->WorldCenter().x > cancel->WorldCenter().x;
        // Closes the measured dialog, so the next one starts from an empty stack. A missing button
        // fails the EXPECT above and gives false instead of a null access.
        Dialogs().CloseDialog();
        return right;
    };
    // The catalogue's own dialog is measured first, as proof that the order the confirmation must
    // match is really there.
    EXPECT_TRUE(acceptRightOfCancel(Dialogs().ShowDialog(T::MessageNoSpins)));
    EconomyDialogs::ConfirmTestPurchase("400 Chips", {}, {});
    EXPECT_TRUE(acceptRightOfCancel(Dialogs().GetActiveDialog()));
}

TEST_F(EconomyViewTest, TheLastChanceBannerShowsTheExtendersPriceAndABoughtOneIsUsed) {
    StoreManager store(std::make_unique<AnsweringStoreBackend>());
    store.Start();
    // Removes every extender the profile holds, so the banner has to offer one for sale.
    Profile().RemoveItem("time_extender", Profile().GetItemCount("time_extender"));
    StartRound(1);
    while (Controller().IsPlaying()) Step();
    // Waits up to 120 frames for the banner to appear and enable its buttons, as it may exist
    // before it can be pressed. If the limit is reached without a banner, the ASSERT below ends
    // the test.
    for (int i = 0; i < 120 && !(LastChanceNotification::Instance() &&
                                 LastChanceNotification::Instance()->ButtonsEnabled());
         ++i)
        Step();
    LastChanceNotification* banner = LastChanceNotification::Instance();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->BuyButtonLabel->text,
              "Buy & extend\n" + store.GetProductPrice("1_time_extenders"));

    // Goes through the scene's own tap, unlike the Tap helper, so the button must really be
    // reachable on the screen.
    ASSERT_TRUE(game->platform.scene.TapNode(banner->BuyButton->GetNode()));
    ASSERT_NE(Dialogs().GetActiveDialog(), nullptr);
    EXPECT_EQ(TextOf(Dialogs().GetActiveDialog()->GetNode(), "DialogTitle"), "Test purchase");
    // Accepting sets off the whole chain: the backend answers at once, the extender is added, and
    // it is spent on the round that had just ended. It is added and used again, so the count is
    // back at 0.
    Dialogs().OnDialogButtonClick(KestrixButtonType::DialogAccept);
    Advance(1.0f);
    EXPECT_TRUE(Controller().IsPlaying()) << "the bought extender gave the round more time";
    EXPECT_EQ(Profile().GetItemCount("time_extender"), 0) << "and was used at once";
    EXPECT_EQ(Dialogs().OpenCount(), 0u) << "the loading dialog closed";
}

}  // namespace
}  // namespace Kestrix::Testing
