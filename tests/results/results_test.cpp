// The round's results: the panels and their order, chests opened one key at a time
// with weighted rewards, and the way back to the main menu.
#include <gtest/gtest.h>

#include "backend/Global.h"
#include "backend/Main.h"
#include "gamedata/GameDataManager.h"
#include "platform/ProcessState.h"
#include "platform/Random.h"
#include "results/PostGame.h"
#include "results/ResultsScene.h"
#include "support/MenuWorld.h"
#include "ui/ToastNotification.h"

namespace Kestrix {
namespace {

using Type = PostGameContentType;

// Drives the post-game screen in a simulated menu. A test first puts chests, items or pending
// unlocks in place, because ShowResults turns them into a queue of panels as it opens the screen.
// Time then moves only through Advance and Step, so a test decides whether a panel passes on by
// itself or by a click. The helpers read the live screen again on each call, since a click can
// replace the shown panel at once.
class ResultsTest : public Testing::MenuTest {
  protected:
    ResultsTest() { game->Controller().SetCity(GameDataManager::GetCityById("san_francisco")); }
    // Dereferences the lookup unchecked, so a PostGame has to exist in the scene by then.
    PostGame& Screen() const { return *Find<PostGame>(); }
    // The post-game screen as the round's outro shows it.
    void ShowResults() {
        game->screens.ShowScreen(KestrixScreenType::PostGame, TransitionSlideDirection::FromLeft);
        // Long enough for the first panel to be up: tests read ShownContent right after this
        // without a null check.
        Advance(0.6f);
    }
    // The panels made, in queue order (the shown one first).
    std::vector<Type> Panels() const {
        std::vector<Type> out;
        // Destroyed nodes are filtered out, so a panel that has been passed and torn down does not
        // count as queued.
        for (auto* c : Screen().ContentHolder->GetComponentsInChildren<PostGameContent>())
            if (!c->GetNode().IsDestroyed()) out.push_back(c->ContentType);
        return out;
    }
    // Needs a shown panel. WaitFor tests ShownContent for null before it calls this.
    Type ShownType() const { return Screen().ShownContent()->ContentType; }
    // An unchecked cast, valid only while the shown panel is the chest panel, so tests wait for
    // Type::Chests first. It is looked up anew on each call because opening a chest can bring
    // another panel to the front.
    PostGameChests& Chests() const {
        return *static_cast<PostGameChests*>(Screen().ShownContent());
    }
    // Advances until the shown panel is of `type` (at most `seconds`).
    bool WaitFor(Type type, float seconds = 12) {
        // The check comes before the advance, so a panel that is already up is found without any
        // time passing. With the default of 12 seconds this makes about 120 steps of 0.1 s.
        for (float t = 0; t < seconds; t += 0.1f) {
            if (Screen().ShownContent() && ShownType() == type) return true;
            Advance(0.1f);
        }
        return false;
    }
};

// With nothing but the score queued, the screen has to leave by itself, without a click. It is
// still there about 2.1 s after it was opened and gone by about 10.1 s.
TEST_F(ResultsTest, ARoundWithoutChestsOrUnlocksShowsTheScoreThenTheMainMenu) {
    ShowResults();
    EXPECT_EQ(Panels(), std::vector<Type>{Type::Score});
    Advance(1.5f);
    EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::PostGame) << "the score stays";
    Advance(8);
    EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::MainMenu);
}

// A round can end before its intro has said "Go" (every card complete at once, say):
// its results come all the same, and nothing of the round is started after its end.
TEST_F(ResultsTest, ARoundEndedDuringItsIntroGoesOnToItsResults) {
    game->StartSoloRound(1);
    // Still inside the intro, which the assertion below confirms; otherwise the test would end an
    // ordinary running round.
    Advance(1.5f);
    ASSERT_EQ(game->Screen().MessageType(), GameScreen::GameMessageType::Intro);
    game->Controller().FinishGame();
    Advance(2);
    EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::PostGame);
    // HasStarted staying false after two more seconds shows that the intro's remaining steps did
    // not start the round behind the results.
    EXPECT_FALSE(game->Controller().HasStarted());
}

