/*
 * Runs rounds on the headless game with game data the tests choose. The fixture keeps its own copy
 * of the globals and record sets; a setter changes that copy and then ApplyGlobals rebuilds
 * GameDataManager from it, so several setters add up. Rounds start through the game and are
 * stepped to the first ball, after which the helpers rearrange cards directly or tap through the
 * scene.
 */
#include "support/RoundWorld.h"

#include <map>

#include "backend/Global.h"
#include "platform/ProcessState.h"
#include "profile/UserData.h"
#include "round/GameBingoButton.h"
#include "round/GameScreen.h"
#include "round/Pickup.h"
#include "support/HeadlessWorld.h"

namespace Kestrix::Testing {

Json DefaultGlobals() {
    Json g = Json::object();
    // Wraps each value in an object under "value", the same shape SetGlobal stores, so a test can
    // replace any of these entries by key.
    auto put = [&](const char* key, Json value) { g[key] = {{"value", value}}; };
    put("game_time", 70);
    put("extra_time_per_card", 22);
    put("time_penalty", -5);
    put("last_chance_time", 5);
    put("last_chance_max_uses", 2);
    put("time_extender_base_time", 20);
    put("daub_points", 10);
    put("daub_xp", 2);
    put("first_daub_coins", 5);
    put("coins_per_5_daubs", 2);
    put("bingo1_points", 250);
    put("bingo2_points", 500);
    put("bingo3_points", 750);
    put("bingo4_points", 1000);
    put("bingo_xp", 25);
    put("bingo_coins", 10);
    put("blackout_points", 1500);
    put("blackout_xp", 100);
    put("blackout_coins", 50);
    put("max_bingos", 3);
    put("max_multiplier", 5);
    put("gold_square_minimum", 3);
    put("gold_square_coins", 5);
    put("chest_maximum", 1);
    put("chest_chance", 1.0);
    put("key_maximum", 1);
    put("key_chance", 0.5);
    return g;
}

RoundTest::RoundTest(const HeadlessPlatform::Options& platform) : _globals(DefaultGlobals()) {
    Log::SetSink(&log);
    ResetProcessState();
    HeadlessGame::Options options;
    options.platform = platform;
    game = std::make_unique<HeadlessGame>(options);
    Global::CurrentUserData().SetSeenFlag("finishedFTUI");
    Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
    Global::CurrentUserData().SetSeenFlag("blackout_tutorial_dialog");
    ApplyGlobals();
}

RoundTest::~RoundTest() {
    game.reset();
    ProcessState::ResetAll();
}

// The content is parsed afresh each time, so a set given again replaces the old one.
void RoundTest::ApplyGlobals() {
    static const std::map<std::string, GameDataManager::SetDataFunction> parsers = {
        {"Powerups", GameDataManager::SetPowerupData},
        {"PowerupWeights", GameDataManager::SetPowerupWeightData},
        {"Cities", GameDataManager::SetCityData},
        {"Levels", GameDataManager::SetLevelData},
        {"Store", GameDataManager::SetStoreData},
        {"SlotMachine", GameDataManager::SetSlotMachineData},
    };
    // The order matters: Reset drops the earlier parse, SetData hands over the raw JSON, and only
    // then are the typed sets read from it.
    GameDataManager::Reset();
    Json data = _records;
    data["Globals"] = _globals;
    GameDataManager::SetData(data);
    GameDataManager::GetGlobalsData();
    for (const auto& [set, records] : _records.items()) {
        // at() throws for a set name that is not in the table above, so a misspelt name given to
        // SetRecords fails at once instead of being ignored.
        GameDataManager::GetTypedData(set, parsers.at(set));
    }
}

void RoundTest::SetRecords(const std::string& set, Json records) {
    _records[set] = std::move(records);
    ApplyGlobals();
}

void RoundTest::SetGlobal(const std::string& key, Json value) {
    _globals[key] = {{"value", std::move(value)}};
    ApplyGlobals();
}

void RoundTest::SetRawGlobal(const std::string& key, Json entry) {
    _globals[key] = std::move(entry);
    ApplyGlobals();
}

void RoundTest::RemoveGlobal(const std::string& key) {
    _globals.erase(key);
    ApplyGlobals();
}

void RoundTest::StartRound(int cards) {
    game->StartSoloRound(cards);
    WaitForStart();
}

void RoundTest::StartTutorialRound() {
    game->StartTutorialRound();
    WaitForStart();
}

void RoundTest::WaitForStart() {
    // Gives up after 600 frames, ten seconds of game time. The ASSERT leaves just this helper, so
    // the calling test goes on after the failure.
    for (int i = 0; i < 60 * 10 && !Controller().HasStarted(); ++i) Step();
    ASSERT_TRUE(Controller().HasStarted()) << "the intro never started the round";
}

BingoCard& RoundTest::Card(int index) const {
    BingoCard* card = Controller().CardAt(index);
    EXPECT_NE(card, nullptr) << "no card " << index;
    return *card;
}

int RoundTest::Current() const {
    BingoBall* ball = Controller().CurBingoBall();
    return ball ? ball->Number() : -1;
}

void RoundTest::PutNumber(BingoCard& card, int index, int number) {
    BingoCardSlot* target = card.GetAllCardSlots()[static_cast<size_t>(index)];
    // The old holder must take the target's number before the target is overwritten. With 12 on
    // the target and 40 elsewhere, putting 40 leaves 12 on the other square, so neither number is
    // lost or doubled.
    if (BingoCardSlot* holder = card.Contains(number); holder && holder != target) {
        holder->Reset(target->BingoNumber());
    }
    target->Reset(number);
}

void RoundTest::RemoveNumber(BingoCard& card, int number) {
    // The counter starts at 100 and goes up with each removal, so two removed numbers become 100
    // and 101 and stay distinct on the card.
    if (BingoCardSlot* holder = card.Contains(number)) holder->Reset(_neverCalled++);
}

void RoundTest::TapSquare(BingoCard& card, int index) {
    if (!card.IsVisible) {
        // ShowActiveCard takes an index, so the card is looked up by address among the
        // controller's cards.
        const auto cards = Controller().AllCards();
        for (size_t i = 0; i < cards.size(); ++i) {
            if (cards[i] == &card) Controller().ShowActiveCard(static_cast<int>(i), true);
        }
    }
    const Node& square = card.GetAllCardSlots()[static_cast<size_t>(index)]->GetNode();
    EXPECT_TRUE(game->platform.scene.TapNode(square)) << "the tap did not reach " << square.Name();
}

void RoundTest::TapNextBall() {
    Node* next = game->Screen().NextBallButton.Get();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(game->platform.scene.TapNode(*next));
}

void RoundTest::TapBingo(BingoCard* card) {
    // Without a card the screen's shared button is tapped; with one, the card's own tablet button.
    GameBingoButton* button =
        card ? card->BingoButtonTablet.Get() : game->Screen().BingoButton.Get();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(game->platform.scene.TapNode(button->GetNode()));
}

void RoundTest::DaubWithoutTap(BingoCard& card, std::initializer_list<int> indices) {
    for (int i : indices) card.GetAllCardSlots()[static_cast<size_t>(i)]->PlaceDaub(false);
}

void RoundTest::ClearPickups(BingoCard& card) {
    for (BingoCardSlot* slot : card.GetAllCardSlots()) {
        // Switches the pickup's node off and leaves the object in place; squares without a pickup
        // are skipped.
        if (Pickup* pickup = slot->GetPickup()) pickup->GetNode().SetActive(false);
    }
}

}  // namespace Kestrix::Testing
