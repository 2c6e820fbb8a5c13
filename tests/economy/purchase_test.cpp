// Real-money purchases through the sandbox store: the test-purchase confirmation, the goods
// granted only once the receipt is recorded, cancel and refusal granting nothing, a lost
// answer delivered at the next start, a replayed receipt never granted twice, and the
// receipt settled once the goods are saved.
#include <deque>

#include "EconomyWorld.h"
#include "economy/PendingPurchases.h"
#include "economy/StoreManager.h"
#include "profile/UserData.h"

namespace Kestrix::Testing {
namespace {

using Kind = StoreBackend::Answer::Kind;

// Keeps every request until the test answers it.
class FakeStoreBackend final : public StoreBackend {
  public:
    // One request held open. Receipt stays empty for a purchase, which has none yet, and Done is
    // the manager's callback, kept here until the test decides how the request ends.
    struct Call {
        std::string Service;  // "purchase", "save" or "settle"
        std::string Product;
        std::string Receipt;
        Callback Done;
    };
    void Purchase(const std::string& productKey, Callback done) override {
        calls.push_back({"purchase", productKey, "", std::move(done)});
    }
    void SaveReceipt(const std::string& receipt, const std::string& productKey,
                     Callback done) override {
        calls.push_back({"save", productKey, receipt, std::move(done)});
    }
    void SettleReceipt(const std::string& receipt, const std::string& productKey,
                       Callback done) override {
        calls.push_back({"settle", productKey, receipt, std::move(done)});
    }
    // Answers the oldest open request.
    void Answer(Answer answer) {
        // ASSERT_FALSE returns from this helper when nothing is open, so front() is not reached on
        // an empty deque. The calling test itself goes on.
        ASSERT_FALSE(calls.empty());
        // Done may push the next request before it returns, as the answer to a purchase leads
        // straight to a save. Taking the answered call out first means the queue then holds
        // nothing but requests still open, also during the callback.
        Call call = std::move(calls.front());
        calls.pop_front();
        call.Done(std::move(answer));
    }
    void Receipt(const std::string& receipt) {
        // The type needs its class name here because the method Answer hides it.
        StoreBackend::Answer answer;
        answer.Result = Kind::Done;
        answer.Receipt = receipt;
        Answer(answer);
    }
    // Serves saves and settlements alike, since neither answer carries a receipt. The duplicate
    // flag says that the server already had this one.
    void Recorded(bool duplicate = false) {
        StoreBackend::Answer answer;
        answer.Result = Kind::Done;
        answer.Duplicate = duplicate;
        Answer(answer);
    }
    void Refused(const std::string& message) {
        StoreBackend::Answer answer;
        answer.Result = Kind::Refused;
        answer.Message = message;
        Answer(answer);
    }
    // A default Answer stands for a reply that got lost. Unlike a refusal, it leaves the receipt
    // pending for the next start.
    void NoAnswer() { Answer(StoreBackend::Answer{}); }
    std::deque<Call> calls;
};

// The two chips prices end in exactly one half, which a double holds without error, so the
// rounding test gets true ties. The product 1_spin grants 3, so a count read from its id instead
// of its row would show up.
Json PurchaseData() {
    Json data = EmptyData();
    data["Store"]["1_spin"] = StoreItem("1_spin", "spins", "iap", 3, 0, 0.49, "none");
    data["Store"]["chips_25"] = StoreItem("chips_25", "chips", "iap", 25, 0, 4.5);
    data["Store"]["chips_60"] = StoreItem("chips_60", "chips", "iap", 60, 0, 5.5);
    data["Store"]["keys_5"] = StoreItem("keys_5", "keys", "coins", 5, 1000);
    return data;
}

class PurchaseTest : public EconomyWorld {
  protected:
    PurchaseTest() {
        // The profile must be in place before the store starts, because Start already works
        // through the pending receipts against it. The 10 chips are the base of the later sums,
        // such as 10 + 25 = 35.
        Load(PurchaseData(), 10, 0);
        StartStore();
    }
    // A store as a start makes it: a new manager on the same local store and profile.
    void StartStore() {
        manager.reset();
        auto fake = std::make_unique<FakeStoreBackend>();
        // Taken before the move below leaves fake empty. The pointer is good for as long as this
        // manager lives, so tests must read backend again after a Restart.
        backend = fake.get();
        manager = std::make_unique<StoreManager>(std::move(fake));
        manager->Start();
    }
    // The next start: the profile as it was last saved, and a new manager.
    void Restart(const ValueMap& savedProfile) {
        // A fresh UserData drops whatever was granted but not in the saved fields. The pending
        // receipts are kept outside the profile and survive, so the two can disagree, which is
        // what the restart tests play on. Global must point at the new profile before the store
        // starts.
        profile = std::make_shared<UserData>();
        profile->Load(savedProfile);
        Global::SetUserData(profile);
        StartStore();
    }
    void Buy(const std::string& id) {
        // The callback may run before this returns, as for a cancelled or unknown product, or
        // later from a backend answer. With no answers set, the confirmation dialog counts as
        // accepted.
        manager->PurchaseProduct(id, [this](bool success) { outcomes.push_back(success); });
    }