TEST_F(ResultsTest, UnlocksFollowTheChestsInTheOrderTheProfileRecordedThem) {
    game->Controller().AddChest();
    // Level 3 opens New York; the achievement and the item come after it.
    Profile().AddPendingUnlock("level", "3");
    Profile().AddPendingUnlock("achievement", GameDataManager::GetAllAchievements().begin()->first);
    // An unknown type in the middle of the list: it yields no panel and a log line, and the
    // unlocks behind it still get theirs.
    Profile().AddPendingUnlock("bogus", "x");
    Profile().AddPendingUnlock("item_collected", "san_francisco_cable_car");
    Profile().AddPendingUnlock("level", "4");
    ShowResults();
    // The five recorded unlocks give five panels: level 3 gives two, "bogus" none, and the
    // achievement, the item and level 4 one each. With the score and the chests in front that
    // makes seven.
    EXPECT_EQ(Panels(),
              (std::vector<Type>{Type::Score, Type::Chests, Type::Message, Type::CityUnlock,
                                 Type::Message, Type::Collectables, Type::Message}));
    // Building the panels empties the profile's list, so the same unlocks are not queued again by
    // a later results screen.
    EXPECT_TRUE(Profile().GetPendingUnlocks().empty());
    EXPECT_TRUE(log.Contains("[ResultsScene] Invalid unlock type: bogus"));
}

TEST_F(ResultsTest, ALevelPanelReadsItsLevelAndReward) {
    Profile().AddPendingUnlock("level", "2");
    ShowResults();
    ASSERT_TRUE(WaitFor(Type::Message));
    // The cast relies on the wait above having ended on a Message panel.
    auto& message = *static_cast<PostGameMessage*>(Screen().ShownContent());
    EXPECT_EQ(message.Rewards->ItemCount(), 1u);
    const Level* level = GameDataManager::GetLevelById("2");
    auto* item = message.Rewards->ItemHolder->Children()[0]->GetComponent<RewardItem>();
    // Type and count are compared with the level's own data, not with fixed numbers, so a change
    // to the content does not break the test.
    EXPECT_EQ(item->Type, level->RewardTypeEnum);
    EXPECT_EQ(item->Count, level->RewardValue);
    EXPECT_EQ(message.SoundEffect, "level_up");
}

// What a panel shows: its texts in order, its picture, its rewards (and whether its
// entrance has played: the growing part at full size).
struct PanelView {
    std::vector<std::string> texts;
    std::string image;
    size_t rewards = 0;
    bool grown = false;
};

// Picks the fields by the panel's dynamic type. A panel of another kind, such as the score, yields
// an empty view with grown false, so a check for a finished entrance fails on it.
PanelView View(PostGameContent& panel) {
    PanelView v;
    if (auto* m = dynamic_cast<PostGameMessage*>(&panel)) {
        v.texts = {m->Text1->text, m->Text2->text};
        // A hidden reward row counts as 0, whatever items it holds.
        v.rewards = m->Rewards->Shown() ? m->Rewards->ItemCount() : 0;
        // An exact comparison: the entrance has to end on precisely 1, so reading the view while
        // the animation still runs gives false.
        v.grown = m->Text2->GetNode().scale.x == 1;
    } else if (auto* c = dynamic_cast<PostGameCityUnlock*>(&panel)) {
        v.texts = {c->Text1->text};
        v.image = c->IconImage->sprite;
        v.grown = c->IconImage->GetNode().scale.x == 1;
    } else if (auto* i = dynamic_cast<PostGameCollectables*>(&panel)) {
        v.texts = {i->Text1->text, i->Text2->text, i->Text3->text};
        v.image = i->IconImage->sprite;
        v.grown = i->IconImage->GetNode().scale.x == 1;
    }
    return v;
}

