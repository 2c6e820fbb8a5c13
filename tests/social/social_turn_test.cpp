// Paying for a social turn: the chip cost, never charged when short, and the one-time
// reminders of a player without power-ups or keys.
#include <gtest/gtest.h>

#include "platform/AnalyticsService.h"
#include "profile/UserData.h"
#include "social/SocialTurn.h"
#include "social/SocialWorld.h"

namespace Kestrix {
namespace {

using Testing::SocialWorldTest;
using Outcome = SocialTurn::Outcome;

// The tests here pay from a profile of their own, so chips, items and seen reminders start fresh
// in each one.
class SocialTurnTest : public SocialWorldTest {
  protected:
    // The chips spent as the analytics service heard of them.
    std::vector<nlohmann::json> Spent() const {
        std::vector<nlohmann::json> out;
        // Other events may be recorded as well, so only the spending ones are kept, reduced to
        // their parameters.
        for (const auto& record : analytics.Recorded())
            if (record["name"] == "spend_virtual_currency") out.push_back(record["params"]);
        return out;
    }

    std::shared_ptr<UserData> profile = std::make_shared<UserData>();
    // Pay is not handed this service, yet its reports are read from here, so it has to exist
    // before the first payment.
    AnalyticsService analytics;
};

TEST_F(SocialTurnTest, ShortOfChipsNothingIsCharged) {
    // The amounts below are chosen for a cost of 5, so another shipped value should fail here
    // first.
    ASSERT_EQ(SocialTurn::Cost(), 5);  // the shipped "online_round_cost"
    profile->AddChips(4);
    EXPECT_EQ(SocialTurn::Pay(*profile), Outcome::NeedChips);
    EXPECT_EQ(profile->GetChips(), 4);
    // The reminder is not used up by a refused payment and can still appear later.
    EXPECT_FALSE(profile->HasSeenFlag(SocialTurn::POWERUP_REMINDER_FLAG));
}

TEST_F(SocialTurnTest, EachReminderComesOnceAfterPayingAndEveryStartPays) {
    profile->AddChips(20);
    // A reminder is returned after the charge, so all three calls cost 5 and 20 falls to 15, 10
    // and 5. Power-ups are reminded of before keys, one reminder per call.
    EXPECT_EQ(SocialTurn::Pay(*profile), Outcome::NoPowerupsReminder);
    EXPECT_EQ(profile->GetChips(), 15);
    EXPECT_EQ(SocialTurn::Pay(*profile), Outcome::NoKeysReminder);
    EXPECT_EQ(profile->GetChips(), 10);
    EXPECT_EQ(SocialTurn::Pay(*profile), Outcome::Start);
    EXPECT_EQ(profile->GetChips(), 5);
}

TEST_F(SocialTurnTest, OwnedPowerupsAndKeysSkipTheReminders) {
    // Exactly the cost is enough, and the balance may drop to 0.
    profile->AddChips(5);
    profile->AddItem("normal_powerup", 1, false);
    profile->AddItem("key", 1, false);
    EXPECT_EQ(SocialTurn::Pay(*profile), Outcome::Start);
    EXPECT_EQ(profile->GetChips(), 0);
}

TEST_F(SocialTurnTest, APaidTurnIsReportedAndAFreeOneChargesNothing) {
    profile->AddChips(5);
    profile->AddItem("normal_powerup", 1, false);
    profile->AddItem("key", 1, false);
    EXPECT_EQ(SocialTurn::Pay(*profile), Outcome::Start);
    ASSERT_EQ(Spent().size(), 1u);
    EXPECT_EQ(Spent()[0]["item_name"], "social_game");
    EXPECT_EQ(Spent()[0]["virtual_currency_name"], "chips");
    EXPECT_EQ(Spent()[0]["value"], 5);

    // With a cost of 0 an empty balance is not short, and no spending of 0 is reported.
    SetGlobal("online_round_cost", 0);
    EXPECT_EQ(SocialTurn::Pay(*profile), Outcome::Start);
    EXPECT_EQ(profile->GetChips(), 0);
    EXPECT_EQ(Spent().size(), 1u);  // nothing more reported
}

TEST_F(SocialTurnTest, PlayNowOnACompleteMatchOpensTheNextOne) {
    // Chips and one of each item are supplied so that no other outcome comes before Start.
    profile->AddChips(5);
    profile->AddItem("normal_powerup", 1, false);
    profile->AddItem("key", 1, false);
    auto game = NewGame();
    // Player 0 leads 900 to 600, so opening the next match counts a win for index 0.
    for (Round& round : game->CurrentMatch.Rounds) round.Scores = {300, 200};
    EXPECT_EQ(SocialTurn::PlayNow(*game, *profile), Outcome::Start);
    EXPECT_EQ(game->OldMatches.size(), 1u);
    EXPECT_EQ(game->GetWinRecord(0), 1);
    EXPECT_EQ(game->GetRoundToBePlayedIndex(), 0);
}

}  // namespace
}  // namespace Kestrix