    std::unique_ptr<StoreManager> manager;
    FakeStoreBackend* backend = nullptr;
    // One entry per finished Buy, in the order they finish; a purchase still waiting has none.
    std::vector<bool> outcomes;
};

TEST_F(PurchaseTest, TheGoodsArriveOnlyOnceTheReceiptIsRecorded) {
    int granted = 0;
    auto listener = Global::ItemPurchased().Subscribe([&] { ++granted; });
    Buy("1_spin");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].TitleKey, "test_purchase_title") << "the player is told it is a test";
    EXPECT_EQ(dialogs[0].MessageKey, "test_purchase_message");
    EXPECT_EQ(dialogs[0].StringReplace.at("{item}"), "1_spin name");
    // ASSERT, not EXPECT, since the next line indexes the queue.
    ASSERT_EQ(backend->calls.size(), 1u);
    EXPECT_EQ(backend->calls[0].Service, "purchase");

    backend->Receipt("receipt-1");
    ASSERT_EQ(backend->calls.size(), 1u);
    EXPECT_EQ(backend->calls[0].Service, "save");
    EXPECT_EQ(backend->calls[0].Receipt, "receipt-1");
    EXPECT_EQ(backend->calls[0].Product, "1_spin");
    EXPECT_EQ(profile->GetItemCount("spin"), 0) << "nothing before the receipt is recorded";
    // The receipt is written down before the save is answered, so a game that dies at this point
    // can still deliver at its next start.
    EXPECT_EQ(PendingPurchases::Load().size(), 1u) << "kept until settled";
    EXPECT_TRUE(outcomes.empty());

    backend->Recorded();
    EXPECT_EQ(profile->GetItemCount("spin"), 3);
    EXPECT_EQ(outcomes, std::vector{true});
    EXPECT_EQ(granted, 1);
    EXPECT_FALSE(manager->PurchaseInProgress());
}

TEST_F(PurchaseTest, TheRealMoneyCostCountsRoundedHalfToEven) {
    // 4.5 lies between 4 and 5 and goes to the even 4; 5.5 goes to the even 6. Rounding halves up
    // would give 5 and 6, cutting off 4 and 5, so it takes both rows to tell the rules apart.
    const std::vector<std::pair<const char*, int>> cases = {{"chips_25", 4}, {"chips_60", 6}};
    for (auto [product, spend] : cases) {
        const int before = profile->GetGameStat("lifetime_spend");
        Buy(product);
        backend->Receipt(std::string("receipt-") + product);
        // No settlement is queued in the same run: it would be the oldest open request, and the
        // next round's Receipt would answer it instead of the purchase.
        backend->Recorded();
        EXPECT_EQ(profile->GetGameStat("lifetime_spend") - before, spend) << product;
    }
    EXPECT_EQ(profile->GetChips(), 10 + 25 + 60);
}

TEST_F(PurchaseTest, CancelRefusalAndAnUnloadedStoreGrantNothing) {
    // One reply covers one dialog, so this cancels the first Buy and the next one is accepted
    // again.
    answers = {false};
    Buy("chips_25");
    EXPECT_EQ(outcomes, std::vector{false}) << "cancelled";
    EXPECT_TRUE(backend->calls.empty()) << "a cancelled purchase asks for no receipt";

    Buy("chips_25");
    backend->Receipt("forged");
    backend->Refused("the receipt's signature is not valid");
    EXPECT_EQ(outcomes, (std::vector{false, false}));
    EXPECT_EQ(profile->GetChips(), 10);
    EXPECT_TRUE(PendingPurchases::Load().empty()) << "a refused receipt is not tried again";
    EXPECT_TRUE(log.Contains("the receipt's signature is not valid"));

    Buy("keys_5");
    EXPECT_EQ(outcomes.back(), false) << "not a real-money product";
    Buy("no_such_item");
    EXPECT_EQ(outcomes.back(), false);

    StoreManager unloaded(std::make_unique<FakeStoreBackend>());
    unloaded.PurchaseProduct("chips_25", [&](bool success) { outcomes.push_back(success); });
    // The five are the cancel, the refusal, the two wrong products and this one. Without the
    // count, a callback that never ran would go unnoticed, as the entry before is false too.
    EXPECT_EQ(outcomes.size(), 5u);
    EXPECT_FALSE(outcomes.back()) << "before Start the purchase fails at once";
}

TEST_F(PurchaseTest, OnePurchaseAtATime) {
    Buy("chips_25");
    Buy("chips_60");
    EXPECT_EQ(outcomes, std::vector{false}) << "the second is refused at once";
    backend->Receipt("receipt-a");
    backend->Recorded();
    // The order is that of finishing, not of buying: chips_60 failed while chips_25 still waited
    // for its receipt.
    EXPECT_EQ(outcomes, (std::vector{false, true}));
    EXPECT_EQ(profile->GetChips(), 35);
}