TEST_F(ResultsTest, EachUnlockPanelFillsItselfFromTheProfileAndGrowsIn) {
    const std::string achievement = "first_bingo";
    // One item of the city's six held: the item panel reads the collection's standing.
    Profile().AddItem("san_francisco_cable_car", 1, false);
    // Drops whatever adding the item may have recorded, so that the cases below are the whole
    // queue.
    Profile().GetPendingUnlocks().clear();
    struct Case {
        const char* type;
        std::string id;
        Type panel;
        std::vector<std::string> texts;
        std::string image;
        size_t rewards;
    };
    // The order matters: the cases are recorded in this order and later expected in it. Level 3
    // has to stay last, because the city panel it opens is checked after the loop.
    const Case cases[] = {
        {"achievement",
         achievement,
         Type::Message,
         {Localization::Get("results", "you_unlocked"), "First Bingo"},
         "",
         1},
        {"collection",
         "san_francisco",
         Type::Message,
         {"San Francisco", Localization::Get("results", "collection_complete")},
         "",
         1},
        {"item_collected",
         "san_francisco_cable_car",
         Type::Collectables,
         {"You got Cable Car!", "Cable Car", "1 of 6 collected"},
         GameDataManager::GetCollectionItemById("san_francisco_cable_car")->Image,
         0},
        {"level",
         "2",
         Type::Message,
         {Localization::Get("results", "new_level"), "Level 2"},
         "",
         1},
        {"level",
         "3",
         Type::Message,
         {Localization::Get("results", "new_level"), "Level 3"},
         "",
         1},
    };
    for (const Case& c : cases) Profile().AddPendingUnlock(c.type, c.id);
    ShowResults();
    // Waits for one panel, checks it and dismisses it. WaitFor compares the type alone, and
    // neighbouring cases share Type::Message, so it is the texts that tell one from the next. A
    // failed ASSERT leaves only this lambda; the calls for the later cases still run. The first
    // call also sits through the score panel.
    auto expectPanel = [&](const std::string& name, Type type,
                           const std::vector<std::string>& texts, const std::string& image,
                           size_t rewards) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(WaitFor(type));
        Advance(0.8f);  // slid in, entrance played
        const PanelView v = View(*Screen().ShownContent());
        EXPECT_EQ(v.texts, texts);
        EXPECT_EQ(v.image, image);
        EXPECT_EQ(v.rewards, rewards);
        EXPECT_TRUE(v.grown);
        Screen().OnDismissButtonClick();
    };
    // The parentheses in the name are needed: " " + c.id makes a std::string first, whereas c.type
    // + " " would try to add two pointers.
    for (const Case& c : cases)
        expectPanel(c.type + (" " + c.id), c.panel, c.texts, c.image, c.rewards);
    // The city panel follows the message of level 3 and has no recorded entry of its own.
    expectPanel("New York opens at level 3", Type::CityUnlock,
                {Localization::Get("results", "now_available")}, "new_york_card.png", 0);
}

TEST_F(ResultsTest, TheScoreRowShowsChestsAndKeysOnlyWhenFound) {
    game->Controller().AddChest();
    ShowResults();
    auto& score = *static_cast<PostGameScore*>(Screen().ShownContent());
    // The test earns no xp and no coins, yet both have an entry. Chests get one because one was
    // added, and keys are left out.
    EXPECT_EQ(score.Rewards->ItemCount(), 3u) << "xp, coins, chests; no keys";
}

TEST_F(ResultsTest, EachKeyOpensOneChestAndTheLastTurnsTheButtonToContinue) {
    game->Controller().AddChest();
    game->Controller().AddChest();
    const int keys = Profile().GetItemCount("key");
    // Two chests are opened below, so the starting profile has to hold at least two keys.
    ASSERT_GE(keys, 2);
    // A completed city collection: no draw gives an item (whose panel would come first).
    for (const auto& [id, item] : GameDataManager::GetCollectionById("san_francisco")->Items)
        Profile().AddItem(id, 1, false);
    ASSERT_TRUE(Profile().HasUnlockedCollection("san_francisco"));
    // Completing the collection may itself record unlocks. They would queue panels behind the
    // chests and keep the screen from reaching the main menu at the end.
    Profile().GetPendingUnlocks().clear();
    ShowResults();
    ASSERT_TRUE(WaitFor(Type::Chests));
    EXPECT_EQ(Chests().ChestCountText->text, "X 2");
    ASSERT_NE(Screen().DismissButton.Get(), nullptr);
    EXPECT_TRUE(Screen().DismissButton->ActiveSelf()) << "the way to leave chests unopened";
    // No time passes between the click and the checks: the chest, the key and both counters on the
    // panel have to change within the call.
    Chests().OnClickOpen();
    EXPECT_EQ(game->Controller().GetChests(), 1);
    EXPECT_EQ(Profile().GetItemCount("key"), keys - 1);
    EXPECT_EQ(Chests().ChestCountText->text, "X 1");
    EXPECT_EQ(Chests().KeyCountText->text, std::to_string(keys - 1));
    ASSERT_EQ(ShownType(), Type::Chests);
    // Uses up the last chest. The panel stays, but its button now continues, and the screen's own
    // dismiss button goes away so that two buttons do not do the same thing.
    Chests().OnClickOpen();
    EXPECT_EQ(game->Controller().GetChests(), 0);
    EXPECT_EQ(Chests().ButtonText->text, Localization::Get("buttons", "continue"));
    EXPECT_FALSE(Screen().DismissButton->ActiveSelf()) << "one continue: the panel's own";
    // The same handler as before: with no chest left it moves on instead of opening, and as
    // nothing is queued behind the panel the screen leaves.
    Chests().OnClickOpen();
    Advance(2);
    EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::MainMenu);
}

