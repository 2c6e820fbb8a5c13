// The slot machine: the weight column the chips choose, the weighted draw, the filler
// symbols, the reels landing on the drawn symbol one after the other, the reward after the
// last one, the spin offer without spins; and the free spin's clock across restarts and
// clock changes.
#include <map>

#include "EconomyWorld.h"
#include "backend/NotificationService.h"
#include "economy/SpinForChips.h"
#include "platform/LocalNotifications.h"
#include "platform/Random.h"
#include "profile/UserData.h"
#include "ui/Localization.h"

namespace Kestrix::Testing {
namespace {

using Column = SpinForChips::WeightColumn;

// Three rows whose columns differ: weights 1:3:6, then 6:3:1, then 0:1:0.
Json SlotData() {
    // The last three numbers of a row are its weights in the three columns. The draw walks the
    // rows in the order they are added here, small, keys, big, and the exact cases further down
    // depend on it.
    Json data = EmptyData();
    data["SlotMachine"]["small"] = SlotRow("small", "chips", 10, "slots/10_chip_icon.png", 1, 6, 0);
    data["SlotMachine"]["keys"] = SlotRow("keys", "keys", 2, "slots/keys_icon.png", 3, 3, 1);
    data["SlotMachine"]["big"] = SlotRow("big", "chips", 50, "slots/50_chip_icon.png", 6, 1, 0);
    return data;
}

class SlotMachineTest : public EconomyWorld {};

TEST_F(SlotMachineTest, TheChipsChooseTheWeightColumn) {
    // Values on both sides of each limit: up to 10 chips use the first column, 11 to 30 the
    // second, more than 30 the third.
    const std::vector<std::pair<int32_t, Column>> cases = {
        {0, Column::Weight},   {10, Column::Weight},  {11, Column::Weight2},
        {30, Column::Weight2}, {31, Column::Weight3}, {5000, Column::Weight3}};
    for (auto [chips, column] : cases) {
        EXPECT_EQ(SpinForChips::ColumnForChips(chips), column) << chips << " chips";
    }
}

TEST_F(SlotMachineTest, OutcomesComeUpInProportionToTheirWeights) {
    Load(SlotData());
    const auto& table = GameDataManager::GetSlotMachines();
    // A fixed seed repeats the same draws on each run, so the result cannot vary with luck.
    Random::InitState(2024);
    const int draws = 30000;
    // A share is the weight over its column's total: keys has 3 of 1 + 3 + 6 = 10 in the first
    // column, hence 0.3, and 1 of 1 in the third.
    const std::vector<std::pair<Column, std::map<std::string, double>>> cases = {
        {Column::Weight, {{"small", 0.1}, {"keys", 0.3}, {"big", 0.6}}},
        {Column::Weight2, {{"small", 0.6}, {"keys", 0.3}, {"big", 0.1}}},
        {Column::Weight3, {{"small", 0.0}, {"keys", 1.0}, {"big", 0.0}}},
    };
    for (const auto& [column, expected] : cases) {
        std::map<std::string, int> counts;
        for (int i = 0; i < draws; ++i) {
            const SlotMachine* row = SpinForChips::DrawOutcome(table, column, Random::Value());
            ASSERT_NE(row, nullptr);
            ++counts[row->Id];
        }
        // Walking the expected rows, not the counted ones, also checks a row that was never drawn:
        // counts[id] then yields 0.
        for (const auto& [id, share] : expected) {
            // Five standard deviations of a share of 30000 draws is under 0.015.
            EXPECT_NEAR(counts[id] / double(draws), share, 0.015)
                << id << " in column " << static_cast<int>(column);
        }
    }
}

TEST_F(SlotMachineTest, TheDrawWalksTheTableInOrderAndNeverYieldsAWeightlessRow) {
    Load(SlotData());
    const auto& table = GameDataManager::GetSlotMachines();
    // Column 1 totals 10: r = u × 10 falls on small (≤ 1), keys (≤ 4), big.
    const std::vector<std::pair<float, const char*>> cases = {{0.0f, "small"}, {0.1f, "small"},
                                                              {0.11f, "keys"}, {0.4f, "keys"},
                                                              {0.41f, "big"},  {1.0f, "big"}};
    // The limits are inclusive: u = 0.4 gives r = 4, equal to the running sum 1 + 3, and stays on
    // keys, while 0.41 gives 4.1 and passes on to big.
    for (auto [u, id] : cases) {
        EXPECT_EQ(SpinForChips::DrawOutcome(table, Column::Weight, u)->Id, id) << "u = " << u;
    }
    // u = 0 is the hard case. Here small comes first with weight 0, so r = 0 already meets its
    // running sum of 0, and a plain comparison would pick it; rows without weight have to be
    // passed over.
    for (float u : {0.0f, 0.5f, 1.0f}) {
        EXPECT_EQ(SpinForChips::DrawOutcome(table, Column::Weight3, u)->Id, "keys")
            << "the only row with weight, u = " << u;
    }
    EXPECT_EQ(SpinForChips::DrawOutcome(RecordMap<SlotMachine>{}, Column::Weight, 0.5f), nullptr);
}

TEST_F(SlotMachineTest, FillerSymbolsRoundHalfToEvenAndStayInRange) {
    // Eight symbols: u × 8 is exact for these.
    const std::vector<std::pair<float, int>> cases = {
        {0.0f, 0}, {0.0625f, 0}, {0.1875f, 2}, {0.3125f, 2}, {0.5f, 4}, {0.9375f, 7}, {1.0f, 7}};
    // 0.1875 × 8 = 1.5 and 0.3125 × 8 = 2.5 both go to the even 2. 0.9375 × 8 = 7.5 would round to
    // 8, one past the last symbol, and is held at 7, as is u = 1.
    for (auto [u, index] : cases) EXPECT_EQ(SpinForChips::GetRandomSymbol(u, 8), index) << u;
    // Each reel scrolls 12 symbols more than the one before, so they have ever farther to go and
    // stop in turn.
    EXPECT_EQ(SpinForChips::ScrollSymbols(0), 34);
    EXPECT_EQ(SpinForChips::ScrollSymbols(1), 46);
    EXPECT_EQ(SpinForChips::ScrollSymbols(2), 58);
}

// Frames of 1/60 s until the machine stops; the times at which each reel stopped.
std::vector<float> RunSpin(SpinForChips& machine, const std::function<void()>& eachFrame = {}) {
    std::vector<float> stops;
    float time = 0;
    // The handler refers to stops and time. Being declared after them, the subscription is
    // destroyed before they are.
    auto subscription = machine.ReelStopped.Subscribe([&](int) { stops.push_back(time); });
    // The limit of 600 frames, ten seconds, ends the loop for a machine that does not stop.
    for (int frame = 0; frame < 60 * 10 && machine.IsSpinning(); ++frame) {
        time += 1.0f / 60;
        machine.Advance(1.0f / 60);
        // Runs after Advance, so also once after the frame that stopped the machine and paid. A
        // check meant for the spin itself must ask IsSpinning first.
        if (eachFrame) eachFrame();
    }
    return stops;
}

TEST_F(SlotMachineTest, TheReelsLandOnTheDrawnSymbolInTurnAndPayAfterTheLast) {
    Json data = SlotData();
    data["SlotMachine"]["keys"]["weight"] = 0;
    data["SlotMachine"]["big"]["weight"] = 0;  // with few chips: always "small"
    Load(data, 5);
    // Two spins, so that one is left after the first press: a second press that was not ignored
    // would have something to take.
    profile->AddItem("spin", 2, false);
    SpinForChips machine(*profile);
    machine.Populate("");
    EXPECT_EQ(machine.Title(), "prompt_title");
    machine.OnClickSpin();
    ASSERT_TRUE(machine.IsSpinning());
    EXPECT_EQ(profile->GetItemCount("spin"), 1) << "the spin is paid when the reels start";
    machine.OnClickSpin();
    EXPECT_EQ(profile->GetItemCount("spin"), 1) << "a press while spinning is ignored";

    int wins = 0;
    auto won = machine.Won.Subscribe([&](const SlotMachine&) { ++wins; });
    auto stops = RunSpin(machine, [&] {
        if (machine.IsSpinning()) {
            EXPECT_EQ(profile->GetChips(), 5) << "no reward before the end";
        }
    });
    ASSERT_EQ(stops.size(), 3u);
    // The tolerance of 0.05 s is three frames, as a stop is seen at the end of its frame.
    EXPECT_NEAR(stops[1] - stops[0], 1.03, 0.05);
    EXPECT_NEAR(stops[2] - stops[1], 1.03, 0.05);
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(profile->GetChips(), 15);
    const int symbol = SpinForChips::SymbolIndex("slots/10_chip_icon.png");
    for (const auto& reel : machine.Reels()) {
        EXPECT_FALSE(reel.Running);
        EXPECT_FLOAT_EQ(reel.Position, SpinForChips::STOP_POSITION);
        int onLine = 0;
        for (const auto& image : reel.Symbols) {
            EXPECT_FALSE(image.Blurred);
            // StackInd 1 marks the image on the pay line. The count makes sure that each reel has
            // exactly one; with none, the checks inside would never run and the test would pass.
            if (image.StackInd == 1) {
                ++onLine;
                EXPECT_EQ(image.SymbolIndex, symbol) << "the pay line shows the drawn symbol";
                EXPECT_FLOAT_EQ(image.Y, 459 - 155 + 71.5f);
            }
        }
        EXPECT_EQ(onLine, 1);
    }
}

TEST_F(SlotMachineTest, ASpinAgainRowGivesTheSpinBack) {
    Json data = EmptyData();
    // As the only row, with weight in all three columns, it is drawn whatever the chips and the
    // random number. The trailing true, left out in the other rows, makes it give the spin back.
    data["SlotMachine"]["again"] =
        SlotRow("again", "coins", 5, "slots/free_spin_icon.png", 1, 1, 1, true);
    Load(data, 0, 0);
    profile->AddItem("spin", 1, false);
    SpinForChips machine(*profile);
    machine.Populate("title");
    machine.OnClickSpin();
    RunSpin(machine);
    // 1 - 1 + 1 leaves one spin, the same as if nothing had happened, so the 5 coins are what
    // shows that the machine really ran.
    EXPECT_EQ(profile->GetItemCount("spin"), 1);
    EXPECT_EQ(profile->GetCoins(), 5);
}

TEST_F(SlotMachineTest, WithoutSpinsTheBuyOfferComesAndAnEmptyTableCostsNothing) {
    Load(SlotData(), 5);
    SpinForChips machine(*profile);
    machine.Populate("");
    answers = {false};
    machine.OnClickSpin();
    EXPECT_EQ(DialogTypes(), std::vector{DialogScreenType::MessageNoSpins});
    EXPECT_FALSE(machine.IsSpinning());

    answers = {true};
    machine.OnClickSpin();
    // The count spans both presses: the declined offer, the second offer, and the loading dialog
    // that follows the yes.
    EXPECT_EQ(dialogs.size(), 3u) << "the offer, then the buy's loading dialog";
    EXPECT_EQ(dialogs.back().Type, DialogScreenType::Loading);

    Load(EmptyData(), 5);
    // With a spin in hand no offer comes up. The machine has to find the table empty before it
    // takes the spin.
    profile->AddItem("spin", 1, false);
    machine.OnClickSpin();
    EXPECT_FALSE(machine.IsSpinning());
    EXPECT_EQ(profile->GetItemCount("spin"), 1);
}

class FreeSpinClockTest : public EconomyWorld {
  protected:
    FreeSpinClockTest() {
        platform.clock.Set(2'000'000'000);
        Load(EmptyData());
    }
    // The profile as the next start loads it from its stored form.
    std::shared_ptr<UserData> Restarted() {
        // A second profile beside the first; unlike a full restart, it does not become the global
        // one, so the tests pass it to the clock themselves.
        auto next = std::make_shared<UserData>();
        next->Load(profile->StoredFields());
        return next;
    }
};

TEST_F(FreeSpinClockTest, TheCountdownCarriesOverARestart) {
    // More than a reading: on a new profile this call starts the clock, so it has to come before
    // the time moves on.
    EXPECT_EQ(FreeSpinClock::SecondsLeft(*profile), 600) << "a new player's clock starts now";
    platform.clock.Advance(595);
    auto next = Restarted();
    // 600 - 595 = 5. Nothing touched the profile while the time passed, so it must store a point
    // in time; a stored countdown would still say 600.
    EXPECT_EQ(FreeSpinClock::SecondsLeft(*next), 5);
    EXPECT_FALSE(FreeSpinClock::ClaimIfReady(*next));
    platform.clock.Advance(5);
    EXPECT_TRUE(FreeSpinClock::ClaimIfReady(*next));
    EXPECT_FALSE(FreeSpinClock::ClaimIfReady(*next)) << "one spin per regeneration";
    EXPECT_EQ(next->GetItemCount("spin"), 1);
    EXPECT_EQ(FreeSpinClock::SecondsLeft(*next), 600);
}

TEST_F(FreeSpinClockTest, AClockSetBackNeverMakesThePlayerWaitLonger) {
    // Called for its effect of starting the count; the result does not matter here.
    FreeSpinClock::SecondsLeft(*profile);
    platform.clock.Set(2'000'000'000 - 86400);
    // Counting from the stored time would give 600 + 86400 = 87000 seconds. A start that lies in
    // the future is replaced by the present.
    EXPECT_EQ(FreeSpinClock::SecondsLeft(*profile), 600) << "counted again from now";
    EXPECT_FALSE(FreeSpinClock::ClaimIfReady(*profile));

    // Eleven days after the new count began, 950400 / 600 = 1584 periods have passed, yet the time
    // left stops at 0 and a single spin can be claimed.
    platform.clock.Set(2'000'000'000 + 10 * 86400);
    EXPECT_EQ(FreeSpinClock::SecondsLeft(*profile), 0);
    EXPECT_TRUE(FreeSpinClock::ClaimIfReady(*profile));
    EXPECT_FALSE(FreeSpinClock::ClaimIfReady(*profile)) << "a long wait still accrues one spin";
    EXPECT_EQ(profile->GetItemCount("spin"), 1);
}

TEST_F(FreeSpinClockTest, AClaimSchedulesTheSpinsReminders) {
    platform.store.SetInt(NotificationService::ENABLED_KEY, 1);
    NotificationService::DestroyInstance();  // made afresh: reminders on
    LocalNotifications notifications;
    platform.clock.Advance(600);
    // Read after the clock was moved. The test clock stands still from here, so the claim reckons
    // with the same second.
    const int64_t now = DateUtil::GetUTCTimeStampInSeconds();
    ASSERT_TRUE(FreeSpinClock::ClaimIfReady(*profile));
    std::vector<int64_t> times;
    for (const auto& pending : notifications.Pending()) times.push_back(pending.fireTime);
    EXPECT_EQ(times, (std::vector<int64_t>{now + 600, now + 600 + 10800}))
        << "when the next spin is ready, and three hours later";
    // Keeps the instance made with reminders on from reaching later tests in this process.
    NotificationService::DestroyInstance();
}

// Under an hour the countdown is minutes and seconds; from an hour on it names its units,
// so "3h 52m" never reads as three minutes.
TEST_F(FreeSpinClockTest, TheCountdownNamesHoursAndMinutesInTheInterfaceLanguage) {
    Localization localization;
    // The pattern differs from any English wording, so the expected texts show that Format takes
    // it from the table and fills in both numbers.
    localization.SetTables("de", {{"menu", {{"hours_minutes", "{hours} Std. {minutes} Min."}}}},
                           std::nullopt);
    // From an hour on, minutes are rounded up: 3 h 51 min 1 s reads 52, while an even 59 min stays
    // 59. Below an hour the seconds are shown and nothing is rounded, and a negative time reads as
    // zero.
    const std::vector<std::pair<int64_t, const char*>> cases = {
        {0, "0:00"},
        {1, "0:01"},
        {61, "1:01"},
        {52 * 60 + 10, "52:10"},
        {3599, "59:59"},
        {3600, "1 Std. 0 Min."},
        {3 * 3600 + 51 * 60 + 1, "3 Std. 52 Min."},
        {36000 + 59 * 60, "10 Std. 59 Min."},
        {-5, "0:00"}};
    for (auto [seconds, text] : cases) EXPECT_EQ(FreeSpinClock::Format(seconds), text) << seconds;
}

}  // namespace
}  // namespace Kestrix::Testing