// A second buy tapped while the first's receipt is on its way is a player's quick
// fingers, not a failure of the game: refused, and no error report.
TEST_F(PurchaseTest, ASecondBuyWhileOneIsUnderWayIsRefusedWithoutAnError) {
    log.Clear();
    Buy("chips_25");
    Buy("chips_60");
    for (const auto& line : log.Lines()) EXPECT_LT(line.level, LogLevel::Error) << line.text;
    // Also keeps the loop above from passing merely because nothing was logged.
    EXPECT_TRUE(log.Contains("A purchase is in progress; chips_60 was not started"));
}

TEST_F(PurchaseTest, ALostAnswerIsDeliveredAtTheNextStartExactlyOnce) {
    Buy("chips_25");
    backend->Receipt("receipt-lost");
    // It is the save's answer that gets lost, not the purchase's, so the receipt is already
    // pending. The buyer hears of a failure although the goods will still come.
    backend->NoAnswer();
    EXPECT_EQ(outcomes, std::vector{false});
    EXPECT_EQ(profile->GetChips(), 10);
    ValueMap saved = profile->StoredFields();

    Restart(saved);
    ASSERT_EQ(backend->calls.size(), 1u) << "the pending receipt is sent again";
    EXPECT_EQ(backend->calls[0].Receipt, "receipt-lost");
    backend->Recorded(/*duplicate=*/true);  // the server had recorded it: the answer was lost
    // A duplicate is granted all the same: what counts is that the loaded profile lacks the
    // receipt's marker, not whether the server has seen the receipt.
    EXPECT_EQ(profile->GetChips(), 35);
    ValueMap grantedAndSaved = profile->StoredFields();

    // This profile carries the marker along with the 35 chips, so the start asks to settle instead
    // of saving and granting again.
    Restart(grantedAndSaved);
    ASSERT_EQ(backend->calls.size(), 1u) << "the saved profile holds the goods: settled";
    EXPECT_EQ(backend->calls[0].Service, "settle");
    EXPECT_EQ(backend->calls[0].Receipt, "receipt-lost");
    backend->NoAnswer();
    EXPECT_EQ(PendingPurchases::Load().size(), 1u) << "an unanswered settlement is tried again";

    Restart(grantedAndSaved);
    ASSERT_EQ(backend->calls.size(), 1u);
    EXPECT_EQ(backend->calls[0].Service, "settle");
    backend->Recorded();
    EXPECT_EQ(profile->GetChips(), 35);
    EXPECT_TRUE(PendingPurchases::Load().empty());
    EXPECT_FALSE(profile->HasSeenFlag(PendingPurchases::Marker("receipt-lost")))
        << "the settled purchase's marker goes with it";
}

TEST_F(PurchaseTest, GoodsWhoseProfileSaveWasLostAreGivenAgainButNeverTwice) {
    Buy("1_spin");
    backend->Receipt("receipt-2");
    // Taken between the receipt and its recording: the receipt is pending, but these fields hold
    // neither the spins nor the marker.
    ValueMap beforeGrant = profile->StoredFields();
    backend->Recorded();
    EXPECT_EQ(profile->GetItemCount("spin"), 3);

    // The profile's save never reached the server: the next start loads the old one.
    Restart(beforeGrant);
    ASSERT_EQ(backend->calls.size(), 1u);
    backend->Recorded(/*duplicate=*/true);
    EXPECT_EQ(profile->GetItemCount("spin"), 3);

    // Delivering again within the run grants nothing more; the purchase stays pending until
    // the profile holding it is saved.
    manager->DeliverPendingPurchases();
    // The marker is in the running profile, so nothing is sent to save. Settling waits for a start
    // that loads the marker, which proves that the goods were saved.
    EXPECT_TRUE(backend->calls.empty());
    EXPECT_EQ(profile->GetItemCount("spin"), 3);
    EXPECT_EQ(PendingPurchases::Load().size(), 1u);

    // The next start with that profile saved only settles it.
    Restart(profile->StoredFields());
    ASSERT_EQ(backend->calls.size(), 1u);
    EXPECT_EQ(backend->calls[0].Service, "settle") << "the saved profile holds the goods";
    EXPECT_EQ(profile->GetItemCount("spin"), 3);
}

TEST_F(PurchaseTest, AReceiptRefusedAsUsedUpIsDroppedWithNothingGranted) {
    Buy("chips_25");
    backend->Receipt("receipt-used");
    backend->NoAnswer();
    Restart(profile->StoredFields());
    ASSERT_EQ(backend->calls.size(), 1u);
    // The refusal meets a redelivery, with no Buy of this run waiting for it, and must still clear
    // the pending entry, or each start would send the receipt again.
    backend->Refused("receipt refused: it was used before");
    EXPECT_EQ(profile->GetChips(), 10);
    EXPECT_TRUE(PendingPurchases::Load().empty());
    EXPECT_TRUE(log.Contains("it was used before"));
}

}  // namespace
}  // namespace Kestrix::Testing