TEST_F(ResultsTest, WithoutAKeyTheKeyOfferShowsAndNothingChanges) {
    game->Controller().AddChest();
    // Takes the whole stock, whatever number the starting profile holds.
    Profile().RemoveItem("key", Profile().GetItemCount("key"));
    ShowResults();
    ASSERT_TRUE(WaitFor(Type::Chests));
    Chests().OnClickOpen();
    ASSERT_NE(game->dialogs.GetActiveDialog(), nullptr);
    EXPECT_EQ(game->dialogs.GetActiveDialog()->Type, DialogScreenType::NotEnoughKeys);
    // The missing key has to be noticed before anything is spent: the chest is still there and the
    // key count stays at 0 instead of going negative.
    EXPECT_EQ(game->Controller().GetChests(), 1);
    EXPECT_EQ(Profile().GetItemCount("key"), 0);
}

TEST_F(ResultsTest, LeavingUnopenedChestsAsksWithTheirNumber) {
    game->Controller().AddChest();
    game->Controller().AddChest();
    ShowResults();
    ASSERT_TRUE(WaitFor(Type::Chests));
    // With chests left, the dismiss click opens a question instead of moving on; leaving is up to
    // the answer.
    Screen().OnDismissButtonClick();
    DialogScreen* dialog = game->dialogs.GetActiveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Type, DialogScreenType::MessageChests);
    EXPECT_EQ(ShownType(), Type::Chests) << "still there until the player confirms";
}

TEST_F(ResultsTest, TheBackKeyDoesWhatTheContinueButtonDoes) {
    Main main;
    game->Controller().AddChest();
    ShowResults();
    ASSERT_EQ(ShownType(), Type::Score);
    // The key is raised and one frame is run before the result is read. On the score panel this
    // moves straight on to the chests, with no question.
    game->platform.device.BackKey.Raise();
    Step();
    EXPECT_EQ(ShownType(), Type::Chests) << "the score panel moved on";
    // Gives the chest panel time to slide in before the second key press, which has to ask about
    // the unopened chest as the dismiss button does.
    Advance(1);
    game->platform.device.BackKey.Raise();
    Step();
    ASSERT_NE(game->dialogs.GetActiveDialog(), nullptr);
    EXPECT_EQ(game->dialogs.GetActiveDialog()->Type, DialogScreenType::MessageChests);
}

TEST_F(ResultsTest, ContinueBesideUnopenedChestsLeavesWhenTheQuestionCannotBeAsked) {
    game->Controller().AddChest();
    ShowResults();
    ASSERT_TRUE(WaitFor(Type::Chests));
    // Without templates no dialog can be built. The click then has to leave directly, or the
    // player would be stuck on a panel whose question never appears.
    game->dialogs.Templates.clear();
    Screen().OnDismissButtonClick();
    Advance(2);
    EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::MainMenu);
}

