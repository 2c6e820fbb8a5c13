// A test purchase against the real backend: the sandbox store's receipt is recorded by the
// server before the goods are given, the profile that holds them is stored, the receipt is
// then used up (sent again it is refused), and a receipt the server refuses grants nothing.
#include <gtest/gtest.h>

#include <iostream>
#include <optional>

#include "LiveBackend.h"
#include "autoplay/Career.h"
#include "backend/Global.h"
#include "economy/PendingPurchases.h"
#include "economy/StoreManager.h"
#include "gamedata/GameDataManager.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/Cache.h"
#include "profile/UserData.h"

namespace Kestrix {
namespace {

using Testing::LiveBackend;

// Purchases leave traces in process-wide state, such as the current user and the pending list, so
// ResetAll runs after each test. The log is printed only when a check failed.
class SandboxPurchaseTest : public ::testing::Test {
  protected:
    SandboxPurchaseTest() { Log::SetSink(&log); }
    ~SandboxPurchaseTest() override {
        if (HasFailure()) {
            for (const auto& line : log.Lines()) std::cerr << line.text << "\n";
        }
        ProcessState::ResetAll();
    }
    MemoryLogSink log;
};

// Follows one purchase from the confirmation dialog to the settled receipt, with the goods checked
// in memory and then in the stored profile. At the end it sends the same receipt once more.
TEST_F(SandboxPurchaseTest, TheServerRecordsTheReceiptBeforeTheGoodsAreGiven) {
    LiveBackend backend;
    Career career(backend.CareerOptions("sandbox-buyer"));
    std::string error;
    ASSERT_TRUE(career.Login(error)) << error;
    StoreManager& store = career.Store();
    ASSERT_TRUE(store.StoreLoaded()) << "started with the game";
    UserData& profile = Global::CurrentUserData();
    const int spins = profile.GetItemCount("spin");
    // The game data knows a product by its full id, here the prefix joined to the short id that
    // PurchaseProduct takes.
    const Store* item =
        GameDataManager::GetProductByFullId(std::string("com.kestrix.bingo.") + "1_spin");
    ASSERT_NE(item, nullptr);

    // Empty means no outcome yet, which is different from a purchase that ended with false.
    std::optional<bool> outcome;
    store.PurchaseProduct("1_spin", [&](bool success) { outcome = success; });
    DialogScreenManager& dialogs = career.Game().dialogs;
    ASSERT_EQ(dialogs.OpenCount(), 1u) << "the test-purchase confirmation";
    // The purchase waits for this click; the outcome is looked for only afterwards.
    dialogs.OnDialogButtonClick(KestrixButtonType::DialogAccept);
    ASSERT_TRUE(career.RunUntil([&] { return outcome.has_value(); }, error)) << error;
    EXPECT_TRUE(*outcome);
    EXPECT_EQ(profile.GetItemCount("spin"), spins + item->Amount);
    // This copy is taken while the receipt is still listed. The checks below need its text after
    // the list has been emptied.
    const auto pending = PendingPurchases::Load();
    ASSERT_EQ(pending.size(), 1u) << "pending until the profile holding the goods is saved";
    ASSERT_TRUE(career.RunUntil([] { return PendingPurchases::Load().empty(); }, error))
        << "settled once the profile is saved: " << error;
    // The marker flag for this receipt must be gone from the profile once the purchase is settled.
    EXPECT_FALSE(profile.HasSeenFlag(PendingPurchases::Marker(pending[0].Receipt)));

    // The stored profile holds the spins.
    const std::string id = profile.GetId().value_or("");
    // Drops the cached profile, so the spins are counted in a copy from the server.
    Cache::Clear();
    std::shared_ptr<UserData> stored;
    ObjectBase::GetObjectById(id, UserData::CLASS_NAME, false, [&](ObjectPtr object, const Error&) {
        stored = std::dynamic_pointer_cast<UserData>(object);
    });
    // No separate flag for the answer is needed: a null object keeps the wait going until it gives
    // up, and that fails the test.
    ASSERT_TRUE(career.RunUntil([&] { return stored != nullptr; }, error)) << error;
    EXPECT_EQ(stored->GetItemCount("spin"), spins + item->Amount);

    // Sends the receipt directly to the backend, past StoreManager, so the refusal is the server's
    // own.
    TransactionStoreBackend replay;
    std::optional<StoreBackend::Answer> answer;
    replay.SaveReceipt(pending[0].Receipt, "1_spin",
                       [&](StoreBackend::Answer a) { answer = std::move(a); });
    // The result of RunUntil is not used, because the next line checks for the answer itself.
    career.RunUntil([&] { return answer.has_value(); }, error);
    ASSERT_TRUE(answer.has_value()) << error;
    EXPECT_EQ(answer->Result, StoreBackend::Answer::Kind::Refused)
        << "a settled receipt is used up";
}

// Hands the server a made-up receipt without going through the shop. The answer has to be Refused,
// not a mere lack of one.
TEST_F(SandboxPurchaseTest, AReceiptTheServerRefusesGrantsNothing) {
    LiveBackend backend;
    Career career(backend.CareerOptions("sandbox-forger"));
    std::string error;
    ASSERT_TRUE(career.Login(error)) << error;
    TransactionStoreBackend store;
    std::optional<StoreBackend::Answer> answer;
    store.SaveReceipt("{\"product\":\"chips_400\"}.forged", "chips_400",
                      [&](StoreBackend::Answer a) { answer = std::move(a); });
    career.RunUntil([&] { return answer.has_value(); }, error);
    ASSERT_TRUE(answer.has_value()) << error;
    EXPECT_EQ(answer->Result, StoreBackend::Answer::Kind::Refused);
}

TEST_F(SandboxPurchaseTest, ACareerBuysASpinBeforeEveryNthRoundAndSpinsIt) {
    LiveBackend backend;
    Career::Options options = backend.CareerOptions("sandbox-career");
    // With 2, a purchase comes before rounds 1 and 3 and is left out before round 2, counting from
    // the first round.
    options.purchaseEvery = 2;
    Career career(options);
    std::string error;
    ASSERT_TRUE(career.Login(error)) << error;
    for (int round = 1; round <= 3; ++round) {
        auto line = career.PlayRound(error);
        ASSERT_TRUE(line) << "round " << round << ": " << error;
        EXPECT_EQ(line->contains("sandbox_purchase"), round != 2) << "round " << round;
        if (round != 2) {
            // At least one, since the round may also spin free spins it finds.
            EXPECT_GE((*line)["economy"]["spins"].get<int>(), 1) << "the spin bought, spun";
        }
    }
    // Looked at after the last round, so a receipt left over from round 1 or 3 would still be
    // listed.
    EXPECT_TRUE(PendingPurchases::Load().empty()) << "every purchase settled";
}

}  // namespace
}  // namespace Kestrix