TEST_F(ResultsTest, PanelsPassedOverQuicklyLeaveOnlyTheShownOneOnScreen) {
    for (const char* id : {"first_bingo", "bingo_10", "bingo_100", "first_daubs"})
        Profile().AddPendingUnlock("achievement", id);
    ShowResults();
    // Five panels are queued, the score and four achievements, so four dismissals end on the last
    // one. One frame between them means that each slide is cut off by the next.
    for (int i = 0; i < 4; ++i) {
        Screen().OnDismissButtonClick();  // each before the last one has slid in
        Step();
    }
    // Lets the interrupted slides finish, so a panel still visible afterwards is one left behind
    // and not one on its way out.
    Advance(1);
    int visible = 0;
    for (auto* c : Screen().ContentHolder->GetComponentsInChildren<PostGameContent>())
        visible += !c->GetNode().IsDestroyed() && c->Visible();
    EXPECT_EQ(visible, 1);
}

TEST_F(ResultsTest, WhatAChestGaveStaysOnItsPanelUntilTheNextChest) {
    game->Controller().AddChest();
    game->Controller().AddChest();
    // A completed city collection: no draw gives an item (whose panel would come first).
    for (const auto& [id, item] : GameDataManager::GetCollectionById("san_francisco")->Items)
        Profile().AddItem(id, 1, false);
    Profile().GetPendingUnlocks().clear();
    ShowResults();
    ASSERT_TRUE(WaitFor(Type::Chests));
    EXPECT_EQ(Chests().PrizeText->text, "");
    // A fixed seed makes the prize the same on each run.
    Random::InitState(3);
    Chests().OnClickOpen();
    const std::string prize = Chests().PrizeText->text;
    // The panel and the toast get the same text; the checks below show that only the toast's copy
    // times out.
    EXPECT_EQ(prize, Find<ToastNotification>()->MessageText->text);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test.
    EXPECT_EQ(prize.rfind("You got ", 0), 0u) << prize;
    Advance(5);
    EXPECT_FALSE(Find<ToastNotification>()->Showing());
    EXPECT_EQ(Chests().PrizeText->text, prize) << "still there after the toast";
    // A draw that no row takes (every weight 0) spends the key and says so.
    for (const auto& [key, item] : GameDataManager::GetChestItems()) item->Weight = 0;
    Chests().OnClickOpen();
    EXPECT_EQ(Chests().PrizeText->text, "This chest was empty.");
}

TEST_F(ResultsTest, AChestsCollectionItemShowsAtOnceAheadOfTheRoundsUnlocks) {
    game->Controller().AddChest();
    game->Controller().AddChest();
    // Leaves the round's level as the single recorded unlock, which the queue length at the end
    // depends on.
    Profile().GetPendingUnlocks().clear();
    Profile().AddPendingUnlock("level", "2");  // from the round, queued after the chests
    ShowResults();
    ASSERT_TRUE(WaitFor(Type::Chests));
    // A seed whose draw lands on a collection item.
    const std::string column = ResultsScene::ChestWeightLevel(Profile().GetLevel());
    float total = 0;
    for (const auto& [key, item] : GameDataManager::GetChestItems())
        total += ResultsScene::GetChestWeight(*item, column);
    uint32_t seed = 1;
    // Has no upper limit, so it needs a collection item with a weight above 0 in this column. The
    // draw under test has to be the first random number after seeding, as it is here.
    for (;; ++seed) {
        Random::InitState(seed);
        const ChestItem* item =
            ResultsScene::PickChestItem(Random::Range(0.0f, total), column, false);
        if (item && item->RewardType == ResultsScene::REWARD_TYPE_COLLECTION_ITEM) break;
    }
    // The search has already used a number of this sequence. Seeding again makes the click get
    // that same first number.
    Random::InitState(seed);
    Chests().OnClickOpen();
    EXPECT_EQ(ShownType(), Type::Collectables) << "the item at once";
    // A level panel is a Message like others, so its second text is what identifies it.
    auto isLevel = [&] {
        auto* m = dynamic_cast<PostGameMessage*>(Screen().ShownContent());
        return m && m->Text2->text == "Level 2";
    };
    // The item may bring further panels with it, so the number of clicks is left open, with 8 as a
    // limit against looping. No frames are needed, because a dismissal switches the panel at once.
    for (int i = 0; i < 8 && ShownType() != Type::Chests; ++i) {
        EXPECT_FALSE(isLevel()) << "the round's level waits for the chests";
        Screen().OnDismissButtonClick();
    }
    ASSERT_EQ(ShownType(), Type::Chests) << "the chest left to open comes back";
    // The length counts what waits behind the shown panel: the chests are back in front and the
    // level is the one entry left.
    EXPECT_EQ(Screen().QueueLength(), 1u) << "then the round's level";
}

TEST_F(ResultsTest, TheScorePanelSaysHowTheRoundWent) {
    GameController& round = game->Controller();
    round.IncrementStat("daub", 1234);
    Profile().AddItem("time_extender", 1, false);
    // Read before the extender is used, because the time it gives depends on the uses so far: the
    // clock tests get 21 s from the first and 11 s from the second. The added 1 is the extra
    // second that comes with it.
    const int extension = static_cast<int>(round.GetTimeExtenderTime()) + 1;
    round.UseLastChance();
    ShowResults();
    auto& score = *static_cast<PostGameScore*>(Screen().ShownContent());
    EXPECT_EQ(score.DaubLabelText->text, "Daubs");
    EXPECT_EQ(score.DaubCountText->text, "1,234");
    EXPECT_EQ(score.TimeBonusLabelText->text, "Time bonus");
    EXPECT_EQ(score.TimeBonusText->text, "+" + std::to_string(extension) + " s");
    EXPECT_EQ(score.EndingText->text, "Time's up!");
}

TEST_F(ResultsTest, TheEndingLineNamesWhyTheRoundEnded) {
    using Reason = GameController::RoundEnding::Reason;
    struct Case {
        Reason reason;
        float timeLeft;
        const char* line;
    };
    // EndingLine needs no screen. The fraction is cut, not rounded: 83.7 s is 60 + 23.7 and reads
    // 1:23. The other two reasons do not show the time.
    for (const Case& c :
         {Case{Reason::TimeUp, 0, "Time's up!"}, Case{Reason::LastChance, 0, "Last chance over"},
          Case{Reason::Perfect, 83.7f, "Perfect! Every card blacked out, 1:23 left"}}) {
        GameController::RoundEnding ending;
        ending.reason = c.reason;
        ending.timeLeft = c.timeLeft;
        EXPECT_EQ(PostGameScore::EndingLine(ending), c.line);
    }
}

TEST_F(ResultsTest, AChestRewardIsInTheProfileBeforeTheToastShowsIt) {
    game->Controller().AddChest();
    ShowResults();
    ASSERT_TRUE(WaitFor(Type::Chests));
    const int coins = Profile().GetCoins(), chips = Profile().GetChips();
    // Adds up the counts over the whole inventory, so an item of any kind shows, whichever id it
    // has.
    const int64_t items = [&] {
        int64_t n = 0;
        for (auto& [k, v] : Profile().Inventory()) n += v;
        return n;
    }();
    Random::InitState(3);
    // No time is advanced after this click, so the prize has to be booked within the call and not
    // when the toast appears or ends.
    Chests().OnClickOpen();
    int64_t after = 0;
    for (auto& [k, v] : Profile().Inventory()) after += v;
    // One key went; something came: coins, chips or an item (power-up, collection item).
    EXPECT_TRUE(Profile().GetCoins() != coins || Profile().GetChips() != chips ||
                after != items - 1);
}

TEST(ChestWeights, TheLevelChoosesTheColumn) {
    struct Case {
        int level;
        const char* column;
    };
    // The values sit on both sides of each limit: 6 and 7, 13 and 14. A negative level falls back
    // to the first column.
    for (const Case c :
         {Case{-1, "weight"}, Case{0, "weight"}, Case{6, "weight"}, Case{7, "weight_2"},
          Case{13, "weight_2"}, Case{14, "weight_3"}, Case{40, "weight_3"}}) {
        EXPECT_EQ(ResultsScene::ChestWeightLevel(c.level), c.column) << c.level;
    }
    ChestItem item;
    // Three different weights, so the result shows which column was read. An unknown column name
    // gives 0 instead of an error.
    item.Weight = 1;
    item.Weight2 = 2;
    item.Weight3 = 3;
    EXPECT_EQ(ResultsScene::GetChestWeight(item, "weight_2"), 2);
    EXPECT_EQ(ResultsScene::GetChestWeight(item, "weight_4"), 0);
}

// Replaces the game data with four chest rows, a to d, of weight 1 each. The running sums are then
// 1, 2, 3 and 4, and a draw can be followed by hand. Collection items sit at b, with another kind
// behind it, and at d, with nothing behind it.
class ChestDraw : public ::testing::Test {
  protected:
    ChestDraw() {
        Json data;
        auto row = [](const char* id, const char* type, float w) {
            return Json{{"id", id},    {"reward_type", type}, {"reward_value", 1},
                        {"weight", w}, {"weight_2", 0},       {"weight_3", 0}};
        };
        data["ChestItems"] = {{"a", row("a", "coins", 1)},
                              {"b", row("b", "collection_item", 1)},
                              {"c", row("c", "chips", 1)},
                              {"d", row("d", "collection_item", 1)}};
        // The raw data has to be set before GetTypedData can turn its "ChestItems" part into typed
        // rows.
        GameDataManager::SetData(data);
        GameDataManager::GetTypedData("ChestItems", GameDataManager::SetChestItemData);
    }
    // The rows live in process-wide state; without this reset the next test would find these four
    // instead of its own data.
    ~ChestDraw() override { ProcessState::ResetAll(); }
    static std::string Pick(float r, bool skip) {
        const ChestItem* item = ResultsScene::PickChestItem(r, "weight", skip);
        return item ? item->Id : "none";
    }
};

TEST_F(ChestDraw, TheFirstRowThatTakesTheDrawBelowZeroWins) {
    // Each row takes its weight off the draw until 0 or less is left. 1.5 leaves 0.5 after a and
    // -0.5 after b, so b wins; 4.0 reaches exactly 0 at d.
    EXPECT_EQ(Pick(0.5f, false), "a");
    EXPECT_EQ(Pick(1.0f, false), "a") << "r <= 0 wins";
    EXPECT_EQ(Pick(1.5f, false), "b");
    EXPECT_EQ(Pick(4.0f, false), "d");
}

TEST_F(ChestDraw, ACompletedCollectionPassesItsItemsToTheNextRow) {
    // Without the skip 1.5 belongs to b; with it the prize goes to c, the next row that is not a
    // collection item. 3.5 belongs to d, the last row, so there is no row to pass it to and the
    // result is null.
    EXPECT_EQ(Pick(1.5f, true), "c");
    EXPECT_EQ(Pick(3.5f, true), "none") << "no row of another kind follows";
    // Weights of 0 take nothing off the draw, so 1 never comes down to 0.
    EXPECT_EQ(ResultsScene::PickChestItem(1, "weight_2", false), nullptr) << "all weights 0";
}

TEST(ScorePanel, TheCountingSpeedRule) {
    struct Case {
        int score;
        float speed;
    };
    // Zero and negative scores are legal input and give the plain speed of 1, as 50 and 100 do; a
    // score of 400 gives 0.75.
    for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{50, 1}, Case{100, 1}, Case{400, 0.75f}}) {
        EXPECT_FLOAT_EQ(PostGameScore::CountingSpeed(c.score), c.speed) << c.score;
    }
    EXPECT_EQ(PostGameScore::FormatScore(0), "0");
    EXPECT_EQ(PostGameScore::FormatScore(999), "999");
    EXPECT_EQ(PostGameScore::FormatScore(12345), "12,345");
    EXPECT_EQ(PostGameScore::FormatScore(1234567), "1,234,567");
}

TEST_F(ResultsTest, AScoreOfZeroOnlyPulsesAndFinishesWithoutBingos) {
    ShowResults();
    auto& score = *static_cast<PostGameScore*>(Screen().ShownContent());
    // Together with the time in ShowResults about 2.1 s have passed, after which a zero score has
    // to be done. Its last state is still the pulse, so no later stage was entered.
    Advance(1.5f);
    EXPECT_TRUE(score.Finished());
    EXPECT_EQ(score.State(), PostGameScore::AnimState::ScorePulse) << "no counting, no medals";
    EXPECT_EQ(score.ScoreText->text, "0");
}

}  // namespace
}  // namespace Kestrix
